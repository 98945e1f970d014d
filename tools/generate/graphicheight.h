// Dragging the height of a freshly generated object, in its least form until
// the height tool lands: no drag takes place; the answer comes from
// gGraphicHeightAnswer (0 the height is kept as given, 1 cancelled) and each
// call is counted.
#pragma once

#include <cstdint>

extern std::int16_t gGraphicHeightAnswer;
extern std::int32_t gGraphicHeightDrags;

// 0 with the dragged height, 1 when cancelled or refused, -2 when the projection cache could not grow.
std::int16_t DragGraphicHeight(std::int16_t window, std::int32_t object, std::int32_t clickX, std::int32_t clickY,
                               double* height, std::int16_t code);
