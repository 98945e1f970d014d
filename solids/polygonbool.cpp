#include "solids/polygonbool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/lines2d.h"
#include "platform/checkedcasts.h"
#include "solids/contours.h"
#include "solids/worktables.h"
#include "toolbox/memory.h"

Junction gJunctions[kJunctionCount];
std::int32_t gJunctionLast = -1;

namespace {

constexpr double kVertexTolerance = 1e-7;
constexpr double kCrossingTolerance = 1e-6;
constexpr double kMergeTolerance = 1e-8;

// Nodes are addressed by index: the table moves whenever it grows.
inline ContourNode& node(std::int32_t n) { return gContourNodes[n]; }
inline const ContourPoint& pointOf(std::int32_t n) { return gContourPoints[std::abs(gContourNodes[n].point)]; }

bool sameUV(std::int32_t a, std::int32_t b, double tolerance) {
  const ContourPoint& p = pointOf(a);
  const ContourPoint& q = pointOf(b);
  return std::fabs(p.u - q.u) < tolerance && std::fabs(p.v - q.v) < tolerance;
}

bool samePoint(std::int32_t a, std::int32_t b) {
  const ContourPoint& p = pointOf(a);
  const ContourPoint& q = pointOf(b);
  return PointsWithinTolerance(p.u, p.v, p.w, q.u, q.v, q.w, kVertexTolerance) != 0;
}

bool inJunction(const ContourNode& n) { return n.state == kContactSelfJunction || n.state == kContactJunction; }

// The partner field holds a junction for junction members and a node otherwise.
std::int32_t junctionOf(const ContourNode& n) { return inJunction(n) ? n.partner : -1; }
std::int32_t nodePartnerOf(const ContourNode& n) { return inJunction(n) ? -1 : n.partner; }

// The loops of a list, bounded by the loop table so that a damaged chain ends.
template <typename F>
bool forEachLoop(std::int32_t list, F f) {
  std::int32_t l = gContourLists[list].firstLoop;
  for (std::int32_t k = 0; l >= 0 && k <= gContourLoopLast; ++k) {
    if (!f(l)) return false;
    l = gContourLoops[l].next;
  }
  return true;
}

// The nodes of a loop's ring from its first node; the count is re-read as the ring grows.
template <typename F>
bool forEachNode(std::int32_t loop, F f) {
  std::int32_t n = gContourLoops[loop].firstNode;
  for (std::int32_t k = 0; k < gContourLoops[loop].nodeCount && n >= 0; ++k) {
    if (!f(n)) return false;
    n = gContourNodes[n].next;
  }
  return true;
}

// Junction entries are ordered for contours whose region lies on the left of
// their edges; for the other turning sense the angles are taken in the mirror
// image, which orders them exactly as for the mirrored contours.
bool gMirroredJunctions = false;

double edgeAngle(std::int32_t from, std::int32_t to) {
  const ContourPoint& p = pointOf(from);
  const ContourPoint& q = pointOf(to);
  double du = q.u - p.u;
  return VectorAngle(gMirroredJunctions ? -du : du, q.v - p.v);
}

// Twice the signed area of a list's loops, positive when the region lies to the right of its edges.
double listTurning(std::int32_t list) {
  double s = 0;
  forEachLoop(list, [&](std::int32_t loop) {
    forEachNode(loop, [&](std::int32_t n) {
      const ContourPoint& p = pointOf(n);
      const ContourPoint& q = pointOf(node(n).next);
      s += p.v * q.u - q.v * p.u;
      return true;
    });
    return true;
  });
  return s;
}

// Appends an entry; past the block's twenty entries the operation stops (B.31).
bool appendEntry(std::int32_t j, const JunctionEntry& e) {
  Junction& h = gJunctions[j];
  if (h.lastEntry + 1 >= kJunctionEntries || !h.entries) {
    ShowError(kBooleanErrorList, 31);
    return false;
  }
  h.entries[++h.lastEntry] = e;
  return true;
}

// Gives every member of the junction with a state of 0 or below state 1.
void markSharedJunction(std::int32_t j) {
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
    ContourNode& n = node(i);
    if (n.partner == j && n.state <= kContactJunction) n.state = kContactJunction;
  }
}

// Whether a point lies in the box of a segment grown by twice the tolerance:
// outside it no projection can find it on the segment, so the costly test is spared.
inline bool nearBox(double u, double v, double au, double av, double bu, double bv, double tolerance) {
  double t = 2 * tolerance;
  return u >= std::min(au, bu) - t && u <= std::max(au, bu) + t && v >= std::min(av, bv) - t &&
         v <= std::max(av, bv) + t;
}

// Whether a point lies certainly farther than the tolerance from the line of
// the segment AB, so that ProjectPointOnSegment2D must refuse it: by the cross
// product, without its divisions and hypot. The margin holds the rounding of
// both ways of working the distance out (the slope form loses most for slopes
// far from 1, about 40 units of rounding of the largest coordinate over the
// smaller of the slope and its inverse); a segment shorter than 1e-6, whose
// line the two ways may see apart, is never refused here.
inline bool farFromLine(double u, double v, double au, double av, double bu, double bv, double tolerance) {
  const double ru = bu - au, rv = bv - av, len2 = ru * ru + rv * rv;
  if (!(len2 >= 1e-12)) return false;
  const double m = 1 + std::max({std::fabs(u), std::fabs(v), std::fabs(au), std::fabs(av), std::fabs(bu), std::fabs(bv)});
  const double s = std::fabs(rv) / std::fabs(ru);  // inf for a vertical segment
  const double steep = s < 1e-7 || s > 999999 ? 2 : 2 + s + 1 / s;
  const double reach = tolerance + 1e-12 * m * steep;
  const double cross = ru * (v - av) - rv * (u - au);
  return cross * cross > len2 * reach * reach;
}

// How far from the segment AB a point can lie and still pass nearBox, farFromLine
// and ProjectPointOnSegment2D: twice the reach farFromLine allows off the line,
// with the box's growth and a margin for rounding.
inline double pointReach(double au, double av, double bu, double bv, double tolerance) {
  const double m = 1 + 4 * tolerance + std::max({std::fabs(au), std::fabs(av), std::fabs(bu), std::fabs(bv)});
  const double s = std::fabs(bv - av) / std::fabs(bu - au);
  const double steep = s < 1e-7 || s > 999999 || !(s == s) ? 2 : 2 + s + 1 / s;
  return 2 * (tolerance + 1e-12 * m * steep) + 4 * tolerance + 1e-9 * m;
}

// Whether two segments cross at a point inside both, by the signs of the
// turns: also edges whose slopes differ by less than any tolerance.
bool segmentsCross(const ContourPoint& a, const ContourPoint& b, const ContourPoint& c, const ContourPoint& d,
                   double* u, double* v) {
  double ru = b.u - a.u, rv = b.v - a.v, su = d.u - c.u, sv = d.v - c.v;
  double o1 = ru * (c.v - a.v) - rv * (c.u - a.u);
  double o2 = ru * (d.v - a.v) - rv * (d.u - a.u);
  double o3 = su * (a.v - c.v) - sv * (a.u - c.u);
  double o4 = su * (b.v - c.v) - sv * (b.u - c.u);
  if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) || !((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return false;
  double t = o3 / (o3 - o4);
  *u = a.u + t * ru;
  *v = a.v + t * rv;
  return true;
}

// Below this many node pairs the plain scans are cheaper than building an index.
constexpr std::int64_t kIndexedPairs = 4096;
// Cells of the crossing search's grid per edge filed.
constexpr std::int32_t kCrossingCellsPerEdge = 4;

std::int32_t listNodeCount(std::int32_t list) {
  std::int32_t n = 0;
  forEachLoop(list, [&](std::int32_t loop) {
    n += std::max(gContourLoops[loop].nodeCount, 0);
    return true;
  });
  return n;
}

// The nodes of a list sorted by u: the nodes at a point lie in a narrow band.
// The searches that use it only ask whether any node is there, so that the
// plain scan, with its order and its effects, runs only where one is.
class NodesByU {
 public:
  void Build(std::int32_t list) {
    entries_.clear();
    forEachLoop(list, [&](std::int32_t loop) {
      return forEachNode(loop, [&](std::int32_t n) {
        entries_.push_back({pointOf(n).u, n});
        return true;
      });
    });
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.u < b.u; });
  }
  // Whether some node other than b lies at b's point (the tolerance of samePoint).
  bool AnyAt(std::int32_t b) const {
    const double u = pointOf(b).u;
    auto it = std::lower_bound(entries_.begin(), entries_.end(), u - 2 * kVertexTolerance,
                               [](const Entry& e, double x) { return e.u < x; });
    for (; it != entries_.end() && it->u <= u + 2 * kVertexTolerance; ++it)
      if (it->node != b && samePoint(b, it->node)) return true;
    return false;
  }

 private:
  struct Entry {
    double u;
    std::int32_t node;
  };
  std::vector<Entry> entries_;
};

