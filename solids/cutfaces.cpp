/*
 * Brings the surfaces of two object work copies into contact and cuts their faces where they
 * cross. Coincident points are paired first, then the points still free are placed on the other
 * copy's faces, then edges are split where they pass through faces; the last two steps work one
 * way per call, so both surfaces are covered only when the copies swap roles. The contacts live in
 * pointStates and pointPartners, from which CollectCutLines fills the global tables gCutRecords
 * and gCutLines. CutFacesAlongLines then joins those lines into chains and relinks the segment
 * rings of one copy per call. The grids and tables are static or global, so two runs cannot
 * overlap.
 */
#include "solids/cutfaces.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/busy.h"
#include "model/lines2d.h"
#include "model/planes.h"
#include "platform/checkedcasts.h"
#include "solids/polygonbool.h"
#include "solids/workcopies.h"

namespace {

// Axis-aligned bounds; lo above hi on an axis means that nothing has been added yet.
struct Box {
  double lo[3];
  double hi[3];
};

inline void extend(Box* b, const ModelPoint& p) {
  const double c[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    b->lo[i] = std::min(b->lo[i], c[i]);
    b->hi[i] = std::max(b->hi[i], c[i]);
  }
}

// The bounds start reversed so that the first extend sets both: with x = 5, min(1e300, 5) and
// max(-1e300, 5) both give 5.
Box emptyBox() { return {{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}}; }

Box grown(Box b, double by) {
  for (int i = 0; i < 3; ++i) b.lo[i] -= by, b.hi[i] += by;
  return b;
}

// Reading the start points is enough, because a segment ends where the next one of its ring
// starts.
Box faceBox(const ObjectWorkCopy* copy, std::int32_t face) {
  Box b = emptyBox();
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      extend(&b, copy->points[copy->segments[s].startPoint]);
      return true;
    });
    return true;
  });
  return b;
}

// Items with boxes on a uniform grid, so that a face meets only the points or
// edges that come near it. Queries answer ascending item numbers.
class BoxGrid {
 public:
  // Lays the grid over world and empties it. The world should hold whatever is inserted or asked
  // for later, or the outliers crowd into the border cells. For 1000 items the cube root is 10,
  // which gives about 16 cells along an axis.
  void Init(const Box& world, std::int32_t items) {
    // The items lie on surfaces, which fill few of a cube's cells: cells finer
    // than one item each of the cube keep a face's query to the few items near it.
    int n = ClampToInteger<int>(std::cbrt(static_cast<double>(std::max(items, 1))) * 1.5 + 1);
    // The cap of 64 per axis bounds the table at 64 * 64 * 64 = 262144 cells however many items
    // come.
    n = std::clamp(n, 1, 64);
    for (int i = 0; i < 3; ++i) {
      lo_[i] = world.lo[i];
      double extent = world.hi[i] - world.lo[i];
      // A flat or empty axis gets one cell of size 1, which avoids dividing by a zero extent
      // below.
      n_[i] = extent > 0 ? n : 1;
      size_[i] = extent > 0 ? extent / n_[i] : 1;
      inverse_[i] = 1 / size_[i];
    }
    // The cells keep their room from one use to the next; only those the last
    // use filled need emptying.
    for (std::size_t w = 0; w < occupied_.size(); ++w)
      for (std::uint64_t bits = occupied_[w]; bits; bits &= bits - 1)
        cells_[w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))].clear();
    const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
    // The table grows but does not shrink; cells past the current grid stay unused because index
    // cannot reach them.
    if (cells_.size() < cells) cells_.resize(cells);
    // One bit per cell, rounded up to whole words: 100 cells take (100 + 63) / 64 = 2 words.
    occupied_.assign((cells + 63) / 64, 0);
    top_ = -1;
  }
  // Enters the item in each cell its box spans. A slanting edge therefore also sits in cells it
  // merely passes near, and callers must test what a query returns.
  void Insert(std::int32_t item, const Box& b) {
    int a[3], z[3];
    span(b, a, z);
    for (int i = a[0]; i <= z[0]; ++i)
      for (int j = a[1]; j <= z[1]; ++j)
        for (int k = a[2]; k <= z[2]; ++k) {
          const std::size_t c = index(i, j, k);
          // An item above all before it goes last without reading the cell.
          if (item > top_)
            cells_[c].push_back(item);
          else
            addLateToCell(&cells_[c], item);
          // Query skips cells without this bit and Init empties just the cells that have it, so a
          // push without the bit would be lost now and turn up stale later.
          occupied_[c / 64] |= std::uint64_t{1} << (c % 64);
        }
    top_ = std::max(top_, item);
  }
  // Collects the items of all cells the box spans: a superset of those that really meet it,
  // ascending and without repeats. The runs point into the cells and are used up before returning;
  // out holds copies, so a caller may insert items while walking the answer.
  void Query(const Box& b, std::vector<std::int32_t>* out) {
    out->clear();
    int a[3], z[3];
    span(b, a, z);
    runs_.clear();
    std::size_t total = 0;
    for (int i = a[0]; i <= z[0]; ++i)
      for (int j = a[1]; j <= z[1]; ++j)
        for (int k = a[2]; k <= z[2]; ++k) {
          // Most faces lie far from the other surface: their cells are empty,
          // and the small map of filled cells says so without reading the cells.
          const std::size_t c = index(i, j, k);
          if (!(occupied_[c / 64] >> (c % 64) & 1)) continue;
          const std::vector<std::int32_t>& cell = cells_[c];
          if (cell.empty()) continue;
          runs_.push_back({cell.data(), cell.data() + cell.size()});
          total += cell.size();
        }
    if (runs_.empty()) return;
    if (runs_.size() == 1) {
      out->assign(runs_[0].first, runs_[0].second);
      return;
    }
    // Each cell holds its items ascending, so merging the cells' runs (and
    // dropping an item met in several cells) gives the answer already sorted.
    if (merged_[0].size() < total) merged_[0].resize(total), merged_[1].resize(total);
    const std::int32_t* in = runs_[0].first;
    const std::int32_t* inEnd = runs_[0].second;
    int side = 0;
    for (std::size_t r = 1; r < runs_.size(); ++r) {
      std::int32_t* o = merged_[side].data();
      std::int32_t* const start = o;
      const std::int32_t* p = runs_[r].first;
      const std::int32_t* const pEnd = runs_[r].second;
      // On equal heads both runs advance, so a shared item is written once: 1 4 7 merged with 4 9
      // gives 1 4 7 9.
      while (in != inEnd && p != pEnd) {
        const std::int32_t x = *in, y = *p;
        *o++ = x < y ? x : y;
        in += x <= y;
        p += y <= x;
      }
      while (in != inEnd) *o++ = *in++;
      while (p != pEnd) *o++ = *p++;
      in = start;
      inEnd = o;
      // The next round reads the buffer just written, so it has to write into the other one.
      side ^= 1;
    }
    out->assign(in, inEnd);
  }

 private:
  // By a product with the inverse and a compare before the cast (truncation is
  // the floor past zero): no division or integer floor per bound. Items and
  // queries both come here, so they agree on every cell whatever its rounding.
  int cell(int axis, double x) const {
    const double c = (x - lo_[axis]) * inverse_[axis];
    if (!(c >= 0)) return 0;  // also NaN
    // A point on the far side of the world gives c = n, one past the last cell, so it goes into
    // the last cell with everything beyond it. Comparing first also keeps huge values out of the
    // cast. With n = 4, c = 4.0 gives 3 and c = 2.7 gives 2.
    return c >= n_[axis] - 1 ? n_[axis] - 1 : static_cast<int>(c);  // 0 <= c < n - 1
  }
  void span(const Box& b, int a[3], int z[3]) const {
    for (int i = 0; i < 3; ++i) {
      a[i] = cell(i, b.lo[i]);
      z[i] = cell(i, b.hi[i]);
    }
  }
  // Items come mostly in ascending order; the few late ones are put in place.
  static void addLateToCell(std::vector<std::int32_t>* cell, std::int32_t item) {
    auto at = std::lower_bound(cell->begin(), cell->end(), item);
    // An item already present is not entered twice: the merge in Query needs strictly ascending
    // cells.
    if (at == cell->end() || *at != item) cell->insert(at, item);
  }
  // The last axis runs fastest: with four cells on each axis, cell (1, 2, 3) is (1 * 4 + 2) * 4 +
  // 3 = 27.
  std::size_t index(int i, int j, int k) const {
    return (static_cast<std::size_t>(i) * n_[1] + j) * n_[2] + k;
  }
  double lo_[3] = {0, 0, 0};
  double size_[3] = {1, 1, 1};
  double inverse_[3] = {1, 1, 1};
  int n_[3] = {1, 1, 1};
  // Indexed by index(); may be longer than the present grid needs.
  std::vector<std::vector<std::int32_t>> cells_;
  std::vector<std::uint64_t> occupied_;  // a bit per cell that holds items
  std::vector<std::pair<const std::int32_t*, const std::int32_t*>> runs_;  // the query's filled cells
  // The two buffers that Query's merge rounds write in turn.
  std::vector<std::int32_t> merged_[2];
  std::int32_t top_ = -1;  // the highest item in since Init
};

