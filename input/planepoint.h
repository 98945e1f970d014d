// The cursor as a point on the input plane: a view point unprojected onto the active
// reference plane (or the face plane object snapping found), the grid snap of that
// plane, and the direction constraints from the last input point.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "views/planes.h"

// The plane of the face the last two snaps shared, while gSnapFacePlaneSet is 1; it
// stands in for the active plane until the next object snap.
extern ReferencePlane gSnapFacePlane;
extern std::int16_t gSnapFacePlaneSet;

// A view point (x, y) to the world point under it on the active reference plane
// (for codes 4 to 7, on the line through the plane's origin along its normal).
// Answers the plane index used, which becomes the window's input plane.
std::int16_t ViewToPlanePoint(std::int16_t slot, ModelPoint* point);
// A view point with its depth to the world point; perspective takes the window's
// inverse view matrix.
void ViewToWorldAtDepth(std::int16_t slot, ModelPoint* point, std::int16_t perspective);
// Rounds each plane coordinate of the point to the window's snap step; a step that
// is not positive leaves its coordinate alone.
void SnapToGrid(std::int16_t slot, ModelPoint* point);
// Constrains the point's direction from the anchor by the window's direction mode
// (1 horizontal or vertical, 2 the same turned by the angle snap angle, 3 steps of
// 45 degrees, 4 radial), in the input plane.
void ConstrainDirection(std::int16_t slot, const ModelPoint* anchor, ModelPoint* point);
