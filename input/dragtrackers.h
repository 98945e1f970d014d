// The zoom rectangle and the drag line of the view tools, in their least form until
// Point input lands: the mouse is followed until the button is up, without the
// exclusive-or figure.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// From the click (x, y, window pixels) to where the button goes up. By centre (byCorners
// 0) the rectangle has the view's proportions about the click, the factor is its width
// over the drawing rectangle's; by corners it spans click to mouse, the centre is its
// middle and the factor the larger of its width and height over the drawing
// rectangle's. centre is in view coordinates, z 0. 1 when the mouse ended 3 pixels or
// more from the click in x or y.
std::int16_t TrackZoomRect(std::int16_t slot, std::int32_t x, std::int32_t y, ModelPoint* centre, double* factor,
                           std::int16_t byCorners, std::int16_t prompt);
// The window point where the button went up; 1, or 0 when the drag was refused.
std::int16_t TrackDragLine(std::int16_t slot, std::int32_t x, std::int32_t y, Point* end, std::int16_t prompt);
// The zoom rectangle's centre and factor for a drag from (x, y) to (mx, my).
void ZoomRectFromDrag(std::int16_t slot, std::int32_t x, std::int32_t y, std::int32_t mx, std::int32_t my,
                      std::int16_t byCorners, ModelPoint* centre, double* factor);
