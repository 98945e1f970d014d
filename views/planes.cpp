#include "views/planes.h"

#include <cmath>

#include "model/windows.h"

namespace {

// The primary save area of the arbitrary plane.
Matrix4 gSavedArbitraryPlane;
bool gArbitraryPlaneSaved = false;

void unit(double v[3]) {
  double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (n > 0)
    for (int i = 0; i < 3; ++i) v[i] /= n;
}

}  // namespace

void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten) {
  TransformPoint(&plane->toPlane, point);
  if (flatten) point->z = 0;
}

void SetTempPlaneThroughPoints(std::int16_t window, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode) {
  WindowRecord& w = gWindowRecords[window];
  *previousCode = w.activePlane;
  if (!w.arbitraryPlane) return;
  gSavedArbitraryPlane = w.arbitraryPlane->toPlane;
  gArbitraryPlaneSaved = true;
  double x[3] = {xPoint->x - origin->x, xPoint->y - origin->y, xPoint->z - origin->z};
  double t[3] = {thirdPoint->x - origin->x, thirdPoint->y - origin->y, thirdPoint->z - origin->z};
  unit(x);
  double z[3] = {x[1] * t[2] - x[2] * t[1], x[2] * t[0] - x[0] * t[2], x[0] * t[1] - x[1] * t[0]};
  unit(z);
  double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  const double* axes[3] = {x, y, z};
  const double o[3] = {origin->x, origin->y, origin->z};
  Matrix4& m = w.arbitraryPlane->toPlane;
  SetIdentityMatrix(&m);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) m.m[i][j] = axes[j][i];
    m.m[3][j] = -(o[0] * axes[j][0] + o[1] * axes[j][1] + o[2] * axes[j][2]);
  }
  w.inputPlane = 3;
  w.activePlane = 3;
}

void RestoreReferencePlanes(std::int16_t window, std::int16_t code) {
  WindowRecord& w = gWindowRecords[window];
  if (w.arbitraryPlane && gArbitraryPlaneSaved) w.arbitraryPlane->toPlane = gSavedArbitraryPlane;
  gArbitraryPlaneSaved = false;
  w.activePlane = code;
}
