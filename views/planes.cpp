#include "views/planes.h"

#include <cmath>

#include "model/objects.h"
#include "model/planes.h"
#include "model/windows.h"
#include "ui/units.h"

std::int32_t gTempPlaneActive = 0;

namespace {

// The arbitrary plane as it was before a temporary plane replaced it.
ReferencePlane gSavedArbitraryPlane{};

// World to local frames of the three standard planes: XY keeps (x, y, z), YZ
// gives (y, z, x), ZX gives (z, x, y).
ReferencePlane StandardPlane(int index) {
  ReferencePlane p{};
  SetIdentityMatrix(&p.toPlane);
  if (index == 1 || index == 2) {
    for (int i = 0; i < 3; ++i) p.toPlane.m[i][i] = 0;
    for (int local = 0; local < 3; ++local) p.toPlane.m[(local + index) % 3][local] = 1;
  }
  return p;
}

const ReferencePlane kStandardPlanes[3] = {StandardPlane(0), StandardPlane(1), StandardPlane(2)};

void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten) {
  TransformPoint(&plane->toPlane, point);
  if (flatten) point->z = 0;
}

std::vector<PlaneExtentCall>& RecordedPlaneExtents() {
  static std::vector<PlaneExtentCall> calls;
  return calls;
}

void SetPlaneGridExtents(std::int16_t window, std::int16_t plane, std::int16_t module) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || module < 0 || module > 2) return;
  const WindowRecord& w = gWindowRecords[window];
  double k = w.unitFormat && w.unitFormat->unitType == 1 ? 10.0 : 4.0;
  RecordedPlaneExtents().push_back({window, plane, k * w.gridModule[module]});
}

void PlaneToWorld(const ReferencePlane* plane, ModelPoint* point) {
  Matrix4 toWorld;
  if (!InvertMatrix(&plane->toPlane, &toWorld)) return;
  TransformPoint(&toWorld, point);
}

const ReferencePlane* WindowReferencePlane(std::int16_t slot, std::int16_t index) {
  index = static_cast<std::int16_t>(index & 3);
  if (index == 3) return gWindowRecords[slot].arbitraryPlane;
  return &kStandardPlanes[index];
}

void OffsetAlongArbitraryNormal(std::int16_t slot, double distance, ModelPoint* point) {
  if (std::fabs(distance) < 1e-5) return;
  const ReferencePlane* plane = gWindowRecords[slot].arbitraryPlane;
  if (!plane) return;
  // The plane's z axis in world coordinates is the third column of the world-to-plane rotation.
  double n[3] = {plane->toPlane.m[0][2], plane->toPlane.m[1][2], plane->toPlane.m[2][2]};
  NormalizeVector(n);
  point->x += distance * n[0];
  point->y += distance * n[1];
  point->z += distance * n[2];
}

void DefineArbitraryPlane(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                          const ModelPoint* thirdPoint) {
  ReferencePlane* plane = gWindowRecords[slot].arbitraryPlane;
  if (!plane) return;
  double x[3] = {xPoint->x - origin->x, xPoint->y - origin->y, xPoint->z - origin->z};
  double t[3] = {thirdPoint->x - origin->x, thirdPoint->y - origin->y, thirdPoint->z - origin->z};
  double z[3], y[3];
  cross(x, t, z);
  cross(z, x, y);
  NormalizeVector(x);
  NormalizeVector(y);
  NormalizeVector(z);
  Matrix4 toWorld;
  SetIdentityMatrix(&toWorld);
  for (int i = 0; i < 3; ++i) {
    toWorld.m[0][i] = x[i];
    toWorld.m[1][i] = y[i];
    toWorld.m[2][i] = z[i];
  }
  toWorld.m[3][0] = origin->x;
  toWorld.m[3][1] = origin->y;
  toWorld.m[3][2] = origin->z;
  InvertMatrix(&toWorld, &plane->toPlane);
}

void SetTempPlaneThroughPoints(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.arbitraryPlane) gSavedArbitraryPlane = *w.arbitraryPlane;
  if (previousCode) *previousCode = w.activePlane;
  DefineArbitraryPlane(slot, xPoint, origin, thirdPoint);
  gTempPlaneActive = 1;
  w.inputPlane = 3;
  w.activePlane = 3;
}

void SetTempPlaneOnFace(std::int16_t slot, const ObjectRecord* object, std::int32_t outline,
                        std::int16_t* previousCode) {
  Plane plane;
  OutlinePlane(object, outline, &plane);
  double normal[3] = {plane.a, plane.b, plane.c};
  std::int16_t axis = DominantAxis(normal);
  std::int16_t sign = OutlineOrientationInCoordinatePlane(slot, axis, object, outline);
  // The first corner that turns as the whole outline does.
  std::int32_t first = object->outlines[outline].firstSegment;
  std::int32_t g = first;
  ModelPoint p0{}, p1{}, p2{};
  for (std::int32_t steps = 0; g >= 0 && steps <= object->lastSegment; ++steps) {
    std::int32_t g1 = object->segments[g].next;
    std::int32_t g2 = g1 >= 0 ? object->segments[g1].next : -1;
    if (g1 < 0 || g2 < 0) break;
    p0 = object->points[object->segments[g].startPoint];
    p1 = object->points[object->segments[g1].startPoint];
    p2 = object->points[object->segments[g2].startPoint];
    if (OrientationInCoordinatePlane(axis, &p0, &p1, &p2) == sign) break;
    g = g1;
    if (g == first) break;
  }
  SetTempPlaneThroughPoints(slot, &p0, &p1, &p2, previousCode);
}

void RestoreReferencePlanes(std::int16_t slot, std::int16_t code) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.arbitraryPlane) *w.arbitraryPlane = gSavedArbitraryPlane;
  w.activePlane = code;
  gTempPlaneActive = 0;
}
