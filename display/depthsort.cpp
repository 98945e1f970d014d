#include "display/depthsort.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "display/intersections.h"
#include "display/scenedraw.h"
#include "platform/checkedcasts.h"

namespace {

constexpr double kTouch = 0.0001;

// The polygons of the list in a uniform grid over their x, y extents, so that the
// scan of one front meets only the polygons whose extents reach its own. The grid
// keeps no order: candidates are taken in list order by their rank.
struct SortGrid {
  double x0 = 0, y0 = 0, cw = 1, ch = 1;
  int nx = 1, ny = 1;
  std::vector<std::vector<ScenePolygon*>> cells;

  void CellRange(const double* b, int* i0, int* i1, int* j0, int* j1) const {
    auto clampX = [&](double x) { return GridCell(x, x0, cw, nx); };
    auto clampY = [&](double y) { return GridCell(y, y0, ch, ny); };
    *i0 = clampX(b[0] - kTouch), *i1 = clampX(b[2] + kTouch);
    *j0 = clampY(b[1] - kTouch), *j1 = clampY(b[3] + kTouch);
  }
  void Add(ScenePolygon* p) {
    int i0, i1, j0, j1;
    CellRange(p->bounds, &i0, &i1, &j0, &j1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) cells[static_cast<std::size_t>(j * nx + i)].push_back(p);
  }
};

std::uint32_t gStampCounter = 1;
std::vector<std::int32_t> gCycleList;

bool ExtentsApart(const ScenePolygon* p, const ScenePolygon* q) {
  const double* a = p->bounds;
  const double* b = q->bounds;
  return a[2] + kTouch < b[0] || b[2] + kTouch < a[0] || a[3] + kTouch < b[1] || b[3] + kTouch < a[1];
}

double PlaneValue(const FacePlane& f, const ModelPoint& v) { return f.a * v.x + f.b * v.y + f.c * v.z + f.d; }

// The corners of a polygon in ring order.
void Corners(const ScenePolygon* p, std::vector<ModelPoint>& out) {
  out.clear();
  std::int16_t i = 0;
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    const RingVertex& v = p->ring[static_cast<std::size_t>(i)];
    if (v.corner) out.push_back(VertexPoint(p->owner, v));
    i = v.next;
    if (i == 0) break;
  }
}

// Whether the edge p-q spans the height y, and where it crosses it: a level edge at that
// height crosses at its end nearer x.
inline bool EdgeCrossing(const ModelPoint& p, const ModelPoint& q, double x, double y, double* cx) {
  const bool spans = (p.y < y && y <= q.y) || (q.y <= y && y < p.y) || (p.y == y && q.y == y);
  if (!spans) return false;
  *cx = q.y == p.y ? (std::fabs(p.x - x) < std::fabs(q.x - x) ? p.x : q.x) : p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
  return true;
}

bool InsideCorners(const std::vector<ModelPoint>& c, double x, double y) {
  bool inside = false;
  const std::size_t n = c.size();
  double cx = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (EdgeCrossing(c[k], c[(k + 1) % n], x, y, &cx) && cx >= x) inside = !inside;
  return inside;
}

// The point lies on the outline: an edge that spans its y crosses within kTouch of its x
// (the edges and crossings of InsideCorners).
bool OnCorners(const std::vector<ModelPoint>& c, double x, double y) {
  const std::size_t n = c.size();
  double cx = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (EdgeCrossing(c[k], c[(k + 1) % n], x, y, &cx) && std::fabs(cx - x) <= kTouch) return true;
  }
  return false;
}

double Side(const ModelPoint& a, const ModelPoint& b, const ModelPoint& p) {
  double v = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  if (v != 0 && std::fabs(v) < 1e-9) v = -1e-9;
  return v;
}

bool Different(double u, double v) { return (u < 1e-9 && v > -1e-9) || (v < 1e-9 && u > -1e-9); }

// Edges that touch or run along each other count as crossing: the projections are
// then taken to overlap and the exact test decides.
bool EdgesCross(const ModelPoint& p0, const ModelPoint& p1, const ModelPoint& q0, const ModelPoint& q1) {
  return Different(Side(p0, p1, q0), Side(p0, p1, q1)) && Different(Side(q0, q1, p0), Side(q0, q1, p1));
}

