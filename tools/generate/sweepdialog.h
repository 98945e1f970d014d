// The Sweep Preview dialog (2982): the source adjusted in its own plane (move,
// rotate, scale, flip, reverse), the path reversed and the sweep's scale, twist
// and keep-perpendicular options changed while a wire frame of the result follows.
#pragma once

#include <cstdint>

// Runs the dialog for the operation in gSweepState: 1 OK (the new object's points
// generated), 0 Cancel.
std::int16_t RunSweepPreview(std::int16_t window);
