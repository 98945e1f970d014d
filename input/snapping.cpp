#include "input/snapping.h"

#include <cmath>

#include "model/lines2d.h"
#include "model/windows.h"
#include "shell/leastcalls.h"
#include "views/viewstate.h"

std::int16_t gSnapTargetUnderCursor = 0;

void DrawPreHighlight(std::int16_t, std::int16_t) {}

void DropPreHighlightOf(std::int16_t, std::int32_t) {}

void PreHighlight(std::int16_t, std::int16_t mode) { RecordLeastCall(mode < 0 ? "PreHighlight hide" : "PreHighlight show"); }

void ClearPreHighlight(std::int16_t, std::int16_t) { RecordLeastCall("ClearPreHighlight"); }

namespace {

constexpr double kEdgeOn = 1.1754944e-38;

// The world point of a parallel view's point (x, y) at view depth z.
ModelPoint UndoParallelProjection(const WindowRecord& w, std::int16_t slot, double x, double y, double z) {
  const double cX = w.cosX, sX = w.sinX, cY = w.cosY, sY = w.sinY, cZ = w.cosZ, sZ = w.sinZ;
  if (w.projectionKind & kIsometric) {
    const double p1 = w.isoScaleX, p2 = w.isoScaleY, p3 = w.isoScaleZ;
    const double depth = -z;
    const double k = std::fabs(cX) < 1e-7 ? 100000.0 : -sX / cX;
    const double u = p1 != 0 ? x / p1 : 0;
    const double K = (u - sY * depth) * std::sqrt(1 + k * k);
    const double worldZ = p3 != 0 ? (y - p2 * (cY * depth + k * (u - sY * depth))) / p3 : 0;
    return {cZ * K - sZ * depth, sZ * K + cZ * depth, worldZ};
  }
  if (w.projectionKind & kOblique) {
    const double q = w.obliqueScale, depth = -z;
    const double x1 = x - q * sY * depth;
    return {cZ * x1 - sZ * depth, sZ * x1 + cZ * depth, y - q * cY * depth};
  }
  if (w.standardView >= 0 && w.standardView <= 2 && w.activePlane < 3) {
    if (gStandardViewWindow != slot || !gStandardViewInverse) BuildStandardViewMatrix(&gWindowRecords[slot]);
    const Matrix4& m = *gStandardViewInverse;
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
  }
  const double A = x * cY + z * sY, C = z * cY - x * sY, B = y * cX - C * sX;
  return {A * cZ - B * sZ, A * sZ + B * cZ, C * cX + y * sX};
}

}  // namespace

std::int16_t ViewToPlanePoint(std::int16_t slot, ModelPoint* point) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.projectionKind & kPerspective) {
    UnprojectPerspectiveToPlane(slot, point);
    return w.inputPlane;
  }
  const std::int16_t code = w.activePlane;
  const std::int16_t k = static_cast<std::int16_t>(code > 3 ? code - 4 : code);
  if (k < 0 || k > 3) return -1;
  const ReferencePlane& plane = w.planes[k];
  if (code <= 3) {
    const double* e = w.activePlaneInView;
    const double depth = std::fabs(e[2]) <= kEdgeOn ? 0 : -(e[0] * point->x + e[1] * point->y + e[3]) / e[2];
    ModelPoint world = UndoParallelProjection(w, slot, point->x, point->y, depth);
    WorldToPlane(&plane, &world, true);
    PlaneToWorld(&plane, &world);
    *point = world;
  } else {
    // The plane is seen edge-on: the cursor moves along its normal.
    const AxisLineRecord& trace = plane.axes[2];
    const double tx = trace.viewEnd.x - trace.viewStart.x, ty = trace.viewEnd.y - trace.viewStart.y;
    ModelPoint world{0, 0, 0};
    if (std::fabs(tx) <= kEdgeOn && std::fabs(ty) <= kEdgeOn) {
      PlaneToWorld(&plane, &world);
    } else {
      double fx = 0, fy = 0, distance = 0;
      ProjectPointOnSegment2D(point->x, point->y, trace.viewStart.x, trace.viewStart.y, trace.viewEnd.x,
                              trace.viewEnd.y, 100, &fx, &fy, &distance);
      const double length = std::hypot(tx, ty);
      const double d1 = std::hypot(fx - trace.viewStart.x, fy - trace.viewStart.y);
      const double d2 = std::hypot(fx - trace.viewEnd.x, fy - trace.viewEnd.y);
      const ModelPoint& w1 = trace.worldStart;
      const ModelPoint& w2 = trace.worldEnd;
      if (d2 >= d1) {
        const double t = d2 / length;
        world = {w2.x + (w1.x - w2.x) * t, w2.y + (w1.y - w2.y) * t, w2.z + (w1.z - w2.z) * t};
      } else {
        const double t = d1 / length;
        world = {w1.x + (w2.x - w1.x) * t, w1.y + (w2.y - w1.y) * t, w1.z + (w2.z - w1.z) * t};
      }
      WorldToPlane(&plane, &world, false);
      world.x = world.y = 0;
      PlaneToWorld(&plane, &world);
    }
    *point = world;
  }
  w.inputPlane = k;
  return k;
}

void SnapToGrid(std::int16_t slot, ModelPoint* point) {
  const WindowRecord& w = gWindowRecords[slot];
  const std::int16_t k = static_cast<std::int16_t>(w.activePlane > 3 ? w.activePlane - 4 : w.activePlane);
  if (k < 0 || k > 3) return;
  ModelPoint local = *point;
  WorldToPlane(&w.planes[k], &local, false);
  double* values[3] = {&local.x, &local.y, &local.z};
  for (int i = 0; i < 3; ++i) {
    const double s = w.snapModule[i];
    if (s > 0) *values[i] = std::floor(*values[i] / s + 0.5) * s;
  }
  PlaneToWorld(&w.planes[k], &local);
  *point = local;
}

void SnapToDirection(std::int16_t, const ModelPoint*, ModelPoint*) { RecordLeastCall("SnapToDirection"); }

void SnapToObjects(std::int16_t, std::int32_t, std::int32_t, ModelPoint*, ModelPoint*, const ModelPoint*) {
  RecordLeastCall("SnapToObjects");
}
