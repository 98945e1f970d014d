/*
 * Refines the far-to-near order of the Quick Paint face tables where the depth sort alone cannot
 * tell which face hides which. RefineQuickPaintOrder gives the faces that can be seen a polygon of
 * their first outline in view coordinates, then ReorderFaceRecords walks the overlapping pairs,
 * asks FacePaintsBefore about them and swaps those that stand wrong. Record 0 is painted first,
 * and a larger z is nearer the viewer. The depth and bounds tables are parallel, so they are
 * swapped together, and their planes and extents must be filled beforehand.
 */
#include "display/quickorder.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "base/busy.h"
#include "base/errors.h"
#include "display/quickpaint.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "toolbox/memory.h"
#include "views/projectpoints.h"
#include "views/viewclip.h"
#include "views/viewstate.h"

namespace {

constexpr double kOrderSameZ = 0.001;
constexpr double kOrderSamePoint = 0.0001;

void FreeOrderOutlines() {
  if (!gFaceBoundsRecords) return;
  for (std::int32_t i = 0; i <= gLastFaceDepthRecord; ++i) {
    delete[] gFaceBoundsRecords[i].polygon;
    // Clearing the pointer matters: FreeQuickPaintRecords later deletes the same member.
    gFaceBoundsRecords[i].polygon = nullptr;
    gFaceBoundsRecords[i].lastVertex = -1;
  }
}

// The z of a face's plane at (x, y); its own z when the plane is edge-on.
bool OrderPlaneZ(const float plane[4], double x, double y, double* z) {
  // A plane with almost no z part gives no usable quotient, so z stays unwritten. Otherwise the
  // plane (0, 0, 1, -5) gives z = 5 at any x, y.
  if (std::fabs(plane[2]) < 1e-12) return false;
  *z = -(plane[0] * x + plane[1] * y + plane[3]) / plane[2];
  return true;
}

// A line through two points in x, y: kind 0 general (y = m x + q), 1 horizontal (y = q), 2 vertical (x = q).
struct OrderLine {
  int kind;
  double m, q;
};

// Nearly vertical and nearly horizontal lines are snapped to their own kinds. From (0, 1) to (2,
// 5) the slope is 2 and q is 1; two coincident points count as vertical.
OrderLine OrderLineThrough(const float* p, const float* r) {
  const double dx = r[0] - p[0], dy = r[1] - p[1];
  if (dx == 0) return {2, 0, p[0]};
  const double m = dy / dx;
  if (std::fabs(m) > 999999) return {2, 0, p[0]};
  if (std::fabs(m) < 1e-7) return {1, 0, p[1]};
  return {0, m, p[1] - m * p[0]};
}

bool OrderCrossing(const OrderLine& a, const OrderLine& b, double* x, double* y) {
  if (a.kind == b.kind && a.kind != 0) return false;
  if (a.kind == 0 && b.kind == 0) {
    if (std::fabs(a.m - b.m) < 0.00001) return false;
    *x = (b.q - a.q) / (a.m - b.m);
    *y = a.m * *x + a.q;
    return true;
  }
  if (a.kind == 2) {
    *x = a.q;
    *y = b.kind == 1 ? b.q : b.m * *x + b.q;
    return true;
  }
  if (b.kind == 2) return OrderCrossing(b, a, x, y);
  // One horizontal, one general.
  const OrderLine& h = a.kind == 1 ? a : b;
  // The slope is at least 1e-7 in size here, since anything flatter became horizontal, so the
  // division below is defined.
  const OrderLine& g = a.kind == 1 ? b : a;
  *y = h.q;
  *x = (h.q - g.q) / g.m;
  return true;
}

// The parameter of (x, y) along the edge by its dominant axis, and whether it lies on it.
bool OrderOnEdge(const float* p, const float* r, double x, double y, double* t) {
  const double dx = r[0] - p[0], dy = r[1] - p[1];
  // Dividing by the larger extent keeps the parameter steady on steep edges; an edge of no length
  // returns false with t unset.
  if (std::fabs(dx) >= std::fabs(dy)) {
    if (dx == 0) return false;
    *t = (x - p[0]) / dx;
  } else {
    *t = (y - p[1]) / dy;
  }
  return *t >= -1e-9 && *t <= 1 + 1e-9;
}

bool OrderSamePoint(const float* a, const float* b) {
  return std::fabs(a[0] - b[0]) < kOrderSamePoint && std::fabs(a[1] - b[1]) < kOrderSamePoint &&
         std::fabs(a[2] - b[2]) < kOrderSamePoint;
}

// The crossing x of the polygon's edge k at height y, when the edge spans it.
bool OrderEdgeSpan(const float* polygon, std::int32_t last, std::int32_t k, double x, double y, double* cx) {
  const float* p = polygon + 3 * k;
  const float* q = polygon + 3 * (k == last ? 0 : k + 1);
  // An edge from (0, 0) to (4, 2) spans y = 1 and is crossed at x = 0 + 1 * 4 / 2 = 2. A level
  // edge at that height has no single crossing, so its end nearer to x is taken.
  const bool spans = (p[1] < y && y <= q[1]) || (q[1] <= y && y < p[1]) || (p[1] == y && q[1] == y);
  if (!spans) return false;
  if (q[1] == p[1])
    *cx = std::fabs(p[0] - x) < std::fabs(q[0] - x) ? p[0] : q[0];
  else
    *cx = p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1]);
  return true;
}

