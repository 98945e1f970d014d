/*
 * Cuts scene polygons where other faces pass through them and puts pieces in their place. A cut
 * sets gLastCrossing to -1, PolygonPlaneCrossings fills the global gCrossings with the polygon to
 * be cut as side 0 and the cutting one as side 1, OrderCrossings sorts the records along the
 * common line, and SplitAlongCrossings builds the pieces. World-space cuts keep their new points
 * as extra points, cuts for the depth list as clip points. Sources are hidden by a number added to
 * their flags; the undo functions free the pieces and subtract it again.
 */
#include "display/intersections.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/progress.h"
#include "display/compose.h"
#include "display/depthsort.h"
#include "display/sceneclip.h"
#include "display/scenememory.h"
#include "base/stringlists.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"

namespace {

double PlaneValue(const FacePlane& f, const ModelPoint& v) { return f.a * v.x + f.b * v.y + f.c * v.z + f.d; }

// False when the table is full; the polygon then comes up short of crossings. edge is a ring
// element: the start of the crossed edge for kind 1, the vertex itself for kind 2.
bool Record(std::int16_t kind, std::int16_t side, std::int16_t edge, const ModelPoint& p) {
  if (gLastCrossing + 1 >= kMaxCrossings) return false;
  gCrossings[++gLastCrossing] = CrossingRecord{kind, side, edge, 1.0, p.x, p.y, p.z};
  return true;
}

// Polygon bounds run x min, y min, x max, y max, z min, z max, unlike entry bounds. Boxes that
// merely touch count as overlapping.
bool BoundsOverlap(const double* a, const double* b, double widen) {
  return a[0] - widen <= b[2] && b[0] <= a[2] + widen && a[1] - widen <= b[3] && b[1] <= a[3] + widen &&
         a[4] - widen <= b[5] && b[4] <= a[5] + widen;
}

bool BoundsOverlapStrict(const double* a, const double* b) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3] && a[4] < b[5] && b[4] < a[5];
}

// Entry bounds are x min, x max, y min, y max, z min, z max.
bool EntryBoundsOverlap(const double* a, const double* b, double widen) {
  for (int k = 0; k < 3; ++k)
    if (a[2 * k] - widen > b[2 * k + 1] || b[2 * k] > a[2 * k + 1] + widen) return false;
  return true;
}

bool EntryBoundsOverlapStrict(const double* a, const double* b) {
  for (int k = 0; k < 3; ++k)
    if (!(a[2 * k] < b[2 * k + 1] && b[2 * k] < a[2 * k + 1])) return false;
  return true;
}

// A piece of the same kind of cut is freed, since its own pieces replace it and the undo goes back
// to the source. Other polygons keep their slot and get hide added to their flags, 3 for
// intersections and 15 for the painter; the undo must subtract the same number.
void HidePolygon(ScenePolygon* p, std::int16_t pieceFlag, std::int16_t hide) {
  if (p->flags & pieceFlag)
    FreePolygon(p);
  else
    p->flags = static_cast<std::int16_t>(p->flags + hide);
}

}  // namespace

// Needs corners more than 0.0001 off the plane on both sides, so a face that lies in the plane or
// just touches it gives 0.
std::int16_t PolygonStraddlesPlane(const ScenePolygon* polygon, const FacePlane& plane) {
  bool above = false, below = false;
  for (std::int16_t i = 0; i <= polygon->lastVertex; ++i) {
    if (!polygon->ring[static_cast<std::size_t>(i)].corner) continue;
    const double v = PlaneValue(plane, VertexPoint(polygon, i));
    if (v > 0.0001) above = true;
    if (v < -0.0001) below = true;
  }
  return above && below ? 1 : 0;
}

