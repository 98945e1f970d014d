// The height of a generated object set by dragging: the window turns to the plane
// perpendicular to the active one, the user drags (or types) the height, and the
// object's upper points move to it; a negative height moves the base down instead,
// or turns a convergence over.
#pragma once

#include <cstdint>

// The object being dragged (-1 none); the drawer and snapping leave it out.
extern std::int32_t gHeightDraggedObject;
// The window whose height is being dragged (-1 none).
extern std::int16_t gHeightDragWindow;

// kind: the generation code (202 convergence: only the last point is the apex; 206
// 3D enclosure: its closed ends set a minimum). height: the provisional height in,
// the chosen height out. 0 when the height was set, 1 when cancelled or refused, -2
// when the window's projection cache cannot grow.
std::int16_t AdjustGeneratedHeight(std::int16_t window, std::int32_t object, std::int32_t clickX,
                                   std::int32_t clickY, double* height, std::int16_t kind);
