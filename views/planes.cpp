/*
 * Defines, saves and restores the window's arbitrary plane, the one at index 3. The world points
 * of its three axis lines are the source; view points, window points, frame and view matrices are
 * computed again from them after each restore. A temporary plane first goes through
 * SaveReferencePlanes, then replaces the axis lines and becomes both active and input plane until
 * a restore brings the old one back. The shared save areas hold one plane each, for whichever
 * window saved last, so each save must be matched by its restore before the next save to the same
 * area.
 */
#include "views/planes.h"

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/windows.h"
#include "toolbox/memory.h"
#include "views/projector.h"
#include "views/viewstate.h"

// Set by SetTempPlaneThroughPoints and cleared by RestoreReferencePlanes; the nested and
// caller-owned restores leave it alone.
std::int32_t gTempPlaneActive = 0;

namespace {

constexpr double kTinyLength = 1.1754944e-38;

// The primary save area keeps the arbitrary plane's axis lines and a plane code,
// the nested one only their world points and a code.
AxisLineRecord gSavedAxes[3];
std::int16_t gSavedPlaneCode = 0;
// Kept apart from gSavedAxes, so a nested save doesn't overwrite the outer operation's plane.
ReferencePlanesSave gNested{};

ModelPoint Minus(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Right-handed: x cross y gives z. Swapping the arguments flips the normal.
ModelPoint Cross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const ModelPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

void RestoreWorldPoints(WindowRecord& w, const ModelPoint points[3][2]) {
  for (int k = 0; k < 3; ++k) {
    w.planes[3].axes[k].worldStart = points[k][0];
    w.planes[3].axes[k].worldEnd = points[k][1];
  }
}

// Axis lines, frame and view matrices again after the arbitrary plane came back.
void RebuildAfterRestore(std::int16_t slot, std::int16_t code) {
  // The code and the plane's derived values are renewed before BuildViewMatrices, the same order
  // as when a temporary plane is set.
  WindowRecord& w = gWindowRecords[slot];
  w.activePlane = code;
  ProjectAxisLines(slot, w.planes[3].axes);
  ComputePlaneFrame(&w.planes[3]);
  BuildViewMatrices(&w);
}

}  // namespace

void OffsetAlongArbitraryNormal(std::int16_t slot, double distance, ModelPoint* point) {
  if (std::fabs(distance) < 1e-5) return;
  const AxisLineRecord& z = gWindowRecords[slot].planes[3].axes[2];
  ModelPoint d = Minus(z.worldEnd, z.worldStart);
  double l = Length(d);
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(l > 0)) return;
  // Dividing by the length makes the distance independent of how long the axis line is: 5 along an
  // axis of (0, 0, 2) adds 5 * 2 / 2 = 5 to z.
  point->x += distance * d.x / l;
  point->y += distance * d.y / l;
  point->z += distance * d.z / l;
}

void DefineArbitraryPlane(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                          const ModelPoint* thirdPoint) {
  ReferencePlane& plane = gWindowRecords[slot].planes[3];
  BuildPlaneAxes(plane.axes, xPoint, origin, thirdPoint);
  // Only the x and y axis lines are projected here; ProjectAxisLines does all three.
  for (int k = 0; k < 2; ++k) {
    AxisLineRecord& line = plane.axes[k];
    line.viewStart = line.worldStart;
    line.viewEnd = line.worldEnd;
    ProjectToView(slot, &line.viewStart);
    ProjectToView(slot, &line.viewEnd);
    ViewToWindowPoint(slot, &line.viewStart, &line.windowStart);
    ViewToWindowPoint(slot, &line.viewEnd, &line.windowEnd);
  }
  SetArbitraryPlaneFromAxisLines(&plane, plane.axes);
}

void ComputeActivePlaneViewEquation(WindowRecord* window, const ReferencePlane* plane) {
  // In a perspective view the stored equation keeps its previous values.
  if (window->projectionKind & kPerspective) return;
  std::int16_t slot = views::SlotOfRecord(window);
  if (slot < 0) return;
  // b is the corner shared by both edges of the cross product, and also the point that fixes the
  // constant term below.
  ModelPoint a = plane->axes[0].worldStart, b = plane->axes[0].worldEnd, c = plane->axes[1].worldEnd;
  ProjectToView(slot, &a);
  ProjectToView(slot, &b);
  ProjectToView(slot, &c);
  ModelPoint n = Cross(Minus(a, b), Minus(c, b));
  double l = Length(n);
  // Points nearly on one line have no usable normal; the zero normal then makes the whole equation
  // zero.
  if (l < 1e-9)
    n = {0, 0, 0};
  else
    n = {n.x / l, n.y / l, n.z / l};
  window->activePlaneInView[0] = n.x;
  window->activePlaneInView[1] = n.y;
  window->activePlaneInView[2] = n.z;
  // Chosen so that n * p + d is 0 on the plane: a normal of (0, 0, 1) through z = 5 gives d = -5.
  window->activePlaneInView[3] = -(n.x * b.x + n.y * b.y + n.z * b.z);
}

void SaveReferencePlanes(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  // Whole records are copied, but the restore reads only their world points.
  std::memcpy(gSavedAxes, w.planes[3].axes, sizeof gSavedAxes);
  gSavedPlaneCode = w.activePlane;
}