// Appends to the records already there, so a new cut must reset gLastCrossing first. With
// lastIndex 1 on an empty table the walk stops at the second crossing; further crossings of a
// concave outline are not looked for.
std::int16_t PolygonPlaneCrossings(const FacePlane& plane, const ScenePolygon* polygon, std::int16_t side,
                                   std::int16_t lastIndex) {
  const std::int16_t first = FirstCorner(polygon);
  if (first < 0) return 0;
  std::int16_t v = first;
  for (std::int16_t n = 0; n <= polygon->lastVertex; ++n) {
    const std::int16_t w = NextCorner(polygon, v);
    const ModelPoint& pv = VertexPoint(polygon, v);
    const ModelPoint& pw = VertexPoint(polygon, w);
    const double r = PlaneValue(plane, pv), t = PlaneValue(plane, pw);
    const double dx = pw.x - pv.x, dy = pw.y - pv.y, dz = pw.z - pv.z;
    const double along = plane.a * dx + plane.b * dy + plane.c * dz;
    bool recorded = false;
    // The edge runs through the plane. With r = 2 and t = -6, along is -8 and k is 0.25: the
    // crossing lies a quarter of the way from v to w.
    if (((r >= 1e-9 && t <= -1e-9) || (r <= -1e-9 && t >= 1e-9)) && along != 0) {
      const double k = -r / along;
      recorded = Record(1, side, v, ModelPoint{pv.x + dx * k, pv.y + dy * k, pv.z + dz * k});
    } else if (std::fabs(t) < 1e-9) {
      // w lies on the plane and counts if the corners before and after it are on opposite sides. A
      // corner that touches and turns back is left out, as are the ends of an edge lying in the
      // plane.
      const double u = PlaneValue(plane, VertexPoint(polygon, NextCorner(polygon, w)));
      if ((r >= 1e-9 && u <= -1e-9) || (r <= -1e-9 && u >= 1e-9)) recorded = Record(2, side, w, pw);
    }
    if (recorded && gLastCrossing == lastIndex) return 1;
    v = w;
    if (v == first) break;
  }
  return 0;
}

// Record 0 has key 0 and record 1 the squared distance between them, so 1 sorts before 0. Side 0
// at 0 and 4 with side 1 at 1 and 6 comes out as 6, 4, 1, 0.
void OrderCrossings() {
  if (gLastCrossing < 1) return;
  const CrossingRecord& r0 = gCrossings[0];
  const CrossingRecord& r1 = gCrossings[1];
  // Direction and origin are copied out, since the sort moves the records r0 and r1 refer to.
  const double dx = r1.x - r0.x, dy = r1.y - r0.y, dz = r1.z - r0.z;
  const double x0 = r0.x, y0 = r0.y, z0 = r0.z;
  auto key = [&](const CrossingRecord& c) { return (c.x - x0) * dx + (c.y - y0) * dy + (c.z - z0) * dz; };
  std::stable_sort(gCrossings, gCrossings + gLastCrossing + 1,
                   [&](const CrossingRecord& a, const CrossingRecord& b) { return key(a) > key(b); });
}

namespace {

// After OrderCrossings: whether the two polygons' spans along the line share more than a
// point. The first two records from different polygons say the spans meet; the second
// and third bound what they share, which two faces with one corner in common (as at a
// saddle of a lathed surface) reduce to that corner: they touch, they do not cut.
bool CrossingSpansOverlap() {
  // In the order 6, 4, 1, 0 the first two differ in side and 4 to 1 is shared. With side 1 at 5
  // and 6 instead, 6 and 5 come first, both side 1: no overlap.
  if (gLastCrossing < 2 || gCrossings[0].side == gCrossings[1].side) return false;
  const CrossingRecord& a = gCrossings[1];
  const CrossingRecord& b = gCrossings[2];
  return std::fabs(a.x - b.x) > 0.0001 || std::fabs(a.y - b.y) > 0.0001 || std::fabs(a.z - b.z) > 0.0001;
}

}  // namespace