// Items with 2D boxes on a uniform grid. A query gives each item whose boxes
// share a cell with the query box once; items are only ever added, so a box
// that shrank stays covered by the cells of its larger past.
class BoxGrid2D {
 public:
  void Init(double u0, double u1, double v0, double v1, std::int32_t items) {
    int n = ClampToInteger<int>(std::sqrt(static_cast<double>(std::max(items, 1)))) + 1;
    n = std::clamp(n, 1, 1024);
    lo_[0] = u0;
    lo_[1] = v0;
    const double extent[2] = {u1 - u0, v1 - v0};
    for (int i = 0; i < 2; ++i) {
      n_[i] = extent[i] > 0 ? n : 1;
      size_[i] = extent[i] > 0 ? extent[i] / n_[i] : 1;
      inverse_[i] = 1 / size_[i];
    }
    const auto cells = static_cast<std::size_t>(n_[0]) * static_cast<std::size_t>(n_[1]);
    if (cells_.size() < cells) cells_.resize(cells);
    for (std::size_t c = 0; c < cells; ++c) cells_[c].clear();
    stamps_.clear();
    tick_ = 0;
  }
  void Insert(std::int32_t item, double u0, double u1, double v0, double v1) {
    int a[2], z[2];
    span(u0, u1, v0, v1, a, z);
    for (int i = a[0]; i <= z[0]; ++i)
      for (int j = a[1]; j <= z[1]; ++j) cells_[index(i, j)].push_back(item);
    if (static_cast<std::size_t>(item) >= stamps_.size()) stamps_.resize(static_cast<std::size_t>(item) + 1, 0);
  }
  // Files the item only in the cells its segment passes through or near (by
  // the margin m), as a band along the segment, not every cell of its box: a
  // long slanting edge otherwise fills a square of cells and meets every
  // query there. Two segments that cross share the cell of their crossing.
  void InsertSegment(std::int32_t item, double au, double av, double bu, double bv, double m) {
    segmentCells(au, av, bu, bv, m, [&](std::size_t c) {
      cells_[c].push_back(item);
      return true;
    });
    if (static_cast<std::size_t>(item) >= stamps_.size()) stamps_.resize(static_cast<std::size_t>(item) + 1, 0);
  }
  // Each item filed in a cell that InsertSegment would file the segment in, once.
  template <typename F>
  bool ForEachNearSegment(double au, double av, double bu, double bv, double m, F f) {
    ++tick_;
    return segmentCells(au, av, bu, bv, m, [&](std::size_t c) {
      for (std::int32_t item : cells_[c]) {
        std::uint32_t& s = stamps_[static_cast<std::size_t>(item)];
        if (s == tick_) continue;
        s = tick_;
        if (!f(item)) return false;
      }
      return true;
    });
  }
  template <typename F>
  bool ForEach(double u0, double u1, double v0, double v1, F f) {
    ++tick_;
    int a[2], z[2];
    span(u0, u1, v0, v1, a, z);
    for (int i = a[0]; i <= z[0]; ++i)
      for (int j = a[1]; j <= z[1]; ++j)
        for (std::int32_t item : cells_[index(i, j)]) {
          std::uint32_t& s = stamps_[static_cast<std::size_t>(item)];
          if (s == tick_) continue;
          s = tick_;
          if (!f(item)) return false;
        }
    return true;
  }

 private:
  // By a product with the inverse: filing and queries both come here, so
  // they agree on every cell whatever its rounding.
  int cell(int axis, double x) const {
    const double c = (x - lo_[axis]) * inverse_[axis];
    if (!(c >= 0)) return 0;  // also NaN
    return c >= n_[axis] - 1 ? n_[axis] - 1 : static_cast<int>(c);  // 0 <= c < n - 1
  }
  void span(double u0, double u1, double v0, double v1, int a[2], int z[2]) const {
    a[0] = cell(0, u0);
    z[0] = cell(0, u1);
    a[1] = cell(1, v0);
    z[1] = cell(1, v1);
  }
  std::size_t index(int i, int j) const { return static_cast<std::size_t>(i) * n_[1] + j; }
  // Steps along the segment's longer axis a cell at a time; in each, the
  // cells across that the segment's part there reaches, widened by m. The
  // slope across is at most 1, so rounding moves a part's ends by far less
  // than m; the first and last cells reach out to infinity, as cell() clamps.
  template <typename G>
  bool segmentCells(double au, double av, double bu, double bv, double m, G g) const {
    const int a = std::fabs(bv - av) > std::fabs(bu - au) ? 1 : 0, b = 1 - a;
    double p[2] = {au, av}, q[2] = {bu, bv};
    if (p[a] > q[a]) std::swap(p, q);
    const double slope = q[a] > p[a] ? (q[b] - p[b]) / (q[a] - p[a]) : 0;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const int k0 = cell(a, p[a] - m), k1 = cell(a, q[a] + m);
    for (int k = k0; k <= k1; ++k) {
      const double s0 = k == 0 ? -inf : lo_[a] + k * size_[a];
      const double s1 = k == n_[a] - 1 ? inf : lo_[a] + (k + 1) * size_[a];
      const double x0 = std::max(p[a], s0 - m), x1 = std::max(x0, std::min(q[a], s1 + m));
      double y0 = p[b] + (x0 - p[a]) * slope, y1 = p[b] + (x1 - p[a]) * slope;
      if (y0 > y1) std::swap(y0, y1);
      const int j0 = cell(b, y0 - m), j1 = cell(b, y1 + m);
      for (int j = j0; j <= j1; ++j)
        if (!g(a == 0 ? index(k, j) : index(j, k))) return false;
    }
    return true;
  }
  double lo_[2] = {0, 0};
  double size_[2] = {1, 1};
  double inverse_[2] = {1, 1};
  int n_[2] = {1, 1};
  std::vector<std::vector<std::int32_t>> cells_;
  std::vector<std::uint32_t> stamps_;
  std::uint32_t tick_ = 0;
};

// The box of the edge from node a to node b, grown by t.
struct EdgeBox {
  double u0, u1, v0, v1;
};
EdgeBox edgeBox(std::int32_t a, std::int32_t b, double t) {
  const ContourPoint& p = pointOf(a);
  const ContourPoint& q = pointOf(b);
  return {std::min(p.u, q.u) - t, std::max(p.u, q.u) + t, std::min(p.v, q.v) - t, std::max(p.v, q.v) + t};
}

// The box of the points of the lists' nodes.
EdgeBox listsBox(std::initializer_list<std::int32_t> lists) {
  EdgeBox b{1e300, -1e300, 1e300, -1e300};
  for (std::int32_t list : lists)
    forEachLoop(list, [&](std::int32_t loop) {
      return forEachNode(loop, [&](std::int32_t n) {
        const ContourPoint& p = pointOf(n);
        b = {std::min(b.u0, p.u), std::max(b.u1, p.u), std::min(b.v0, p.v), std::max(b.v1, p.v)};
        return true;
      });
    });
  return b;
}

// Room kept for the searches between calls.
NodesByU& nodesByU() {
  static NodesByU index;
  return index;
}
BoxGrid2D& edgeGrid() {
  static BoxGrid2D grid;
  return grid;
}

}  // namespace

std::int16_t PointsWithinTolerance(double u1, double v1, double w1, double u2, double v2, double w2,
                                   double tolerance) {
  return std::fabs(u1 - u2) < tolerance && std::fabs(v1 - v2) < tolerance && std::fabs(w1 - w2) < tolerance ? 1
                                                                                                              : 0;
}

void FreeJunctionEntries() {
  for (Junction& j : gJunctions) {
    if (j.entries) DisposePtr(reinterpret_cast<Ptr>(j.entries));
    j = {-1, -1, -1, nullptr};
  }
  gJunctionLast = -1;
}

