// Interactive tool input and cursor tracking, in their least form until tool input
// lands: no tool ever waits for a point, and tracking reports no change.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// A tool waits for input while set; its kind, and what happened meanwhile (1 cancel,
// 2 the click was not a point, 3 the view changed, 4 another open-shape tool, 6 take
// back the last point).
extern std::int16_t gToolInputActive;
extern std::int16_t gToolInputKind;
extern std::int16_t gToolInputInterrupt;
// The last tracked cursor point; changing its horizontal value forces the next pass.
extern Point gLastCursorPoint;

// 0 outside the drawing area, 1 unchanged, 2 moved, 3 coordinates were typed.
std::int16_t TrackCursorPoint(std::int16_t slot, Point where, std::int16_t take);