// Expects ordered records with two of side 0; without them it returns 0 and both pieces stay null.
// The polygon itself is not hidden here, the caller does that.
std::int16_t SplitAlongCrossings(ScenePolygon* polygon, std::int16_t toClipPoints, std::int16_t flags,
                                 ScenePolygon* pieces[2]) {
  pieces[0] = pieces[1] = nullptr;
  SceneObject* owner = polygon->owner;
  // The chord runs between the polygon's own two crossings; the other polygon's
  // crossings between them are where the intersection line starts and ends.
  int a = -1, b = -1;
  for (int k = 0; k <= gLastCrossing; ++k)
    if (gCrossings[k].side == 0) (a < 0 ? a : b) = k;
  if (a < 0 || b < 0) return 0;
  // Crossings of the other polygon before a tell whether the chord starts inside it.
  bool otherInside = false;
  for (int k = 0; k < a; ++k)
    if (gCrossings[k].side == 1) otherInside = !otherInside;
  struct ChordPoint {
    RingVertex vertex;
    std::int8_t flagAfter;  // of the chord piece from here to the next point
  };
  std::vector<ChordPoint> chord;
  std::vector<RingVertex> order;
  std::vector<int> positionOf;
  try {
    RingInOrder(polygon, order);
    // Crossings name ring elements, while pieces are cut from the ring in walk order. This table
    // translates, counting from element 0 along the next links, as RingInOrder must too.
    positionOf.assign(static_cast<std::size_t>(polygon->lastVertex + 1), 0);
    std::int16_t element = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      positionOf[static_cast<std::size_t>(element)] = static_cast<int>(i);
      element = polygon->ring[static_cast<std::size_t>(element)].next;
    }
    for (int k = a; k <= b; ++k) {
      const CrossingRecord& c = gCrossings[k];
      if (k != a && k != b && c.side != 1) continue;
      ChordPoint cp{};
      if (c.side == 0 && c.kind == 2) {
        cp.vertex = polygon->ring[static_cast<std::size_t>(c.edge)];
      } else {
        const ModelPoint p{c.x, c.y, c.z};
        const std::int32_t index = toClipPoints ? AddClipPoint(owner, p) : AddExtraPoint(owner, p);
        if (index < 0) return -1;
        cp.vertex.point = index;
        cp.vertex.source = toClipPoints ? kFromClipPoints : kFromExtraPoints;
      }
      // Chord ends become corners. The other polygon's crossings lie on the straight chord between
      // them, so the plane tests, which look at corners, pass over them.
      cp.vertex.corner = c.side == 0 ? 1 : 0;
      if (c.side == 1 && k != a && k != b) otherInside = !otherInside;
      // For 6, 4, 1, 0 the stretch from 4 to 1 is inside the other polygon and gets 1; from 1 to 0
      // gets 0.
      cp.flagAfter = otherInside ? 1 : 0;
      chord.push_back(cp);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const int n = static_cast<int>(order.size());
  const int m = static_cast<int>(chord.size());
  const CrossingRecord& ca = gCrossings[a];
  const CrossingRecord& cb = gCrossings[b];
  const int pa = positionOf[static_cast<std::size_t>(ca.edge)];
  const int pb = positionOf[static_cast<std::size_t>(cb.edge)];
  // One piece: crossing c, the boundary on to crossing d, d, then the chord back to c.
  // cAtEnd: c is the chord's last point (the chord then runs from d to c as stored).
  auto makePiece = [&](const CrossingRecord&, int pc, const CrossingRecord& d, int pd, bool cAtEnd) -> std::int16_t {
    std::vector<RingVertex> ring;
    const int ci = cAtEnd ? m - 1 : 0, di = cAtEnd ? 0 : m - 1;
    RingVertex first = chord[static_cast<std::size_t>(ci)].vertex;
    ring.push_back(first);
    const int last = d.kind == 2 ? pd - 1 : pd;
    // Modulo n carries the walk past the ring's start. In a square cut on the edges leaving 0 and
    // 2, pc 0 and pd 2 take vertices 1 and 2; the other piece has pc 2 and pd 0, so -2 becomes 2:
    // vertices 3 and 0.
    const int count = ((last - pc) % n + n) % n;  // vertices strictly after c up to last
    for (int i = 1; i <= count; ++i) ring.push_back(order[static_cast<std::size_t>((pc + i) % n)]);
    RingVertex second = chord[static_cast<std::size_t>(di)].vertex;
    // A vertex's edge flag belongs to the edge arriving at it, so a d in mid-edge takes the flag
    // of the vertex after it.
    second.edge = d.kind == 2 ? order[static_cast<std::size_t>(pd)].edge : order[static_cast<std::size_t>((pd + 1) % n)].edge;
    ring.push_back(second);
    // The chord's inner points from d towards c, each with the flag of the piece ending there.
    if (cAtEnd) {
      for (int k = 1; k <= m - 2; ++k) {
        RingVertex v = chord[static_cast<std::size_t>(k)].vertex;
        v.edge = chord[static_cast<std::size_t>(k - 1)].flagAfter;
        ring.push_back(v);
      }
      ring[0].edge = chord[static_cast<std::size_t>(m - 2)].flagAfter;
    } else {
      // Walked backwards, the stretch arriving at point k is the one stored from k to k + 1, hence
      // flag k.
      for (int k = m - 2; k >= 1; --k) {
        RingVertex v = chord[static_cast<std::size_t>(k)].vertex;
        v.edge = chord[static_cast<std::size_t>(k)].flagAfter;
        ring.push_back(v);
      }
      ring[0].edge = chord[0].flagAfter;
    }
    if (ring.size() < 3) return 0;
    // Rings are numbered in 16 bits.
    if (ring.size() >= static_cast<std::size_t>(kSceneListLimit)) {
      gInternalLimitFlag = 1;
      return -1;
    }
    ScenePolygon* piece = NewPolygonSlot(owner);
    if (!piece) return -1;
    try {
      SetRingFromOrder(piece, ring);
    } catch (const std::bad_alloc&) {
      FreePolygon(piece);
      return -1;
    }
    piece->face = polygon->face;
    piece->faceSlot = polygon->faceSlot;
    piece->plane = polygon->plane;
    piece->facing = polygon->facing;
    piece->sunFacing = polygon->sunFacing;
    piece->shadowLink = polygon->shadowLink;
    // A piece of a painter piece points to the first source, because HidePolygon frees the piece
    // in between.
    if (flags & kPolyPainterPiece)
      piece->splitFrom = (polygon->flags & kPolyPainterPiece) && polygon->splitFrom ? polygon->splitFrom : polygon;
    piece->visitedMark = -2;
    piece->flags = static_cast<std::int16_t>(flags | (polygon->flags & kPolyTransparent));
    // Dropping coincident vertices can leave fewer than three corners. Such a piece is freed
    // without an error, so callers must expect null pieces.
    RemoveCoincidentVertices(piece);
    std::int16_t corners = 0;
    for (std::int16_t i = 0; i <= piece->lastVertex; ++i) corners += piece->ring[static_cast<std::size_t>(i)].corner ? 1 : 0;
    if (corners < 3) {
      FreePolygon(piece);
      return 0;
    }
    ComputePolygonBounds(piece);
    pieces[pieces[0] ? 1 : 0] = piece;
    return 0;
  };
  // From the crossing met first walking the ring from element 0.
  const bool aFirst = pa < pb || (pa == pb && ca.kind == 2);
  if (aFirst) {
    if (makePiece(ca, pa, cb, pb, false) < 0 || makePiece(cb, pb, ca, pa, true) < 0) return -1;
  } else {
    if (makePiece(cb, pb, ca, pa, true) < 0 || makePiece(ca, pa, cb, pb, false) < 0) return -1;
  }
  return 0;
}

// With a negative key, a key past the project's last object or a failed load it returns early and
// inView keeps its value.
void ReloadScenePoints(std::int16_t window, SceneObject* entry) {
  if (entry->key < 0) return;
  if (entry->partNumber > 0) {
    // An instance's part keeps its own placed points.
    std::copy_n(entry->worldPoints.begin(), std::min(entry->points.size(), entry->worldPoints.size()),
                entry->points.begin());
    RestoreExtraPoints(entry);
    entry->inView = 0;
    return;
  }
  const WindowRecord& w = gWindowRecords[window];
  if (!w.project.lastObject || entry->key > *w.project.lastObject) return;
  if (!LoadScenePoints(w.project.objects[entry->key], entry)) return;
  RestoreExtraPoints(entry);
  entry->inView = 0;
}

// Spreads the changed mark to entries that overlap a changed one where it is now or where it was
// before, since cuts at the old place are stale too. ResolveIntersections needs both entries of a
// pair marked.
void MarkNeighboursOfChanged(std::int16_t window) {
  HiddenScene* s = gScene;
  if (!s) return;
  // A snapshot, so that neighbours marked in the loop do not pass the mark on to theirs.
  std::vector<std::uint8_t> wasChanged(static_cast<std::size_t>(s->lastObject + 1));
  for (std::int32_t i = 0; i <= s->lastObject; ++i) wasChanged[static_cast<std::size_t>(i)] = s->object(i)->changed;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* p = s->object(i);
    if (!wasChanged[static_cast<std::size_t>(i)] || p->key < 0 || p->lastPolygon < 0) continue;
    for (std::int32_t j = 0; j <= s->lastObject; ++j) {
      SceneObject* q = s->object(j);
      if (q->changed || q->key < 0 || q->lastPolygon < 0) continue;
      if (EntryBoundsOverlapStrict(p->bounds, q->bounds) || EntryBoundsOverlapStrict(p->previousBounds, q->bounds)) {
        ReloadScenePoints(window, q);
        q->changed = 1;
      }
    }
  }
}