std::int16_t CollectSelfJunctions(std::int32_t list, std::int32_t operand) {
  const std::int64_t nodes = listNodeCount(list);
  const bool indexed = nodes * nodes >= kIndexedPairs;
  if (indexed) nodesByU().Build(list);
  return forEachLoop(list, [&](std::int32_t loop) {
    // The first node is visited again at the end of the ring.
    std::int32_t b = gContourLoops[loop].firstNode;
    for (std::int32_t k = 0; k <= gContourLoops[loop].nodeCount && b >= 0; ++k, b = node(b).next) {
      SpinBusyCursor(1);
      if (node(b).state >= 1) continue;
      // Where no other node lies at b's point the scan finds nothing.
      if (indexed && !nodesByU().AnyAt(b)) continue;
      bool ok = forEachLoop(list, [&](std::int32_t other) {
        return forEachNode(other, [&](std::int32_t d) {
          if (d == b || node(d).state >= 1 || !samePoint(b, d)) return true;
          ContourNode& nb = node(b);
          ContourNode& nd = node(d);
          if (nb.partner < 0 && nd.partner < 0) {
            if (gJunctionLast + 1 > kJunctionCount - 1) {
              ShowError(kBooleanErrorList, 30);
              return false;
            }
            std::int32_t j = ++gJunctionLast;
            Ptr block = NewPtr(kJunctionEntries * sizeof(JunctionEntry));
            if (!block) {
              MemError();
              return false;
            }
            gJunctions[j] = {operand, -1, kJunctionEntries, reinterpret_cast<JunctionEntry*>(block)};
            nb.partner = j;
            nd.partner = j;
            if (!appendEntry(j, {b, 0, 0, 0}) || !appendEntry(j, {d, 0, 0, 0})) return false;
          } else if (nb.partner < 0) {
            // Joins the junction d already belongs to.
            nb.partner = nd.partner;
            if (!appendEntry(nd.partner, {b, 0, 0, 0})) return false;
          } else if (nd.partner < 0) {
            nd.partner = nb.partner;
            if (!appendEntry(nb.partner, {d, 0, 0, 0})) return false;
          }
          nb.state = kContactSelfJunction;
          nd.state = kContactSelfJunction;
          return true;
        });
      });
      if (!ok) return false;
    }
    return true;
  }) ? 1 : 0;
}

std::int16_t SortJunctionEntries(std::int32_t junction) {
  Junction& j = gJunctions[junction];
  for (std::int32_t i = 0; i < j.lastEntry; ++i)
    for (std::int32_t k = i + 1; k <= j.lastEntry; ++k)
      if (j.entries[i].angle > j.entries[k].angle) std::swap(j.entries[i], j.entries[k]);
  return 1;
}

std::int16_t AddJunctionEntryPair(std::int32_t operand, std::int32_t junction, std::int32_t n) {
  gJunctions[junction].operand = 3;
  if (!appendEntry(junction, {n, operand, 1, edgeAngle(n, node(n).next)})) return 0;
  if (!appendEntry(junction, {n, operand, -1, edgeAngle(n, node(n).previous)})) return 0;
  return SortJunctionEntries(junction);
}

std::int16_t FindJunctions(std::int32_t first, std::int32_t second) {
  FreeJunctionEntries();
  double turning = listTurning(first);
  if (turning == 0) turning = listTurning(second);
  gMirroredJunctions = turning > 0;
  if (!CollectSelfJunctions(first, 1) || !CollectSelfJunctions(second, 2)) return 0;
  if (gJunctionLast < 0) return 1;
  for (std::int32_t j = 0; j <= gJunctionLast; ++j) {
    Junction& h = gJunctions[j];
    for (std::int32_t e = 0; e <= h.lastEntry; ++e) {
      JunctionEntry& x = h.entries[e];
      x.operand = h.operand;
      x.direction = 1;
      x.angle = edgeAngle(x.node, node(x.node).next);
    }
  }
  for (std::int32_t j = 0; j <= gJunctionLast; ++j) {
    std::int32_t last = gJunctions[j].lastEntry;
    for (std::int32_t e = 0; e <= last; ++e) {
      JunctionEntry x = gJunctions[j].entries[e];
      x.direction = -1;
      x.angle = edgeAngle(x.node, node(x.node).previous);
      if (!appendEntry(j, x)) return 0;
    }
  }
  // A vertex where both operands touch themselves becomes one junction of both.
  for (std::int32_t j1 = 0; j1 <= gJunctionLast; ++j1) {
    if (gJunctions[j1].operand != 1) continue;
    for (std::int32_t j2 = 0; j2 <= gJunctionLast;) {
      if (gJunctions[j2].operand != 2 || !sameUV(gJunctions[j1].entries[0].node, gJunctions[j2].entries[0].node,
                                                 kMergeTolerance)) {
        ++j2;
        continue;
      }
      for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
        ContourNode& n = node(i);
        if (!inJunction(n)) continue;
        if (n.partner == j1) {
          n.state = kContactJunction;
        } else if (n.partner == j2) {
          n.state = kContactJunction;
          n.partner = j1;
        } else if (n.partner > j2) {
          --n.partner;  // its junction moves down one place
        }
      }
      for (std::int32_t e = 0; e <= gJunctions[j2].lastEntry; ++e)
        if (!appendEntry(j1, gJunctions[j2].entries[e])) return 0;
      DisposePtr(reinterpret_cast<Ptr>(gJunctions[j2].entries));
      for (std::int32_t k = j2; k < gJunctionLast; ++k) gJunctions[k] = gJunctions[k + 1];
      gJunctions[gJunctionLast] = {-1, -1, -1, nullptr};
      --gJunctionLast;
      gJunctions[j1].operand = 3;
      if (j2 < j1) --j1;
    }
  }
  for (std::int32_t j = 0; j <= gJunctionLast; ++j) SortJunctionEntries(j);
  return 1;
}

std::int16_t MatchCoincidentVertices(std::int32_t first, std::int32_t second) {
  const bool indexed = static_cast<std::int64_t>(listNodeCount(first)) * listNodeCount(second) >= kIndexedPairs;
  if (indexed) nodesByU().Build(second);
  return forEachLoop(first, [&](std::int32_t loopA) {
    return forEachNode(loopA, [&](std::int32_t b) {
      SpinBusyCursor(1);
      if (node(b).state >= 1) return true;
      // Where no node of the second operand lies at b's point the scan finds nothing.
      if (indexed && !nodesByU().AnyAt(b)) return true;
      return forEachLoop(second, [&](std::int32_t loopB) {
        bool more = true;
        forEachNode(loopB, [&](std::int32_t d) {
          if (node(d).state >= 1 || !samePoint(b, d)) return true;
          ContourNode& nb = node(b);
          ContourNode& nd = node(d);
          if (nb.state == kContactNone && nd.state == kContactNone) {
            nb.partner = d;
            nd.partner = b;
            nb.state = nd.state = kContactVertex;
          } else if (nb.state == kContactNone && nd.state == kContactSelfJunction) {
            std::int32_t j = nd.partner;
            nb.partner = j;
            nb.state = kContactJunction;
            if (!AddJunctionEntryPair(1, j, b)) more = false;
            markSharedJunction(j);
          } else if (nb.state == kContactSelfJunction && nd.state == kContactNone) {
            std::int32_t j = nb.partner;
            nd.partner = j;
            nd.state = kContactJunction;
            if (!AddJunctionEntryPair(2, j, d)) more = false;
            markSharedJunction(j);
          }
          return false;  // the rest of this loop is not searched for b
        });
        return more;
      });
    });
  }) ? 1 : 0;
}

std::int16_t ContoursCoincide() {
  // Shared vertices alone are not enough: the edges between them must be shared too.
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
    const ContourNode& n = node(i);
    if (n.state != kContactVertex) return 0;
    std::int32_t p = n.partner;
    std::int32_t q = node(n.next).partner;
    if (q != node(p).next && q != node(p).previous) return 0;
  }
  return 1;
}

std::int32_t AddContourPoint(double u, double v, double w) {
  if (!GrowContourPoints(gContourPointLast, 1)) return -1;
  gContourPoints[++gContourPointLast] = {u, v, w};
  return gContourPointLast;
}

