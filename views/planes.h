// Reference planes, in their least form until the views land: the matrix that
// takes world points into the plane's own coordinates.
#pragma once

#include "model/matrix.h"
#include "model/points.h"

struct ReferencePlane {
  Matrix4 toPlane;
};

// x and y in the plane, z the height above it; flatten sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);