namespace {

// B's polygons in a grid over x and y, so that each polygon of A meets only those
// whose extents reach its own; pieces made on the way join it.
struct PolygonGrid {
  // n by n cells, cell (i, j) at j * n + i. A polygon is listed in each cell its box reaches, so a
  // search can meet it repeatedly.
  double x0 = 0, y0 = 0, cw = 1, ch = 1;
  int n = 1;
  std::vector<std::vector<ScenePolygon*>> cells;
  void Range(const double* b, int* i0, int* i1, int* j0, int* j1) const {
    auto cx = [&](double x) { return GridCell(x, x0, cw, n); };
    auto cy = [&](double y) { return GridCell(y, y0, ch, n); };
    *i0 = cx(b[0]), *i1 = cx(b[2]), *j0 = cy(b[1]), *j1 = cy(b[3]);
  }
  void Add(ScenePolygon* p) {
    int i0, i1, j0, j1;
    Range(p->bounds, &i0, &i1, &j0, &j1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) cells[static_cast<std::size_t>(j * n + i)].push_back(p);
  }
};

// Raised for each cutting polygon; a polygon carrying the current value is already among the
// candidates.
std::uint32_t gResolveStamp = 1;

}  // namespace

// Cuts b's polygons by a's faces, not the reverse, so two entries need a call each way; a and b
// may be the same entry. Bounds and planes must be up to date. Returns 0, 1 when aborted, -1
// without memory.
std::int16_t ResolveBetween(SceneObject* a, SceneObject* b) {
  PolygonGrid grid;
  std::vector<ScenePolygon*> candidates;
  try {
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    std::int32_t count = 0;
    for (std::int32_t j = 0; j <= b->lastPolygon; ++j) {
      const ScenePolygon* q = b->polygon(j);
      if (q->lastVertex < 0 || !(q->flags & kPolyDrawable)) continue;
      box[0] = std::min(box[0], q->bounds[0]), box[1] = std::min(box[1], q->bounds[1]);
      box[2] = std::max(box[2], q->bounds[2]), box[3] = std::max(box[3], q->bounds[3]);
      ++count;
    }
    if (count == 0) return 0;
    // About two polygons to a cell if spread evenly: 200 polygons give 10 by 10 cells. The cap of
    // 128 bounds the table.
    grid.n = std::clamp(ClampToInteger<int>(std::sqrt(count / 2.0)), 1, 128);
    grid.x0 = box[0], grid.y0 = box[1];
    grid.cw = std::max((box[2] - box[0]) / grid.n, 1e-9);
    grid.ch = std::max((box[3] - box[1]) / grid.n, 1e-9);
    grid.cells.resize(static_cast<std::size_t>(grid.n * grid.n));
    for (std::int32_t j = 0; j <= b->lastPolygon; ++j) {
      ScenePolygon* q = b->polygon(j);
      if (q->lastVertex >= 0 && (q->flags & kPolyDrawable)) grid.Add(q);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (std::int32_t i = 0; i <= a->lastPolygon; ++i) {
    ScenePolygon* p = a->polygon(i);
    if (p->lastVertex < 0 || !(p->flags & kPolyFace)) continue;
    double widened[6];
    for (int k = 0; k < 6; ++k) widened[k] = p->bounds[k] + (k == 0 || k == 1 || k == 4 ? -0.0001 : 0.0001);
    candidates.clear();
    const std::uint32_t stamp = ++gResolveStamp;
    int i0, i1, j0, j1;
    grid.Range(widened, &i0, &i1, &j0, &j1);
    for (int y = j0; y <= j1; ++y)
      for (int x = i0; x <= i1; ++x)
        for (ScenePolygon* q : grid.cells[static_cast<std::size_t>(y * grid.n + x)]) {
          if (q->stamp == stamp) continue;
          q->stamp = stamp;
          candidates.push_back(q);
        }
    std::sort(candidates.begin(), candidates.end(),
              [](const ScenePolygon* x, const ScenePolygon* y) { return x->slot < y->slot; });
    for (ScenePolygon* q : candidates) {
      // The grid still lists polygons freed or hidden by earlier cuts; they drop out here. q == p
      // occurs when an entry meets itself.
      if (q == p || q->lastVertex < 0 || !(q->flags & kPolyDrawable)) continue;
      if (!BoundsOverlap(widened, q->bounds, 0)) continue;
      if (!PolygonStraddlesPlane(q, p->plane) || !PolygonStraddlesPlane(p, q->plane)) continue;
      gLastCrossing = -1;
      // q must give two crossings and p exactly two more, at indices 2 and 3, or the spans cannot
      // be compared.
      const std::int16_t own = PolygonPlaneCrossings(p->plane, q, 0, 1);
      const std::int16_t before = gLastCrossing;
      PolygonPlaneCrossings(q->plane, p, 1, 3);
      if (!own || gLastCrossing - before != 2) continue;
      OrderCrossings();
      if (!CrossingSpansOverlap()) continue;
      ScenePolygon* pieces[2];
      if (SplitAlongCrossings(q, 0, kPolyDrawable | kPolyIntersectionPiece, pieces) < 0) return -1;
      if (!pieces[0] && !pieces[1]) continue;
      // One piece is enough to replace q; the other had too few corners.
      HidePolygon(q, kPolyIntersectionPiece, 3);
      try {
        for (ScenePolygon* piece : pieces)
          if (piece) grid.Add(piece);
      } catch (const std::bad_alloc&) {
        return -1;
      }
    }
    if (UserAborted()) return 1;
  }
  return 0;
}

// Handles pairs of changed entries, an entry against itself included. Returns 0, 1 when aborted,
// -1 without memory; an early return can leave pairs uncut.
std::int16_t ResolveIntersections() {
  HiddenScene* s = gScene;
  if (!s) return 0;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (!e->changed || e->key < 0) continue;
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
      ScenePolygon* p = e->polygon(j);
      if (p->lastVertex < 0 || !(p->flags & kPolyDrawable)) continue;
      ComputePolygonBounds(p);
      ComputePolygonPlane(p);
    }
  }
  // Static, as the progress phase gets its address and the early returns leave that phase open.
  static std::int32_t counter;
  counter = 0;
  BeginProgressPhase(0, s->lastObject + 1, &counter, nullptr);
  SetProgressLabel(4, GetIndCString(1070, 22));
  if (UserAborted()) return 1;
  for (std::int32_t i = 0; i <= s->lastObject; ++i)
    if (s->object(i)->changed && s->object(i)->key >= 0) RestoreExtraPoints(s->object(i));
  for (std::int32_t r = 0; r <= s->lastObject; ++r) {
    SceneObject* er = s->object(r);
    if (!er->changed || er->key < 0 || er->lastPolygon < 0) continue;
    // Starting at r brings up each pair once; the second call below cuts the other way, except for
    // an entry against itself.
    for (std::int32_t t = r; t <= s->lastObject; ++t) {
      SceneObject* et = s->object(t);
      if (!et->changed || et->key < 0 || et->lastPolygon < 0) continue;
      if (!EntryBoundsOverlap(er->bounds, et->bounds, 0.0001)) continue;
      std::int16_t result = ResolveBetween(er, et);
      if (result == 0 && t != r) result = ResolveBetween(et, er);
      if (result != 0) return result;
      if (UserAborted()) return 1;
    }
    ++counter;
  }
  FinishProgressPhase();
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (e->changed && e->key >= 0 && !e->extraPoints.empty() && SaveExtraPoints(e) != 0) return -1;
  }
  return 0;
}