std::int32_t InsertContourNode(std::int32_t point, std::int32_t h) {
  if (!GrowContourNodes(gContourNodeLast, 1)) return -1;
  std::int32_t n = ++gContourNodeLast;
  std::int32_t next = node(h).next;
  node(n) = {node(h).loop, point, h, next, kContactNone, -1, kSideUnknown};
  node(next).previous = n;
  node(h).next = n;
  return n;
}

std::int16_t SplitEdgesAtVertices(std::int32_t list, std::int32_t other, std::int32_t operand) {
  // With many nodes, the edges of the other list on a grid: the plain scan
  // runs only for a vertex that some edge passes within the tolerance of.
  const bool indexed =
      static_cast<std::int64_t>(listNodeCount(list)) * listNodeCount(other) >= kIndexedPairs;
  BoxGrid2D& grid = edgeGrid();
  auto addEdge = [&](std::int32_t h) {
    const ContourPoint& p = pointOf(h);
    const ContourPoint& q = pointOf(node(h).next);
    grid.InsertSegment(h, p.u, p.v, q.u, q.v, pointReach(p.u, p.v, q.u, q.v, kVertexTolerance));
  };
  if (indexed) {
    const EdgeBox w = listsBox({list, other});
    grid.Init(w.u0, w.u1, w.v0, w.v1, listNodeCount(other));
    forEachLoop(other, [&](std::int32_t loop) {
      return forEachNode(loop, [&](std::int32_t h) {
        addEdge(h);
        return true;
      });
    });
  }
  auto edgeNear = [&](std::int32_t a) {
    const ContourPoint& p = pointOf(a);
    return !grid.ForEach(p.u, p.u, p.v, p.v, [&](std::int32_t h) {
      const ContourPoint& ph = pointOf(h);
      const ContourPoint& pm = pointOf(node(h).next);
      double fu, fv, distance;
      return !(nearBox(p.u, p.v, ph.u, ph.v, pm.u, pm.v, kVertexTolerance) &&
               ProjectPointOnSegment2D(p.u, p.v, ph.u, ph.v, pm.u, pm.v, kVertexTolerance, &fu, &fv, &distance));
    });
  };
  return forEachLoop(list, [&](std::int32_t loopX) {
    return forEachNode(loopX, [&](std::int32_t a) {
      SpinBusyCursor(1);
      if (node(a).state >= 1) return true;
      if (indexed && !edgeNear(a)) return true;
      return forEachLoop(other, [&](std::int32_t loopY) {
        std::int32_t h = gContourLoops[loopY].firstNode;
        for (std::int32_t k = 0; k < gContourLoops[loopY].nodeCount; ++k, h = node(h).next) {
          std::int32_t m = node(h).next;
          // An edge that already ends at a's point would split into an edge of no length.
          if (sameUV(h, a, kVertexTolerance) || sameUV(m, a, kVertexTolerance)) continue;
          const ContourPoint& p = pointOf(a);
          const ContourPoint& ph = pointOf(h);
          const ContourPoint& pm = pointOf(m);
          double fu, fv, distance;
          if (!nearBox(p.u, p.v, ph.u, ph.v, pm.u, pm.v, kVertexTolerance) ||
              !ProjectPointOnSegment2D(p.u, p.v, ph.u, ph.v, pm.u, pm.v, kVertexTolerance, &fu, &fv, &distance))
            continue;
          std::int32_t d = InsertContourNode(std::abs(node(a).point), h);
          if (d < 0) return false;
          ++gContourLoops[loopY].nodeCount;
          if (indexed) {
            addEdge(h);
            addEdge(d);
          }
          if (node(a).partner < 0) {
            node(a).partner = d;
            node(d).partner = a;
            node(a).state = node(d).state = kContactOnEdge;
          } else if (inJunction(node(a))) {
            std::int32_t j = node(a).partner;
            node(d).partner = j;
            if (!AddJunctionEntryPair(operand, j, d)) return false;
            markSharedJunction(j);
          }
          break;
        }
        return true;
      });
    });
  }) ? 1 : 0;
}

namespace {

// The second operand's nodes in the order the crossing scan meets them: for
// each node reached from a loop's first node, its place and its loop; -1 for
// nodes of no ring. False when a ring does not close on its first node after
// its count of nodes, or passes a node twice.
bool scanOrder(std::int32_t list, std::vector<std::int32_t>* order, std::vector<std::int32_t>* loopOf) {
  order->assign(static_cast<std::size_t>(gContourNodeLast) + 1, -1);
  loopOf->assign(static_cast<std::size_t>(gContourNodeLast) + 1, -1);
  std::int32_t place = 0;
  return forEachLoop(list, [&](std::int32_t loop) {
    std::int32_t n = gContourLoops[loop].firstNode;
    for (std::int32_t k = 0; k < gContourLoops[loop].nodeCount; ++k) {
      if (n < 0 || n > gContourNodeLast || (*order)[static_cast<std::size_t>(n)] >= 0) return false;
      (*order)[static_cast<std::size_t>(n)] = place++;
      (*loopOf)[static_cast<std::size_t>(n)] = loop;
      n = node(n).next;
    }
    return n == gContourLoops[loop].firstNode || gContourLoops[loop].nodeCount <= 0;
  });
}

}  // namespace

