// Derivative surfaces from boundaries, stitches, segments and faces, in their
// least form until they land: nothing is made.
#pragma once

#include <cstdint>

// The index of the last object made, or -1 after a failed check or generation.
std::int32_t DeriveSurfaceObjects(std::int16_t window);