void SwapOrderRecords(std::int32_t i, std::int32_t j) {
  std::swap(gFaceDepthRecords[i], gFaceDepthRecords[j]);
  std::swap(gFaceBoundsRecords[i], gFaceBoundsRecords[j]);
}

// The face's first outline as view points; false when it cannot be had.
bool ProjectOrderOutline(std::int16_t window, std::int32_t i) {
  FaceBoundsRecord& b = gFaceBoundsRecords[i];
  const FaceDepthRecord& r = gFaceDepthRecords[i];
  const WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[r.object];
  const ProjectionRecord* record = r.object <= w.lastProjection ? &w.projections[r.object] : nullptr;
  // A culled back face needs no polygon: true with none stored means the record is passed over,
  // not that projection failed.
  if (!r.twoSided && record && FaceBitSet(record, r.face)) return true;
  const std::int32_t outline = o.faces[r.face].firstOutline;
  if (outline < 0) return true;
  const std::int32_t first = o.outlines[outline].firstSegment;
  if (first < 0) return true;
  if (record && record->clipState != 0) {
    ModelPoint* polygon = nullptr;
    std::int32_t last = -1;
    const std::int16_t perspective = (w.projectionKind & kPerspective) ? 1 : 0;
    const std::int16_t clipped = ClipOutlineToView(window, &o, first, perspective, w.viewRect, &polygon, &last);
    if (clipped == 1 && polygon) {
      // The points are copied into an array from new because FreeOrderOutlines uses delete[],
      // which must not be given the clipper's block.
      b.polygon = new (std::nothrow) float[static_cast<std::size_t>(3 * (last + 1))];
      if (!b.polygon) {
        DisposePtr(reinterpret_cast<Ptr>(polygon));
        ReportMemoryError(1100, 3);
        return false;
      }
      // The clipped points are view points of the wide pair: the same depth shift.
      const double shift = perspective ? kWideYon - kWideHither : 0;
      for (std::int32_t k = 0; k <= last; ++k) {
        b.polygon[3 * k] = static_cast<float>(polygon[k].x);
        b.polygon[3 * k + 1] = static_cast<float>(polygon[k].y);
        b.polygon[3 * k + 2] = static_cast<float>(polygon[k].z + shift);
      }
      b.lastVertex = last;
    }
    // The clipper's outline comes from the block allocator.
    if (polygon) DisposePtr(reinterpret_cast<Ptr>(polygon));
    // The clipper itself out of memory is the clipped case's failure too.
    if (clipped == -1) ReportMemoryError(1100, 3);
    return clipped != -1;
  }
  // The ring is walked once to count and once to copy; the step limit ends a chain that does not
  // lead back to its first segment.
  std::int32_t count = 0;
  std::int32_t s = first;
  for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
    ++count;
    s = o.segments[s].next;
    if (s == first) break;
  }
  b.polygon = new (std::nothrow) float[static_cast<std::size_t>(3 * count)];
  if (!b.polygon) {
    ReportMemoryError(1100, 4);
    return false;
  }
  s = first;
  for (std::int32_t k = 0; k < count; ++k) {
    ModelPoint p = o.points[o.segments[s].startPoint];
    QuickPaintViewPoint(window, &p);
    b.polygon[3 * k] = static_cast<float>(p.x);
    b.polygon[3 * k + 1] = static_cast<float>(p.y);
    b.polygon[3 * k + 2] = static_cast<float>(p.z);
    s = o.segments[s].next;
  }
  b.lastVertex = count - 1;
  return true;
}

}  // namespace