// Painter pieces may be cut from intersection pieces, so they are undone first. The extra points
// go last, because the intersection pieces refer to them.
void UndoChangedAdditions() {
  HiddenScene* s = gScene;
  if (!s) return;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (!e->changed || e->key < 0 || e->lastPolygon < 0) continue;
    UndoViewClipping(e);
    UndoPainterSplits(e);
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
      ScenePolygon* p = e->polygon(j);
      if (p->lastVertex < 0) continue;
      if (p->flags & kPolyIntersectionPiece)
        FreePolygon(p);
      else if (p->flags & kPolyHiddenByIntersection)
        p->flags = static_cast<std::int16_t>(p->flags - 3);
    }
    FreeExtraPoints(e, 0);
  }
}

// Frees the painter's pieces and shows their sources again by taking off the 15 that HidePolygon
// added. Slots with lastVertex below 0 are empty.
void UndoPainterSplits(SceneObject* entry) {
  for (std::int32_t j = 0; j <= entry->lastPolygon; ++j) {
    ScenePolygon* p = entry->polygon(j);
    if (p->lastVertex < 0) continue;
    if (p->flags & kPolyPainterPiece)
      FreePolygon(p);
    else if (p->flags & kPolyHiddenByPainter)
      p->flags = static_cast<std::int16_t>(p->flags - 15);
  }
  ReleaseSpareClipPoints(entry);
}

