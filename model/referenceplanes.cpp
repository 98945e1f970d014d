/*
 * Builds the coordinate frames of a window's reference planes and converts points between them and
 * the world. A plane is defined by three axis lines, set by ResetStandardPlane or
 * SetArbitraryPlaneFromAxisLines; ComputePlaneFrame derives the equations and the matrix from
 * them. WorldToPlane reads the equations and PlaneToWorld the matrix, so the frame must be
 * recomputed whenever the axes change. The rest sets grid extents, copies planes and grows the
 * lists that hold named planes.
 */
#include "model/referenceplanes.h"

#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/units.h"
#include "model/arrays.h"
#include "model/windows.h"
#include "toolbox/memory.h"

namespace {

constexpr double kStandardAxisLength = 1e11;
// Below this a normal is left as it is, to avoid dividing by almost nothing.
constexpr double kTinyLength = 1.1754944e-38;
constexpr double kShortestAxis = 0.01;

ModelPoint Minus(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

ModelPoint Cross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const ModelPoint& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

double Evaluate(const double e[4], const ModelPoint& p) { return e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3]; }

// The plane through B, U and V: normal (U - B) x (V - B), unit when it can be made so.
void PlaneThrough(const ModelPoint& b, const ModelPoint& u, const ModelPoint& v, double out[4]) {
  ModelPoint n = Cross(Minus(u, b), Minus(v, b));
  double l = Length(n);
  if (l > kTinyLength) n = {n.x / l, n.y / l, n.z / l};
  out[0] = n.x, out[1] = n.y, out[2] = n.z;
  out[3] = -(n.x * b.x + n.y * b.y + n.z * b.z);
}

// A window without a unit format counts as not metric.
bool IsMetric(const WindowRecord& w) { return w.unitFormat && w.unitFormat->unitType == kMetricUnits; }

}  // namespace

void PlaneToWorld(const ReferencePlane* plane, ModelPoint* point) { TransformPoint(&plane->planeToWorld, point); }

void WorldToPlane(const ReferencePlane* plane, ModelPoint* point, bool flatten) {
  // The copy is needed because point is overwritten while the equations still read all three
  // coordinates.
  ModelPoint world = *point;
  point->x = Evaluate(plane->equations[1], world);
  point->y = Evaluate(plane->equations[2], world);
  point->z = flatten ? 0 : Evaluate(plane->equations[0], world);
}

// Makes perpendicular axes from three points; the third need not lie on the y axis, it only fixes
// the side. With the origin at 0, x point (1, 0, 0) and third point (1, 1, 0), z is (0, 0, 1) and
// y is (0, 1, 0).
void BuildPlaneAxes(AxisLineRecord axes[3], const ModelPoint* xPoint, const ModelPoint* origin,
                    const ModelPoint* thirdPoint) {
  const ModelPoint o = *origin;
  ModelPoint t = Minus(*thirdPoint, o);
  double lt = Length(t);
  // Too short a direction is stretched to 0.01: (0.001, 0, 0) becomes (0.01, 0, 0). One of no
  // length becomes the world x direction.
  if (lt < kShortestAxis) {
    if (lt > 0) t = {t.x * kShortestAxis / lt, t.y * kShortestAxis / lt, t.z * kShortestAxis / lt};
    else t = {kShortestAxis, 0, 0};
  }
  ModelPoint x = Minus(*xPoint, o);
  double lx = Length(x);
  ModelPoint xEnd = *xPoint;
  if (lx < kShortestAxis) {
    if (lx > 0) x = {x.x * kShortestAxis / lx, x.y * kShortestAxis / lx, x.z * kShortestAxis / lx};
    else x = {kShortestAxis, 0, 0};
    xEnd = {o.x + x.x, o.y + x.y, o.z + x.z};
  }
  // z is perpendicular to both directions, and y to z and x, so only x keeps its given direction.
  // The lengths of y and z do not matter to the frame, whose normals are made unit.
  ModelPoint z = Cross(x, t);
  ModelPoint y = Cross(z, x);
  axes[0].worldStart = o;
  axes[0].worldEnd = xEnd;
  axes[1].worldStart = o;
  axes[1].worldEnd = {o.x + y.x, o.y + y.y, o.z + y.z};
  axes[2].worldStart = o;
  axes[2].worldEnd = {o.x + z.x, o.y + z.y, o.z + z.z};
}

// Each equation is zero on a plane through two axes and gives the distance along the third: 0
// measures z, 1 measures x and 2 measures y. The order of the points sets the normal's sign; for
// the world axes it gives +z, +x and +y.
void ComputePlaneFrame(ReferencePlane* plane) {
  const AxisLineRecord* a = plane->axes;
  PlaneThrough(a[0].worldEnd, a[1].worldEnd, a[0].worldStart, plane->equations[0]);
  PlaneThrough(a[1].worldEnd, a[2].worldEnd, a[1].worldStart, plane->equations[1]);
  PlaneThrough(a[0].worldEnd, a[0].worldStart, a[2].worldEnd, plane->equations[2]);
  // Columns x, y, z of the world-to-plane matrix are equations 1, 2 and 0.
  Matrix4 toPlane;
  SetIdentityMatrix(&toPlane);
  const int columns[3] = {1, 2, 0};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) toPlane.m[r][c] = plane->equations[columns[c]][r];
  // The inverse takes plane coordinates back to the world, undoing what the equations do.
  InvertMatrix(&toPlane, &plane->planeToWorld);
}