void ClearSwapMarks(std::int32_t from) {
  for (std::int32_t i = std::max<std::int32_t>(from, 0); i <= gLastFaceDepthRecord; ++i) gFaceBoundsRecords[i].swapMark = -1;
}

std::int16_t PointInPolygon2D(const float* polygon, std::int32_t last, double x, double y) {
  bool inside = false;
  for (std::int32_t k = 0; k <= last; ++k) {
    double cx;
    // Each crossing at or right of x flips the answer. In the square from 0 to 4, the point (1, 1)
    // has one at x = 4 and is inside; (5, 1) has none.
    if (OrderEdgeSpan(polygon, last, k, x, y, &cx) && cx >= x) inside = !inside;
  }
  return inside ? 1 : 0;
}

std::int16_t PointOnPolygonEdge2D(const float* polygon, std::int32_t last, double x, double y, std::int32_t* edge) {
  for (std::int32_t k = 0; k <= last; ++k) {
    double cx;
    if (OrderEdgeSpan(polygon, last, k, x, y, &cx) && std::fabs(cx - x) <= kOrderSamePoint) {
      if (edge) *edge = k;
      return 1;
    }
  }
  return 0;
}

// Three tests run in turn: where outlines cross, corners of j within i, corners of i within j. The
// first depth difference above kOrderSameZ at a shared x, y settles it, with the nearer face
// painted later; if nothing settles it, or a polygon is absent, the present order stands.
std::int16_t FacePaintsBefore(std::int32_t i, std::int32_t j) {
  const FaceBoundsRecord& bi = gFaceBoundsRecords[i];
  const FaceBoundsRecord& bj = gFaceBoundsRecords[j];
  if (!bi.polygon || !bj.polygon || bi.lastVertex < 0 || bj.lastVertex < 0) return 1;
  const float* pi = bi.polygon;
  const float* pj = bj.polygon;
  // An edge-on plane decides nothing: the next step does.
  const bool iFlat = std::fabs(bi.plane[2]) < 1e-12, jFlat = std::fabs(bj.plane[2]) < 1e-12;
  // Edge crossings.
  for (std::int32_t kj = 0; !iFlat && kj <= bj.lastVertex; ++kj) {
    const float* a0 = pj + 3 * kj;
    const float* a1 = pj + 3 * (kj == bj.lastVertex ? 0 : kj + 1);
    const OrderLine lj = OrderLineThrough(a0, a1);
    for (std::int32_t ki = 0; ki <= bi.lastVertex; ++ki) {
      const float* b0 = pi + 3 * ki;
      const float* b1 = pi + 3 * (ki == bi.lastVertex ? 0 : ki + 1);
      // Edges that share a corner meet there at equal depth and say nothing about order, so the
      // pair is skipped.
      if (OrderSamePoint(a0, b0) || OrderSamePoint(a0, b1) || OrderSamePoint(a1, b0) || OrderSamePoint(a1, b1)) continue;
      double x, y, tj, ti;
      if (!OrderCrossing(lj, OrderLineThrough(b0, b1), &x, &y)) continue;
      if (!OrderOnEdge(a0, a1, x, y, &tj) || !OrderOnEdge(b0, b1, x, y, &ti)) continue;
      const double zj = a0[2] + tj * (a1[2] - a0[2]);
      double zi;
      if (!OrderPlaneZ(bi.plane, x, y, &zi)) continue;
      // With zi = 2 and zj = 5 face j is nearer here, so i may go first.
      if (std::fabs(zi - zj) > kOrderSameZ) return zj >= zi ? 1 : 0;
    }
  }
  // j inside i.
  for (std::int32_t k = 0; !iFlat && k <= bj.lastVertex; ++k) {
    const float* v = pj + 3 * k;
    if (PointInPolygon2D(pi, bi.lastVertex, v[0], v[1])) {
      double z;
      if (OrderPlaneZ(bi.plane, v[0], v[1], &z) && std::fabs(z - v[2]) > kOrderSameZ) return z <= v[2] ? 1 : 0;
    } else if (!PointOnPolygonEdge2D(pi, bi.lastVertex, v[0], v[1], nullptr)) {
      break;
    }
  }
  // i inside j.
  for (std::int32_t k = 0; !jFlat && k <= bi.lastVertex; ++k) {
    const float* v = pi + 3 * k;
    if (PointInPolygon2D(pj, bj.lastVertex, v[0], v[1])) {
      double z;
      if (OrderPlaneZ(bj.plane, v[0], v[1], &z) && std::fabs(z - v[2]) > kOrderSameZ) {
        // The roles are turned round: z belongs to j and v[2] to i, so z = 2 against v[2] = 5
        // means j lies behind and must come first.
        if (z <= v[2]) return 0;
        break;
      }
    } else if (!PointOnPolygonEdge2D(pj, bj.lastVertex, v[0], v[1], nullptr)) {
      break;
    }
  }
  return 1;
}