// Takes every point in both tables, whether or not a face uses it. Points put into edges later lie
// between existing ones and so stay within this box.
Box pointsBox(const ObjectWorkCopy* a, const ObjectWorkCopy* b) {
  Box w = emptyBox();
  for (std::int32_t p = 0; p <= a->lastPoint; ++p) extend(&w, a->points[p]);
  for (std::int32_t p = 0; p <= b->lastPoint; ++p) extend(&w, b->points[p]);
  return w;
}

// Signed distance for a plane a*x + b*y + c*z = d. The sign tells the side; the size is a length
// only while the normal has unit length, which the tolerance tests rely on.
inline double planeDistance(const Plane& n, const ModelPoint& p) { return n.a * p.x + n.b * p.y + n.c * p.z - n.d; }

// Links both directions at once, so that either copy can be asked for its partner. Earlier states
// of the two points are overwritten.
void pairPoints(ObjectWorkCopy* a, std::int32_t pa, ObjectWorkCopy* b, std::int32_t pb) {
  a->pointStates[pa] = kPointOnPoint;
  a->pointPartners[pa] = pb;
  b->pointStates[pb] = kPointOnPoint;
  b->pointPartners[pb] = pa;
}

// Whether some segment of the face starts at the point.
bool faceHasPoint(const ObjectWorkCopy* copy, std::int32_t face, std::int32_t point) {
  bool found = false;
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      // The walk stops at the first hit, so a later segment cannot overwrite a true result.
      found = copy->segments[s].startPoint == point;
      return !found;
    });
    return !found;
  });
  return found;
}

// The first segment of the face, in ring order, that starts at the point, or -1. Where a ring
// touches itself and passes the point twice, the later segment is not reported.
std::int32_t faceSegmentAt(const ObjectWorkCopy* copy, std::int32_t face, std::int32_t point) {
  std::int32_t found = -1;
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      if (copy->segments[s].startPoint == point) found = s;
      return found < 0;
    });
    return found < 0;
  });
  return found;
}

// A point on the boundary segment m: one of its ends when it lies there, else
// a new point put into m (and its mate).
std::int32_t pointOnSegment(ObjectWorkCopy* copy, std::int32_t m, const ModelPoint& x) {
  std::int32_t a = copy->segments[m].startPoint, b = WorkSegmentEnd(copy, m);
  // Reusing an end that already lies there keeps segments of no length out of the ring.
  if (WorkPointsEqual(copy->points[a], x)) return a;
  if (b >= 0 && WorkPointsEqual(copy->points[b], x)) return b;
  return InsertPointInEdge(&x, copy, m);
}

}  // namespace

// ---- Contact points ----

std::int16_t MatchCoincidentPoints(ObjectWorkCopy* copy, ObjectWorkCopy* other) {
  // Partners are stored as indices into the other copy's point table. Pairing changes the state of
  // j too, so it no longer counts as free when the later points look for a partner.
  for (std::int32_t i = 0; i <= copy->lastPoint; ++i) {
    std::int32_t j = FindFreeWorkPoint(other, &copy->points[i]);
    if (j < 0) continue;
    pairPoints(copy, i, other, j);
  }
  return 1;
}

// Tries the points of other that are still free against each face of copy. A point on the boundary
// is paired with a ring vertex, which is put into the edge if need be; a point inside gets the
// state kPointInFace with the face number as partner. Points already paired are left out, so
// MatchCoincidentPoints has to come first. Returns 0 on failure.
std::int16_t PlacePointsOnFaces(ObjectWorkCopy* copy, ObjectWorkCopy* other) {
  if (other->lastPoint < 0 || copy->lastFace < 0) return 1;
  static BoxGrid grid;
  grid.Init(pointsBox(copy, other), other->lastPoint + 1);
  for (std::int32_t p = 0; p <= other->lastPoint; ++p) {
    if (other->pointStates[p] != kPointFree) continue;
    Box b = emptyBox();
    extend(&b, other->points[p]);
    grid.Insert(p, b);
  }
  std::vector<std::int32_t> near;
  const std::int32_t lastFace = copy->lastFace;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    if (copy->faces[f].firstOutline < 0) continue;
    const Plane plane = copy->faces[f].plane;
    const std::int16_t axis = WorkFaceAxis(copy, f);
    // The box of a face lying square to an axis has no thickness there. Without the margin, a
    // point within tolerance of the plane but in the neighbouring cell would be missed.
    grid.Query(grown(faceBox(copy, f), 2 * kPointTolerance), &near);
    for (std::int32_t p : near) {
      // The grid still holds points that an earlier face has claimed since; the first face to
      // claim a point keeps it.
      if (other->pointStates[p] != kPointFree) continue;
      const ModelPoint q = other->points[p];
      if (std::fabs(planeDistance(plane, q)) > kPointTolerance) continue;
      // The boundary is asked before the inside: a point within tolerance of an edge must become a
      // vertex of that edge, or the neighbouring face would not share the contact.
      std::int32_t e = PointOnFaceBoundary(&q, copy, f, axis);
      if (e >= 0) {
        std::int32_t n = pointOnSegment(copy, e, q);
        if (n < 0) return 0;
        pairPoints(copy, n, other, p);
      } else {
        std::int16_t in = PointInWorkFace(&q, copy, f, axis);
        if (in < 0) return 0;
        if (in == 1) {
          other->pointStates[p] = kPointInFace;
          other->pointPartners[p] = f;
        }
      }
    }
    if ((f & 15) == 15) SpinBusyCursor(1);  // its frames follow the clock; every face only costs time
  }
  return 1;
}

// Answers from the recorded states without any geometry. The partner is a face number for
// kPointInFace but a point number for kPointOnPoint, so the state must be read first; in the
// second case the face is touched when one of its segments starts at the partner.
std::int16_t PointTouchesFace(const ObjectWorkCopy* copy, std::int32_t face, const ObjectWorkCopy* other,
                              std::int32_t point) {
  std::int32_t state = other->pointStates[point];
  if (state == kPointInFace) return other->pointPartners[point] == face;
  if (state == kPointOnPoint) return faceHasPoint(copy, face, other->pointPartners[point]);
  return 0;
}