std::int16_t SplitEdgesAtCrossings(std::int32_t first, std::int32_t second) {
  const std::int64_t limit = 2 * static_cast<std::int64_t>(gContourNodeLast);
  std::int64_t made = 0;
  const ContourPlane& c = gContourPlane;
  // Tests the edge from d (of loopA) against the edge from g (of loopB) and
  // splits both where they cross: 1 split, 0 not, -1 failure. Made in the
  // scans' loops: as a call it cost a tenth more.
  auto cross = [&](std::int32_t d, std::int32_t loopA, std::int32_t g,
                   std::int32_t loopB) __attribute__((always_inline)) {
    std::int32_t e = node(d).next;
    std::int32_t t = node(g).next;
    const ContourPoint& pd = pointOf(d);
    const ContourPoint& pe = pointOf(e);
    const ContourPoint& pg = pointOf(g);
    const ContourPoint& pt = pointOf(t);
    // Edges whose boxes are apart cannot cross.
    if (std::max(pd.u, pe.u) < std::min(pg.u, pt.u) || std::max(pg.u, pt.u) < std::min(pd.u, pe.u) ||
        std::max(pd.v, pe.v) < std::min(pg.v, pt.v) || std::max(pg.v, pt.v) < std::min(pd.v, pe.v))
      return 0;
    // Most edges whose boxes meet do not cross: that test goes first (every
    // test here is pure, so their order changes no answer).
    double u, v;
    if (IntersectSegments2D(pd.u, pd.v, pe.u, pe.v, pg.u, pg.v, pt.u, pt.v, kCrossingTolerance, &u, &v, 1) != 1) {
      // Slopes closer than the tolerance are taken as parallel; such edges may
      // still cross at a grazing angle, and a crossing missed gives the edge on
      // both sides of it one side.
      if (IntersectSegments2D(pd.u, pd.v, pe.u, pe.v, pg.u, pg.v, pt.u, pt.v, kCrossingTolerance, &u, &v, 2) != 0 ||
          !segmentsCross(pd, pe, pg, pt, &u, &v))
        return 0;
    }
    const ContourNode& nd = node(d);
    const ContourNode& ne = node(e);
    const ContourNode& ng = node(g);
    const ContourNode& nt = node(t);
    // Edges that already meet where a contact was made: members of one
    // junction, or a node and its partner. A junction index is never
    // compared with a node index.
    std::int32_t jd = junctionOf(nd), je = junctionOf(ne), jg = junctionOf(ng), jt = junctionOf(nt);
    if (jd >= 0 && (jd == jg || jd == jt)) return 0;
    if (je >= 0 && (je == jg || je == jt)) return 0;
    std::int32_t qd = nodePartnerOf(nd), qe = nodePartnerOf(ne);
    if ((qd >= 0 && (g == qd || t == qd)) || (qe >= 0 && (g == qe || t == qe))) return 0;
    if (sameUV(d, g, kVertexTolerance) || sameUV(d, t, kVertexTolerance) || sameUV(e, g, kVertexTolerance) ||
        sameUV(e, t, kVertexTolerance))
      return 0;
    if (++made > limit) return -1;
    double w = std::fabs(c.cw) > 1e-7 ? -(c.cv * v + c.cu * u - c.d) / c.cw : 0;
    std::int32_t p = AddContourPoint(u, v, w);
    if (p < 0) return -1;
    std::int32_t mNode = InsertContourNode(p, d);
    if (mNode < 0) return -1;
    std::int32_t lNode = InsertContourNode(p, g);
    if (lNode < 0) return -1;
    node(mNode).partner = lNode;
    node(lNode).partner = mNode;
    node(mNode).state = node(lNode).state = kContactCrossing;
    ++gContourLoops[loopA].nodeCount;
    ++gContourLoops[loopB].nodeCount;
    return 1;  // the scan goes on with the shortened edge d -> M
  };

  static std::vector<std::int32_t> order, loopOf, met;
  bool indexed = static_cast<std::int64_t>(listNodeCount(first)) * listNodeCount(second) >= kIndexedPairs &&
                 scanOrder(second, &order, &loopOf);
  if (!indexed) {
    return forEachLoop(first, [&](std::int32_t loopA) {
      return forEachNode(loopA, [&](std::int32_t d) {
        SpinBusyCursor(1);
        return forEachLoop(second, [&](std::int32_t loopB) {
          return forEachNode(loopB, [&](std::int32_t g) { return cross(d, loopA, g, loopB) >= 0; });
        });
      });
    }) ? 1 : 0;
  }

  // The second operand's edges on a grid, each under the node that began it
  // at entry: the nodes a split puts into an edge follow that node in its
  // ring up to the next node of the entry, and their edges are added to the
  // grid under it. An edge of the first operand then meets the edges of the
  // nodes found, in the plain scan's order, and skips only edges whose boxes
  // are apart from its own, as the scan would.
  const std::int32_t lastAtEntry = gContourNodeLast;
  BoxGrid2D& grid = edgeGrid();
  const EdgeBox w = listsBox({first, second});
  // Edges are filed along their segments, so cells may be finer than the
  // edges are long: about one edge's worth of cells per edge.
  std::int32_t edges = 0;
  for (std::int32_t n = 0; n <= lastAtEntry; ++n) edges += order[static_cast<std::size_t>(n)] >= 0;
  grid.Init(w.u0, w.u1, w.v0, w.v1, kCrossingCellsPerEdge * edges);
  // Far wider than the rounding of the turn signs that decide a crossing.
  const double margin = 1e-7 * (1 + std::max({std::fabs(w.u0), std::fabs(w.u1), std::fabs(w.v0), std::fabs(w.v1)}));
  // Each start's box holds the boxes of every edge added under it: a start
  // whose box is apart from an edge's has no edge the scan could split there.
  static std::vector<EdgeBox> startBox;
  startBox.assign(static_cast<std::size_t>(lastAtEntry) + 1, EdgeBox{1e300, -1e300, 1e300, -1e300});
  auto addEdge = [&](std::int32_t start, std::int32_t h) {
    const ContourPoint& p = pointOf(h);
    const ContourPoint& q = pointOf(node(h).next);
    grid.InsertSegment(start, p.u, p.v, q.u, q.v, margin);
    const EdgeBox b = {std::min(p.u, q.u), std::max(p.u, q.u), std::min(p.v, q.v), std::max(p.v, q.v)};
    EdgeBox& s = startBox[static_cast<std::size_t>(start)];
    s = {std::min(s.u0, b.u0), std::max(s.u1, b.u1), std::min(s.v0, b.v0), std::max(s.v1, b.v1)};
  };
  for (std::int32_t n = 0; n <= lastAtEntry; ++n)
    if (order[static_cast<std::size_t>(n)] >= 0) addEdge(n, n);
  return forEachLoop(first, [&](std::int32_t loopA) {
    return forEachNode(loopA, [&](std::int32_t d) {
      SpinBusyCursor(1);
      const EdgeBox q = edgeBox(d, node(d).next, 0);
      const ContourPoint& pd = pointOf(d);
      const ContourPoint& pe = pointOf(node(d).next);
      met.clear();
      grid.ForEachNearSegment(pd.u, pd.v, pe.u, pe.v, margin, [&](std::int32_t start) {
        const EdgeBox& s = startBox[static_cast<std::size_t>(start)];
        if (s.u1 >= q.u0 && q.u1 >= s.u0 && s.v1 >= q.v0 && q.v1 >= s.v0) met.push_back(start);
        return true;
      });
      std::sort(met.begin(), met.end(), [](std::int32_t a, std::int32_t b) {
        return order[static_cast<std::size_t>(a)] < order[static_cast<std::size_t>(b)];
      });
      for (std::int32_t start : met) {
        const std::int32_t loopB = loopOf[static_cast<std::size_t>(start)];
        std::int32_t g = start;
        do {
          const int r = cross(d, loopA, g, loopB);
          if (r < 0) return false;
          if (r > 0) {
            addEdge(start, g);
            addEdge(start, node(g).next);
          }
          g = node(g).next;
        } while (g > lastAtEntry);
      }
      return true;
    });
  }) ? 1 : 0;
}

std::int16_t RebuildContourLoops() {
  // Each node by its own loop field: a ring cut off at a junction is no longer
  // reached from its old loop's first node.
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
    std::int32_t l = node(i).loop;
    node(i).loop = l >= 0 && l <= gContourLoopLast ? gContourLoops[l].listId : -1;
  }
  gContourLoopLast = -1;
  for (std::int32_t list = 0; list <= 1; ++list) {
    std::int32_t firstLoop = -1;
    for (std::int32_t start = 0; start <= gContourNodeLast; ++start) {
      if (node(start).point <= 0 || node(start).loop != list) continue;
      if (!GrowContourLoops(gContourLoopLast, 1)) return 0;
      std::int32_t loop = ++gContourLoopLast;
      std::int32_t count = 0;
      std::int32_t n = start;
      while (n >= 0 && node(n).point > 0 && count <= gContourNodeLast) {
        node(n).point = -node(n).point;
        node(n).loop = loop;
        ++count;
        n = node(n).next;
      }
      gContourLoops[loop] = {list, start, count, 0, loop + 1};
      if (firstLoop < 0) firstLoop = loop;
    }
    if (firstLoop >= 0) gContourLoops[gContourLoopLast].next = -1;
    gContourLists[list].firstLoop = firstLoop;
  }
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) node(i).point = std::abs(node(i).point);
  return 1;
}

std::int16_t ResolveJunctions() {
  for (std::int32_t jIndex = 0; jIndex <= gJunctionLast; ++jIndex) {
    Junction& j = gJunctions[jIndex];
    JunctionEntry* x = j.entries;
    std::int32_t last = j.lastEntry;
    if (last < 0) continue;
    auto wrap = [&](std::int32_t i) { return i > last ? i - last - 1 : (i < 0 ? i + last + 1 : i); };
    // Edges at the same angle: leaving before arriving, and operands kept together.
    for (std::int32_t i = 0; i < last; ++i) {
      JunctionEntry& a = x[i];
      JunctionEntry& b = x[i + 1];
      if (std::fabs(a.angle - b.angle) >= 1e-7) continue;
      const JunctionEntry& before = x[wrap(i - 1)];
      const JunctionEntry& after = x[wrap(i + 2)];
      bool swap = (a.direction == 1 && b.direction == -1) ||
                  (a.direction == 1 && b.direction == 1 && before.operand != a.operand) ||
                  (a.direction == -1 && b.direction == -1 && after.operand != b.operand);
      if (swap) std::swap(a, b);
    }
    // A ring that passes twice through the junction is cut into separate rings.
    for (std::int32_t k = 0; k <= last; ++k) {
      JunctionEntry& a = x[k];
      JunctionEntry& b = x[wrap(k + 1)];
      if (a.direction != -1 || b.direction != 1 || a.operand <= 0 || a.operand != b.operand || a.node == b.node)
        continue;
      std::int32_t nk = a.node, nn = b.node;
      std::int32_t afterK = node(nk).next, afterN = node(nn).next;
      node(nk).next = afterN;
      node(nn).next = afterK;
      node(afterN).previous = nk;
      node(afterK).previous = nn;
      for (std::int32_t i = 0; i <= last; ++i)
        if (i != k && x[i].node == nk) x[i].node = nn;
      b.node = nk;
      a.operand = -a.operand;
      b.operand = -b.operand;
    }
    // A node whose two edges are neighbours needs nothing.
    for (std::int32_t k = 0; k <= last; ++k) {
      JunctionEntry& a = x[k];
      JunctionEntry& p = x[wrap(k - 1)];
      if (a.operand > 0 && p.operand > 0 && a.direction == -1 && p.direction == 1 && p.node == a.node) {
        a.operand = -a.operand;
        p.operand = -p.operand;
      }
    }
    // Neighbouring edges of different passes cross over at the junction.
    for (std::int32_t k = 0; k <= last; ++k) {
      std::int32_t kn = wrap(k + 1);
      if (x[k].operand <= 0 || x[k].direction != -1 || x[kn].operand <= 0 || x[kn].direction != 1) continue;
      std::int32_t nk = x[k].node, nn = x[kn].node;
      if (node(nk).state == kContactCrossing && node(nn).state == kContactCrossing && node(nk).partner == nn &&
          node(nn).partner == nk)
        continue;
      if (x[k].operand == x[kn].operand && nk == nn) continue;
      for (std::int32_t which : {k, kn}) {
        std::int32_t n = x[which].node;
        if (node(n).state != kContactCrossing) continue;
        std::int32_t dup = InsertContourNode(std::abs(node(n).point), n);
        if (dup < 0) return 0;
        x = gJunctions[jIndex].entries;
        ++gContourLoops[node(n).loop].nodeCount;
        node(dup).side = node(n).side;
        if (node(n).side == kSideOutside || node(n).side == kSideInside) node(n).side = InvertSide(node(n).side);
        x[which].node = dup;
      }
      nk = x[k].node;
      nn = x[kn].node;
      node(nk).state = node(nn).state = kContactCrossing;
      node(nk).partner = nn;
      node(nn).partner = nk;
    }
    for (std::int32_t k = 0; k <= last; ++k) x[k].operand = std::abs(x[k].operand);
  }
  return RebuildContourLoops();
}