void UndoAllPainterSplits() {
  HiddenScene* s = gScene;
  if (!s) return;
  for (std::int32_t i = 0; i <= s->lastObject; ++i)
    if (s->object(i)->key != -1) UndoPainterSplits(s->object(i));
}

// Cuts b by a's plane even where the faces do not meet, as there is no CrossingSpansOverlap test.
// a's crossings serve to flag the true intersection along the cut. position must not be b, which
// is unlinked and perhaps freed before position is used.
std::int16_t SplitForPainter(ScenePolygon* a, ScenePolygon* b, ScenePolygon* position) {
  gLastCrossing = -1;
  if (!PolygonPlaneCrossings(a->plane, b, 0, 1)) return 1;
  if (PolygonStraddlesPlane(a, b->plane)) PolygonPlaneCrossings(b->plane, a, 1, 3);
  OrderCrossings();
  ScenePolygon* pieces[2];
  if (SplitAlongCrossings(b, 1, kPolyDrawable | kPolyPainterPiece, pieces) < 0) return -1;
  // With a single piece nothing would be divided, so b stays and the piece goes.
  if (!pieces[0] || !pieces[1]) {
    for (ScenePolygon* p : pieces)
      if (p) FreePolygon(p);
    return 1;
  }
  const bool wasPiece = (b->flags & kPolyPainterPiece) != 0;
  UnlinkFromDepthList(b);
  HidePolygon(b, kPolyPainterPiece, 15);
  (void)wasPiece;
  // Linked raw: the sort gives them their sequence numbers and grid places.
  for (ScenePolygon* p : pieces) {
    ComputePolygonBounds(p);
    p->sequence = -1;
    ScenePolygon* next = position->next;
    p->previous = position;
    p->next = next;
    // Both go directly after position, so the second piece ends up before the first.
    position->next = p;
    next->previous = p;
  }
  return 0;
}