// Splits each edge of other that passes through a face of copy and records the new point as a
// contact. Crossings on the face's boundary split the edges of both copies and pair the new
// points; crossings inside mark the point with the face. Returns 0 on failure.
std::int16_t CutEdgesThroughFaces(ObjectWorkCopy* copy, ObjectWorkCopy* other) {
  if (other->lastSegment < 0 || copy->lastFace < 0) return 1;
  static BoxGrid grid;
  grid.Init(pointsBox(copy, other), other->lastSegment + 1);
  // Only the half of an edge that is walked (no mate, or the lower number of
  // the two) goes into the grid: the other half is passed over anyway. A split
  // makes the old mate the walked half of the far piece; it is put in then.
  // Segments made by splitting lie within the segment they came from, so
  // registering them late with their own boxes misses nothing.
  static std::vector<std::uint8_t> inGrid;
  inGrid.assign(static_cast<std::size_t>(other->lastSegment) + 1, 0);
  auto registerSegment = [&](std::int32_t s) {
    if (static_cast<std::size_t>(s) >= inGrid.size()) inGrid.resize(static_cast<std::size_t>(s) + 1, 0);
    if (inGrid[static_cast<std::size_t>(s)]) return;
    std::int32_t e = WorkSegmentEnd(other, s);
    // Leaves before the flag is set, so that a segment without a valid start or end is not noted
    // as registered.
    if (other->segments[s].startPoint < 0 || e < 0) return;
    inGrid[static_cast<std::size_t>(s)] = 1;
    Box b = emptyBox();
    extend(&b, other->points[other->segments[s].startPoint]);
    extend(&b, other->points[e]);
    grid.Insert(s, b);
  };
  // The highest segment number already looked at; registerNew goes on from there, so each number
  // is looked at once.
  std::int32_t registered = -1;
  auto registerNew = [&]() {
    while (registered < other->lastSegment) {
      std::int32_t s = ++registered;
      const std::int32_t mate = other->segments[s].mate;
      if (mate >= 0 && mate < s) continue;
      registerSegment(s);
    }
  };
  std::vector<std::int32_t> near;
  const std::int32_t lastFace = copy->lastFace;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    if (copy->faces[f].firstOutline < 0) continue;
    // Pieces split off while the previous face was handled must be in the grid before this query.
    // For the face that made them they are not needed: they begin on its plane and cannot pass
    // through it again.
    registerNew();
    const Plane plane = copy->faces[f].plane;
    const std::int16_t axis = WorkFaceAxis(copy, f);
    grid.Query(grown(faceBox(copy, f), 2 * kPointTolerance), &near);
    for (std::int32_t s : near) {
      // A copy, not a reference: the splits below append to this table, which may move it, and
      // change this very segment.
      const WorkSegment seg = other->segments[s];
      if (seg.startPoint < 0 || seg.next < 0) continue;
      if (seg.mate >= 0 && seg.mate < s) continue;  // each edge once
      std::int32_t e = seg.startPoint, g = other->segments[seg.next].startPoint;
      // The plane test first: it turns most edges away for less.
      const ModelPoint pe = other->points[e], pg = other->points[g];
      double de = planeDistance(plane, pe), dg = planeDistance(plane, pg);
      // Both ends must be a full tolerance off the plane and on opposite sides. With tolerance t,
      // distances 3t and -t count as a crossing, 3t and -t/2 do not: that edge ends at the plane
      // instead of passing through.
      if (!((de >= kPointTolerance && dg <= -kPointTolerance) || (de <= -kPointTolerance && dg >= kPointTolerance)))
        continue;
      // An edge with an end already recorded on this face has its contact; a second point beside
      // it would make a sliver.
      if (PointTouchesFace(copy, f, other, e) || PointTouchesFace(copy, f, other, g)) continue;
      ModelPoint x;
      if (!IntersectLineWithPlane(&plane, &pe, &pg, &x, de)) continue;
      std::int32_t m = PointOnFaceBoundary(&x, copy, f, axis);
      const std::int32_t oldMate = seg.mate;
      // On the boundary the crossing is a meeting of two edges, so both are split and the points
      // paired. Marking it as inside the face would leave copy without a vertex there.
      if (m >= 0) {
        std::int32_t px = InsertPointInEdge(&x, other, s);
        if (px < 0) return 0;
        // Take halves 4 and 9 of an edge, with 4 in the grid. Splitting makes 20 and 21 and pairs
        // 4 with 21 and 9 with 20. The far piece is then walked as 9, the lower number, which
        // registerNew passed over earlier and will not meet again, so it is entered here.
        if (oldMate >= 0) registerSegment(oldMate);
        std::int32_t pm = pointOnSegment(copy, m, x);
        if (pm < 0) return 0;
        pairPoints(other, px, copy, pm);
      } else {
        std::int16_t in = PointInWorkFace(&x, copy, f, axis);
        if (in < 0) return 0;
        if (in != 1) continue;
        std::int32_t px = InsertPointInEdge(&x, other, s);
        if (px < 0) return 0;
        if (oldMate >= 0) registerSegment(oldMate);
        // The point belongs to other and the face number to copy; CollectCutLines reads the
        // partner in that sense.
        other->pointStates[px] = kPointInFace;
        other->pointPartners[px] = f;
      }
    }
    if ((f & 15) == 15) SpinBusyCursor(1);  // its frames follow the clock; every face only costs time
  }
  return 1;
}

// The first segment of the face within tolerance of the point, or -1. The test is made in the
// projection along axis, which drops the depth, so the caller must already know that the point
// lies at the face's plane.
std::int32_t PointOnFaceBoundary(const ModelPoint* point, const ObjectWorkCopy* copy, std::int32_t face,
                                 std::int16_t axis) {
  double u, v;
  WorkProject(axis, *point, &u, &v);
  std::int32_t found = -1;
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      std::int32_t e = WorkSegmentEnd(copy, s);
      if (e < 0) return false;
      double au, av, bu, bv;
      WorkProject(axis, copy->points[copy->segments[s].startPoint], &au, &av);
      WorkProject(axis, copy->points[e], &bu, &bv);
      // The box test turns away distant segments cheaply. Its margin is twice the tolerance of the
      // real test, so rounding here cannot drop a segment which that test would accept.
      const double t = 2 * kPointTolerance;
      if (u < std::min(au, bu) - t || u > std::max(au, bu) + t || v < std::min(av, bv) - t ||
          v > std::max(av, bv) + t)
        return true;
      double fu, fv, d;
      if (ProjectPointOnSegment2D(u, v, au, av, bu, bv, kPointTolerance, &fu, &fv, &d)) found = s;
      return found < 0;
    });
    return found < 0;
  });
  return found;
}

// Loads all rings of the face into the shared polygon buffer and tests them together, so that
// holes count as well as outer outlines. Callers take 1 for inside; -1 means that a ring could not
// be loaded. Whatever the buffer held before is lost, and the point must lie at the plane, as the
// depth is dropped.
std::int16_t PointInWorkFace(const ModelPoint* point, const ObjectWorkCopy* copy, std::int32_t face,
                             std::int16_t axis) {
  gPolygonVertexLast = -1;
  bool ok = true;
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ok = LoadWorkOutlineIntoBuffer(copy, o, axis, false) != 0;
    return ok;
  });
  if (!ok) return -1;
  double u, v;
  WorkProject(axis, *point, &u, &v);
  return PointInPolygonByRays(u, v);
}

// ---- Segments ----

std::int32_t SplitSegmentAfter(ObjectWorkCopy* copy, std::int32_t point, std::int32_t s) {
  if (!GrowWorkSegments(copy)) return -1;
  std::int32_t n = ++copy->lastSegment;
  // Taken after the growth, since a grown table may lie elsewhere.
  WorkSegment& g = copy->segments[s];
  // For s running A->B and a new point P, n takes over P->B and s becomes A->P simply because its
  // next now starts at P. The new segment has no mate yet; InsertPointInEdge pairs the halves.
  copy->segments[n] = {point, g.mark, -1, s, g.next, g.outline};
  if (g.next >= 0) copy->segments[g.next].previous = n;
  g.next = n;
  return n;
}

