// The cursor as a point on the input plane: the grid snap of the active plane and the
// direction constraints from the last input point. Plain geometry on the window's
// planes, beside the unprojection (views/unproject.h), so the views' markers snap too.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "views/planes.h"
#include "views/unproject.h"

// Rounds each plane coordinate of the point to the window's snap step; a step that
// is not positive leaves its coordinate alone.
void SnapToGrid(std::int16_t slot, ModelPoint* point);
// Constrains the point's direction from the anchor by the window's direction mode
// (1 horizontal or vertical, 2 the same turned by the angle snap angle, 3 steps of
// 45 degrees, 4 radial), in the input plane.
void ConstrainDirection(std::int16_t slot, const ModelPoint* anchor, ModelPoint* point);
