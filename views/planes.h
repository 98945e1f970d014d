// Reference planes, in their least form until the views land: the matrix that
// takes world points into the plane's own coordinates.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"

struct ReferencePlane {
  Matrix4 toPlane;
};

// x and y in the plane, z the height above it; flatten sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);

// Projects the axis lines of the world (axes -1) or of reference plane 0-3 into the
// window; recorded in this form (shell/leastcalls.h).
void ProjectAxisLines(std::int16_t slot, std::int16_t axes);