std::int32_t InvertSide(std::int32_t side) {
  if (side == kSideOutside) return kSideInside;
  if (side == kSideInside) return kSideOutside;
  return side;
}

std::int16_t EdgePointOnPolygon(std::int32_t n, double u, double v) {
  (void)n;
  for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
    if (gPolygonVertices[i].edge != 1) continue;
    const PolygonVertex& a = gPolygonVertices[i - 1];
    const PolygonVertex& b = gPolygonVertices[i];
    double fu, fv, distance;
    if (nearBox(u, v, a.u, a.v, b.u, b.v, kVertexTolerance) &&
        ProjectPointOnSegment2D(u, v, a.u, a.v, b.u, b.v, kVertexTolerance, &fu, &fv, &distance))
      return 1;
  }
  return 0;
}

std::int16_t PropagateEdgeSide(std::int32_t n) {
  std::int32_t before = node(node(n).previous).side;
  if (before != kSideOutside && before != kSideInside) return 0;
  if (node(n).state == kContactNone) {
    node(n).side = before;
    return 1;
  }
  if (node(n).state == kContactCrossing) {
    node(n).side = InvertSide(before);
    return 1;
  }
  return 0;
}

std::int16_t ClassifyContourEdges(std::int32_t list, std::int32_t other, std::int32_t operation) {
  gPolygonVertexLast = -1;
  bool loaded = forEachLoop(other, [&](std::int32_t loop) {
    std::int32_t count = gContourLoops[loop].nodeCount;
    std::int32_t n = gContourLoops[loop].firstNode;
    for (std::int32_t k = 0; k <= count; ++k, n = node(n).next) {
      if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return false;
      const ContourPoint& p = pointOf(n);
      gPolygonVertices[++gPolygonVertexLast] = {p.u, p.v, k == 0 ? 0 : 1};
    }
    return true;
  });
  if (!loaded) return 0;
  bool invert = operation == 2 && gContourLists[list].code == 1;
  // With many edges, the buffer's edges on a grid: a test point meets only those near it.
  const bool indexed =
      static_cast<std::int64_t>(listNodeCount(list)) * (gPolygonVertexLast + 1) >= kIndexedPairs;
  BoxGrid2D& grid = edgeGrid();
  if (indexed) {
    double u0 = 1e300, u1 = -1e300, v0 = 1e300, v1 = -1e300;
    for (std::int32_t i = 0; i <= gPolygonVertexLast; ++i) {
      u0 = std::min(u0, gPolygonVertices[i].u);
      u1 = std::max(u1, gPolygonVertices[i].u);
      v0 = std::min(v0, gPolygonVertices[i].v);
      v1 = std::max(v1, gPolygonVertices[i].v);
    }
    grid.Init(u0, u1, v0, v1, gPolygonVertexLast + 1);
    for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
      if (gPolygonVertices[i].edge != 1) continue;
      const PolygonVertex& a = gPolygonVertices[i - 1];
      const PolygonVertex& b = gPolygonVertices[i];
      grid.InsertSegment(i, a.u, a.v, b.u, b.v, pointReach(a.u, a.v, b.u, b.v, kVertexTolerance));
    }
  }
  auto onPolygon = [&](std::int32_t c, double u, double v) {
    if (!indexed) return EdgePointOnPolygon(c, u, v) != 0;
    return !grid.ForEach(u, u, v, v, [&](std::int32_t i) {
      const PolygonVertex& a = gPolygonVertices[i - 1];
      const PolygonVertex& b = gPolygonVertices[i];
      double fu, fv, distance;
      return !(nearBox(u, v, a.u, a.v, b.u, b.v, kVertexTolerance) &&
               !farFromLine(u, v, a.u, a.v, b.u, b.v, kVertexTolerance) &&
               ProjectPointOnSegment2D(u, v, a.u, a.v, b.u, b.v, kVertexTolerance, &fu, &fv, &distance));
    });
  };
  return forEachLoop(list, [&](std::int32_t loop) {
    return forEachNode(loop, [&](std::int32_t c) {
      if (node(c).side != kSideUnknown) return true;
      const ContourPoint& p = pointOf(c);
      const ContourPoint& q = pointOf(node(c).next);
      double u = p.u + 0.377 * (q.u - p.u);
      double v = p.v + 0.377 * (q.v - p.v);
      if (onPolygon(c, u, v)) {
        node(c).side = kSideBoundary;
        return true;
      }
      if (PropagateEdgeSide(c)) return true;
      std::int16_t side = PointInPolygonBuffer(u, v);
      if (side < 0) return false;
      node(c).side = invert ? InvertSide(side) : side;
      return true;
    });
  }) ? 1 : 0;
}

std::int16_t PointBetweenCrossings(double u, double v, std::int32_t lastCrossing) {
  if (lastCrossing < 0) return 0;
  CrossingPoint* c = gCrossingPoints;
  bool byU = std::fabs(c[lastCrossing].u - c[0].u) > std::fabs(c[lastCrossing].v - c[0].v);
  for (std::int32_t i = 0; i < lastCrossing; ++i)
    for (std::int32_t k = i + 1; k <= lastCrossing; ++k)
      if (byU ? c[i].u > c[k].u : c[i].v > c[k].v) std::swap(c[i], c[k]);
  double x = byU ? u : v;
  for (std::int32_t i = 0; i + 1 <= lastCrossing; i += 2) {
    double a = byU ? c[i].u : c[i].v;
    double b = byU ? c[i + 1].u : c[i + 1].v;
    if (a < x && x < b) return 1;
  }
  return 0;
}

namespace {

// The rays' directions, worked out once by the library as each call used to.
struct PolygonRayDirections {
  double cosine[3], sine[3];
  PolygonRayDirections() {
    for (int k = 1; k <= 3; ++k) {
      volatile double angle = 0.76 * k;  // computed here, not folded by the compiler
      const double theta = angle;
      cosine[k - 1] = std::cos(theta);
      sine[k - 1] = std::sin(theta);
    }
  }
};

}  // namespace