bool PlaneZ(const FacePlane& f, double x, double y, double* z) {
  if (std::fabs(f.c) < 1e-12) return false;
  *z = -(f.a * x + f.b * y + f.d) / f.c;
  return true;
}

thread_local std::vector<ModelPoint> tP, tQ;

// Test 4: the projections do not overlap.
bool ProjectionsDisjoint(const std::vector<ModelPoint>& P, const std::vector<ModelPoint>& Q) {
  for (const ModelPoint& q : Q)
    if (InsideCorners(P, q.x, q.y)) return false;
  for (const ModelPoint& p : P)
    if (InsideCorners(Q, p.x, p.y)) return false;
  for (std::size_t i = 0; i < P.size(); ++i)
    for (std::size_t j = 0; j < Q.size(); ++j)
      if (EdgesCross(P[i], P[(i + 1) % P.size()], Q[j], Q[(j + 1) % Q.size()])) return false;
  return true;
}

// Test 5: the exact depth test, P as the face that may paint first.
bool ExactDepthTest(const ScenePolygon* p, const std::vector<ModelPoint>& P, const ScenePolygon* q,
                    const std::vector<ModelPoint>& Q) {
  if (P.empty() || Q.empty()) return true;
  for (std::size_t j = 0; j < Q.size(); ++j) {
    const ModelPoint& q0 = Q[j];
    const ModelPoint& q1 = Q[(j + 1) % Q.size()];
    for (std::size_t i = 0; i < P.size(); ++i) {
      const ModelPoint& p0 = P[i];
      const ModelPoint& p1 = P[(i + 1) % P.size()];
      const double rx = q1.x - q0.x, ry = q1.y - q0.y, sx = p1.x - p0.x, sy = p1.y - p0.y;
      const double den = rx * sy - ry * sx;
      if (std::fabs(den) < 1e-12) continue;
      const double t = ((p0.x - q0.x) * sy - (p0.y - q0.y) * sx) / den;
      const double u = ((p0.x - q0.x) * ry - (p0.y - q0.y) * rx) / den;
      if (t < 0 || t > 1 || u < 0 || u > 1) continue;
      const double x = q0.x + t * rx, y = q0.y + t * ry, zq = q0.z + t * (q1.z - q0.z);
      double zp;
      if (!PlaneZ(p->plane, x, y, &zp)) continue;
      if (std::fabs(zp - zq) > 0.001) return zq >= zp;
    }
  }
  // Corners on the other outline say nothing and the walk goes on past them; the first
  // corner outside it ends the walk.
  for (const ModelPoint& v : Q) {
    if (!InsideCorners(P, v.x, v.y)) {
      if (OnCorners(P, v.x, v.y)) continue;
      break;
    }
    double zp;
    if (PlaneZ(p->plane, v.x, v.y, &zp) && std::fabs(zp - v.z) > 0.001) return zp <= v.z;
  }
  for (const ModelPoint& v : P) {
    if (!InsideCorners(Q, v.x, v.y)) {
      if (OnCorners(Q, v.x, v.y)) continue;
      break;
    }
    double zq;
    if (PlaneZ(q->plane, v.x, v.y, &zq) && std::fabs(zq - v.z) > 0.001) {
      if (zq <= v.z) return false;
      break;
    }
  }
  return true;
}

void SwapInList(ScenePolygon* a, ScenePolygon* b) {
  // a precedes b somewhere in the list; exchange their places.
  ScenePolygon* ap = a->previous;
  ScenePolygon* an = a->next;
  ScenePolygon* bp = b->previous;
  ScenePolygon* bn = b->next;
  if (an == b) {
    ap->next = b, b->previous = ap;
    b->next = a, a->previous = b;
    a->next = bn, bn->previous = a;
  } else {
    ap->next = b, b->previous = ap;
    b->next = an, an->previous = b;
    bp->next = a, a->previous = bp;
    a->next = bn, bn->previous = a;
  }
  std::swap(a->rank, b->rank);
}

}  // namespace

bool PointInsideCorners(const ScenePolygon* p, double x, double y) {
  std::vector<ModelPoint> c;
  Corners(p, c);
  return InsideCorners(c, x, y);
}

