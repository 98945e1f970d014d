// Reference planes, in their least form until the views land: the matrix that
// takes world points into the plane's own coordinates, and a temporary
// arbitrary plane through three points with the restore that ends it.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"

struct ReferencePlane {
  Matrix4 toPlane;
};

// x and y in the plane, z the height above it; flatten sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);

// Saves the window's arbitrary plane and makes it the plane with its origin at
// origin, its x axis towards xPoint and thirdPoint on its positive y side; the
// active plane code before the change comes back through previousCode.
void SetTempPlaneThroughPoints(std::int16_t window, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode);
// Puts the saved arbitrary plane back and makes code the active plane code.
void RestoreReferencePlanes(std::int16_t window, std::int16_t code);