// Cuts b where the faces really pass through each other. On 1 the pieces are in the list, but b is
// still linked and drawable: the caller must unlink and hide it.
std::int16_t SplitByPlaneInList(ScenePolygon* a, ScenePolygon* b) {
  if (!PolygonStraddlesPlane(b, a->plane)) return 0;
  gLastCrossing = -1;
  if (!PolygonPlaneCrossings(a->plane, b, 0, 1)) return 0;
  if (PolygonStraddlesPlane(a, b->plane)) PolygonPlaneCrossings(b->plane, a, 1, 3);
  OrderCrossings();
  if (!CrossingSpansOverlap()) return 0;
  ScenePolygon* pieces[2];
  if (SplitAlongCrossings(b, 1, kPolyDrawable | kPolyPainterPiece, pieces) < 0) return -1;
  if (!pieces[0] || !pieces[1]) {
    for (ScenePolygon* p : pieces)
      if (p) FreePolygon(p);
    return 0;
  }
  for (ScenePolygon* p : pieces) InsertByDepth(p);
  return 1;
}

// The first match in slot order, or null when the painter's cutting has hidden no polygon of that
// face.
ScenePolygon* FindSourcePolygon(const ScenePolygon* piece) {
  SceneObject* e = piece->owner;
  for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
    ScenePolygon* p = e->polygon(j);
    if (p->lastVertex >= 0 && p->face == piece->face && (p->flags & kPolyHiddenByPainter)) return p;
  }
  return nullptr;
}