void RestoreReferencePlanes(std::int16_t slot, std::int16_t code) {
  WindowRecord& w = gWindowRecords[slot];
  for (int k = 0; k < 3; ++k) {
    w.planes[3].axes[k].worldStart = gSavedAxes[k].worldStart;
    w.planes[3].axes[k].worldEnd = gSavedAxes[k].worldEnd;
  }
  RebuildAfterRestore(slot, code);
  gTempPlaneActive = 0;
}

void RestoreSavedReferencePlanes(std::int16_t slot) { RestoreReferencePlanes(slot, gSavedPlaneCode); }

void SaveReferencePlanesTo(std::int16_t slot, ReferencePlanesSave* save) {
  const WindowRecord& w = gWindowRecords[slot];
  for (int k = 0; k < 3; ++k) {
    save->worldPoints[k][0] = w.planes[3].axes[k].worldStart;
    save->worldPoints[k][1] = w.planes[3].axes[k].worldEnd;
  }
  save->code = w.activePlane;
}

// The active plane code is an argument of its own, so a caller may return to another plane than
// the one in the save.
void RestoreReferencePlanesFrom(std::int16_t slot, const ReferencePlanesSave& save, std::int16_t code) {
  RestoreWorldPoints(gWindowRecords[slot], save.worldPoints);
  RebuildAfterRestore(slot, code);
}

void SaveReferencePlanesNested(std::int16_t slot) { SaveReferencePlanesTo(slot, &gNested); }

void RestoreReferencePlanesNested(std::int16_t slot) { RestoreReferencePlanesFrom(slot, gNested, gNested.code); }

void ProjectAxisLines(std::int16_t slot, AxisLineRecord axes[3]) {
  for (int k = 0; k < 3; ++k) {
    AxisLineRecord& line = axes[k];
    // ProjectToView works in place, so each view point starts as a copy of the world point; the
    // window point is then derived from the view point, which must be ready by then.
    line.viewStart = line.worldStart;
    line.viewEnd = line.worldEnd;
    ProjectToView(slot, &line.viewStart);
    ProjectToView(slot, &line.viewEnd);
    ViewToWindowPoint(slot, &line.viewStart, &line.windowStart);
    ViewToWindowPoint(slot, &line.viewEnd, &line.windowEnd);
  }
}

void SetTempPlaneThroughPoints(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode) {
  WindowRecord& w = gWindowRecords[slot];
  // Must come before DefineArbitraryPlane overwrites the axis lines and before the active code
  // becomes 3, or the temporary plane itself would be saved.
  SaveReferencePlanes(slot);
  if (previousCode) *previousCode = w.activePlane;
  DefineArbitraryPlane(slot, xPoint, origin, thirdPoint);
  gTempPlaneActive = 1;
  // The input plane isn't part of the save; a caller that needs its old value has to keep it.
  w.inputPlane = 3;
  w.activePlane = 3;
  BuildViewMatrices(&w);
}

void SetTempPlaneOnFace(std::int16_t slot, const ObjectRecord* object, std::int32_t outline,
                        std::int16_t* previousCode) {
  // With an outline out of range these stay zero, and the temporary plane is still set and the old
  // one saved, so the caller's restore stays paired.
  ModelPoint p0{}, p1{}, p2{};
  if (outline >= 0 && outline <= object->lastOutline) {
    Plane plane;
    OutlinePlane(object, outline, &plane);
    double normal[3] = {plane.a, plane.b, plane.c};
    // Turns are judged in the coordinate plane chosen by the normal's dominant axis, where the
    // outline's projection doesn't collapse to a line.
    std::int16_t axis = DominantAxis(normal);
    std::int16_t sign = OutlineOrientationInCoordinatePlane(slot, axis, object, outline);
    // The first corner that turns as the whole outline does; a damaged chain
    // (a successor of -1, or one that never comes back) ends the search with
    // the last complete triple.
    const std::int32_t steps = CountOutlineSegments(object, outline, nullptr);
    const std::int32_t first = object->outlines[outline].firstSegment;
    // Checks the segment and its start point, since both are used as indexes below.
    auto valid = [object](std::int32_t s) {
      return s >= 0 && s <= object->lastSegment && object->segments[s].startPoint >= 0 &&
             object->segments[s].startPoint <= object->lastPoint;
    };
    std::int32_t g = first;
    for (std::int32_t step = 0; step < steps && valid(g); ++step) {
      std::int32_t g1 = object->segments[g].next;
      if (!valid(g1)) break;
      std::int32_t g2 = object->segments[g1].next;
      if (!valid(g2)) break;
      p0 = object->points[object->segments[g].startPoint];
      p1 = object->points[object->segments[g1].startPoint];
      p2 = object->points[object->segments[g2].startPoint];
      // At an inward corner, such as the notch of an L, the turn is opposite and would flip the
      // plane's normal, so the search moves on.
      if (OrientationInCoordinatePlane(axis, &p0, &p1, &p2) == sign) break;
      g = g1;
      if (g == first) break;
    }
  }
  // The middle point becomes the origin and the one before it gives the x axis.
  SetTempPlaneThroughPoints(slot, &p0, &p1, &p2, previousCode);
}