bool PolygonMayPrecede(const ScenePolygon* p, const ScenePolygon* q) {
  if (p->bounds[5] <= q->bounds[4] || ExtentsApart(p, q)) return true;
  Corners(p, tP);
  Corners(q, tQ);
  bool behind = true;
  for (const ModelPoint& v : tP)
    if (PlaneValue(q->plane, v) < -0.0001) {
      behind = false;
      break;
    }
  if (behind) return true;
  bool inFront = true;
  for (const ModelPoint& v : tQ)
    if (PlaneValue(p->plane, v) > 0.0001) {
      inFront = false;
      break;
    }
  if (inFront) return true;
  if (ProjectionsDisjoint(tP, tQ)) return true;
  return ExactDepthTest(p, tP, q, tQ);
}

ScenePolygon* FindDepthInsertPoint(double depth, ScenePolygon* start) {
  if (!start) return nullptr;
  ScenePolygon* reached = start;
  if (reached->bounds[5] < depth)
    while (reached->next && depth > reached->bounds[5]) reached = reached->next;
  return reached->previous ? reached->previous : reached;
}

void InsertAfterInDepthList(ScenePolygon* after, ScenePolygon* polygon) {
  ScenePolygon* next = after->next;
  polygon->previous = after;
  polygon->next = next;
  after->next = polygon;
  if (next) next->previous = polygon;
  if (gScene) polygon->sequence = gScene->sequenceCounter++;
}

void UnlinkFromDepthList(ScenePolygon* polygon) {
  if (polygon->previous) polygon->previous->next = polygon->next;
  if (polygon->next) polygon->next->previous = polygon->previous;
  polygon->previous = polygon->next = nullptr;
  polygon->rank = -1;
}

void InsertByDepth(ScenePolygon* polygon) {
  HiddenScene* s = gScene;
  if (!s || !s->head) return;
  InsertAfterInDepthList(FindDepthInsertPoint(polygon->bounds[5], s->head), polygon);
}

namespace {

// Cuts a null-ended list after its first n polygons; answers the rest.
ScenePolygon* SplitAfter(ScenePolygon* list, std::size_t n) {
  for (std::size_t i = 1; list && i < n; ++i) list = list->next;
  if (!list) return nullptr;
  ScenePolygon* rest = list->next;
  list->next = nullptr;
  return rest;
}

// Appends the merge of two sorted runs at `end`; answers the new end. Of equal depths
// the first run's polygon goes first.
ScenePolygon** MergeRuns(ScenePolygon* a, ScenePolygon* b, ScenePolygon** end) {
  while (a && b) {
    ScenePolygon*& taken = b->bounds[5] < a->bounds[5] ? b : a;
    *end = taken;
    end = &taken->next;
    taken = taken->next;
  }
  *end = a ? a : b;
  while (*end) end = &(*end)->next;
  return end;
}

}  // namespace

ScenePolygon* SortDepthListByDepth(ScenePolygon* first) {
  HiddenScene* s = gScene;
  if (!s || !first || first == s->tail) return first;
  ScenePolygon* before = first->previous;
  // A merge sort of the links themselves: the re-sort takes no memory, so it cannot stop
  // part-way for want of it. Stable: polygons of equal depth keep their order.
  s->tail->previous->next = nullptr;
  std::size_t count = 0;
  for (ScenePolygon* p = first; p; p = p->next) ++count;
  ScenePolygon* list = first;
  for (std::size_t width = 1; width < count; width *= 2) {
    ScenePolygon* merged = nullptr;
    ScenePolygon** end = &merged;
    for (ScenePolygon* rest = list; rest;) {
      ScenePolygon* a = rest;
      ScenePolygon* b = SplitAfter(a, width);
      rest = SplitAfter(b, width);
      end = MergeRuns(a, b, end);
    }
    list = merged;
  }
  ScenePolygon* link = before;
  for (ScenePolygon* p = list; p; p = p->next) {
    link->next = p;
    p->previous = link;
    link = p;
  }
  link->next = s->tail;
  s->tail->previous = link;
  return before->next;
}