// Appends a segment with s as its previous but leaves s itself alone, so the caller must set the
// next of s. The next of the new segment is n + 1, a guess that holds only if another segment is
// appended right after; the last of a run needs its real successor.
std::int32_t AppendSegmentAfter(ObjectWorkCopy* copy, std::int32_t point, std::int32_t s) {
  if (!GrowWorkSegments(copy)) return -1;
  std::int32_t n = ++copy->lastSegment;
  const WorkSegment& g = copy->segments[s];
  copy->segments[n] = {point, g.mark, -1, s, n + 1, g.outline};
  return n;
}

// Like AppendSegmentAfter but without a previous; chainRings sets both links once it knows the
// neighbours.
std::int32_t AppendLooseSegment(ObjectWorkCopy* copy, std::int32_t point, std::int32_t mark, std::int32_t outline) {
  if (!GrowWorkSegments(copy)) return -1;
  std::int32_t n = ++copy->lastSegment;
  copy->segments[n] = {point, mark, -1, -1, n + 1, outline};
  return n;
}

// Puts a new point into an edge and returns its number, or -1. The mate runs the other way and is
// split too, which keeps both neighbouring faces on the same vertices. The halves then pair
// crosswise: the near piece of s with the new half of the mate, the far piece with the old mate.
std::int32_t InsertPointInEdge(const ModelPoint* point, ObjectWorkCopy* copy, std::int32_t s) {
  std::int32_t p = AppendWorkPoint(copy, *point);
  if (p < 0) return -1;
  std::int32_t m = copy->segments[s].mate;
  std::int32_t n = SplitSegmentAfter(copy, p, s);
  if (n < 0) return -1;
  if (m >= 0) {
    // s: A->P, n: P->B; m: B->P, its new half P->A.
    std::int32_t mn = SplitSegmentAfter(copy, p, m);
    if (mn < 0) return -1;
    copy->segments[s].mate = mn;
    copy->segments[mn].mate = s;
    copy->segments[n].mate = m;
    copy->segments[m].mate = n;
  }
  return p;
}

// ---- Cut records and lines ----

std::int16_t AddCutRecord(const ModelPoint* point, std::int32_t firstSegment, std::int32_t secondSegment) {
  if (!GrowCutRecords(gCutRecordLast, 1)) return 0;
  // The two segments are those that start at this point in a face of the first and of the second
  // copy; -1 means that the point is no vertex there but lies inside the face.
  gCutRecords[++gCutRecordLast] = {point->x, point->y, point->z, firstSegment, secondSegment};
  return 1;
}

// Orders the records from first to the end along their common line. They lie on the line where two
// planes meet, so the coordinate with the widest spread orders them and suffers least from
// rounding. Two records or fewer bound at most one piece, whose direction does not matter.
void SortCutRecords(std::int32_t first) {
  const std::int32_t last = gCutRecordLast;
  if (last - first + 1 < 3) return;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::int32_t r = first; r <= last; ++r) {
    const double c[3] = {gCutRecords[r].x, gCutRecords[r].y, gCutRecords[r].z};
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], c[i]), hi[i] = std::max(hi[i], c[i]);
  }
  const double ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
  // Equal spreads still give exactly one axis: 2, 5, 5 picks y, and so does 3, 3, 1.
  int axis = ex > ey && ex >= ez ? 0 : (ey >= ex && ey >= ez ? 1 : 2);
  auto key = [&](std::int32_t r) { return axis == 0 ? gCutRecords[r].x : (axis == 1 ? gCutRecords[r].y : gCutRecords[r].z); };
  // An exchange sort: a few records per pair of faces.
  for (std::int32_t i = first; i < last; ++i)
    for (std::int32_t k = i + 1; k <= last; ++k)
      if (key(i) > key(k)) std::swap(gCutRecords[i], gCutRecords[k]);
}

namespace {

ModelPoint recordPoint(std::int32_t r) { return {gCutRecords[r].x, gCutRecords[r].y, gCutRecords[r].z}; }

std::int32_t recordSegment(std::int32_t r, std::int16_t which) {
  return which == 1 ? gCutRecords[r].firstSegment : gCutRecords[r].secondSegment;
}

void setRecordSegment(std::int32_t r, std::int16_t which, std::int32_t s) {
  if (which == 1)
    gCutRecords[r].firstSegment = s;
  else
    gCutRecords[r].secondSegment = s;
}

// Gives -1 for the copy on whose boundary the line lies, as there is no face to cut on that side.
std::int32_t lineFace(const CutLine& l, std::int16_t which) { return which == 1 ? l.firstFace : l.secondFace; }

// Lines of types 1 and 2, the only ones that can repeat.
std::vector<std::int32_t> gBoundaryLines;

}  // namespace

// Tells where the piece between two records lies: 2 on the face's boundary, 1 inside, 0 elsewhere,
// a failed inside test included. Neighbouring records have no recorded contact between them, so
// the midpoint can speak for the whole piece.
std::int16_t ClassifyCutMidpoint(const ObjectWorkCopy* copy, std::int32_t face, std::int32_t r, std::int32_t s) {
  ModelPoint m = {(gCutRecords[r].x + gCutRecords[s].x) / 2, (gCutRecords[r].y + gCutRecords[s].y) / 2,
                  (gCutRecords[r].z + gCutRecords[s].z) / 2};
  std::int16_t axis = WorkFaceAxis(copy, face);
  if (PointOnFaceBoundary(&m, copy, face, axis) >= 0) return 2;
  return PointInWorkFace(&m, copy, face, axis) == 1 ? 1 : 0;
}

// With check set, the points must also belong to the same segment. That tells two passes of a ring
// through one point apart, which coordinates alone cannot.
std::int16_t CutPointsMatch(std::int32_t r, std::int32_t s, std::int16_t which, std::int16_t check) {
  if (!WorkPointsEqual(recordPoint(r), recordPoint(s))) return 0;
  if (!check) return 1;
  return recordSegment(r, which) == recordSegment(s, which);
}

std::int16_t CutPointEqual(std::int32_t record, const ModelPoint* point) {
  return WorkPointsEqual(recordPoint(record), *point);
}

// A line along an edge is found once for each of the two faces that share the edge, and in either
// direction, so both orders are compared. The segments compared are those of the copy whose face
// the line will cut: the first copy for kCutOnSecondBoundary, else the second. Lines inside both
// faces arise from one pair of faces and need no search.
std::int16_t CutLineExists(std::int32_t r, std::int32_t s, std::int32_t type, std::int16_t check) {
  if (type == kCutInsideBoth) return 0;
  const std::int16_t which = type == kCutOnSecondBoundary ? 1 : 2;
  for (std::int32_t l : gBoundaryLines) {
    const CutLine& c = gCutLines[l];
    if (c.type != type) continue;
    if ((CutPointsMatch(c.start, r, which, check) && CutPointsMatch(c.end, s, which, check)) ||
        (CutPointsMatch(c.start, s, which, check) && CutPointsMatch(c.end, r, which, check)))
      return 1;
  }
  return 0;
}

// A repeated line counts as success without a new entry, so 0 means only that the table could not
// grow. The last field is chainOrder, where -1 marks a line that is in no chain.
std::int16_t AddCutLine(std::int32_t r, std::int32_t s, std::int32_t type, std::int32_t firstFace,
                        std::int32_t secondFace, std::int16_t check) {
  if (CutLineExists(r, s, type, check)) return 1;
  if (!GrowCutLines(gCutLineLast, 1)) return 0;
  gCutLines[++gCutLineLast] = {r, s, type, firstFace, secondFace, -1};
  if (type != kCutInsideBoth) gBoundaryLines.push_back(gCutLineLast);
  return 1;
}

void ReverseCutLine(std::int32_t line) { std::swap(gCutLines[line].start, gCutLines[line].end); }

