// Reference planes, in their least form until the views land: the matrix that
// takes world points into the plane's own coordinates, and the grid extents set
// from a window's grid module, recorded so that tests can see them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/matrix.h"
#include "model/points.h"

struct ReferencePlane {
  Matrix4 toPlane;
};

// x and y in the plane, z the height above it; flatten sets z to 0.
void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten);

// Plane plane's grid extents: -k to +k grid modules of axis module, k 10 metric, 4 English.
void SetPlaneGridExtents(std::int16_t window, std::int16_t plane, std::int16_t module);
struct PlaneExtentCall {
  std::int16_t window;
  std::int16_t plane;
  double extent;  // k times the module
};
std::vector<PlaneExtentCall>& RecordedPlaneExtents();