void ResetStandardPlane(ReferencePlane* plane, std::int16_t code) {
  plane->planeCode = code;
  for (int k = 0; k < 3; ++k) {
    AxisLineRecord& line = plane->axes[k];
    line.worldStart = line.worldEnd = ModelPoint{0, 0, 0};
    // The axes rotate with the code: 0 gives x, y, z, and 1 gives y, z, x. The third one is the
    // plane's normal.
    int axis = (code + k) % 3;
    (&line.worldStart.x)[axis] = -kStandardAxisLength;
    (&line.worldEnd.x)[axis] = kStandardAxisLength;
  }
  ComputePlaneFrame(plane);
}

void SetArbitraryPlaneFromAxisLines(ReferencePlane* plane, const AxisLineRecord axes[3]) {
  plane->planeCode = kPlaneCodeArbitrary;
  for (int k = 0; k < 3; ++k) {
    plane->axes[k].worldStart = axes[k].worldStart;
    plane->axes[k].worldEnd = axes[k].worldEnd;
  }
  ComputePlaneFrame(plane);
}

void SetPlaneGridExtents(WindowRecord* window, std::int16_t plane, std::int16_t module) {
  if (plane < 0 || plane > 3 || module < 0 || module > 2) return;
  double k = IsMetric(*window) ? 10 : 4;
  double g = window->gridModule[module];
  // The first three extents are the minima and the last three the maxima. A module of 6 gives -60
  // to 60 in metric units and -24 to 24 otherwise.
  ReferencePlane& p = window->planes[plane];
  for (int i = 0; i < 3; ++i) {
    p.gridExtents[i] = p.workingGridExtents[i] = -k * g;
    p.gridExtents[3 + i] = p.workingGridExtents[3 + i] = k * g;
  }
}

void CopyReferencePlane(const ReferencePlane* source, ReferencePlane* destination) {
  destination->planeCode = source->planeCode;
  std::memcpy(destination->equations, source->equations, sizeof destination->equations);
  destination->planeToWorld = source->planeToWorld;
  // Only the end points of the axis lines are copied; anything else in the destination's axis
  // records stays.
  for (int k = 0; k < 3; ++k) {
    destination->axes[k].worldStart = source->axes[k].worldStart;
    destination->axes[k].worldEnd = source->axes[k].worldEnd;
  }
  std::memcpy(destination->workingGridExtents, source->workingGridExtents, sizeof destination->workingGridExtents);
  std::memcpy(destination->gridExtents, source->gridExtents, sizeof destination->gridExtents);
}

std::int16_t GrowViewListItems(ViewListHeader* list, std::int16_t n, std::int32_t itemSize, bool report) {
  std::int32_t growth = SixteenBitGrowth(list->lastIndex, list->capacity, n, kNamedPlaneChunk);
  if (growth < 0) {
    // A count at its 16-bit limit is told as memory is ("Internal Limit Exceeded").
    if (report) ReportMemoryError(-11, 2);
    return 1;
  }
  // Zero means the list already has room; a negative growth was refused above.
  if (growth == 0) return 0;
  const std::int32_t capacity = list->capacity + growth;
  // A new zeroed block is filled before the old one is disposed, so a failed allocation leaves the
  // list as it was. After a growth, item pointers taken earlier are no longer valid.
  auto* items = static_cast<std::uint8_t*>(static_cast<void*>(NewPtrClear(static_cast<std::uint32_t>(capacity * itemSize))));
  if (!items) {
    MemError();
    if (report) ReportMemoryError(-11, 2);
    return 1;
  }
  if (list->items) {
    if (list->capacity > 0) std::memcpy(items, list->items, static_cast<std::size_t>(list->capacity) * itemSize);
    DisposePtr(static_cast<Ptr>(list->items));
  }
  list->items = items;
  list->capacity = static_cast<std::int16_t>(capacity);
  return 0;
}

std::int16_t GrowNamedPlaneList(ViewListHeader* list, std::int16_t n) {
  // Silent: the callers name the failure in their own report.
  return GrowViewListItems(list, n, static_cast<std::int32_t>(sizeof(NamedPlane)), false);
}

// The index is not checked, and the pointer holds only until the list next grows.
NamedPlane* NamedPlaneAt(ViewListHeader* list, std::int16_t index) {
  return static_cast<NamedPlane*>(list->items) + index;
}

const ReferencePlane* WindowReferencePlane(std::int16_t slot, std::int16_t index) {
  // The mask keeps the index within the four planes, so 4 gives plane 0; the slot is not checked.
  return &gWindowRecords[slot].planes[index & 3];
}