// Repeats whole passes over the pairs until one makes no cut. Returns 0, 1 when aborted, -1
// without memory.
std::int16_t ResolveIntersectionsInDepthList() {
  HiddenScene* s = gScene;
  if (!s || !s->head) return 0;
  std::int32_t total = 0;
  for (ScenePolygon* p = s->head->next; p != s->tail; p = p->next) ++total;
  static std::int32_t counter;
  counter = 0;
  BeginProgressPhase(0, total, &counter, nullptr);
  SetProgressLabel(4, GetIndCString(1070, 22));
  for (bool changed = true; changed;) {
    changed = false;
    for (ScenePolygon* p = s->head->next; p && p != s->tail; p = p->next) {
      for (ScenePolygon* q = p->next; q && q != s->tail; q = q->next) {
        if (!BoundsOverlapStrict(p->bounds, q->bounds)) continue;
        // A piece cuts with its whole source face, so the overlap is measured against the face,
        // not the fragment.
        ScenePolygon* ps = (p->flags & kPolyPainterPiece) ? FindSourcePolygon(p) : nullptr;
        ScenePolygon* qs = (q->flags & kPolyPainterPiece) ? FindSourcePolygon(q) : nullptr;
        const std::int16_t o = SplitByPlaneInList(ps ? ps : p, q);
        if (o < 0) return -1;
        std::int16_t v = 0;
        if (!o) {
          v = SplitByPlaneInList(qs ? qs : q, p);
          if (v < 0) return -1;
        }
        if (o) {
          // Taken first because HidePolygon may free q; the loop goes on from the predecessor.
          ScenePolygon* previous = q->previous;
          UnlinkFromDepthList(q);
          HidePolygon(q, kPolyPainterPiece, 15);
          q = previous;
        }
        if (v) {
          ScenePolygon* previous = p->previous;
          UnlinkFromDepthList(p);
          HidePolygon(p, kPolyPainterPiece, 15);
          // p is out of the list, so the outer loop resumes from its predecessor with whatever
          // follows now.
          p = previous;
          changed = true;
          SetProgressPhaseRange(0, ++total);
          break;
        }
        if (o) {
          changed = true;
          ++total;
          SetProgressPhaseRange(0, total);
        }
        if (UserAborted()) return 1;
      }
      ++counter;
    }
    SortDepthListByDepth(s->head->next);
  }
  FinishProgressPhase();
  return 0;
}
