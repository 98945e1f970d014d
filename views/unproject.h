// A view point unprojected onto the active reference plane (or the face plane object
// snapping found) and to the world at a depth: view geometry the views and the input share.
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