std::int16_t RefineQuickPaintOrder(std::int16_t window) {
  if (!gFaceBoundsRecords || gLastFaceDepthRecord < 1) return 0;
  for (std::int32_t i = 0; i <= gLastFaceDepthRecord; ++i) {
    // The pointers are all cleared before the first projection, so that a stop at any record can
    // free the whole table.
    gFaceBoundsRecords[i].polygon = nullptr;
    gFaceBoundsRecords[i].lastVertex = -1;
  }
  for (std::int32_t i = 0; i <= gLastFaceDepthRecord; ++i) {
    SpinBusyCursor(0);
    if (!ProjectOrderOutline(window, i) || UserAborted()) {
      FreeOrderOutlines();
      return 0;
    }
  }
  const std::int16_t result = ReorderFaceRecords();
  FreeOrderOutlines();
  return result;
}

std::int16_t ReorderFaceRecords() {
  ClearSwapMarks(0);
  std::int32_t i = 0;
  while (i <= gLastFaceDepthRecord) {
    for (std::int32_t j = i + 1; j <= gLastFaceDepthRecord; ++j) {
      const FaceBoundsRecord& a = gFaceBoundsRecords[i];
      const FaceBoundsRecord& b = gFaceBoundsRecords[j];
      // Pairs must overlap in depth and in both screen directions; extents that merely touch fail.
      // Culled faces fail too, as their depth is still FLT_MAX and their maxZ -FLT_MAX.
      if (!(gFaceDepthRecords[j].depth < a.maxZ && b.maxX > a.minX && a.minY < b.maxY && a.maxX > b.minX && b.minY < a.maxY))
        continue;
      if (FacePaintsBefore(i, j)) continue;
      if (a.swapMark != 1 && b.swapMark != 1) {
        SwapOrderRecords(i, j);
        // Both are marked after the swap because the marks travel with the records. The record now
        // at i is marked, so the next conflict at this position goes to the cycle case, which
        // bounds the work per position.
        gFaceBoundsRecords[i].swapMark = gFaceBoundsRecords[j].swapMark = 1;
        SpinBusyCursor(0);
        j = i;  // test position i again from i + 1
        continue;
      }
      // A cycle: settle it by far depth once and move on.
      if (gFaceDepthRecords[j].depth < gFaceDepthRecords[i].depth) SwapOrderRecords(i, j);
      break;
    }
    // Marks serve one position; the next starts with unmarked records.
    ClearSwapMarks(i + 1);
    SpinBusyCursor(0);
    if (UserAborted()) return -2;
    ++i;
  }
  return 0;
}