// Turns the sorted records of one pair of faces into lines, testing each piece between neighbours.
// With records at x = 0, 1, 3, 4 where the first face covers 0 to 3 and the second 1 to 4, only
// the piece from 1 to 3 lies in both. A piece on both boundaries is already an edge of each face
// and gives no line.
std::int16_t BuildCutLines(ObjectWorkCopy* first, std::int32_t firstFace, ObjectWorkCopy* second,
                           std::int32_t secondFace, std::int32_t firstRecord) {
  for (std::int32_t r = firstRecord; r < gCutRecordLast; ++r) {
    // Two records at one point bound no piece.
    if (WorkPointsEqual(recordPoint(r), recordPoint(r + 1))) continue;
    std::int16_t d = ClassifyCutMidpoint(first, firstFace, r, r + 1);
    if (d == 0) continue;
    std::int16_t e = ClassifyCutMidpoint(second, secondFace, r, r + 1);
    std::int16_t ok = 1;
    if (d == 1 && e == 1)
      ok = AddCutLine(r, r + 1, kCutInsideBoth, firstFace, secondFace, 1);
    else if (d == 1 && e == 2)
      ok = AddCutLine(r, r + 1, kCutOnSecondBoundary, firstFace, -1, 1);
    else if (d == 2 && e == 1)
      ok = AddCutLine(r, r + 1, kCutOnFirstBoundary, -1, secondFace, 1);
    if (!ok) return 0;
  }
  return 1;
}

// Starts the record and line tables afresh and fills them from the point states, which must be
// complete in both copies by now. Pairs of faces are taken from the recorded contacts instead of
// trying every face against every other. Returns 0 on failure.
std::int16_t CollectCutLines(ObjectWorkCopy* first, ObjectWorkCopy* second) {
  gCutLineLast = -1;
  gCutRecordLast = -1;
  gBoundaryLines.clear();
  // The faces of the second copy at each of its points, and for each face of
  // the first copy the faces of the second whose points lie inside it.
  std::vector<std::pair<std::int32_t, std::int32_t>> pointFaces;  // (point, face)
  for (std::int32_t l = 0; l <= second->lastFace; ++l) {
    if (second->faces[l].firstOutline < 0) continue;
    ForEachFaceOutline(second, l, [&](std::int32_t o) {
      ForEachRingSegment(second, o, [&](std::int32_t s) {
        pointFaces.push_back({second->segments[s].startPoint, l});
        return true;
      });
      return true;
    });
  }
  // Sorted by point with a counting sort: the faces were met in ascending order,
  // so each point's faces stay ascending as a full sort would leave them.
  std::vector<std::int32_t> pointStart(static_cast<std::size_t>(second->lastPoint) + 2, 0);
  {
    // With entries for points 2, 0, 2 the counts, shifted by one, are 0 1 0 2 and their running
    // sums 0 1 1 3. Point 0 then starts at 0 and point 2 at 1, where its two entries land at 1 and
    // 2 in the order they were met.
    for (const auto& pf : pointFaces) ++pointStart[static_cast<std::size_t>(pf.first) + 1];
    for (std::size_t i = 1; i < pointStart.size(); ++i) pointStart[i] += pointStart[i - 1];
    std::vector<std::pair<std::int32_t, std::int32_t>> sorted(pointFaces.size());
    for (const auto& pf : pointFaces) sorted[static_cast<std::size_t>(pointStart[static_cast<std::size_t>(pf.first)]++)] = pf;
    pointFaces.swap(sorted);
  }
  // A face whose rings pass a point twice gave two equal entries, which now stand side by side.
  pointFaces.erase(std::unique(pointFaces.begin(), pointFaces.end()), pointFaces.end());
  // Placing the entries advanced the starts, and removing repeats shortened the list, so the
  // starts are counted again. The faces at point q are then the entries from pointStart[q] up to
  // pointStart[q + 1].
  std::fill(pointStart.begin(), pointStart.end(), 0);
  for (const auto& pf : pointFaces) ++pointStart[static_cast<std::size_t>(pf.first) + 1];
  for (std::size_t i = 1; i < pointStart.size(); ++i) pointStart[i] += pointStart[i - 1];
  std::vector<std::vector<std::int32_t>> inside(static_cast<std::size_t>(first->lastFace) + 1);
  for (const auto& pf : pointFaces) {
    std::int32_t p = pf.first;
    if (second->pointStates[p] == kPointInFace) {
      std::int32_t j = second->pointPartners[p];
      if (j >= 0 && j <= first->lastFace) inside[static_cast<std::size_t>(j)].push_back(pf.second);
    }
  }
  std::vector<std::int32_t> candidates;
  for (std::int32_t j = 0; j <= first->lastFace; ++j) {
    if (first->faces[j].firstOutline < 0) continue;
    candidates = inside[static_cast<std::size_t>(j)];
    // Adds the faces met from this side: all faces round a partner point, and a face in which a
    // vertex of j lies. Together with the list taken from inside, these are the second copy's
    // faces with a recorded contact at a vertex of either face.
    ForEachFaceOutline(first, j, [&](std::int32_t o) {
      ForEachRingSegment(first, o, [&](std::int32_t s) {
        std::int32_t p = first->segments[s].startPoint;
        if (first->pointStates[p] == kPointOnPoint) {
          std::int32_t q = first->pointPartners[p];
          for (std::int32_t k = pointStart[static_cast<std::size_t>(q)]; k < pointStart[static_cast<std::size_t>(q) + 1];
               ++k)
            candidates.push_back(pointFaces[static_cast<std::size_t>(k)].second);
        } else if (first->pointStates[p] == kPointInFace) {
          candidates.push_back(first->pointPartners[p]);
        }
        return true;
      });
      return true;
    });
    // One pair of faces can meet at several points; it must be handled once, or its records and
    // inner lines would be entered again.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    const Plane& pj = first->faces[j].plane;
    const double nj[3] = {pj.a, pj.b, pj.c};
    for (std::int32_t l : candidates) {
      const Plane& pl = second->faces[l].plane;
      const double nl[3] = {pl.a, pl.b, pl.c};
      // Parallel planes have no line in common, so coplanar faces are not cut here either.
      if (NormalsParallel(nj, nl)) continue;
      // Records of earlier pairs stay in the table, because lines refer to them by number; sorting
      // and line building must begin at this pair's own records.
      const std::int32_t base = gCutRecordLast + 1;
      bool ok = true;
      // A shared vertex is recorded with a segment from each side, but only if the partner point
      // is a vertex of face l itself and not just of a neighbour.
      ForEachFaceOutline(first, j, [&](std::int32_t o) {
        ForEachRingSegment(first, o, [&](std::int32_t s) {
          std::int32_t p = first->segments[s].startPoint;
          if (first->pointStates[p] == kPointOnPoint) {
            std::int32_t q = first->pointPartners[p];
            std::int32_t t = faceSegmentAt(second, l, q);
            if (t >= 0) ok = AddCutRecord(&second->points[q], s, t);
          } else if (first->pointStates[p] == kPointInFace && first->pointPartners[p] == l) {
            ok = AddCutRecord(&first->points[p], s, -1);
          }
          return ok;
        });
        return ok;
      });
      if (!ok) return 0;
      // Just the points inside j are added from this side. The shared vertices were recorded in
      // the walk above and would otherwise appear twice.
      ForEachFaceOutline(second, l, [&](std::int32_t o) {
        ForEachRingSegment(second, o, [&](std::int32_t t) {
          std::int32_t r = second->segments[t].startPoint;
          if (second->pointStates[r] == kPointInFace && second->pointPartners[r] == j)
            ok = AddCutRecord(&second->points[r], -1, t);
          return ok;
        });
        return ok;
      });
      if (!ok) return 0;
      SortCutRecords(base);
      if (!BuildCutLines(first, j, second, l, base)) return 0;
    }
    if ((j & 15) == 15) SpinBusyCursor(1);  // its frames follow the clock; every face only costs time
  }
  return 1;
}