std::int16_t PaintersSortAndDraw(std::int16_t window, std::int16_t draw, std::int16_t quickEdges,
                                 std::int16_t shadows, std::int16_t showColor) {
  HiddenScene* s = gScene;
  if (!s) return 0;
  if (draw && !BeginSceneFill(window)) return 1;
  auto finish = [&](std::int16_t result) {
    gCycleList.clear();
    gCycleList.shrink_to_fit();
    if (draw) EndSceneFill();
    return result;
  };
  if (!s->head || s->head->next == s->tail) return finish(0);
  SortGrid grid;
  std::vector<ScenePolygon*> candidates;
  try {
    double b[4];
    const std::size_t n = RankDepthList(b);
    const int side = std::clamp(ClampToInteger<int>(std::sqrt(static_cast<double>(n) / 2)), 1, 256);
    grid.nx = grid.ny = side;
    grid.x0 = b[0], grid.y0 = b[1];
    grid.cw = std::max((b[2] - b[0]) / side, 1e-9);
    grid.ch = std::max((b[3] - b[1]) / side, 1e-9);
    grid.cells.resize(static_cast<std::size_t>(side * side));
    for (ScenePolygon* p = s->head->next; p != s->tail; p = p->next) grid.Add(p);
  } catch (const std::bad_alloc&) {
    return finish(-1);
  }
  // The first later polygon in list order that must be painted before the front.
  auto firstConflict = [&](ScenePolygon* front) -> ScenePolygon* {
    const std::uint32_t seen = ++gStampCounter;
    candidates.clear();
    int i0, i1, j0, j1;
    grid.CellRange(front->bounds, &i0, &i1, &j0, &j1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        for (ScenePolygon* q : grid.cells[static_cast<std::size_t>(j * grid.nx + i)]) {
          if (q->stamp == seen) continue;
          q->stamp = seen;
          if (q->rank <= front->rank || q == front) continue;
          if (front->bounds[5] <= q->bounds[4] || ExtentsApart(front, q)) continue;
          candidates.push_back(q);
        }
    std::sort(candidates.begin(), candidates.end(),
              [](const ScenePolygon* a, const ScenePolygon* b) { return a->rank < b->rank; });
    for (ScenePolygon* q : candidates)
      if (!PolygonMayPrecede(front, q)) return q;
    return nullptr;
  };
  std::uint32_t visited = ++gStampCounter;
  // Visited marks are generations: resetting them from the front costs nothing.
  auto isVisited = [&](const ScenePolygon* p) { return p->visit == visited; };
  auto markVisited = [&](ScenePolygon* p) { p->visit = visited; };
  auto resetVisited = [&]() { visited = ++gStampCounter; };
  ScenePolygon* front = s->head->next;
  gCycleList.clear();
  resetVisited();
  while (front != s->tail) {
    ScenePolygon* q = firstConflict(front);
    if (!q) {
      if (draw) DrawScenePolygon(window, front, quickEdges, shadows, showColor);
      if (UserAborted()) return finish(1);
      SpinBusyCursor(0);
      front = front->next;
      gCycleList.clear();
      resetVisited();
      continue;
    }
    // A long run of swaps and splits places nothing: the user can still stop it.
    if (UserAborted()) return finish(1);
    const bool cycle = isVisited(q) || std::find(gCycleList.begin(), gCycleList.end(), front->sequence) != gCycleList.end();
    if (!cycle) {
      if (isVisited(front)) {
        try {
          gCycleList.push_back(front->sequence);
        } catch (const std::bad_alloc&) {
          return finish(-1);
        }
        resetVisited();
      }
      ScenePolygon* passed = front;
      SwapInList(front, q);
      front = q;
      markVisited(front);
      markVisited(passed);
      continue;
    }
    ScenePolygon* predecessor = front->previous;
    std::int16_t r = SplitForPainter(front, q, predecessor);
    if (r == 1) r = SplitForPainter(q, front, predecessor);
    if (r < 0) return finish(-1);
    if (r == 1) {
      // Neither plane cuts the other polygon: paint the front as it is and go on.
      if (draw) DrawScenePolygon(window, front, quickEdges, shadows, showColor);
      if (UserAborted()) return finish(1);
      front = front->next;
      gCycleList.clear();
      resetVisited();
      continue;
    }
    front = SortDepthListByDepth(predecessor->next);
    double rank = predecessor == s->head ? 0 : predecessor->rank + 1;
    try {
      for (ScenePolygon* p = front; p != s->tail; p = p->next) {
        p->rank = rank++;
        if (p->sequence < 0) grid.Add(p);
      }
      for (ScenePolygon* p = front; p != s->tail; p = p->next)
        if (p->sequence < 0) p->sequence = s->sequenceCounter++;
    } catch (const std::bad_alloc&) {
      return finish(-1);
    }
    gCycleList.clear();
    resetVisited();
  }
  return finish(0);
}
