// Dragging the height of a freshly generated object: its base stays, its upper points
// follow the cursor along the normal of the active reference plane, drawn in
// exclusive-or in every window of the project; a click or a typed value sets it.
#pragma once

#include <cstdint>

// Points up to lastBasePoint are the base. With useMinimum the height never comes
// closer to 0 than minimum, and below the base the base moves instead. 1 when the
// height was set (heightOut), 0 when cancelled or out of memory.
std::int16_t TrackObjectHeight(std::int16_t window, std::int32_t object, std::int32_t clickX, std::int32_t clickY,
                               double* heightOut, double provisionalHeight, std::int16_t useMinimum,
                               std::int32_t lastBasePoint, double minimum);

// The axis (0 x, 1 y, 2 z) a height runs along for an active plane code; codes 3 and
// 7 use the arbitrary plane's own z.
std::int16_t HeightAxisOfPlane(std::int16_t planeCode);