// ---- Cutting faces along chains ----

namespace {

// The lines of the face being cut, and the chain's lines by order.
std::vector<std::int32_t> gFaceLines;
std::vector<std::int32_t> gChainLines;
std::int16_t gCuttingWhich = 0;
// -1 while no face is being cut; forFaceLines then searches the whole line table.
std::int32_t gCuttingFace = -1;

// The index is used only if its line still carries that order; otherwise the whole table is
// searched. -1 when no line has the order.
std::int32_t lineOfOrder(std::int32_t order) {
  if (order >= 0 && order < static_cast<std::int32_t>(gChainLines.size())) {
    std::int32_t l = gChainLines[static_cast<std::size_t>(order)];
    if (l >= 0 && l <= gCutLineLast && gCutLines[l].chainOrder == order) return l;
  }
  for (std::int32_t l = 0; l <= gCutLineLast; ++l)
    if (gCutLines[l].chainOrder == order) return l;
  return -1;
}

// The free lines of a face, from the cutting loop's list or from the whole table.
template <typename F>
void forFaceLines(std::int32_t face, std::int16_t which, std::int32_t skipped, F f) {
  // The list fits only this face of this copy, so both must match. The callback ends the walk by
  // returning false.
  if (gCuttingFace == face && gCuttingWhich == which) {
    for (std::int32_t l : gFaceLines)
      if (!f(l)) return;
    return;
  }
  for (std::int32_t l = 0; l <= gCutLineLast; ++l)
    if (gCutLines[l].type != skipped && lineFace(gCutLines[l], which) == face)
      if (!f(l)) return;
}

// Rebuilds the face's outline records from the rings of its segments. The
// outlines and segments given are every record that may belong to the face.
std::int16_t rebuildFace(ObjectWorkCopy* copy, std::int32_t face, std::vector<std::int32_t> outlines,
                         const std::vector<std::int32_t>& segments) {
  WorkSegment* g = copy->segments;
  // mine is filled from this sorted list and stays sorted, which the binary search in belongs
  // needs.
  std::sort(outlines.begin(), outlines.end());
  outlines.erase(std::unique(outlines.begin(), outlines.end()), outlines.end());
  std::vector<std::int32_t> mine;  // the face's outlines on entry
  for (std::int32_t o : outlines)
    if (copy->outlines[o].firstSegment >= 0 && copy->outlines[o].face == face) mine.push_back(o);
  // Within this function 0 means not yet in a ring and -1 means already in one; the marks go back
  // to 0 at the end.
  for (std::int32_t s : segments)
    if (g[s].startPoint >= 0) g[s].mark = 0;
  // Stamps the ring with its outline number and checks that it closes. The count bounds the walk,
  // so damaged links give false instead of an endless loop.
  auto markRing = [&](std::int32_t first, std::int32_t outline) {
    std::int32_t s = first;
    for (std::int32_t k = 0; k <= copy->lastSegment + 1; ++k) {
      if (s < 0) return false;
      g[s].mark = -1;
      g[s].outline = outline;
      s = g[s].next;
      if (s == first) return true;
    }
    return false;
  };
  std::vector<std::int32_t> live;
  for (std::int32_t o : mine) {
    std::int32_t first = copy->outlines[o].firstSegment;
    // A chain that ran from one ring to another has joined them. If outlines 3 and 5 now share one
    // ring, 3 has marked it already and the record of 5 is cleared.
    if (g[first].mark == -1) {
      copy->outlines[o] = {-1, 0, -1, -1, -1};
      continue;
    }
    if (!markRing(first, o)) return 0;
    live.push_back(o);
  }
  auto belongs = [&](std::int32_t outline) { return std::binary_search(mine.begin(), mine.end(), outline); };
  // Segments not reached from an old outline form rings of their own, such as the second half of a
  // ring cut in two. They still carry the outline number they were made with, which tells that
  // they belong to this face.
  for (std::int32_t s : segments) {
    if (g[s].startPoint < 0 || g[s].mark == -1 || !belongs(g[s].outline)) continue;
    std::int32_t o = AppendWorkOutline(copy, s, face);
    if (o < 0) return 0;
    g = copy->segments;
    if (!markRing(s, o)) return 0;
    live.push_back(o);
  }
  std::sort(live.begin(), live.end());
  // Links the outlines into a circle in ascending order: 3, 7, 9 gives 3 the previous 9 and the
  // next 7. A single outline points to itself.
  for (std::size_t i = 0; i < live.size(); ++i) {
    WorkOutline& o = copy->outlines[live[i]];
    o.previous = live[(i + live.size() - 1) % live.size()];
    o.next = live[(i + 1) % live.size()];
    o.face = face;
  }
  copy->faces[face].firstOutline = live.empty() ? -1 : live.front();
  for (std::int32_t s : segments)
    if (g[s].startPoint >= 0) g[s].mark = 0;
  return 1;
}

// Every segment and outline that may belong to a face: its rings now.
void faceRecords(const ObjectWorkCopy* copy, std::int32_t face, std::vector<std::int32_t>* outlines,
                 std::vector<std::int32_t>* segments) {
  outlines->clear();
  segments->clear();
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    outlines->push_back(o);
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      segments->push_back(s);
      return true;
    });
    return true;
  });
}

// The new point of a chain: a point of the copy already there, or a new one.
std::int32_t chainPoint(ObjectWorkCopy* copy, std::int32_t record) {
  return FindOrAddWorkPoint(copy, recordPoint(record));
}

// Appends the two rings of a closed chain; the first segments of the forward and backward rings.
bool chainRings(ObjectWorkCopy* copy, std::int32_t first, std::int32_t last, std::int32_t mark, std::int32_t outline,
                std::int32_t* forward, std::int32_t* backward) {
  std::vector<std::int32_t> points;
  // Only the start of each line is taken: the end of the last one is the start of the first, since
  // the chain is closed.
  for (std::int32_t o = first; o <= last; ++o) {
    std::int32_t l = lineOfOrder(o);
    if (l < 0) return false;
    std::int32_t p = chainPoint(copy, gCutLines[l].start);
    if (p < 0) return false;
    points.push_back(p);
  }
  // Both rings begin at the same point: for four points the forward order is 0 1 2 3 and the
  // backward one 0 3 2 1. AddChainLoopAtBoundaryPoint relies on this when it joins a ring at its
  // first segment.
  auto ring = [&](bool reverse, std::int32_t* head) {
    std::int32_t firstSeg = -1, previous = -1;
    const auto n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
      std::int32_t p = reverse ? points[(n - i) % n] : points[i];
      std::int32_t s = AppendLooseSegment(copy, p, mark, outline);
      if (s < 0) return false;
      copy->segments[s].previous = previous;
      if (previous >= 0) copy->segments[previous].next = s;
      if (firstSeg < 0) firstSeg = s;
      previous = s;
    }
    // Closes the ring; this also replaces the provisional next, n + 1, that the last segment was
    // given.
    copy->segments[firstSeg].previous = previous;
    copy->segments[previous].next = firstSeg;
    *head = firstSeg;
    return true;
  };
  return ring(false, forward) && ring(true, backward);
}

}  // namespace

// For a closed chain that stays clear of the boundary. One ring bounds the piece cut out and the
// opposite one the opening left round it. Both carry the number of the face's first outline, by
// which rebuildFace finds them and gives them outlines of their own.
std::int16_t AddChainLoop(ObjectWorkCopy* copy, std::int16_t, std::int32_t face, std::int32_t first,
                          std::int32_t last) {
  std::int32_t o = copy->faces[face].firstOutline;
  const WorkSegment& s = copy->segments[copy->outlines[o].firstSegment];
  std::int32_t forward, backward;
  return chainRings(copy, first, last, s.mark, s.outline, &forward, &backward) ? 1 : 0;
}

