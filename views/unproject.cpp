/*
 * Turns view points back into world points, either on a reference plane or at a given depth.
 * Perspective windows go through a homogeneous inverse or a separate plane routine; parallel ones
 * go through the cached standard-view inverse or through the window's rotation sines and cosines.
 * ViewToPlanePoint first finds the depth at which the plane lies under the cursor and then
 * unprojects with it, recording the plane it used in the window. The standard-view matrices are
 * shared by all windows, so they are rebuilt whenever they belong to another slot.
 */
#include "views/unproject.h"

#include <cmath>

#include "model/lines2d.h"
#include "model/windows.h"
#include "views/viewstate.h"

ReferencePlane gSnapFacePlane{};
std::int16_t gSnapFacePlaneSet = 0;

namespace {

// Magnitudes up to this count as zero before they would be used as divisors.
constexpr double kEdgeOn = 1.1754944e-38;

// The world point of a parallel view's point (x, y) at view depth z.
ModelPoint UndoViewRotations(const WindowRecord& w, double x, double y, double z) {
  const double cX = w.cosX, sX = w.sinX, cY = w.cosY, sY = w.sinY, cZ = w.cosZ, sZ = w.sinZ;
  if (w.projectionKind & kIsometric) {
    const double p1 = w.isoScaleX, p2 = w.isoScaleY, p3 = w.isoScaleZ;
    const double depth = -z;
    // The slope k is minus the tangent of the X angle, held at 100000 where the cosine nearly
    // vanishes. With cX 0.8 and sX -0.6, k is 0.75 and the root below is 1.25, so a horizontal
    // remainder of 4 gives K = 5.
    const double k = std::fabs(cX) < 1e-7 ? 100000.0 : -sX / cX;
    const double u = p1 != 0 ? x / p1 : 0;
    const double K = (u - sY * depth) * std::sqrt(1 + k * k);
    const double worldZ = p3 != 0 ? (y - p2 * (cY * depth + k * (u - sY * depth))) / p3 : 0;
    return {cZ * K - sZ * depth, sZ * K + cZ * depth, worldZ};
  }
  if (w.projectionKind & kOblique) {
    const double q = w.obliqueScale, depth = -z;
    // Depth shears both view axes, so its share is taken off before the Z rotation is undone. With
    // q 0.5, sY 0.6, cY 0.8 and depth 10, x loses 3 and y loses 4.
    const double x1 = x - q * sY * depth;
    return {cZ * x1 - sZ * depth, sZ * x1 + cZ * depth, y - q * cY * depth};
  }
  // The rotations are undone one at a time: Y gives A and C, X gives B and the world z, and Z
  // gives the world x and y.
  const double A = x * cY + z * sY, C = z * cY - x * sY, B = y * cX - C * sX;
  return {A * cZ - B * sZ, A * sZ + B * cZ, C * cX + y * sX};
}

ModelPoint UndoStandardView(std::int16_t slot, double x, double y, double z) {
  if (gStandardViewWindow != slot || !gStandardViewInverse) BuildStandardViewMatrix(&gWindowRecords[slot]);
  const Matrix4& m = *gStandardViewInverse;
  // Points are row vectors here: the translation sits in row 3 of the matrix.
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

ModelPoint UndoParallelProjection(const WindowRecord& w, std::int16_t slot, double x, double y, double z) {
  if (w.standardView >= 0 && w.standardView <= 2 && w.activePlane < 3 && !(w.projectionKind & (kIsometric | kOblique)))
    return UndoStandardView(slot, x, y, z);
  return UndoViewRotations(w, x, y, z);
}

// Codes 4 to 7 name the same planes as 0 to 3, but ask for movement along the normal.
std::int16_t FoldedPlane(std::int16_t code) { return static_cast<std::int16_t>(code > 3 ? code - 4 : code); }

}  // namespace

std::int16_t ViewToPlanePoint(std::int16_t slot, ModelPoint* point) {
  WindowRecord& w = gWindowRecords[slot];
  if (w.projectionKind & kPerspective) {
    UnprojectPerspectiveToPlane(slot, point);
    return w.inputPlane;
  }
  const std::int16_t code = w.activePlane;
  const std::int16_t k = FoldedPlane(code);
  // On -1 both the point and the window's input plane are left as they were.
  if (k < 0 || k > 3) return -1;
  const ReferencePlane& plane = w.planes[k];
  if (code < 3 && w.standardView >= 0 && w.standardView <= 2 && !(w.projectionKind & (kIsometric | kOblique))) {
    // A standard view: the point lies where the view's own plane stands along the
    // viewing axis, taken from a point of that plane.
    if (gStandardViewWindow != slot || !gStandardViewInverse) BuildStandardViewMatrix(&w);
    ModelPoint on{0, 0, 0};
    PlaneToWorld(&w.planes[w.standardView], &on);
    const Matrix4& m = *gStandardViewMatrix;
    // Only the view z of the plane's point is needed, hence the single matrix column.
    const double depth = on.x * m.m[0][2] + on.y * m.m[1][2] + on.z * m.m[2][2] + m.m[3][2];
    *point = UndoStandardView(slot, point->x, point->y, depth);
    w.inputPlane = code;
    return code;
  }
  if (code <= 3) {
    const double* e = w.activePlaneInView;
    // Solves the plane equation e0*x + e1*y + e2*z + e3 = 0 for z. With e = (0, 0.6, 0.8, -4) and
    // y = 4 the depth is 2. An edge-on plane has no single answer, so depth 0 is taken.
    const double depth = std::fabs(e[2]) <= kEdgeOn ? 0 : -(e[0] * point->x + e[1] * point->y + e[3]) / e[2];
    ModelPoint world = UndoParallelProjection(w, slot, point->x, point->y, depth);
    // The depth above comes from the active plane even when a snap face is set; the face enters
    // only in this round trip through plane coordinates.
    const ReferencePlane* onto = gSnapFacePlaneSet ? &gSnapFacePlane : &plane;
    WorldToPlane(onto, &world, true);
    PlaneToWorld(onto, &world);
    *point = world;
  } else {
    // The plane is seen edge-on: the cursor moves along its normal.
    const AxisLineRecord& trace = plane.axes[2];
    const double tx = trace.viewEnd.x - trace.viewStart.x, ty = trace.viewEnd.y - trace.viewStart.y;
    ModelPoint world{0, 0, 0};
    // A normal pointing straight at the viewer projects to a dot with no direction and zero length
    // to divide by, so the plane's origin is used.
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
      // The distances carry no sign, so the fraction is taken from the farther end, which also
      // extrapolates correctly. On a trace of length 10 with the foot 4 beyond its end, d1 is 14
      // and t is 1.4 from the start; 0.4 from the end would run the wrong way.
      if (d2 >= d1) {
        const double t = d2 / length;
        world = {w2.x + (w1.x - w2.x) * t, w2.y + (w1.y - w2.y) * t, w2.z + (w1.z - w2.z) * t};
      } else {
        const double t = d1 / length;
        world = {w1.x + (w2.x - w1.x) * t, w1.y + (w2.y - w1.y) * t, w1.z + (w2.z - w1.z) * t};
      }
      WorldToPlane(&plane, &world, false);
      // Keeps only the offset along the normal, so the result lies exactly on the line through the
      // plane's origin.
      world.x = world.y = 0;
      PlaneToWorld(&plane, &world);
    }
    *point = world;
  }
  // The folded index is stored, so code 5 is recorded and answered as 1.
  w.inputPlane = k;
  return k;
}

void ViewToWorldAtDepth(std::int16_t slot, ModelPoint* point, std::int16_t perspective) {
  const WindowRecord& w = gWindowRecords[slot];
  if (perspective) {
    // The depth changes sign before it meets the matrix, as it does in the isometric and oblique
    // formulas.
    const double v[4] = {point->x, point->y, -point->z, 1};
    double r[4];
    const Matrix4& m = w.wideCombinedInverse;
    for (int c = 0; c < 4; ++c) r[c] = v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + v[3] * m.m[3][c];
    // A zero divisor means the point lies at infinity; the caller's point stays unchanged.
    if (r[3] == 0) return;
    *point = {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
    return;
  }
  if (w.standardView < 0 || w.activePlane > 2 || (w.projectionKind & (kIsometric | kOblique)))
    *point = UndoViewRotations(w, point->x, point->y, point->z);
  else
    *point = UndoStandardView(slot, point->x, point->y, point->z);
}