std::int16_t PointInPolygonByRays(double u, double v) {
  static const PolygonRayDirections directions;
  // The edges' slopes are the same for all three rays: worked out once.
  struct EdgeSlope {
    double slope;
    std::int16_t kind;
  };
  static thread_local std::vector<EdgeSlope> edgeSlopes;
  edgeSlopes.resize(static_cast<std::size_t>(std::max<std::int32_t>(gPolygonVertexLast + 1, 0)));
  for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
    if (gPolygonVertices[i].edge != 1) continue;
    const PolygonVertex& a = gPolygonVertices[i - 1];
    const PolygonVertex& b = gPolygonVertices[i];
    EdgeSlope& e = edgeSlopes[static_cast<std::size_t>(i)];
    e.slope = LineSlope2D(a.u, a.v, b.u, b.v, &e.kind);
  }
  double votes = 0;
  std::int32_t voters = 0;
  for (int k = 1; k <= 3; ++k) {
    double u2 = u + 100 * directions.cosine[k - 1];
    double v2 = v - 100 * directions.sine[k - 1];
    std::int16_t rayKind;
    const double raySlope = LineSlope2D(u, v, u2, v2, &rayKind);
    gCrossingPointLast = -1;
    for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
      if (gPolygonVertices[i].edge != 1) continue;
      const PolygonVertex& a = gPolygonVertices[i - 1];
      const PolygonVertex& b = gPolygonVertices[i];
      const EdgeSlope& e = edgeSlopes[static_cast<std::size_t>(i)];
      double x, y;
      if (!CrossLinesBySlope2D(u, v, u2, v2, raySlope, rayKind, a.u, a.v, b.u, b.v, e.slope, e.kind,
                               kCrossingTolerance, &x, &y))
        continue;
      bool within = std::fabs(b.u - a.u) >= std::fabs(b.v - a.v)
                        ? std::min(a.u, b.u) <= x && x <= std::max(a.u, b.u)
                        : std::min(a.v, b.v) <= y && y <= std::max(a.v, b.v);
      if (!within) continue;
      if (!GrowCrossingPoints(gCrossingPointLast, 1)) return -1;
      gCrossingPoints[++gCrossingPointLast] = {x, y};
    }
    if ((gCrossingPointLast + 1) % 2 != 0) continue;
    votes += PointBetweenCrossings(u, v, gCrossingPointLast);
    ++voters;
  }
  if (voters >= 2) votes /= voters;
  return votes >= 0.55 ? 1 : 0;
}

std::int16_t PointInPolygonBuffer(double u, double v) {
  std::int32_t alongU = 0, alongV = 0;
  for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
    if (gPolygonVertices[i].edge != 1) continue;
    double ua = gPolygonVertices[i - 1].u, va = gPolygonVertices[i - 1].v;
    double ub = gPolygonVertices[i].u, vb = gPolygonVertices[i].v;
    if ((v < va && vb <= v) || (va < v && v <= vb)) {
      double x = std::fabs(vb - va) < 1.1754944e-38 ? ua : ua + (ub - ua) * (v - va) / (vb - va);
      if (x >= u) ++alongU;
    }
    if ((u < ua && ub <= u) || (ua < u && u <= ub)) {
      double y = std::fabs(ub - ua) < 1.1754944e-38 ? va : va + (vb - va) * (u - ua) / (ub - ua);
      if (y >= v) ++alongV;
    }
  }
  if ((alongU & 1) == (alongV & 1)) return static_cast<std::int16_t>(alongU & 1);
  return PointInPolygonByRays(u, v);
}

std::int32_t FindRunEnd(std::int32_t n, std::int32_t direction) {
  std::int32_t m = n;
  for (std::int32_t k = 0; k <= gContourNodeLast; ++k) {
    std::int32_t beside = direction < 0 ? node(m).previous : node(m).next;
    if (node(beside).side < 2) return m;
    m = beside;
    if (m == n) return -1;
  }
  return -1;
}

std::int16_t FindRunPartner(std::int32_t n, std::int32_t direction) {
  const ContourNode& c = node(n);
  if (c.state >= kContactCrossing && c.partner >= 0) return 1;
  if (c.state != kContactJunction) return 0;
  std::int32_t beside = direction < 0 ? c.previous : c.next;
  std::int32_t list = gContourLoops[c.loop].listId;
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
    const ContourNode& o = node(i);
    if (i == n || o.state != kContactJunction || o.partner != c.partner || gContourLoops[o.loop].listId == list)
      continue;
    if (sameUV(o.next, beside, kVertexTolerance) || sameUV(o.previous, beside, kVertexTolerance)) {
      node(n).partner = i;
      node(i).partner = n;
      return 1;
    }
  }
  return 0;
}

std::int16_t ResolveBoundaryRuns(std::int32_t first, std::int32_t second, std::int32_t operation,
                                 std::int32_t key) {
  (void)operation;
  // Whether the last boundary edge met began a run that was resolved (a ring lying
  // whole on the other boundary has none): the other operand's sides then follow
  // its crossings.
  bool runFound = false;
  auto makeCrossing = [](std::int32_t n) {
    std::int32_t p = node(n).partner;
    node(n).state = kContactCrossing;
    node(p).state = kContactCrossing;
  };
  bool ok = forEachLoop(first, [&](std::int32_t loop) {
    // A contour shared whole and running the same way: one copy for each key.
    bool allBoundary = forEachNode(loop, [](std::int32_t n) { return node(n).side == kSideBoundary; });
    std::int32_t f = gContourLoops[loop].firstNode;
    const ContourNode& nf = node(f);
    if (allBoundary && nf.state >= kContactCrossing && nf.partner >= 0 && sameUV(nf.next, node(nf.partner).next,
                                                                                    kVertexTolerance)) {
      forEachNode(loop, [](std::int32_t n) {
        node(n).side = kSideOutside;
        if (node(n).state >= kContactCrossing && node(n).partner >= 0) node(node(n).partner).side = kSideInside;
        return true;
      });
    }
    // Where the side changes at a shared vertex, the contours cross there.
    forEachNode(loop, [&](std::int32_t l) {
      const ContourNode& n = node(l);
      const ContourNode& p = node(n.previous);
      if (n.side < 2 && p.side < 2 && n.side != p.side && (n.state == kContactVertex || n.state == kContactOnEdge))
        makeCrossing(l);
      return true;
    });
    // Runs along the other contour take the side that keeps one copy for the key.
    std::int32_t count = gContourLoops[loop].nodeCount;
    std::int32_t m = gContourLoops[loop].firstNode;
    for (std::int32_t k = 0; k < count;) {
      std::int32_t o = node(m).side == kSideBoundary ? FindRunEnd(m, -1) : -1;
      std::int32_t b = o >= 0 ? FindRunEnd(m, 1) : -1;
      if (b < 0) {
        if (node(m).side == kSideBoundary) runFound = false;
        m = node(m).next;
        ++k;
        continue;
      }
      runFound = true;
      std::int32_t t = node(node(o).previous).side;
      std::int32_t after = node(b).next;
      std::int32_t g;
      bool fixStart = false, fixEnd = false;
      if (t == node(after).side) {
        g = 1 - t;
        fixStart = fixEnd = true;
      } else if (key == t) {
        g = node(after).state != kContactCrossing ? 1 - t : t;
        fixStart = g != t;
      } else {
        g = node(o).state == kContactCrossing ? 1 - t : t;
        fixEnd = g == t;
      }
      if (fixStart) {
        if (!FindRunPartner(o, 1)) return false;
        makeCrossing(o);
      }
      if (fixEnd) {
        if (!FindRunPartner(after, -1)) return false;
        makeCrossing(after);
      }
      for (std::int32_t n = o, steps = 0; steps <= gContourNodeLast; n = node(n).next, ++steps) {
        node(n).side = g;
        if (n == b) break;
      }
      // The walk goes on after the run.
      for (; m != b && k < count; m = node(m).next) ++k;
      m = node(b).next;
      ++k;
    }
    return true;
  });
  if (!ok) return 0;
  if (!runFound) return 1;
  // The other operand's sides follow from its crossings; a loop lying
  // whole on the first operand's boundary keeps its sides.
  return forEachLoop(second, [](std::int32_t loop) {
    std::int32_t start = -1;
    forEachNode(loop, [&](std::int32_t n) {
      if (node(n).side == kSideOutside || node(n).side == kSideInside) {
        start = n;
        return false;
      }
      return true;
    });
    if (start < 0) return true;
    std::int32_t side = node(start).side;
    std::int32_t n = node(start).next;
    for (std::int32_t k = 1; k < gContourLoops[loop].nodeCount && n != start; ++k, n = node(n).next) {
      if (node(n).state == kContactCrossing) side = InvertSide(side);
      node(n).side = side;
    }
    return true;
  }) ? 1 : 0;
}