// For a chain that leaves a boundary vertex and comes back to it. One of its two rings is spliced
// into the face's ring at s1, the other is left on its own.
std::int16_t AddChainLoopAtBoundaryPoint(ObjectWorkCopy* copy, std::int16_t, std::int32_t face, std::int32_t first,
                                         std::int32_t last, std::int32_t s1) {
  std::int32_t o = copy->faces[face].firstOutline;
  const WorkSegment head = copy->segments[copy->outlines[o].firstSegment];
  std::int32_t forward, backward;
  // The loop runs from S round to S; its rings start at S.
  if (!chainRings(copy, first, last, head.mark, head.outline, &forward, &backward)) return 0;
  Plane plane;
  WorkOutlinePlane(copy, o, &plane);
  const double n[3] = {plane.a, plane.b, plane.c};
  std::int16_t axis = DominantAxis(n);
  double sum;
  std::int16_t faceTurning = WorkOutlineTurning(copy, o, axis, &sum);
  // Turning of the forward ring, walked from its first segment.
  double fs = 0;
  {
    std::int32_t s = forward;
    for (std::int32_t k = 0; k <= copy->lastSegment; ++k) {
      std::int32_t nx = copy->segments[s].next;
      double u, v, un, vn;
      WorkProject(axis, copy->points[copy->segments[s].startPoint], &u, &v);
      WorkProject(axis, copy->points[copy->segments[nx].startPoint], &un, &vn);
      // The sum is minus twice the area: the unit square walked (0,0), (1,0), (1,1), (0,1) adds 0,
      // -1, -1, 0. Counterclockwise in (u, v) is therefore negative.
      fs += un * v - u * vn;
      s = nx;
      if (s == forward) break;
    }
  }
  std::int16_t forwardTurning = fs < 0 ? -1 : 1;
  // The ring that bounds the face round the loop turns against the face's
  // outer ring; the other one is the island and stays a ring of its own.
  std::int32_t chosen = forwardTurning == faceTurning ? backward : forward;
  WorkSegment* g = copy->segments;
  // Swapping the two tails joins the rings at their common point. A face ring S 1 2 and a loop S 7
  // 8 become S 1 2 S 7 8, which passes S twice. Both old tails must be read before either is
  // changed.
  std::int32_t a0 = g[s1].previous, b0 = g[chosen].previous;
  g[s1].previous = b0;
  g[chosen].previous = a0;
  g[a0].next = chosen;
  g[b0].next = s1;
  return 1;
}

// Cuts along a chain whose two ends are boundary vertices. Returns 1 when cut, 0 on failure and -1
// when an end has no segment on the boundary, in which case nothing has been changed.
std::int16_t SplitFaceAlongChain(ObjectWorkCopy* copy, std::int16_t which, std::int32_t face, std::int32_t first,
                                 std::int32_t last) {
  std::int32_t firstLine = lineOfOrder(first), lastLine = lineOfOrder(last);
  if (firstLine < 0 || lastLine < 0) return -1;
  const std::int32_t S = gCutLines[firstLine].start, E = gCutLines[lastLine].end;
  const std::int32_t s1 = recordSegment(S, which), e1 = recordSegment(E, which);
  if (s1 < 0 || e1 < 0) return -1;
  if (WorkPointsEqual(recordPoint(S), recordPoint(E)))
    return AddChainLoopAtBoundaryPoint(copy, which, face, first, last, s1) ? 1 : 0;
  std::vector<std::int32_t> points;
  // The starts of the lines after the first are the chain's inner points; S and E are ring
  // vertices already. A chain of one line has none.
  for (std::int32_t o = first + 1; o <= last; ++o) {
    std::int32_t l = lineOfOrder(o);
    if (l < 0) return 0;
    std::int32_t p = chainPoint(copy, gCutLines[l].start);
    if (p < 0) return 0;
    points.push_back(p);
  }
  // Saved before any relinking: both directions change these links, and the successor of s1 may be
  // e1 itself.
  const std::int32_t s1Next = copy->segments[s1].next, e1Next = copy->segments[e1].next;
  const std::int32_t pS = copy->segments[s1].startPoint, pE = copy->segments[e1].startPoint;
  // Sets the forward link that AppendSegmentAfter leaves to its caller.
  auto appendAfter = [&](std::int32_t point, std::int32_t after) {
    std::int32_t n = AppendSegmentAfter(copy, point, after);
    if (n >= 0) copy->segments[after].next = n;
    return n;
  };
  // Forward: s1 becomes the chain's first edge, a new segment at E takes over e1's edge.
  std::int32_t previous = s1;
  // For a ring A B C D cut from A to C through P, this direction gives A P C' D and the other one
  // C P' A' B. If A and C lie on different rings, the same links join the two into one.
  for (std::int32_t p : points) {
    previous = appendAfter(p, previous);
    if (previous < 0) return 0;
  }
  std::int32_t fE = appendAfter(pE, previous);
  if (fE < 0) return 0;
  copy->segments[fE].next = e1Next;
  copy->segments[e1Next].previous = fE;
  // Backward: e1 becomes the reversed chain's first edge, a new segment at S takes over s1's edge.
  previous = e1;
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    previous = appendAfter(*it, previous);
    if (previous < 0) return 0;
  }
  std::int32_t bS = appendAfter(pS, previous);
  if (bS < 0) return 0;
  copy->segments[bS].next = s1Next;
  copy->segments[s1Next].previous = bS;
  return 1;
}

// Same result as the rebuild in the cutting loop, but finds the face's records by searching the
// whole tables, for callers that did not keep track of what was added.
std::int16_t RebuildOutlinesOfFace(ObjectWorkCopy* copy, std::int32_t face) {
  std::vector<std::int32_t> outlines, segments;
  for (std::int32_t o = 0; o <= copy->lastOutline; ++o)
    if (copy->outlines[o].face == face && copy->outlines[o].firstSegment >= 0) outlines.push_back(o);
  for (std::int32_t s = 0; s <= copy->lastSegment; ++s) {
    std::int32_t o = copy->segments[s].outline;
    if (copy->segments[s].startPoint >= 0 && o >= 0 && copy->outlines[o].face == face) segments.push_back(s);
  }
  return rebuildFace(copy, face, outlines, segments);
}

// After a cut, several rings may pass through a used chain point, so the segment stored for a
// waiting line may now be on the wrong piece. Each end of a free line that meets a used point gets
// the segment of the ring that bounds the piece the line lies in. Returns 0 when none is found.
std::int16_t RelinkRemainingCutLines(ObjectWorkCopy* copy, std::int32_t face, std::int16_t which,
                                     std::int32_t skipped, std::int32_t last) {
  (void)last;
  std::vector<ModelPoint> used;  // the ends of lines already in a chain
  forFaceLines(face, which, skipped, [&](std::int32_t l) {
    if (gCutLines[l].chainOrder >= 0) {
      used.push_back(recordPoint(gCutLines[l].start));
      used.push_back(recordPoint(gCutLines[l].end));
    }
    return true;
  });
  const std::int16_t axis = WorkFaceAxis(copy, face);
  const std::int32_t faceTurning = copy->faces[face].turning;
  bool ok = true;
  forFaceLines(face, which, skipped, [&](std::int32_t l) {
    const CutLine line = gCutLines[l];
    if (line.chainOrder >= 0) return true;
    const ModelPoint a = recordPoint(line.start), b = recordPoint(line.end);
    // The ends lie on the rings of both pieces and cannot tell them apart; the middle of the line
    // lies in one piece only.
    const ModelPoint m = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    for (std::int32_t r : {line.start, line.end}) {
      const ModelPoint p = recordPoint(r);
      bool meets = false;
      for (const ModelPoint& q : used)
        if (WorkPointsEqual(p, q)) meets = true;
      if (!meets) continue;
      std::int32_t segment = -1;
      ForEachFaceOutline(copy, face, [&](std::int32_t o) {
        double sum;
        std::int16_t turning = WorkOutlineTurning(copy, o, axis, &sum);
        std::int16_t in = PointInWorkOutline(copy, o, &m, axis);
        if (in < 0) {
          ok = false;
          return false;
        }
        // A ring turning like the face is an outer outline and must contain the middle; a ring
        // turning the other way is a hole and must not.
        bool holds = turning == faceTurning ? in == 1 : in != 1;
        if (!holds) return true;
        segment = FindWorkSegmentAtPoint(copy, o, &p);
        return segment < 0;
      });
      if (!ok) return false;
      if (segment < 0) {
        ok = false;
        return false;
      }
      setRecordSegment(r, which, segment);
    }
    return true;
  });
  return ok ? 1 : 0;
}

// Cuts the faces of one copy, the first when which is 1. For each face it draws chains from the
// face's lines, cuts along one chain at a time and rebuilds the outlines before the next, since
// later chains may end on edges just made. Needs the tables from CollectCutLines. Returns 0 on
// failure.
std::int16_t CutFacesAlongLines(ObjectWorkCopy* copy, std::int16_t which) {
  const std::int32_t skipped = which == 1 ? kCutOnFirstBoundary : kCutOnSecondBoundary;
  const std::int32_t lastFace = copy->lastFace;
  std::vector<std::vector<std::int32_t>> byFace(static_cast<std::size_t>(lastFace) + 1);
  for (std::int32_t l = 0; l <= gCutLineLast; ++l) {
    const CutLine& c = gCutLines[l];
    std::int32_t f = lineFace(c, which);
    if (c.type == skipped || f < 0 || f > lastFace) continue;
    byFace[static_cast<std::size_t>(f)].push_back(l);
  }
  // New segments inherit their mark from existing ones, so starting from 0 keeps the -1 of
  // rebuildFace unambiguous.
  for (std::int32_t s = 0; s <= copy->lastSegment; ++s) copy->segments[s].mark = 0;
  std::vector<std::int32_t> outlines, segments;
  std::int16_t result = 1;
  for (std::int32_t i = 0; i <= lastFace && result; ++i) {
    gFaceLines = byFace[static_cast<std::size_t>(i)];
    if (gFaceLines.empty()) continue;
    gCuttingFace = i;
    gCuttingWhich = which;
    // Lines inside both faces serve in both copies and may still carry the order from cutting the
    // other one.
    for (std::int32_t l : gFaceLines) gCutLines[l].chainOrder = -1;
    gChainLines.clear();
    std::int32_t lastOrder = -1;
    // Whatever is appended from these numbers on was made while cutting this face, which spares a
    // search of the whole tables after each chain.
    const std::int32_t outlineBase = copy->lastOutline + 1, segmentBase = copy->lastSegment + 1;
    faceRecords(copy, i, &outlines, &segments);
    auto isFree = [](std::int32_t l) { return gCutLines[l].chainOrder == -1; };
    for (;;) {
      // The start line: one at a boundary vertex when there is one.
      std::int32_t start = -1;
      bool open = false;
      for (std::int32_t l : gFaceLines) {
        if (!isFree(l)) continue;
        if (start < 0) start = l;
        if (recordSegment(gCutLines[l].start, which) >= 0) {
          start = l;
          open = true;
          break;
        }
        // Turned round so that the chain starts at the boundary, as SplitFaceAlongChain expects.
        if (recordSegment(gCutLines[l].end, which) >= 0) {
          ReverseCutLine(l);
          start = l;
          open = true;
          break;
        }
      }
      if (start < 0) break;
      // Orders run on over all chains of the face; the present chain is first to lastOrder.
      const std::int32_t first = ++lastOrder;
      gCutLines[start].chainOrder = first;
      gChainLines.resize(static_cast<std::size_t>(first) + 1);
      gChainLines[static_cast<std::size_t>(first)] = start;
      bool complete = recordSegment(gCutLines[start].end, which) >= 0;
      bool closed = false;
      while (!complete) {
        const ModelPoint end = recordPoint(gCutLines[gChainLines[static_cast<std::size_t>(lastOrder)]].end);
        std::int32_t next = -1;
        for (std::int32_t l : gFaceLines) {
          if (!isFree(l)) continue;
          // Pieces are joined by coordinates alone, because lines from different pairs of faces
          // have different records for one point. The first free line in the list wins.
          if (CutPointEqual(gCutLines[l].start, &end)) {
            next = l;
            break;
          }
          if (CutPointEqual(gCutLines[l].end, &end)) {
            ReverseCutLine(l);
            next = l;
            break;
          }
        }
        // A dead end. Either the chain happens to close on its start, or it is turned away below.
        if (next < 0) break;
        gCutLines[next].chainOrder = ++lastOrder;
        gChainLines.resize(static_cast<std::size_t>(lastOrder) + 1);
        gChainLines[static_cast<std::size_t>(lastOrder)] = next;
        // Complete at a boundary vertex, or where the chain meets itself.
        const std::int32_t endRecord = gCutLines[next].end;
        if (open && recordSegment(endRecord, which) >= 0) break;
        std::int32_t b = -1;
        for (std::int32_t o = first; o < lastOrder; ++o)
          if (CutPointsMatch(gCutLines[gChainLines[static_cast<std::size_t>(o)]].start, endRecord, which, 1)) {
            b = o;
            break;
          }
        if (b < 0) continue;
        for (std::int32_t o = first; o < b; ++o) gCutLines[gChainLines[static_cast<std::size_t>(o)]].chainOrder = -1;
        const std::int32_t shift = b - first;
        for (std::int32_t o = b; o <= lastOrder; ++o) {
          std::int32_t l = gChainLines[static_cast<std::size_t>(o)];
          gCutLines[l].chainOrder = o - shift;
          gChainLines[static_cast<std::size_t>(o - shift)] = l;
        }
        lastOrder -= shift;
        gChainLines.resize(static_cast<std::size_t>(lastOrder) + 1);
        // The loop left over no longer includes the boundary start, so it is cut as a closed
        // chain.
        open = false;
        closed = true;
        complete = true;
      }
      std::int16_t r;
      if (open) {
        r = SplitFaceAlongChain(copy, which, i, first, lastOrder);
      } else if (closed || CutPointsMatch(gCutLines[gChainLines[static_cast<std::size_t>(first)]].start,
                                          gCutLines[gChainLines[static_cast<std::size_t>(lastOrder)]].end, which,
                                          1)) {
        r = AddChainLoop(copy, which, i, first, lastOrder);
      } else {
        r = -1;  // a chain that neither reaches the boundary nor closes cuts nothing
      }
      if (r == 0) {
        result = 0;
        break;
      }
      // Lines of a chain that cut nothing keep their order and so are not free; this keeps the
      // loop from taking them up for ever.
      if (r == -1) continue;
      // Everything made since the face was taken may belong to it.
      std::vector<std::int32_t> o2 = outlines, s2 = segments;
      for (std::int32_t o = outlineBase; o <= copy->lastOutline; ++o) o2.push_back(o);
      for (std::int32_t s = segmentBase; s <= copy->lastSegment; ++s) s2.push_back(s);
      // The rebuild must come first: relinking looks for segments by walking the face's outlines,
      // which still describe the state before the cut until then.
      if (!rebuildFace(copy, i, o2, s2) || !RelinkRemainingCutLines(copy, i, which, skipped, lastOrder)) {
        result = 0;
        break;
      }
    }
    // From here on the list no longer stands for the face, so forFaceLines must go back to the
    // whole table.
    gCuttingFace = -1;
    SpinBusyCursor(1);
  }
  gFaceLines.clear();
  gCuttingFace = -1;
  return result;
}