std::int16_t BuildResultContours(std::int32_t key) {
  std::int32_t firstNew = gContourLoopLast + 1;
  std::int32_t kept = -1;
  const std::int32_t limit = gContourNodeLast + 10;
  for (std::int32_t i = 0; i <= gContourNodeLast; ++i) {
    if (node(i).point <= 0 || node(i).side != key) continue;
    std::int32_t start = i;
    if (node(i).state == kContactCrossing) {
      if (node(i).partner < 0) return 0;
      start = node(i).partner;
    }
    if (!GrowContourLoops(gContourLoopLast, 1)) return 0;
    std::int32_t loop = ++gContourLoopLast;
    gContourLoops[loop] = {2, start, 0, 0, loop + 1};
    std::int32_t steps = 0;
    bool closed = false;
    for (std::int32_t f = start; f >= 0; f = node(f).next) {
      if (f == start && steps > 0) {
        closed = true;
        break;
      }
      if (node(f).point < 0) break;
      node(f).point = -node(f).point;
      node(f).loop = loop;
      if (node(f).state == kContactCrossing) {
        std::int32_t p = node(f).partner;
        node(f).next = node(p).next;
        if (node(p).point > 0) node(p).point = -node(p).point;
      }
      if (++steps > limit) {
        ShowError(kBooleanErrorList, 15);
        return 0;
      }
    }
    gContourLoops[loop].nodeCount = steps;
    if (closed && ContourOrientation(start) != 0) {
      kept = loop;
      continue;
    }
    gContourLoops[loop] = {-1, -1, -1, -1, -1};
    --gContourLoopLast;
  }
  if (kept >= 0) {
    gContourLoops[kept].next = -1;
    gContourLists[2] = {0, firstNew};
  }
  return 1;
}

namespace {

// Where both operands pass through one junction, the sides of its edges are
// sound but the crossing pairs that the walk switches at are not: the result
// is then stitched from the edges of its side, turning at each shared point
// onto the next result edge on the region's side.

bool sharedJunction() {
  for (std::int32_t j = 0; j <= gJunctionLast; ++j)
    if (gJunctions[j].operand == 3) return true;
  return false;
}

std::int32_t listOf(std::int32_t n) { return gContourLoops[node(n).loop].listId; }

// An edge lying on the other operand's boundary overlaps an edge of it end to
// end (both rings were split at each other's vertices). Running the same way,
// one copy bounds the result; running against each other, neither does.
bool settleBoundaryEdges(std::int32_t first, std::int32_t key) {
  for (std::int32_t c = 0; c <= gContourNodeLast; ++c) {
    if (node(c).side != kSideBoundary) continue;
    std::int32_t list = listOf(c);
    std::int32_t cn = node(c).next;
    std::int32_t side = -1;
    for (std::int32_t d = 0; d <= gContourNodeLast && side < 0; ++d) {
      if (listOf(d) == list) continue;
      std::int32_t dn = node(d).next;
      if (sameUV(d, c, kVertexTolerance) && sameUV(dn, cn, kVertexTolerance))
        side = list == first ? key : 1 - key;
      else if (sameUV(d, cn, kVertexTolerance) && sameUV(dn, c, kVertexTolerance))
        side = 1 - key;
    }
    if (side < 0) return false;
    node(c).side = side;
  }
  return true;
}

std::int32_t findGroup(std::vector<std::int32_t>& group, std::int32_t i) {
  while (group[i] != i) i = group[i] = group[group[i]];
  return i;
}

}  // namespace

std::int16_t StitchResultContours(std::int32_t first, std::int32_t key) {
  if (!settleBoundaryEdges(first, key)) return 0;
  const std::int32_t count = gContourNodeLast + 1;
  // Nodes at one place form a group.
  std::vector<std::int32_t> order(count), group(count), successor(count, -1);
  for (std::int32_t i = 0; i < count; ++i) order[i] = group[i] = i;
  std::sort(order.begin(), order.end(), [](std::int32_t a, std::int32_t b) { return pointOf(a).u < pointOf(b).u; });
  for (std::int32_t i = 0; i < count; ++i)
    for (std::int32_t k = i + 1; k < count && pointOf(order[k]).u - pointOf(order[i]).u < kVertexTolerance; ++k)
      if (sameUV(order[i], order[k], kVertexTolerance))
        group[findGroup(group, order[k])] = findGroup(group, order[i]);
  std::vector<std::vector<std::int32_t>> leaving(count);
  for (std::int32_t i = 0; i < count; ++i)
    if (node(i).side == key) leaving[findGroup(group, i)].push_back(i);
  // Each result edge continues with the result edge that turns least away from
  // the region's side (the first met turning from the way back onto that side).
  for (std::int32_t c = 0; c < count; ++c) {
    if (node(c).side != key) continue;
    std::int32_t q = node(c).next;
    const std::vector<std::int32_t>& out = leaving[findGroup(group, q)];
    if (out.size() == 1) {
      successor[c] = out[0];
      continue;
    }
    double back = edgeAngle(q, c);
    double best = 1e300;
    for (std::int32_t n : out) {
      double turn = edgeAngle(n, node(n).next) - back;
      if (turn < 0) turn += 6.2832;
      if (turn < 1e-9) turn += 6.2832;
      if (turn < best) {
        best = turn;
        successor[c] = n;
      }
    }
    if (successor[c] < 0) return 0;
  }
  std::int32_t firstNew = gContourLoopLast + 1;
  std::int32_t kept = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (node(i).side != key || node(i).point < 0) continue;
    if (!GrowContourLoops(gContourLoopLast, 1)) return 0;
    std::int32_t loop = ++gContourLoopLast;
    std::int32_t steps = 0;
    for (std::int32_t f = i;;) {
      std::int32_t next = successor[f];
      node(f).point = -node(f).point;
      node(f).loop = loop;
      node(f).next = next;
      ++steps;
      if (next == i) break;
      if (node(next).point < 0 || steps > count) return 0;
      f = next;
    }
    gContourLoops[loop] = {2, i, steps, 0, loop + 1};
    if (ContourOrientation(i) != 0) {
      kept = loop;
      continue;
    }
    gContourLoops[loop] = {-1, -1, -1, -1, -1};
    --gContourLoopLast;
  }
  if (kept >= 0) {
    gContourLoops[kept].next = -1;
    gContourLists[2] = {0, firstNew};
  }
  return 1;
}

std::int16_t PolygonBoolean(std::int32_t first, std::int32_t second, std::int32_t operation, std::int32_t key,
                            std::uint8_t saveFlag) {
  auto done = [](std::int16_t result) {
    FreeJunctionEntries();
    return result;
  };
  if (!FindJunctions(first, second)) return done(0);
  if (!MatchCoincidentVertices(first, second)) return done(0);
  if (ContoursCoincide()) {
    if (operation == 2) {
      gContourLists[2] = {-1, -1};
    } else {
      gContourLists[2] = {2, gContourLists[second].firstLoop};
      for (std::int32_t l = 0; l <= gContourLoopLast; ++l)
        if (gContourLoops[l].listId == 1) gContourLoops[l].listId = 2;
    }
    return done(1);
  }
  if (!SplitEdgesAtVertices(first, second, 2) || !SplitEdgesAtVertices(second, first, 1)) return done(0);
  if (!SplitEdgesAtCrossings(first, second)) return done(0);
  bool stitched = sharedJunction();
  if (gJunctionLast >= 0 && !stitched && !ResolveJunctions()) return done(0);
  if (!ClassifyContourEdges(first, second, operation) || !ClassifyContourEdges(second, first, operation))
    return done(0);
  if (saveFlag) {
    gSavedContourNodeLast = -1;
    if (!GrowSavedContourNodes(-1, gContourNodeLast + 1)) return done(0);
    for (std::int32_t i = 0; i <= gContourNodeLast; ++i) gSavedContourNodes[i] = gContourNodes[i];
    gSavedContourNodeLast = gContourNodeLast;
    gSavedContourLoopLast = gContourLoopLast;
  }
  gContourLists[2] = {-1, -1};
  // Rings that share a junction point are stitched from their classified edges: the
  // junction walk pairs their edges wrongly and gives a wrong region as a success.
  if (stitched) return done(StitchResultContours(first, key));
  // A walk that fails is the caller's to report.
  return done(ResolveBoundaryRuns(first, second, operation, key) && BuildResultContours(key) ? 1 : 0);
}
