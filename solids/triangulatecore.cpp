#include "solids/triangulatecore.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/units.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/displaygeom.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/toolsettings.h"
#include "platform/checkedcasts.h"

namespace {

// One corner of a working ring: its point, and the segment whose edge leaves it
// towards the next corner (-1 for an edge this operation added).
struct TriCorner {
  std::int32_t point;
  std::int32_t segment;
  std::uint8_t flat = 0;  // lies on the straight run between its neighbouring corners
};
using TriRing = std::vector<TriCorner>;

// Pieces, each an outer ring followed by its holes, flat: ring i holds the corners
// from ringEnds[i - 1] (0 for the first) up to ringEnds[i], and piece k the rings
// from ends[k - 1] up to ends[k]. Faces cut into many triangles then cost no
// allocation per triangle.
struct TriPieceList {
  std::vector<TriCorner> corners;
  std::vector<std::uint32_t> ringEnds;
  std::vector<std::uint32_t> ends;
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  std::size_t RingFrom(std::size_t k) const { return k ? ends[k - 1] : 0; }
  std::size_t RingTo(std::size_t k) const { return ends[k]; }
  std::span<const TriCorner> Ring(std::size_t i) const {
    const std::size_t from = i ? ringEnds[i - 1] : 0;
    return {corners.data() + from, ringEnds[i] - from};
  }
  std::span<TriCorner> Ring(std::size_t i) {
    const std::size_t from = i ? ringEnds[i - 1] : 0;
    return {corners.data() + from, ringEnds[i] - from};
  }
  // Room for this many more (the list grows face by face: never an exact fit).
  void Reserve(std::size_t pieceCount, std::size_t cornerCount) {
    auto grow = [](auto& v, std::size_t more) {
      if (v.capacity() - v.size() < more) v.reserve(std::max(2 * v.capacity(), v.size() + more));
    };
    grow(corners, cornerCount), grow(ringEnds, pieceCount), grow(ends, pieceCount);
  }
  // A ring for the piece under way; EndPiece closes it.
  void AppendRing(std::span<const TriCorner> ring) {
    corners.insert(corners.end(), ring.begin(), ring.end());
    EndRing();
  }
  // Closes a ring whose corners were pushed onto corners.
  void EndRing() { ringEnds.push_back(static_cast<std::uint32_t>(corners.size())); }
  void clear() { corners.clear(), ringEnds.clear(), ends.clear(); }
  void EndPiece() { ends.push_back(static_cast<std::uint32_t>(ringEnds.size())); }
  void push_back(const std::vector<TriRing>& piece) {
    for (const TriRing& r : piece) AppendRing(r);
    EndPiece();
  }
  void AddRing(std::span<const TriCorner> ring) {  // a piece of one ring
    AppendRing(ring);
    EndPiece();
  }
  void AddTriangle(const TriCorner& a, const TriCorner& b, const TriCorner& c) {
    corners.push_back(a), corners.push_back(b), corners.push_back(c);
    ringEnds.push_back(static_cast<std::uint32_t>(corners.size()));
    EndPiece();
  }
};

// What a face becomes: pieces, each an outer ring followed by its holes (pieces
// from .. to of the call's one piece list).
struct TriFaceResult {
  bool keep = true;      // untouched: its outlines are copied as they are
  bool deleted = false;  // degenerate: the face goes
  std::uint32_t pieceFrom = 0, pieceTo = 0;
  std::size_t PieceCount() const { return pieceTo - pieceFrom; }
  std::int32_t sourceFace = -1;
};

struct TriFrame {
  double o[3], u[3], v[3], n[3];
};

// A point in the face's plane coordinates (z its distance from the plane): a model
// point, so that the outline routines of the model read them as they read the object's.
using TriLocal = ModelPoint;

constexpr double kTriApart = 0.0001;

bool TriPointsApart(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) > kTriApart || std::fabs(a.y - b.y) > kTriApart || std::fabs(a.z - b.z) > kTriApart;
}

// Walks an outline's ring of segments; false when it is open or broken.
bool TriReadRing(const ObjectRecord& o, std::int32_t outline, TriRing* ring) {
  ring->clear();
  if (outline < 0 || outline > o.lastOutline) return false;
  const std::int32_t first = o.outlines[outline].firstSegment;
  if (first < 0 || first > o.lastSegment) return false;
  std::size_t count = 1;  // sized once: rings are read for every face
  for (std::int32_t s = o.segments[first].next; s >= 0 && s <= o.lastSegment && s != first && count <= static_cast<std::size_t>(o.lastSegment);
       s = o.segments[s].next)
    ++count;
  ring->reserve(count);
  std::int32_t s = first;
  for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
    const SegmentRecord& r = o.segments[s];
    if (r.startPoint < 0 || r.startPoint > o.lastPoint) return false;
    ring->push_back({r.startPoint, s});
    if (r.next < 0 || r.next > o.lastSegment) return false;
    s = r.next;
    if (s == first) return true;
  }
  return false;
}

// PointsCollinear, answered here at once for corners clearly turning: the squared
// cosine below 0.9999 is well away from its 0.99999 test (and it calls corners
// with an edge of 1e-7 or less never collinear).
bool TriCollinear(const ModelPoint& a, const ModelPoint& m, const ModelPoint& b) {
  const double ux = a.x - m.x, uy = a.y - m.y, uz = a.z - m.z, vx = b.x - m.x, vy = b.y - m.y, vz = b.z - m.z;
  const double dot = ux * vx + uy * vy + uz * vz;
  if (dot * dot < 0.9999 * (ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz)) return false;
  return PointsCollinear(&a, &m, &b) != 0;
}

// Repeated points, then collinear points and spike tips; a ring never shrinks
// below two corners here (a ring of coincident points would unlink itself for ever).
void TriCleanRing(const ModelPoint* pts, TriRing* ring) {
  // Corners in a linked cycle, so that a removal does not shift the ring; the
  // walk is the one over positions (a pass ends after its last position).
  const std::size_t n = ring->size();
  if (n <= 2) return;
  // The first pass below walks the positions in order: up to its first removal it
  // is a plain pass, made here without linking the corners (most rings lose nothing).
  std::size_t first = 0;
  {
    const TriCorner* c = ring->data();
    for (; first < n; ++first) {
      const std::size_t j = first + 1 < n ? first + 1 : 0, k = j + 1 < n ? j + 1 : 0;
      if (!TriPointsApart(pts[c[first].point], pts[c[j].point]) ||
          TriCollinear(pts[c[first].point], pts[c[j].point], pts[c[k].point]))
        break;
    }
    if (first == n) return;
  }
  std::uint32_t smallNext[64], smallPrev[64];
  std::uint8_t smallDirty[64];
  thread_local std::vector<std::uint32_t> largeNext, largePrev;
  thread_local std::vector<std::uint8_t> largeDirty;
  if (n > 64) largeNext.resize(n), largePrev.resize(n), largeDirty.resize(n);
  std::uint32_t* next = n > 64 ? largeNext.data() : smallNext;
  std::uint32_t* prev = n > 64 ? largePrev.data() : smallPrev;
  // A corner's test reads it and its next two: until a removal changes those, a
  // test that passed passes again, and later passes skip it.
  std::uint8_t* dirty = n > 64 ? largeDirty.data() : smallDirty;
  for (std::size_t i = 0; i < n; ++i) {
    next[i] = static_cast<std::uint32_t>(i + 1), prev[i] = static_cast<std::uint32_t>(i - 1);
    dirty[i] = i >= first;
  }
  next[n - 1] = 0, prev[0] = static_cast<std::uint32_t>(n - 1);
  std::size_t head = 0, size = n;
  auto remove = [&](std::size_t j) {
    if (j == head) head = next[j];
    next[prev[j]] = next[j], prev[next[j]] = prev[j];
    dirty[prev[j]] = dirty[prev[prev[j]]] = 1;
    --size;
  };
  auto at = [&](std::size_t i) -> const ModelPoint& { return pts[(*ring)[i].point]; };
  bool changed = true;
  while (changed && size > 2) {
    changed = false;
    std::size_t i = first < n ? first : head;  // the first pass picks up where the plain one stopped
    for (first = n; size > 2;) {
      const std::size_t j = next[i];
      if (dirty[i] && (!TriPointsApart(at(i), at(j)) || TriCollinear(at(i), at(j), at(next[j])))) {
        remove(j);
        changed = true;
        continue;
      }
      dirty[i] = 0;
      if (i == prev[head]) break;  // the last position
      i = next[i];
    }
  }
  if (size == n) return;
  TriRing kept;
  kept.reserve(size);
  std::size_t i = head;
  for (std::size_t k = 0; k < size; ++k, i = next[i]) kept.push_back((*ring)[i]);
  ring->swap(kept);
}

void TriSub(const ModelPoint& a, const ModelPoint& b, double out[3]) {
  out[0] = a.x - b.x, out[1] = a.y - b.y, out[2] = a.z - b.z;
}
void TriCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}
bool TriNormalize(double v[3]) {
  const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l <= 0) return false;
  v[0] /= l, v[1] /= l, v[2] /= l;
  return true;
}

// A plane through the first three consecutive corners from start that lie apart and
// are not collinear: x along the first edge, z along the turn.
template <class PointAt>
bool TriFitPlane(PointAt pts, const TriRing& ring, std::size_t start, TriFrame* f) {
  const std::size_t n = ring.size();
  for (std::size_t t = 0; t < n; ++t) {
    const ModelPoint& a = pts(ring[(start + t) % n].point);
    const ModelPoint& b = pts(ring[(start + t + 1) % n].point);
    const ModelPoint& c = pts(ring[(start + t + 2) % n].point);
    if (!TriPointsApart(a, b) || !TriPointsApart(b, c) || !TriPointsApart(a, c) || PointsCollinear(&a, &b, &c)) continue;
    double ab[3], bc[3];
    TriSub(b, a, ab);
    TriSub(c, b, bc);
    TriCross(ab, bc, f->n);
    if (!TriNormalize(f->n) || !TriNormalize(ab)) continue;
    std::memcpy(f->u, ab, sizeof ab);
    TriCross(f->n, f->u, f->v);
    f->o[0] = a.x, f->o[1] = a.y, f->o[2] = a.z;
    return true;
  }
  return false;
}

TriLocal TriToLocal(const TriFrame& f, const ModelPoint& p) {
  const double d[3] = {p.x - f.o[0], p.y - f.o[1], p.z - f.o[2]};
  return {d[0] * f.u[0] + d[1] * f.u[1] + d[2] * f.u[2], d[0] * f.v[0] + d[1] * f.v[1] + d[2] * f.v[2],
          d[0] * f.n[0] + d[1] * f.n[1] + d[2] * f.n[2]};
}

ModelPoint TriToWorld(const TriFrame& f, double x, double y) {
  return {f.o[0] + x * f.u[0] + y * f.v[0], f.o[1] + x * f.u[1] + y * f.v[1], f.o[2] + x * f.u[2] + y * f.v[2]};
}

// The working state of one call: local coordinates per point of the face in hand.
struct TriWork {
  std::vector<TriLocal> local;  // indexed by point
  const ModelPoint* points = nullptr;
  const TriLocal& at(std::int32_t p) const { return local[static_cast<std::size_t>(p)]; }
};

double TriRingArea(const TriWork& w, const TriRing& r) {
  double a = 0;
  for (std::size_t i = 0, n = r.size(); i < n; ++i) {
    const TriLocal& p = w.at(r[i].point);
    const TriLocal& q = w.at(r[(i + 1) % n].point);
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// Proper or touching crossing of ab and cd, within the tolerance.
bool TriSegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                      double tolerance) {
  if (std::max(ax, bx) < std::min(cx, dx) - tolerance || std::max(cx, dx) < std::min(ax, bx) - tolerance ||
      std::max(ay, by) < std::min(cy, dy) - tolerance || std::max(cy, dy) < std::min(ay, by) - tolerance)
    return false;
  const double rx = bx - ax, ry = by - ay, sx = dx - cx, sy = dy - cy;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-18) return false;  // parallel: no single crossing
  const double t = ((cx - ax) * sy - (cy - ay) * sx) / den;
  const double u = ((cx - ax) * ry - (cy - ay) * rx) / den;
  const double lr = std::sqrt(rx * rx + ry * ry), ls = std::sqrt(sx * sx + sy * sy);
  const double tt = lr > 0 ? tolerance / lr : 0, tu = ls > 0 ? tolerance / ls : 0;
  return t >= -tt && t <= 1 + tt && u >= -tu && u <= 1 + tu;
}

// The ring the other way round; each corner keeps the segment of the edge that now
// leaves it.
void TriReverseRing(TriRing* r) {
  std::reverse(r->begin(), r->end());
  const std::size_t n = r->size();
  if (n == 0) return;
  const std::int32_t first = (*r)[0].segment;
  for (std::size_t i = 0; i + 1 < n; ++i) (*r)[i].segment = (*r)[i + 1].segment;
  (*r)[n - 1].segment = first;
}

// Even-odd test of a point against a ring in local coordinates.
bool TriPointInRing(const TriWork& w, const TriRing& r, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, n = r.size(), j = n - 1; i < n; j = i++) {
    const TriLocal& a = w.at(r[i].point);
    const TriLocal& b = w.at(r[j].point);
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// A uniform grid over the edges of a face, to find the edges near a segment. The
// edges it is built with lie in flat arrays (cell c holds items[start[c] ..
// fill[c]), fill[c] at first start[c + 1]); edges inserted later hang in a linked
// list per cell. A scan may drop the edges it meets from their cells. No caller
// depends on the order within a cell.
struct TriEdgeGrid {
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1;
  std::vector<std::int32_t> start, items, extraHead, fill;
  std::vector<std::array<std::int32_t, 2>> extra;  // edge, next in the cell's list
  std::vector<std::int32_t> stamp;
  std::vector<std::int32_t> look;  // InCellQuick's edges left to look at
  std::vector<std::array<std::int32_t, 3>> runs;  // Build's runs of cells: first, last, edge
  std::int32_t tick = 0;
  // minCell > 0 asks for cells that small where the cell count allows (about 8
  // per edge at most), for edges lying along a curve.
  void Build(const std::vector<std::array<double, 4>>& edges, double minCell = 0) {
    double x1 = -1e300, y1 = -1e300;
    x0 = y0 = 1e300;
    for (const auto& e : edges) {
      x0 = std::min({x0, e[0], e[2]}), y0 = std::min({y0, e[1], e[3]});
      x1 = std::max({x1, e[0], e[2]}), y1 = std::max({y1, e[1], e[3]});
    }
    const double span = std::max(x1 - x0, y1 - y0);
    const int side = std::max(1, ClampToInteger<int>(std::sqrt(static_cast<double>(edges.size())) / 2));
    cell = span > 0 ? span / side : 1;
    if (minCell > 0 && span > 0)
      cell = std::min(cell, std::max(minCell, span / std::sqrt(8.0 * static_cast<double>(edges.size()))));
    nx = std::max(1, ClampToInteger<int>((x1 - x0) / cell) + 1);
    ny = std::max(1, ClampToInteger<int>((y1 - y0) / cell) + 1);
    if (edges.size() < 16) nx = ny = 1, cell = std::max(2 * span, 1.0);  // a few edges: one cell
    const std::size_t cells = static_cast<std::size_t>(nx) * ny;
    stamp.assign(edges.size(), 0), tick = 0;  // a kept grid's tick must not run on from face to face
    extraHead.assign(cells, -1);
    extra.clear();
    start.assign(cells + 1, 0);
    if (cells == 1) {  // one cell: the edges in order
      start[1] = static_cast<std::int32_t>(edges.size());
      fill.assign(1, start[1]);
      items.resize(edges.size()), look.resize(edges.size());
      for (std::size_t i = 0; i < edges.size(); ++i) items[i] = static_cast<std::int32_t>(i);
      return;
    }
    // Each edge is filed along its segment (Rows): its runs of cells are found and
    // counted in one pass, and the edge placed in them in the next.
    runs.clear();
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const auto& e = edges[i];
      Rows(e[0], e[1], e[2], e[3], [&](int j, int c0, int c1) {
        runs.push_back({j * nx + c0, j * nx + c1, static_cast<std::int32_t>(i)});
        for (int c = j * nx + c0, end = j * nx + c1; c <= end; ++c) ++start[static_cast<std::size_t>(c) + 1];
        return false;
      });
    }
    for (std::size_t c = 1; c <= cells; ++c) start[c] += start[c - 1];
    items.resize(static_cast<std::size_t>(start[cells]));
    look.resize(items.size());
    fill.assign(start.begin(), start.end() - 1);
    for (const auto& r : runs)
      for (std::int32_t c = r[0]; c <= r[1]; ++c) items[static_cast<std::size_t>(fill[static_cast<std::size_t>(c)]++)] = r[2];
  }
  // A further edge (already appended to the caller's list at index id).
  void Insert(std::int32_t id, const std::array<double, 4>& e) {
    // Stamps for ids to come too (a 0 never matches a query's tick): not a resize per edge.
    if (static_cast<std::size_t>(id) >= stamp.size()) stamp.resize(std::max(static_cast<std::size_t>(id) + 1, 2 * stamp.size()), 0);
    Rows(e[0], e[1], e[2], e[3], [&](int j, int c0, int c1) {
      for (std::size_t c = static_cast<std::size_t>(j) * nx + c0, end = static_cast<std::size_t>(j) * nx + c1; c <= end; ++c) {
        extra.push_back({id, extraHead[c]});
        extraHead[c] = static_cast<std::int32_t>(extra.size() - 1);
      }
      return false;
    });
  }
  int Cx(double x) const { return std::clamp(ClampToInteger<int>((x - x0) / cell), 0, nx - 1); }
  int Cy(double y) const { return std::clamp(ClampToInteger<int>((y - y0) / cell), 0, ny - 1); }
  // The cells of a segment, row by row as f(row, first column, last column) until f
  // returns true: of the cells its box touches (with the margin edges are filed
  // with), those that the segment widened by a margin reaches. A slanting
  // segment's box holds many cells it passes far from. A crossing within the
  // tolerance lies within 1e-4 of both segments, and the point tests' points
  // within 1e-5 of a segment 1e-4 long or more, so a segment filed and a segment
  // scanned this way still meet in a cell wherever those tests can hold; short
  // segments take their box.
  template <class F>
  bool Rows(double ax, double ay, double bx, double by, F f) const {
    const int i0 = Cx(std::min(ax, bx) - 1e-4), i1 = Cx(std::max(ax, bx) + 1e-4);
    const int j0 = Cy(std::min(ay, by) - 1e-4), j1 = Cy(std::max(ay, by) + 1e-4);
    const double dx = bx - ax, dy = by - ay, xPerY = dx / dy;
    if (i1 - i0 < 2 || j1 == j0 || !std::isfinite(xPerY) || !(std::max(std::fabs(dx), std::fabs(dy)) >= 1e-3)) {
      for (int j = j0; j <= j1; ++j)
        if (f(j, i0, i1)) return true;
      return false;
    }
    // The margin covers the tolerance, the rounding of cells and of the run's ends.
    const double m = 3e-4 + 1e-3 * cell;
    const double ylo = std::min(ay, by), yhi = std::max(ay, by);
    for (int j = j0; j <= j1; ++j) {
      // The segment's run within the row's heights widened by the margin.
      const double r0 = std::clamp(y0 + j * cell - m, ylo, yhi), r1 = std::clamp(y0 + (j + 1) * cell + m, ylo, yhi);
      const double xa = ax + (r0 - ay) * xPerY, xb = ax + (r1 - ay) * xPerY;
      if (f(j, std::max(i0, Cx(std::min(xa, xb) - m)), std::min(i1, Cx(std::max(xa, xb) + m)))) return true;
    }
    return false;
  }
  enum Verdict { kPass, kHit, kDrop };
  // f(edge) for each edge of cell c not met since the tick; kHit from f stops, kDrop
  // takes the edge out of this cell, for an edge that every later scan would pass.
  template <class F>
  bool InCell(std::size_t c, F& f) {
    for (std::int32_t k = start[c]; k < fill[c];) {
      const std::int32_t e = items[static_cast<std::size_t>(k)];
      if (stamp[static_cast<std::size_t>(e)] != tick) {
        stamp[static_cast<std::size_t>(e)] = tick;
        const Verdict v = f(e);
        if (v == kHit) return true;
        if (v == kDrop) {
          items[static_cast<std::size_t>(k)] = items[static_cast<std::size_t>(--fill[c])];  // the last takes its place
          continue;
        }
      }
      ++k;
    }
    for (std::int32_t* link = &extraHead[c]; *link >= 0;) {
      const std::array<std::int32_t, 2>& x = extra[static_cast<std::size_t>(*link)];
      if (stamp[static_cast<std::size_t>(x[0])] != tick) {
        stamp[static_cast<std::size_t>(x[0])] = tick;
        const Verdict v = f(x[0]);
        if (v == kHit) return true;
        if (v == kDrop) {
          *link = x[1];
          continue;
        }
      }
      link = &extra[static_cast<std::size_t>(*link)][1];
    }
    return false;
  }
  // InCell with a first verdict quick(e) (0 pass, 1 look further, 2 drop) made
  // without a branch over the cell's built items, for scans whose first tests
  // reject most edges unpredictably; f(e) then decides those left to look at,
  // true for a hit.
  template <class Q, class F>
  bool InCellQuick(std::size_t c, Q& quick, F& f) {
    const std::int32_t to = fill[c];
    std::int32_t kept = start[c];
    std::int32_t* left = look.data();
    std::size_t n = 0;
    for (std::int32_t k = start[c]; k < to; ++k) {
      const std::int32_t e = items[static_cast<std::size_t>(k)];
      const bool fresh = stamp[static_cast<std::size_t>(e)] != tick;
      stamp[static_cast<std::size_t>(e)] = tick;
      const int v = quick(e);
      left[n] = e;
      n += fresh & (v == 1);
      items[static_cast<std::size_t>(kept)] = e;
      kept += !(fresh & (v == 2));
    }
    fill[c] = kept;
    for (std::size_t i = 0; i < n; ++i)
      if (f(left[i])) return true;
    for (std::int32_t* link = &extraHead[c]; *link >= 0;) {
      const std::array<std::int32_t, 2>& x = extra[static_cast<std::size_t>(*link)];
      if (stamp[static_cast<std::size_t>(x[0])] != tick) {
        stamp[static_cast<std::size_t>(x[0])] = tick;
        const int v = quick(x[0]);
        if (v == 1 && f(x[0])) return true;
        if (v == 2) {
          *link = x[1];
          continue;
        }
      }
      link = &extra[static_cast<std::size_t>(*link)][1];
    }
    return false;
  }
  // Scan with InCellQuick: true when f finds a hit.
  template <class Q, class F>
  bool ScanQuick(double ax, double ay, double bx, double by, Q quick, F f) {
    ++tick;
    return Rows(ax, ay, bx, by, [&](int j, int c0, int c1) __attribute__((always_inline)) {
      for (int i = c0; i <= c1; ++i)
        if (InCellQuick(static_cast<std::size_t>(j) * nx + i, quick, f)) return true;
      return false;
    });
  }
  // Calls f(edge) once for every edge in the segment's cells (Rows),
  // until f returns true.
  template <class F>
  bool AnyNear(double ax, double ay, double bx, double by, F f) {
    return Scan(ax, ay, bx, by, [&](std::int32_t e) __attribute__((always_inline)) { return f(e) ? kHit : kPass; });
  }
  // Has the next scan pass over edge e.
  void SkipNext(std::int32_t e) { stamp[static_cast<std::size_t>(e)] = tick + 1; }
  // AnyNear with a verdict from f, which may drop the edge from the cell it is met in.
  template <class F>
  bool Scan(double ax, double ay, double bx, double by, F f) {
    ++tick;
    return Rows(ax, ay, bx, by, [&](int j, int c0, int c1) __attribute__((always_inline)) {
      for (int i = c0; i <= c1; ++i)
        if (InCell(static_cast<std::size_t>(j) * nx + i, f)) return true;
      return false;
    });
  }
  // Calls f(edge) once for every edge in the row of cells holding height y from
  // the cell of x on (with the margin edges are filed with), towards +x up to
  // column stop, or towards -x down to column stop when toLow.
  template <class F>
  void Row(double x, double y, bool toLow, int stop, F f) {
    ++tick;
    auto each = [&](std::int32_t e) {
      f(e);
      return kPass;
    };
    const std::size_t j = static_cast<std::size_t>(Cy(y));
    if (toLow) {
      for (int i = Cx(x + 1e-4); i >= stop; --i) InCell(j * nx + static_cast<std::size_t>(i), each);
    } else {
      for (int i = Cx(x - 1e-4); i <= stop; ++i) InCell(j * nx + static_cast<std::size_t>(i), each);
    }
  }
  // Whether the cells of a segment's box (with the filing margin) meet the cells of
  // the point (x, y).
  bool SharesCell(const std::array<double, 4>& e, double x, double y) const {
    return Cx(std::min(e[0], e[2]) - 1e-4) <= Cx(x + 1e-4) && Cx(x - 1e-4) <= Cx(std::max(e[0], e[2]) + 1e-4) &&
           Cy(std::min(e[1], e[3]) - 1e-4) <= Cy(y + 1e-4) && Cy(y - 1e-4) <= Cy(std::max(e[1], e[3]) + 1e-4);
  }
};

// The cell for a grid over a ring's edges: about two edges along a smooth curve.
// A jagged ring's edges are far longer than its corners' spacing, so cells stay
// below the size that would spread its corners evenly.
double TriFineCell(const std::vector<std::array<double, 4>>& edges) {
  if (edges.empty()) return 0;
  double rough = 0, x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& e : edges) {
    const double dx = e[2] - e[0], dy = e[3] - e[1];
    rough += std::sqrt(dx * dx + dy * dy);
    x0 = std::min(x0, e[0]), y0 = std::min(y0, e[1]), x1 = std::max(x1, e[0]), y1 = std::max(y1, e[1]);
  }
  const double n = static_cast<double>(edges.size());
  const double spread = 0.7 * std::max(x1 - x0, y1 - y0) / std::sqrt(n);
  // The length sets the cell only when it is the smaller term: the sum by sqrt
  // (within far less than the margin of the sum by hypot, or below it where
  // squares underflow) settles the jagged rings without hypot's cost.
  if (std::isfinite(rough) && spread > 1e-100 && 2 * rough / n > spread * (1 + 1e-6)) return spread;
  double length = 0;
  for (const auto& e : edges) length += std::hypot(e[2] - e[0], e[3] - e[1]);
  return std::min(2 * length / n, spread);
}

// Whether the direction from corner c towards (x, y) runs into the inside of the
// ring at c, for a ring of orientation s.
bool TriEntersCorner(const TriWork& w, const TriLocal& prev, const TriLocal& c, const TriLocal& next, double x,
                     double y, double s) {
  const double ax = prev.x - c.x, ay = prev.y - c.y, bx = next.x - c.x, by = next.y - c.y;
  const double dx = x - c.x, dy = y - c.y;
  (void)w;
  // The inside lies turning from next round to prev in the direction s.
  const double cn = s * (bx * dy - by * dx);   // d after next
  const double cp = s * (dx * ay - dy * ax);   // d before prev
  const double corner = s * (bx * ay - by * ax);
  if (corner >= 0) return cn > 0 && cp > 0;  // convex corner
  return cn > 0 || cp > 0;                    // reflex corner
}

// Joins the holes to the outer ring by bridges: each round the nearest pair of an
// outer corner and a hole corner whose bridge crosses no edge. False when a round
// finds no bridge on either try.
bool TriBridgeHoles(const TriWork& w, std::vector<TriRing>* rings, double s) {
  TriRing& outer = (*rings)[0];
  std::vector<TriRing> holes;
  for (std::size_t h = 1; h < rings->size(); ++h)
    if ((*rings)[h].size() >= 3) {
      holes.push_back((*rings)[h]);
      // A hole must run against its outer ring for the bridged ring to be simple.
      if ((TriRingArea(w, holes.back()) >= 0) == (s >= 0)) TriReverseRing(&holes.back());
    }
  rings->resize(1);
  // Every edge of the face, for the crossing test: the rings' own edges, and each
  // bridge as it is made (a bridged ring only adds its two bridge edges). The
  // buffers and the grid are kept from call to call.
  thread_local std::vector<std::array<double, 4>> edges;
  thread_local std::vector<std::array<std::int32_t, 2>> edgePoints;
  thread_local TriEdgeGrid grid;
  edges.clear(), edgePoints.clear();
  std::size_t holeCornerCount = 0;
  for (const TriRing& h : holes) holeCornerCount += h.size();
  edges.reserve(outer.size() + holeCornerCount + 2 * holes.size());
  edgePoints.reserve(edges.capacity());
  auto addRing = [&](const TriRing& r) {
    const std::size_t base = edges.size(), n = r.size();
    edges.resize(base + n), edgePoints.resize(base + n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t p = r[i].point, q = r[i + 1 < n ? i + 1 : 0].point;
      const TriLocal& a = w.at(p);
      const TriLocal& b = w.at(q);
      edges[base + i] = {a.x, a.y, b.x, b.y};
      edgePoints[base + i] = {p, q};
    }
  };
  addRing(outer);
  for (const TriRing& h : holes) addRing(h);
  if (!holes.empty()) grid.Build(edges);
  // The outer corners under ids that outlive the splices, linked in ring order
  // (id 0 stays first: splices go after a corner). Labels rise along the ring, so
  // that ring order is compared without positions; a grid fixed at the first round
  // files the ids in linked cells. A round then costs its splice, not the ring.
  const std::size_t outerCount = outer.size();
  std::vector<TriCorner> cornerOf(outer.begin(), outer.end());
  std::vector<std::int32_t> pointOf(outerCount), nextId(outerCount), prevId(outerCount);
  std::vector<std::uint64_t> label(outerCount);
  std::vector<char> mark(outerCount, 0);
  constexpr int kLabelShift = 32;  // neighbours 2^32 apart: about eleven square holes spliced one into another
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (std::size_t oi = 0; oi < outerCount; ++oi) {
    pointOf[oi] = outer[oi].point;
    nextId[oi] = static_cast<std::int32_t>(oi + 1 < outerCount ? oi + 1 : 0);
    prevId[oi] = static_cast<std::int32_t>(oi ? oi - 1 : outerCount - 1);
    label[oi] = static_cast<std::uint64_t>(oi + 1) << kLabelShift;
    const TriLocal& q = w.at(outer[oi].point);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  const int gside = std::max(1, ClampToInteger<int>(std::sqrt(static_cast<double>(outer.size())) / 2));
  const double gcell = std::max(x1 - x0, y1 - y0) > 0 ? std::max(x1 - x0, y1 - y0) / gside : 1;
  const double gx0 = x0, gy0 = y0;
  const int gnx = ClampToInteger<int>((x1 - x0) / gcell) + 1, gny = ClampToInteger<int>((y1 - y0) / gcell) + 1;
  auto gcx = [&](double x) { return std::clamp(ClampToInteger<int>((x - gx0) / gcell), 0, gnx - 1); };
  auto gcy = [&](double y) { return std::clamp(ClampToInteger<int>((y - gy0) / gcell), 0, gny - 1); };
  std::vector<std::int32_t> head(static_cast<std::size_t>(gnx) * gny, -1), link;
  // A bit per cell that holds a corner, row by row, so that the searches below
  // step over the empty inside of the ring a word at a time.
  const std::size_t rowWords = (static_cast<std::size_t>(gnx) + 63) / 64;
  std::vector<std::uint64_t> filled(rowWords * static_cast<std::size_t>(gny), 0);
  // Every id there will be: the outer corners, then each hole's corners and two more.
  const std::size_t idCount = outer.size() + holeCornerCount + 2 * holes.size();
  link.resize(idCount), pointOf.reserve(idCount), mark.reserve(idCount), cornerOf.reserve(idCount);
  nextId.reserve(idCount), prevId.reserve(idCount), label.reserve(idCount);
  auto file = [&](std::int32_t id) {
    const TriLocal& q = w.at(pointOf[static_cast<std::size_t>(id)]);
    const std::size_t cx = static_cast<std::size_t>(gcx(q.x)), cy = static_cast<std::size_t>(gcy(q.y));
    const std::size_t c = cy * gnx + cx;
    link[static_cast<std::size_t>(id)] = head[c];
    head[c] = id;
    filled[cy * rowWords + cx / 64] |= std::uint64_t{1} << (cx % 64);
  };
  if (!holes.empty())
    for (std::size_t oi = 0; oi < outer.size(); ++oi) file(static_cast<std::int32_t>(oi));
  // Pairs nearer than known were all examined in earlier rounds and failed for
  // good (marks and edges only come, and a hole keeps its corners), except those
  // of the corners spliced in since: ids from firstNew on. -1: nothing known.
  double known = -1;
  std::size_t firstNew = 0;
  struct Pair {
    double d;
    std::uint64_t label;  // the outer corner's place in the ring
    std::int64_t index;   // the hole corner's place among the holes' corners
    std::int32_t o, h, k;  // the outer corner's id, the hole and its corner
  };
  // Tries the pairs nearest first (ties by ring position, hole, corner) and makes
  // the first bridge that passes; d gets its distance.
  auto tryPairs = [&](std::vector<Pair>& pairs, double* d) {
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) {
                return a.d != b.d ? a.d < b.d : a.label != b.label ? a.label < b.label : a.index < b.index;
              });
    for (const Pair& p : pairs) {
      const TriRing& hole = holes[static_cast<std::size_t>(p.h)];
      const std::size_t o = static_cast<std::size_t>(p.o);
      const std::int32_t op = pointOf[o];
      const std::int32_t hp = hole[static_cast<std::size_t>(p.k)].point;
      const TriLocal& a = w.at(op);
      const TriLocal& b = w.at(hp);
      const bool crosses = grid.AnyNear(a.x, a.y, b.x, b.y, [&](std::int32_t e) {
        const auto& ep = edgePoints[static_cast<std::size_t>(e)];
        if (ep[0] == op || ep[1] == op || ep[0] == hp || ep[1] == hp) return false;
        const auto& g = edges[static_cast<std::size_t>(e)];
        return TriSegmentsCross(a.x, a.y, b.x, b.y, g[0], g[1], g[2], g[3], 0.0001);
      });
      if (crosses) continue;
      // The bridge must run into the inside at both ends (a corner used twice).
      const TriLocal& prev = w.at(pointOf[static_cast<std::size_t>(prevId[o])]);
      const TriLocal& next = w.at(pointOf[static_cast<std::size_t>(nextId[o])]);
      if (!TriEntersCorner(w, prev, a, next, b.x, b.y, s)) continue;
      // Splice after O: H, the hole round to H again, O again (taking O's old
      // edge); O itself now leaves along the bridge. The bridge's ends are marked.
      const std::size_t k = static_cast<std::size_t>(p.k), m = hole.size() + 2;
      const std::int32_t after = nextId[o];
      // Labels for the m new corners between O's and the next corner's (past the
      // last label when O ends the ring); all are spread afresh when they run out.
      auto room = [&] { return after == 0 ? std::uint64_t{2} << kLabelShift : label[static_cast<std::size_t>(after)] - label[o]; };
      if (room() / (m + 1) == 0) {
        std::uint64_t next = 0;
        std::int32_t id = 0;
        do label[static_cast<std::size_t>(id)] = (++next) << kLabelShift;
        while ((id = nextId[static_cast<std::size_t>(id)]) != 0);
      }
      const std::uint64_t step = room() / (m + 1);
      std::int32_t last = p.o;
      auto add = [&](const TriCorner& c, char mk) {
        const std::int32_t id = static_cast<std::int32_t>(pointOf.size());
        pointOf.push_back(c.point), mark.push_back(mk), cornerOf.push_back(c);
        label.push_back(label[static_cast<std::size_t>(last)] + step);
        prevId.push_back(last), nextId.push_back(after);
        nextId[static_cast<std::size_t>(last)] = id;
        last = id;
        file(id);
      };
      for (std::size_t i = 0; i < hole.size(); ++i) add(hole[(k + i) % hole.size()], i == 0 ? 1 : 0);
      add({hp, -1}, 1);
      add({op, cornerOf[o].segment}, 1);
      prevId[static_cast<std::size_t>(after)] = last;
      cornerOf[o].segment = -1;
      mark[o] = 1;
      for (const TriCorner& c : hole) {
        const TriLocal& q = w.at(c.point);
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
      }
      for (int twice = 0; twice < 2; ++twice) {
        edges.push_back({a.x, a.y, b.x, b.y});
        edgePoints.push_back({op, hp});
        grid.Insert(static_cast<std::int32_t>(edges.size() - 1), edges.back());
      }
      holes.erase(holes.begin() + p.h);
      *d = p.d;
      return true;
    }
    return false;
  };
  while (!holes.empty()) {
    // Pairs are met nearest first without listing every pair: a radius doubles
    // until a bridge is found.
    std::int64_t holeCorners = 0;
    std::vector<std::int64_t> holeBase;
    for (const TriRing& h : holes) holeBase.push_back(holeCorners), holeCorners += static_cast<std::int64_t>(h.size());
    const int side = std::max(1, ClampToInteger<int>(std::sqrt(static_cast<double>(pointOf.size())) / 2));  // the ring's size
    const double cell = std::max(x1 - x0, y1 - y0) > 0 ? std::max(x1 - x0, y1 - y0) / side : 1;
    const double reach = std::hypot(x1 - x0, y1 - y0) + 1;
    bool bridged = false;
    double bridgeD = 0;
    const std::size_t idsBefore = pointOf.size();
    for (int attempt = 0; attempt < 2 && !bridged; ++attempt) {
      std::vector<Pair> pairs;
      // The first attempt's pairs nearer than known: only the new corners' can
      // still pass, and none beyond the last radius below.
      const double below = attempt == 0 ? known : -1;
      if (below >= 0) {
        double limit = -1;
        for (double radius = cell; radius < 4 * reach; radius *= 2) limit = radius * radius;
        for (std::size_t id = firstNew; id < pointOf.size(); ++id) {
          if (mark[id] != 0) continue;
          const TriLocal& a = w.at(pointOf[id]);
          for (std::size_t hi = 0; hi < holes.size(); ++hi)
            for (std::size_t k = 0; k < holes[hi].size(); ++k) {
              const TriLocal& b = w.at(holes[hi][k].point);
              const double d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
              if (d < below && d <= limit)
                pairs.push_back({d, label[id], holeBase[hi] + static_cast<std::int64_t>(k), static_cast<std::int32_t>(id),
                                 static_cast<std::int32_t>(hi), static_cast<std::int32_t>(k)});
            }
        }
        bridged = tryPairs(pairs, &bridgeD);
      }
      double tried = -1;  // pairs up to this distance were examined
      for (double radius = cell; !bridged && radius < 4 * reach; radius *= 2) {
        if (radius * radius < below) continue;  // its pairs were all met above
        pairs.clear();
        for (std::size_t hi = 0; hi < holes.size(); ++hi)
          for (std::size_t k = 0; k < holes[hi].size(); ++k) {
            const TriLocal& b = w.at(holes[hi][k].point);
            const int i0 = gcx(b.x - radius), i1 = gcx(b.x + radius);
            const int j0 = gcy(b.y - radius), j1 = gcy(b.y + radius);
            const int w0 = i0 / 64, w1 = i1 / 64;
            const std::uint64_t lowMask = ~std::uint64_t{0} << (i0 % 64);
            const std::uint64_t highMask = i1 % 64 == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (i1 % 64 + 1)) - 1;
            for (int j = j0; j <= j1; ++j)
              for (int word = w0; word <= w1; ++word) {
                std::uint64_t bits = filled[static_cast<std::size_t>(j) * rowWords + static_cast<std::size_t>(word)];
                if (word == w0) bits &= lowMask;
                if (word == w1) bits &= highMask;
                for (; bits; bits &= bits - 1) {
                  const std::size_t c = static_cast<std::size_t>(j) * gnx + static_cast<std::size_t>(word * 64 + std::countr_zero(bits));
                  for (std::int32_t id = head[c]; id >= 0; id = link[static_cast<std::size_t>(id)]) {
                    if ((mark[static_cast<std::size_t>(id)] != 0) != (attempt == 1)) continue;
                    const TriLocal& a = w.at(pointOf[static_cast<std::size_t>(id)]);
                    const double d = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
                    if (d > radius * radius || d <= tried || d < below) continue;
                    pairs.push_back({d, label[static_cast<std::size_t>(id)], holeBase[hi] + static_cast<std::int64_t>(k), id,
                                     static_cast<std::int32_t>(hi), static_cast<std::int32_t>(k)});
                  }
                }
              }
          }
        tried = radius * radius;
        bridged = tryPairs(pairs, &bridgeD);
      }
      // A first attempt's round met every pair nearer than its bridge.
      if (bridged) known = attempt == 0 ? bridgeD : -1, firstNew = idsBefore;
    }
    if (!bridged) return false;
  }
  if (pointOf.size() > outerCount) {
    TriRing ring(pointOf.size());
    std::int32_t id = 0;
    for (TriCorner& c : ring) c = cornerOf[static_cast<std::size_t>(id)], id = nextId[static_cast<std::size_t>(id)];
    outer.swap(ring);
  }
  return true;
}

// Whether a ring of orientation s has a reflex corner.
bool TriHasReflex(const TriWork& w, const TriRing& r, double s) {
  const std::size_t n = r.size();
  if (n == 0) return false;
  const TriLocal* p = &w.at(r[n - 1].point);
  const TriLocal* c = &w.at(r[0].point);
  for (std::size_t i = 0; i < n; ++i) {
    const TriLocal* q = &w.at(r[i + 1 < n ? i + 1 : 0].point);
    const double cz = (p->x - c->x) * (q->y - c->y) - (p->y - c->y) * (q->x - c->x);
    if (s * cz > 0) return true;
    p = c, c = q;
  }
  return false;
}

// Splits r along the diagonal between positions a and b into two rings.
void TriSplitRing(const TriRing& r, std::size_t a, std::size_t b, TriRing* first, TriRing* second) {
  const std::size_t n = r.size();
  first->clear(), second->clear();
  for (std::size_t i = a;; i = (i + 1) % n) {
    first->push_back(r[i]);
    if (i == b) break;
  }
  first->back().segment = -1;
  for (std::size_t i = b;; i = (i + 1) % n) {
    second->push_back(r[i]);
    if (i == a) break;
  }
  second->back().segment = -1;
}

// Whether the ring winds once round (cx, cy), every edge turning strictly the
// same way about it and no corner near it: then it is simple, its inside
// star-shaped from that point. The turns must clear a bound far above their
// rounding. clear2, if given, gets the squared distance from the point to the ring.
bool TriStarRing(const TriWork& w, const TriRing& r, double cx, double cy, double m2, double* clear2 = nullptr,
                 double turn = 1e-8) {
  bool left = true, right = true;
  int up = 0, down = 0;
  double near2 = 1e300;
  const TriLocal* a = &w.at(r.back().point);
  for (const TriCorner& c : r) {
    const TriLocal* b = &w.at(c.point);
    const double ax = a->x - cx, ay = a->y - cy, bx = b->x - cx, by = b->y - cy;
    const double aa = ax * ax + ay * ay, bb = bx * bx + by * by;
    if (!(aa > m2)) return false;
    const double cross = ax * by - ay * bx, bound = turn * (aa + bb);
    left = left && cross > bound, right = right && cross < -bound;
    if (!left && !right) return false;
    up += ay < 0 && by >= 0, down += ay >= 0 && by < 0;
    if (clear2) {
      // The foot of the point on the edge's line within the edge, or the nearer end.
      const double ex = bx - ax, ey = by - ay, l2 = ex * ex + ey * ey, t = -(ax * ex + ay * ey);
      near2 = std::min(near2, t > 0 && t < l2 ? cross * cross / l2 : std::min(aa, bb));
    }
    a = b;
  }
  if (clear2) *clear2 = near2;
  return left ? up == 1 : down == 1;
}

// The mean of a ring's corners, and their box (x0, y0, x1, y1).
std::array<double, 2> TriRingMean(const TriWork& w, const TriRing& r, std::array<double, 4>* box) {
  double sx = 0, sy = 0;
  *box = {1e300, 1e300, -1e300, -1e300};
  for (const TriCorner& c : r) {
    const TriLocal& p = w.at(c.point);
    sx += p.x, sy += p.y;
    (*box)[0] = std::min((*box)[0], p.x), (*box)[1] = std::min((*box)[1], p.y);
    (*box)[2] = std::max((*box)[2], p.x), (*box)[3] = std::max((*box)[3], p.y);
  }
  const double n = static_cast<double>(r.size());
  return {sx / n, sy / n};
}

// A ring star-shaped from its corners' mean, with every corner and every turn far
// clear of the rounding of the crossing test, is simple: the self-crossing search
// has nothing to find on it.
bool TriPlainlySimple(const TriWork& w, const TriRing& r) {
  std::array<double, 4> box;
  const auto [cx, cy] = TriRingMean(w, r, &box);
  const double span = std::max(box[2] - box[0], box[3] - box[1]);
  if (!(span >= 1e-2 && span <= 1e9)) return false;  // NaN too
  const double m = 1e-3 * span;
  return TriStarRing(w, r, cx, cy, m * m, nullptr, 1e-6);
}

// Whether the face's rings, as the splitter sees them in the plane, are properly
// formed, by a test that is cheap and only ever errs towards no: the outer ring and
// each hole star-shaped from their corners' mean (so simple), every hole within the
// largest circle about the outer ring's centre that the ring clears, the holes'
// boxes apart, all by a margin; and the face's size suits the splitter's fixed
// tolerances (1e-4 for crossings, 1e-9 and 1e-18 for collinear and parallel: below
// 1e-2 they blur, above 1e9 the rounding of coordinates nears them). The bridged
// ring of such a face is simple but for its bridges' ends, so a diagonal that runs
// into the piece at both ends and meets no edge stays inside it: the splitter's
// inside test cannot reject.
bool TriProperFace(const TriWork& w, const std::vector<TriRing>& rings) {
  struct Box {
    double x0, y0, x1, y1;
  };
  thread_local std::vector<Box> boxes;
  boxes.clear();
  const TriRing& outer = rings[0];
  if (outer.size() < 3) return false;
  std::array<double, 4> ob;
  const auto [cx, cy] = TriRingMean(w, outer, &ob);
  const double span = std::max(ob[2] - ob[0], ob[3] - ob[1]);
  if (!(span >= 1e-2 && span <= 1e9)) return false;  // NaN too
  const double m = 1e-6 * span, m2 = m * m;
  // The circle about the centre that the outer ring clears.
  double clear2 = 0;
  if (!TriStarRing(w, outer, cx, cy, m2, rings.size() > 1 ? &clear2 : nullptr)) return false;
  if (rings.size() == 1) return true;
  const double reach = std::sqrt(clear2) - m;
  if (!(reach > 0)) return false;
  for (std::size_t h = 1; h < rings.size(); ++h) {
    const TriRing& hole = rings[h];
    if (hole.size() < 3) return false;
    std::array<double, 4> box;
    const auto [hx, hy] = TriRingMean(w, hole, &box);
    for (const TriCorner& c : hole) {
      const TriLocal& p = w.at(c.point);
      if (!((p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) < reach * reach)) return false;
    }
    if (!TriStarRing(w, hole, hx, hy, m2)) return false;
    boxes.push_back({box[0] - m, box[1] - m, box[2] + m, box[3] + m});
  }
  // Holes apart: no two boxes meet (a sweep along x).
  std::sort(boxes.begin(), boxes.end(), [](const Box& p, const Box& q) { return p.x0 < q.x0; });
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size() && boxes[j].x0 <= boxes[i].x1; ++j)
      if (boxes[j].y0 <= boxes[i].y1 && boxes[i].y0 <= boxes[j].y1) return false;
  return true;
}

bool TriPointOnSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  if (std::fabs(cross) >= 1e-9) return false;
  if (std::fabs(bx - ax) >= std::fabs(by - ay)) return px > std::min(ax, bx) && px < std::max(ax, bx);
  return py > std::min(ay, by) && py < std::max(ay, by);
}

// Convex splitting over linked corners. A piece is a cycle of nodes, so a split
// costs two new end nodes and relabelling the smaller side; candidates come
// nearest-first from a grid of the ring's corners, and the inside test casts its
// ray along one row of the edge grid, instead of walks over the whole piece.
struct TriPieceNode {
  TriCorner corner;
  std::int32_t origin;  // position in the ring being split
  std::int32_t next, prev;
  std::int32_t piece;
  std::int32_t edge;  // the edge leaving it
  std::int32_t twin;  // another node of the same origin, -1 none
};

struct TriPieceCandidate {
  double d2;
  std::int32_t pos, node;
};

class TriPieceSplitter {
  // Nodes each way from a reflex corner tried before a search of the grid.
  static constexpr int kNear = 3;
  static constexpr double kFar = 1e300;

 public:
  // skipInside: the face is properly formed (TriProperFace), so the inside test
  // cannot reject a diagonal the other tests accept.
  void Run(const TriWork& w, double s, const TriRing& ring, bool skipInside, TriPieceList* out) {
    w_ = &w, s_ = s, skipInside_ = skipInside;
    n_ = static_cast<std::int32_t>(ring.size());
    nodes_.clear(), edges_.clear(), owners_.clear(), firstNode_.clear(), todo_.clear();
    built_ = retire_ = rows_ = false;
    pieces_ = 1;
    nodes_.reserve(3 * ring.size()), edges_.reserve(2 * ring.size()), owners_.reserve(2 * ring.size());
    firstNode_.reserve(ring.size());
    for (std::int32_t i = 0; i < n_; ++i) {
      const TriLocal& a = w_->at(ring[static_cast<std::size_t>(i)].point);
      const TriLocal& b = w_->at(ring[static_cast<std::size_t>((i + 1) % n_)].point);
      edges_.push_back({a.x, a.y, b.x, b.y});
      owners_.push_back({i, -1});
      nodes_.push_back({ring[static_cast<std::size_t>(i)], i, (i + 1) % n_, (i + n_ - 1) % n_, 0, i, -1});
      firstNode_.push_back(i);
    }
    if (n_ == 0) return;
    todo_.push_back({0, 0});
    while (!todo_.empty()) {
      const auto [start, piece] = todo_.back();
      todo_.pop_back();
      bool split = false;
      if (Larger3(start)) {
        std::int32_t u = start;
        do {
          if (Reflex(u)) {
            if (!built_) Build();
            const std::int32_t c = FindDiagonal(u, piece, nodes_[static_cast<std::size_t>(start)].origin);
            if (c >= 0) {
              Split(u, c);
              split = true;
            }
          }
          u = Node(u).next;
        } while (u != start && !split);
      }
      if (!split) {
        std::int32_t u = start;
        do {
          out->corners.push_back(Node(u).corner);
          if (retire_) Retire(u);
          u = Node(u).next;
        } while (u != start);
        out->EndRing();
        out->EndPiece();
      }
    }
  }

 private:
  TriPieceNode& Node(std::int32_t i) { return nodes_[static_cast<std::size_t>(i)]; }
  const TriLocal& At(std::int32_t i) const { return w_->at(nodes_[static_cast<std::size_t>(i)].corner.point); }

  static bool Before(const TriPieceCandidate& a, const TriPieceCandidate& b) {
    return a.d2 != b.d2 ? a.d2 < b.d2 : a.pos < b.pos;
  }

  bool Larger3(std::int32_t start) {
    std::int32_t u = start;
    for (int k = 0; k < 3; ++k) u = Node(u).next;
    return u != start;
  }

  bool Reflex(std::int32_t u) {
    const TriLocal& p = At(Node(u).prev);
    const TriLocal& c = At(u);
    const TriLocal& q = At(Node(u).next);
    const double cz = (p.x - c.x) * (q.y - c.y) - (p.y - c.y) * (q.x - c.x);
    return s_ * cz > 0;
  }

  void Build() {
    built_ = true;
    // Small rings (display use) keep one cell or so: building finer grids costs more.
    const bool small = n_ < 64;
    double x1 = -1e300, y1 = -1e300;
    px0_ = py0_ = 1e300;
    for (std::int32_t i = 0; i < n_; ++i) {
      const TriLocal& p = At(i);
      px0_ = std::min(px0_, p.x), py0_ = std::min(py0_, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const double span = std::max(x1 - px0_, y1 - py0_);
    const double fine = small ? 0 : TriFineCell(edges_);
    grid_.Build(edges_, fine);
    if (grid_.nx > 1) pieceCols_.assign(1, {grid_.Cx(px0_ - 1e-4), grid_.Cx(x1 + 1e-4)});
    // A row scan meets about the square root of the edges: on large rings the row
    // lists pay for their building.
    rows_ = n_ >= 2048;
    if (rows_) BuildRows();
    pcell_ = span > 0 ? small ? span : std::max(fine, span / std::sqrt(8.0 * n_)) : 1;
    pinv_ = 1 / pcell_;
    pnx_ = std::max(1, ClampToInteger<int>((x1 - px0_) / pcell_) + 1);
    pny_ = std::max(1, ClampToInteger<int>((y1 - py0_) / pcell_) + 1);
    cellStart_.assign(static_cast<std::size_t>(pnx_) * pny_ + 1, 0);
    cellItems_.resize(static_cast<std::size_t>(n_)), cellXY_.resize(static_cast<std::size_t>(n_));
    passed_.resize(static_cast<std::size_t>(n_));
    for (std::int32_t i = 0; i < n_; ++i) ++cellStart_[CellOf(At(i)) + 1];
    for (std::size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    // fill_ ends up at each cell's end: the end of its live corners from here on.
    // Small rings are not worth retiring corners from.
    retire_ = !small;
    cellPos_.resize(static_cast<std::size_t>(n_)), cellOf_.resize(static_cast<std::size_t>(n_));
    for (std::int32_t i = 0; i < n_; ++i) {
      const std::size_t c = CellOf(At(i));
      cellOf_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(c);
      cellPos_[static_cast<std::size_t>(i)] = fill_[c]++;
      cellItems_[static_cast<std::size_t>(cellPos_[static_cast<std::size_t>(i)])] = i;
      cellXY_[static_cast<std::size_t>(cellPos_[static_cast<std::size_t>(i)])] = {At(i).x, At(i).y};
    }
    live_.assign(static_cast<std::size_t>(n_), 1);
    if (retire_) {
      ownersLive_.assign(edges_.size(), 1);
      boxes_.resize(edges_.size());
      for (std::size_t e = 0; e < edges_.size(); ++e) boxes_[e] = BoxOf(edges_[e]);
    }
  }
  // The searches allow for a corner's cell being off by rounding: a product does.
  int Pcx(double x) const { return std::clamp(ClampToInteger<int>((x - px0_) * pinv_), 0, pnx_ - 1); }
  int Pcy(double y) const { return std::clamp(ClampToInteger<int>((y - py0_) * pinv_), 0, pny_ - 1); }
  std::size_t CellOf(const TriLocal& p) const { return static_cast<std::size_t>(Pcy(p.y)) * pnx_ + Pcx(p.x); }

  // The grid row of each edge as filed (cells i0..i1 of rows j0..j1), listed per
  // row twice: by i0 rising and by i1 falling, so that the edges a scan of the row's
  // cells from a column towards either end would meet come first, each once. The
  // diagonals added later hang in a linked list per row.
  struct RowEdge {
    double y0, y1;
    std::int32_t edge, key;
  };
  struct RowExtra {
    double y0, y1;
    std::int32_t edge, i0, i1, next;
  };
  void FiledCells(const std::array<double, 4>& g, int* i0, int* i1, int* j0, int* j1) const {
    *i0 = grid_.Cx(std::min(g[0], g[2]) - 1e-4), *i1 = grid_.Cx(std::max(g[0], g[2]) + 1e-4);
    *j0 = grid_.Cy(std::min(g[1], g[3]) - 1e-4), *j1 = grid_.Cy(std::max(g[1], g[3]) + 1e-4);
  }
  void BuildRows() {
    const std::size_t nx = static_cast<std::size_t>(grid_.nx), cells = nx * static_cast<std::size_t>(grid_.ny);
    rowLoStart_.assign(cells + 1, 0), rowHiStart_.assign(cells + 1, 0);
    rowExtraHead_.assign(static_cast<std::size_t>(grid_.ny), -1), rowExtra_.clear();
    filed_.resize(edges_.size());
    std::size_t total = 0;
    for (std::size_t e = 0; e < edges_.size(); ++e) {
      auto& f = filed_[e];
      FiledCells(edges_[e], &f[0], &f[1], &f[2], &f[3]);
      for (int j = f[2]; j <= f[3]; ++j) {
        ++rowLoStart_[static_cast<std::size_t>(j) * nx + static_cast<std::size_t>(f[0]) + 1];
        ++rowHiStart_[static_cast<std::size_t>(j) * nx + (nx - 1 - static_cast<std::size_t>(f[1])) + 1];
        ++total;
      }
    }
    for (std::size_t c = 1; c <= cells; ++c) rowLoStart_[c] += rowLoStart_[c - 1], rowHiStart_[c] += rowHiStart_[c - 1];
    rowLo_.resize(total), rowHi_.resize(total);
    rowFill_.assign(rowLoStart_.begin(), rowLoStart_.end() - 1);
    rowFill2_.assign(rowHiStart_.begin(), rowHiStart_.end() - 1);
    for (std::size_t e = 0; e < edges_.size(); ++e) {
      const auto& f = filed_[e];
      const auto& g = edges_[e];
      for (int j = f[2]; j <= f[3]; ++j) {
        const std::size_t lo = static_cast<std::size_t>(j) * nx + static_cast<std::size_t>(f[0]);
        const std::size_t hi = static_cast<std::size_t>(j) * nx + (nx - 1 - static_cast<std::size_t>(f[1]));
        rowLo_[static_cast<std::size_t>(rowFill_[lo]++)] = {g[1], g[3], static_cast<std::int32_t>(e), f[0]};
        rowHi_[static_cast<std::size_t>(rowFill2_[hi]++)] = {g[1], g[3], static_cast<std::int32_t>(e), f[1]};
      }
    }
  }
  void AddRowExtra(std::int32_t e) {
    int i0, i1, j0, j1;
    const auto& g = edges_[static_cast<std::size_t>(e)];
    FiledCells(g, &i0, &i1, &j0, &j1);
    for (int j = j0; j <= j1; ++j) {
      rowExtra_.push_back({g[1], g[3], e, i0, i1, rowExtraHead_[static_cast<std::size_t>(j)]});
      rowExtraHead_[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(rowExtra_.size() - 1);
    }
  }

  // Even-odd test against the piece's own edges that a ray from the point to +x
  // can meet: those a scan of the point's grid row from its cell on would find.
  // The piece's edges straddling the ray's height are even in number, so the
  // crossings at or left of x (the exact complement of the test towards +x) have the
  // same parity. The ray stops at the piece's columns (every edge of the piece is
  // filed within them) and goes towards the nearer of them; with row lists, whose
  // scans are mostly the row's diagonals, towards the nearer end of the row, which
  // meets fewer of those.
  bool InsidePiece(double x, double y, std::int32_t piece) {
    bool inside = false;
    const std::array<int, 2> cols =
        grid_.nx == 1 ? std::array<int, 2>{0, 0} : pieceCols_[static_cast<std::size_t>(piece)];
    const int loCol = cols[0], hiCol = cols[1];
    const int ci = grid_.Cx(x);
    const bool toLow = rows_ ? ci < grid_.nx - 1 - ci : grid_.Cx(x + 1e-4) - loCol < hiCol - grid_.Cx(x - 1e-4);
    auto count = [&](std::int32_t e, double y0, double y1) __attribute__((always_inline)) {
      // Whichever way an owner runs the edge, it straddles the ray's height or not.
      if ((y0 > y) == (y1 > y)) return;
      for (std::int32_t u : owners_[static_cast<std::size_t>(e)]) {
        if (u < 0 || Node(u).piece != piece) continue;
        const TriLocal& b = At(u);
        const TriLocal& a = At(Node(u).next);
        if ((a.y > y) != (b.y > y) && (x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) != toLow)
          inside = !inside;
      }
    };
    if (!rows_) {
      grid_.Row(x, y, toLow, toLow ? loCol : hiCol, [&](std::int32_t e) {
        const auto& g = edges_[static_cast<std::size_t>(e)];
        count(e, g[1], g[3]);
      });
      return inside;
    }
    const int j = grid_.Cy(y);
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(grid_.nx);
    if (toLow) {
      const int c = grid_.Cx(x + 1e-4);
      for (std::int32_t k = rowLoStart_[row + static_cast<std::size_t>(loCol)], end = rowLoStart_[row + grid_.nx];
           k < end; ++k) {
        const RowEdge& r = rowLo_[static_cast<std::size_t>(k)];
        if (r.key > c) break;
        count(r.edge, r.y0, r.y1);
      }
      for (std::int32_t k = rowExtraHead_[static_cast<std::size_t>(j)]; k >= 0; k = rowExtra_[static_cast<std::size_t>(k)].next) {
        const RowExtra& r = rowExtra_[static_cast<std::size_t>(k)];
        if (r.i0 <= c) count(r.edge, r.y0, r.y1);
      }
    } else {
      const int c = grid_.Cx(x - 1e-4);
      for (std::int32_t k = rowHiStart_[row + static_cast<std::size_t>(grid_.nx - 1 - hiCol)], end = rowHiStart_[row + grid_.nx];
           k < end; ++k) {
        const RowEdge& r = rowHi_[static_cast<std::size_t>(k)];
        if (r.key < c) break;
        count(r.edge, r.y0, r.y1);
      }
      for (std::int32_t k = rowExtraHead_[static_cast<std::size_t>(j)]; k >= 0; k = rowExtra_[static_cast<std::size_t>(k)].next) {
        const RowExtra& r = rowExtra_[static_cast<std::size_t>(k)];
        if (r.i1 >= c) count(r.edge, r.y0, r.y1);
      }
    }
    return inside;
  }

  // An edge's box grown by the crossing tolerance, as the crossing test computes it;
  // an edge shorter than 1e-4 along both axes gets one that meets every diagonal's.
  static std::array<double, 4> BoxOf(const std::array<double, 4>& g) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (std::max(std::fabs(g[2] - g[0]), std::fabs(g[3] - g[1])) < 1e-4) return {-inf, inf, -inf, inf};
    return {std::min(g[0], g[2]) - 0.0001, std::max(g[0], g[2]) + 0.0001, std::min(g[1], g[3]) - 0.0001,
            std::max(g[1], g[3]) + 0.0001};
  }

  // A diagonal's terms for the tests against the edges near it.
  struct Diagonal {
    double rx0, ry0, cx0, cy0;  // its ends R and C
    double mx, my, rx, ry;      // midpoint, C - R
    double lo, hi;              // range along the longer axis
    double bx0, bx1, by0, by1;  // box
    double tt, margin;
    bool alongX, longDiagonal;
  };

  // The two point tests of the diagonal against edge e: the edge starts on the
  // diagonal, or the edge runs through the diagonal's midpoint (among the edges whose
  // box's cells meet the midpoint's, as filing by boxes gave it). Each checks the
  // open range along the longer axis before the cross product.
  bool PointTests(const Diagonal& d, std::int32_t e) const {
    const auto& g = edges_[static_cast<std::size_t>(e)];
    const double p = d.alongX ? g[0] : g[1];
    if (p > d.lo && p < d.hi && !(std::fabs(d.rx * (g[1] - d.ry0) - d.ry * (g[0] - d.rx0)) >= 1e-9)) return true;
    const double gx = g[2] - g[0], gy = g[3] - g[1];
    const bool inRange = std::fabs(gx) >= std::fabs(gy) ? d.mx > std::min(g[0], g[2]) && d.mx < std::max(g[0], g[2])
                                                         : d.my > std::min(g[1], g[3]) && d.my < std::max(g[1], g[3]);
    return inRange && !(std::fabs(gx * (d.my - g[1]) - gy * (d.mx - g[0])) >= 1e-9) && grid_.SharesCell(g, d.mx, d.my);
  }

  // Every test of a live edge whose box the quick ones left undecided, kept out of
  // the scan's loop: it keeps the loop's registers free.
  __attribute__((noinline)) bool Meets(const Diagonal& d, std::int32_t e) const {
    const auto& g = edges_[static_cast<std::size_t>(e)];
    if (PointTests(d, e)) return true;
    // Boxes apart by more than the tolerance.
    if (d.bx1 < std::min(g[0], g[2]) - 0.0001 || std::max(g[0], g[2]) < d.bx0 - 0.0001 ||
        d.by1 < std::min(g[1], g[3]) - 0.0001 || std::max(g[1], g[3]) < d.by0 - 0.0001)
      return false;
    auto touches = [&](double x, double y) { return (g[0] == x && g[1] == y) || (g[2] == x && g[3] == y); };
    if (touches(d.rx0, d.ry0) || touches(d.cx0, d.cy0)) return false;
    // TriSegmentsCross past its box test, with the diagonal's terms made once.
    const double gx = g[2] - g[0], gy = g[3] - g[1];
    const double den = d.rx * gy - d.ry * gx;
    if (std::fabs(den) < 1e-18) return false;
    const double t = ((g[0] - d.rx0) * gy - (g[1] - d.ry0) * gx) / den;
    if (!(t >= -d.tt && t <= 1 + d.tt)) return false;
    const double u = ((g[0] - d.rx0) * d.ry - (g[1] - d.ry0) * d.rx) / den;
    const double ls = std::sqrt(gx * gx + gy * gy);
    const double tu = ls > 0 ? 0.0001 / ls : 0;
    return u >= -tu && u <= 1 + tu;
  }

  // The reflex corner's own test (the diagonal runs into its corner) is made when
  // the candidate is gathered; the other tests follow, cheapest first, as each can
  // only reject.
  bool Accepts(std::int32_t ri, std::int32_t ci, std::int32_t piece) {
    const TriLocal& R = At(ri);
    const TriLocal& C = At(ci);
    // At a point the ring visits twice, the diagonal must run into this visit's corner.
    if (!TriEntersCorner(*w_, At(Node(ci).prev), C, At(Node(ci).next), R.x, R.y, s_)) return false;
    // One scan for three tests that each only reject: a crossing edge and the two
    // point tests. The splitter's per-edge and per-cell lambdas are forced inline:
    // left as calls they cost a tenth more.
    Diagonal d;
    d.rx0 = R.x, d.ry0 = R.y, d.cx0 = C.x, d.cy0 = C.y;
    d.mx = (R.x + C.x) / 2, d.my = (R.y + C.y) / 2;
    d.rx = C.x - R.x, d.ry = C.y - R.y;
    d.alongX = std::fabs(d.rx) >= std::fabs(d.ry);
    d.lo = d.alongX ? std::min(R.x, C.x) : std::min(R.y, C.y);
    d.hi = d.alongX ? std::max(R.x, C.x) : std::max(R.y, C.y);
    const double lr = std::sqrt(d.rx * d.rx + d.ry * d.ry);
    d.tt = lr > 0 ? 0.0001 / lr : 0;
    d.bx0 = std::min(R.x, C.x), d.bx1 = std::max(R.x, C.x), d.by0 = std::min(R.y, C.y), d.by1 = std::max(R.y, C.y);
    // Boxes apart by more than the tolerance reject first. A point the two
    // point-on-segment tests pass lies within 1e-9 / (the segment's longer extent) of
    // the other's box, so with both extents past 1e-4 those tests cannot pass for
    // boxes apart; a shorter diagonal takes the tests in full, a shorter edge has
    // no box.
    d.longDiagonal = std::max(std::fabs(d.rx), std::fabs(d.ry)) >= 1e-4;
    // Sides of the diagonal's line (d / lr the distance): an edge beyond the margin
    // on one side meets the line farther than the tolerance from its ends and, long
    // enough, keeps the midpoint off it; an edge from R or C with its other end
    // beyond the margin is no crossing, and the midpoint test's cross product is
    // about d / 2 there.
    d.margin = d.longDiagonal ? 2e-4 * lr : std::numeric_limits<double>::infinity();
    const double rx = d.rx, ry = d.ry, margin = d.margin;
    // The piece's own edges at R and C touch the diagonal at an end, so only the
    // point tests can reject them, and not with their other end off the diagonal's
    // line: settled here, the scan passes over them.
    const std::int32_t own[4] = {Node(Node(ri).prev).edge, Node(ri).edge, Node(Node(ci).prev).edge, Node(ci).edge};
    for (const std::int32_t e : own) {
      const auto& g = edges_[static_cast<std::size_t>(e)];
      const bool fromEnd = (g[0] == R.x && g[1] == R.y) || (g[0] == C.x && g[1] == C.y);
      const double qx = fromEnd ? g[2] : g[0], qy = fromEnd ? g[3] : g[1];
      if (!(std::fabs(rx * (qy - R.y) - ry * (qx - R.x)) > margin) && Meets(d, e)) return false;
    }
    for (const std::int32_t e : own) grid_.SkipNext(e);  // only when the scan follows
    using Grid = TriEdgeGrid;
    // The tests of an edge whose box the diagonal's meets: the edge wholly beyond
    // the margin on one side passes when long enough; an edge from R or C whose
    // other end lies beyond the margin passes; the rest take the crossing test.
    auto near = [&](const std::array<double, 4>& g, std::int32_t e) __attribute__((always_inline)) {
      const double d0 = rx * (g[1] - R.y) - ry * (g[0] - R.x), d1 = rx * (g[3] - R.y) - ry * (g[2] - R.x);
      if (d0 > margin ? d1 > margin : d0 < -margin && d1 < -margin) {
        if (std::max(std::fabs(g[2] - g[0]), std::fabs(g[3] - g[1])) >= 1e-4) return false;
      } else if (d0 == 0 ? std::fabs(d1) > margin && ((g[0] == R.x && g[1] == R.y) || (g[0] == C.x && g[1] == C.y))
                         : d1 == 0 && std::fabs(d0) > margin &&
                               ((g[2] == R.x && g[3] == R.y) || (g[2] == C.x && g[3] == C.y))) {
        return false;
      }
      return Meets(d, e);
    };
    bool hit;
    if (retire_) {
      // The first tests, made without a branch: a finished piece's edge (it lies
      // outside the piece but for shared points, so no later diagonal meets it
      // either) is dropped; of the others, the few that the box test or the
      // sides of a long edge do not settle are looked at further.
      hit = grid_.ScanQuick(
          R.x, R.y, C.x, C.y,
          [&](std::int32_t e) __attribute__((always_inline)) {
            const double* b = boxes_[static_cast<std::size_t>(e)].data();
            const bool apart = (d.bx1 < b[0]) | (b[1] < d.bx0) | (d.by1 < b[2]) | (b[3] < d.by0);
            const bool look = !apart | !d.longDiagonal;
            const bool dead = ownersLive_[static_cast<std::size_t>(e)] == 0;
            return dead ? 2 : static_cast<int>(look);
          },
          [&](std::int32_t e) {
            const auto& g = edges_[static_cast<std::size_t>(e)];
            const double* b = boxes_[static_cast<std::size_t>(e)].data();
            if (d.bx1 < b[0] || b[1] < d.bx0 || d.by1 < b[2] || b[3] < d.by0) return PointTests(d, e);
            return near(g, e);
          });
    } else {
      // Small rings keep no boxes: each is made as it is met.
      hit = grid_.Scan(R.x, R.y, C.x, C.y, [&](std::int32_t e) __attribute__((always_inline)) {
        const auto& g = edges_[static_cast<std::size_t>(e)];
        const std::array<double, 4> b = BoxOf(g);
        if (d.bx1 < b[0] || b[1] < d.bx0 || d.by1 < b[2] || b[3] < d.by0)
          return !d.longDiagonal && PointTests(d, e) ? Grid::kHit : Grid::kPass;
        return near(g, e) ? Grid::kHit : Grid::kPass;
      });
    }
    if (hit) return false;
    return skipInside_ || InsidePiece(d.mx, d.my, piece);
  }

  // The reflex corner a diagonal is sought from: its node, neighbours and point,
  // and TriEntersCorner at it with its corner's terms made once. The terms carry
  // the ring's sign (1 or -1): a product by it is exact.
  struct TriFrom {
    TriLocal R;
    std::int32_t ri, rn, rp, rpoint;
    double ax, ay, bx, by;
    bool convex;
    __attribute__((always_inline)) bool Enters(double dx, double dy) const {
      const double cn = bx * dy - by * dx, cp = dx * ay - dy * ax;
      return convex ? cn > 0 && cp > 0 : cn > 0 || cp > 0;
    }
    // The same without a branch.
    __attribute__((always_inline)) bool EntersWithout(double dx, double dy) const {
      const double cn = bx * dy - by * dx, cp = dx * ay - dy * ax;
      const bool n = cn > 0, p = cp > 0;
      return (n & p) | ((n | p) & !convex);
    }
  };
  TriFrom From(std::int32_t ri) {
    TriFrom f{At(ri), ri, Node(ri).next, Node(ri).prev, Node(ri).corner.point, 0, 0, 0, 0, false};
    const TriLocal& Rp = At(f.rp);
    const TriLocal& Rn = At(f.rn);
    f.ax = Rp.x - f.R.x, f.ay = Rp.y - f.R.y, f.bx = Rn.x - f.R.x, f.by = Rn.y - f.R.y;
    f.convex = s_ * (f.bx * f.ay - f.by * f.ax) >= 0;
    f.ax *= s_, f.ay *= s_, f.bx *= s_, f.by *= s_;
    return f;
  }
  // The position of a corner in the piece's order, from the piece's start origin.
  std::int32_t Pos(std::int32_t o, std::int32_t startOrigin) const {
    const std::int32_t k = o - startOrigin;
    return k < 0 ? k + n_ : k;
  }
  // Covers the rounding of a corner's cell near R.
  double Margin(const TriLocal& R) const {
    return 1e-3 * pcell_ + 1e-9 * (std::fabs(R.x) + std::fabs(R.y) + std::fabs(px0_) + std::fabs(py0_));
  }

  // A diagonal from the reflex corner ri that the piece accepts, or -1: candidates
  // nearest first, the first in the piece's order among equals. The accepted corner
  // is mostly a few nodes away along the piece: those are tried first, and then
  // only the corners nearer than the accepted one need a look.
  std::int32_t FindDiagonal(std::int32_t ri, std::int32_t piece, std::int32_t startOrigin) {
    const TriFrom from = From(ri);
    const TriLocal& R = from.R;
    const std::int32_t rn = from.rn, rp = from.rp, rpoint = from.rpoint;
    // The nodes along the piece, kept in candidate order as they come.
    nearN_ = 0;
    auto local = [&](std::int32_t u) __attribute__((always_inline)) {
      if (Node(u).corner.point == rpoint) return;
      const TriLocal& c = At(u);
      const double dx = c.x - R.x, dy = c.y - R.y;
      if (!from.Enters(dx, dy)) return;
      const TriPieceCandidate cand{dx * dx + dy * dy, Pos(Node(u).origin, startOrigin), u};
      int k = nearN_++;
      for (; k > 0 && Before(cand, near_[static_cast<std::size_t>(k - 1)]); --k)
        near_[static_cast<std::size_t>(k)] = near_[static_cast<std::size_t>(k - 1)];
      near_[static_cast<std::size_t>(k)] = cand;
    };
    std::int32_t f = rn;
    for (int k = 0; k < kNear && (f = Node(f).next) != rp; ++k) local(f);
    if (f != rp)
      for (std::int32_t b = rp, k = 0; k < kNear && (b = Node(b).prev) != f; ++k) local(b);
    // Candidates in order: before each node along the piece, the corners between it
    // and the one before it, all within its distance.
    const double margin = Margin(R);
    const int cy = Pcy(R.y);
    for (int x = 0; x < nearN_; ++x) {
      const TriPieceCandidate& X = near_[static_cast<std::size_t>(x)];
      const TriPieceCandidate* after = x > 0 ? &near_[static_cast<std::size_t>(x - 1)] : nullptr;
      // In each row of cells, the disc's chord. The margin covers the rounding of a
      // corner's cell, the relative slack that of the distances. The corner's point
      // is tested before its nodes are read: most corners there are farther or behind R.
      const double d = std::sqrt(X.d2), slack = margin + 1e-7 * d;
      heap_.clear();
      for (int j = Pcy(R.y - d - slack), j1 = Pcy(R.y + d + slack); j <= j1; ++j) {
        const double gap = (j < cy ? R.y - (py0_ + (j + 1) * pcell_) : j > cy ? py0_ + j * pcell_ - R.y : 0) - margin;
        const double w = (gap > 0 ? std::sqrt(std::max(0.0, X.d2 - gap * gap)) : d) + slack;
        // The row's cells lie side by side in the lists: one run over them all,
        // the retired corners (with no nodes left) included.
        const std::size_t row = static_cast<std::size_t>(j) * pnx_;
        // The distance and enter tests pass few corners, unpredictably: the run is
        // filtered without a branch into a list of those that pass, and only they
        // are looked at further.
        const std::int32_t k0 = cellStart_[row + Pcx(R.x - w)], k1 = cellStart_[row + Pcx(R.x + w) + 1];
        std::int32_t* passed = passed_.data();
        std::size_t count = 0;
        for (std::int32_t k = k0; k < k1; ++k) {
          const auto& p = cellXY_[static_cast<std::size_t>(k)];
          const double dx = p[0] - R.x, dy = p[1] - R.y, d2 = dx * dx + dy * dy;
          passed[count] = k;
          count += (d2 <= X.d2) & from.EntersWithout(dx, dy);
        }
        for (std::size_t q = 0; q < count; ++q) {
          const std::int32_t k = passed[q];
          const double dx = cellXY_[static_cast<std::size_t>(k)][0] - R.x, dy = cellXY_[static_cast<std::size_t>(k)][1] - R.y;
          const double d2 = dx * dx + dy * dy;
          const std::int32_t o = cellItems_[static_cast<std::size_t>(k)];
          std::int32_t u = firstNode_[static_cast<std::size_t>(o)];
          while (u >= 0 && Node(u).piece != piece) u = Node(u).twin;
          if (u < 0 || u == rn || u == rp || Node(u).corner.point == rpoint) continue;
          const TriPieceCandidate cand{d2, Pos(o, startOrigin), u};
          if (Before(cand, X) && (!after || Before(*after, cand))) heap_.push_back(cand);
        }
      }
      std::sort(heap_.begin(), heap_.end(), Before);
      for (const TriPieceCandidate& c : heap_)
        if (Accepts(ri, c.node, piece)) return c.node;
      if (Accepts(ri, X.node, piece)) return X.node;
    }
    return FindDiagonalFar(from, piece, startOrigin);
  }

  // The search when no corner along the piece near R is accepted: candidates
  // gathered in growing square rings of cells, those up to the last tried left out.
  std::int32_t FindDiagonalFar(const TriFrom& from, std::int32_t piece, std::int32_t startOrigin) {
    const TriLocal& R = from.R;
    const std::int32_t ri = from.ri, rn = from.rn, rp = from.rp, rpoint = from.rpoint;
    auto later = [](const TriPieceCandidate& a, const TriPieceCandidate& b) {
      return a.d2 != b.d2 ? a.d2 > b.d2 : a.pos > b.pos;
    };
    heap_.clear();
    const int cx = Pcx(R.x), cy = Pcy(R.y);
    const int last = std::max(pnx_, pny_) - 1;  // every cell lies within this ring
    auto gather = [&](int i, int j) __attribute__((always_inline)) {
      const std::size_t cell = static_cast<std::size_t>(j) * pnx_ + i;
      for (std::int32_t k = cellStart_[cell]; k < fill_[cell]; ++k) {
        const std::int32_t o = cellItems_[static_cast<std::size_t>(k)];
        for (std::int32_t u = firstNode_[static_cast<std::size_t>(o)]; u >= 0; u = Node(u).twin) {
          if (Node(u).piece != piece) continue;
          if (u != ri && u != rn && u != rp && Node(u).corner.point != rpoint) {
            const TriLocal& c = At(u);
            const double dx = c.x - R.x, dy = c.y - R.y;
            if (!from.Enters(dx, dy)) break;  // cannot enter at R
            const TriPieceCandidate cand{dx * dx + dy * dy, Pos(o, startOrigin), u};
            if (nearN_ > 0 && !Before(near_[static_cast<std::size_t>(nearN_ - 1)], cand)) break;  // tried
            heap_.push_back(cand);
            std::push_heap(heap_.begin(), heap_.end(), later);
          }
          break;  // a piece holds each corner of the ring once
        }
      }
    };
    for (int layer = 0; layer <= last; ++layer) {
      if (layer == 0) {
        gather(cx, cy);
      } else {
        // The ring of cells, clipped to the grid.
        const int i0 = std::max(cx - layer, 0), i1 = std::min(cx + layer, pnx_ - 1);
        const int j0 = std::max(cy - layer + 1, 0), j1 = std::min(cy + layer - 1, pny_ - 1);
        if (cy - layer >= 0)
          for (int i = i0; i <= i1; ++i) gather(i, cy - layer);
        if (cy + layer < pny_)
          for (int i = i0; i <= i1; ++i) gather(i, cy + layer);
        if (cx - layer >= 0)
          for (int j = j0; j <= j1; ++j) gather(cx - layer, j);
        if (cx + layer < pnx_)
          for (int j = j0; j <= j1; ++j) gather(cx + layer, j);
      }
      // Every corner nearer than the block's border is in; the margin covers the
      // rounding of a corner's cell.
      double safe2 = 1e300;
      if (layer < last) {
        const double left = R.x - (px0_ + (cx - layer) * pcell_), right = px0_ + (cx + layer + 1) * pcell_ - R.x;
        const double low = R.y - (py0_ + (cy - layer) * pcell_), high = py0_ + (cy + layer + 1) * pcell_ - R.y;
        const double safe = std::min({left, right, low, high}) - Margin(R);
        safe2 = safe > 0 ? safe * safe : -1;
      }
      while (!heap_.empty() && heap_.front().d2 <= safe2) {
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const std::int32_t c = heap_.back().node;
        heap_.pop_back();
        if (Accepts(ri, c, piece)) return c;
      }
    }
    return -1;
  }

  // A node of a finished piece leaves its corner's list of nodes, and a corner left
  // with none leaves its cell: searches then skip what no later piece holds.
  void Retire(std::int32_t u) {
    --ownersLive_[static_cast<std::size_t>(Node(u).edge)];
    const std::int32_t o = Node(u).origin;
    std::int32_t* link = &firstNode_[static_cast<std::size_t>(o)];
    while (*link != u) link = &Node(*link).twin;
    *link = Node(u).twin;
    if (--live_[static_cast<std::size_t>(o)] > 0) return;
    const std::size_t cell = static_cast<std::size_t>(cellOf_[static_cast<std::size_t>(o)]);
    const std::int32_t k = cellPos_[static_cast<std::size_t>(o)], last = --fill_[cell];
    const std::int32_t moved = cellItems_[static_cast<std::size_t>(last)];
    cellItems_[static_cast<std::size_t>(k)] = moved;
    cellXY_[static_cast<std::size_t>(k)] = cellXY_[static_cast<std::size_t>(last)];
    cellPos_[static_cast<std::size_t>(moved)] = k;
    // Runs over whole rows read the retired slots too: too far to be taken.
    cellXY_[static_cast<std::size_t>(last)] = {kFar, kFar};
  }

  // The diagonal i-c: the piece from c round to i keeps the nodes, the piece from
  // i round to c gets new end nodes; the smaller side takes a new piece number.
  void Split(std::int32_t i, std::int32_t c) {
    const TriLocal& a = At(i);
    const TriLocal& b = At(c);
    const std::int32_t e = static_cast<std::int32_t>(edges_.size());
    edges_.push_back({a.x, a.y, b.x, b.y});
    grid_.Insert(e, edges_.back());
    if (rows_) AddRowExtra(e);
    if (retire_) ownersLive_.push_back(2), boxes_.push_back(BoxOf(edges_.back()));
    const std::int32_t i2 = static_cast<std::int32_t>(nodes_.size()), c2 = i2 + 1;
    TriPieceNode ni = Node(i), nc = Node(c);
    ni.twin = firstNode_[static_cast<std::size_t>(ni.origin)];
    firstNode_[static_cast<std::size_t>(ni.origin)] = i2;
    nc.twin = firstNode_[static_cast<std::size_t>(nc.origin)];
    firstNode_[static_cast<std::size_t>(nc.origin)] = c2;
    if (retire_) ++live_[static_cast<std::size_t>(ni.origin)], ++live_[static_cast<std::size_t>(nc.origin)];
    ni.prev = c2;  // ni.next stays
    nc.next = i2;  // nc.prev stays
    nc.corner.segment = -1;
    nc.edge = e;
    nodes_.push_back(ni);
    nodes_.push_back(nc);
    Node(ni.next).prev = i2;
    Node(nc.prev).next = c2;
    for (std::int32_t& u : owners_[static_cast<std::size_t>(ni.edge)])
      if (u == i) u = i2;
    owners_.push_back({i, c2});
    Node(i).next = c, Node(c).prev = i;
    Node(i).corner.segment = -1;
    Node(i).edge = e;
    // Which side is smaller: walk both at once.
    std::int32_t u = c, v = i2;
    while (u != i && v != c2) u = Node(u).next, v = Node(v).next;
    const std::int32_t fresh = pieces_++;
    const std::int32_t from = u == i ? c : i2, to = u == i ? i : c2;
    if (grid_.nx == 1) {  // one column: nothing to keep
      for (std::int32_t k = from;; k = Node(k).next) {
        Node(k).piece = fresh;
        if (k == to) break;
      }
    } else {
      double lo = 1e300, hi = -1e300;
      for (std::int32_t k = from;; k = Node(k).next) {
        Node(k).piece = fresh;
        const double x = At(k).x;
        lo = std::min(lo, x), hi = std::max(hi, x);
        if (k == to) break;
      }
      // The other side keeps its piece's columns: they still hold it.
      pieceCols_.push_back({grid_.Cx(lo - 1e-4), grid_.Cx(hi + 1e-4)});
    }
    todo_.push_back({i2, Node(i2).piece});
    todo_.push_back({c, Node(c).piece});
  }

  const TriWork* w_ = nullptr;
  double s_ = 1;
  std::int32_t n_ = 0, pieces_ = 0;
  bool built_ = false, retire_ = false, rows_ = false, skipInside_ = false;
  std::vector<TriPieceNode> nodes_;
  std::vector<std::array<double, 4>> edges_;
  std::vector<std::array<std::int32_t, 2>> owners_;
  std::vector<std::int32_t> firstNode_;
  std::vector<std::pair<std::int32_t, std::int32_t>> todo_;  // start node, piece
  std::vector<TriPieceCandidate> heap_;
  std::array<TriPieceCandidate, 2 * kNear> near_;
  int nearN_ = 0;
  // The points of cellItems_, for a distance test before the corner's nodes are read.
  std::vector<std::array<double, 2>> cellXY_;
  std::vector<std::int32_t> passed_;  // the positions in cellItems_ a row's filter passes
  TriEdgeGrid grid_;
  double px0_ = 0, py0_ = 0, pcell_ = 1, pinv_ = 1;
  int pnx_ = 1, pny_ = 1;
  std::vector<std::int32_t> cellStart_, cellItems_, fill_, cellPos_, cellOf_, live_;
  // Per edge, with retiring (small rings do without): its owners in unfinished
  // pieces, and its box (see BoxOf).
  std::vector<std::int8_t> ownersLive_;
  std::vector<std::array<double, 4>> boxes_;
  std::vector<std::int32_t> rowLoStart_, rowHiStart_, rowExtraHead_, rowFill_, rowFill2_;
  std::vector<RowEdge> rowLo_, rowHi_;
  std::vector<RowExtra> rowExtra_;
  std::vector<std::array<int, 4>> filed_;
  // Per piece, on grids of more than one column: the columns its edges are filed within.
  std::vector<std::array<int, 2>> pieceCols_;
};

// Splits the ring into convex pieces by diagonals from its reflex corners.
void TriConvexPieces(const TriWork& w, const TriRing& ring, double s, bool proper, TriPieceList* out) {
  thread_local TriPieceSplitter splitter;  // keeps its buffers from face to face
  splitter.Run(w, s, ring, proper, out);
}

// Ear clipping, for a piece that kept a reflex corner: the methods below only suit
// convex rings.
void TriClipEars(const TriWork& w, TriRing r, double s, TriPieceList* out) {
  auto turn = [&](const TriLocal& a, const TriLocal& b, const TriLocal& c) {
    return s * ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x));
  };
  while (r.size() > 3) {
    const std::size_t n = r.size();
    std::size_t best = n;
    for (std::size_t i = 0; i < n && best == n; ++i) {
      const TriLocal &a = w.at(r[(i + n - 1) % n].point), &b = w.at(r[i].point), &c = w.at(r[(i + 1) % n].point);
      if (turn(a, b, c) <= 0) continue;
      bool inside = false;
      for (std::size_t k = 0; k < n && !inside; ++k) {
        if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
        const TriLocal& p = w.at(r[k].point);
        if ((p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) || (p.x == c.x && p.y == c.y)) continue;
        inside = turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
      }
      if (!inside) best = i;
    }
    if (best == n) best = 0;  // degenerate: cut anyway rather than loop
    const std::size_t pi = (best + n - 1) % n, ni = (best + 1) % n;
    out->AddTriangle(r[pi], r[best], {r[ni].point, -1});
    r[pi].segment = -1;
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(best));
  }
  if (r.size() == 3)
    out->AddTriangle(r[0], r[1], r[2]);
  else
    out->AddRing(r);
}

// Cuts a ring into triangles: 0 a zigzag, 1 a fan from the first corner, 2 a strip.
void TriCutRing(const TriWork& w, TriRing&& ring, double s, std::uint8_t method, TriPieceList* out) {
  const std::size_t n = ring.size();
  if (n == 3) {
    out->AddTriangle(ring[0], ring[1], ring[2]);
    return;
  }
  if (n < 3) {
    out->AddRing(ring);
    return;
  }
  if (TriHasReflex(w, ring, s)) {
    TriClipEars(w, std::move(ring), s, out);
    return;
  }
  thread_local std::vector<std::size_t> next, prev;  // reused from ring to ring
  thread_local std::vector<std::int32_t> seg;
  next.resize(n), prev.resize(n), seg.resize(n);
  for (std::size_t i = 0; i < n; ++i) next[i] = (i + 1) % n, prev[i] = (i + n - 1) % n, seg[i] = ring[i].segment;
  std::size_t size = n, alive = 0;
  // The triangle at c: c, its next, the one after; the middle corner goes.
  auto cut = [&](std::size_t c) {
    const std::size_t m = next[c], e = next[m];
    out->AddTriangle({ring[c].point, seg[c]}, {ring[m].point, seg[m]}, {ring[e].point, -1});
    next[c] = e, prev[e] = c, seg[c] = -1;
    alive = c;
    --size;
  };
  if (method == 1) {
    while (size > 3) cut(0);
  } else if (method == 2) {
    std::size_t b = prev[0];
    bool even = size % 2 == 0;
    cut(b);
    while (size > 3) {
      if (even) {
        cut(b);
      } else {
        const std::size_t bb = prev[b];
        cut(bb);
        b = bb;
      }
      even = !even;
    }
  } else {
    std::size_t c = 0;
    while (size > 3) {
      const std::size_t e = next[next[c]];
      cut(c);
      c = e;
    }
  }
  out->AddTriangle({ring[alive].point, seg[alive]}, {ring[next[alive]].point, seg[next[alive]]},
                   {ring[next[next[alive]]].point, seg[next[next[alive]]]});
}

// Corner marks: a corner on the straight run between the nearest marked corners
// before and after it is flat. At least three corners stay marked.
void TriMarkFlatCorners(const TriWork& w, std::span<TriCorner> r) {
  const std::size_t n = r.size();
  for (TriCorner& c : r) c.flat = 0;
  std::size_t marked = n;
  for (std::size_t i = 0; i < n && marked > 3; ++i) {
    auto before = [n](std::size_t k) { return k ? k - 1 : n - 1; };
    auto after = [n](std::size_t k) { return k + 1 < n ? k + 1 : 0; };
    std::size_t b = before(i), a = after(i);
    while (b != i && r[b].flat) b = before(b);
    while (a != i && r[a].flat) a = after(a);
    if (a == i || b == i || a == b) continue;
    const TriLocal &p = w.at(r[i].point), &pb = w.at(r[b].point), &pa = w.at(r[a].point);
    if (TriPointOnSegment(p.x, p.y, pb.x, pb.y, pa.x, pa.y)) r[i].flat = 1, --marked;
  }
}

// Joins every flat corner of a convex ring to the nearest corner off its straight
// run, so that no triangle cut from the ring is degenerate.
void TriConnectFlatPoints(const TriWork& w, TriRing ring, std::vector<TriRing>* out) {
  if (ring.size() <= 3 || std::none_of(ring.begin(), ring.end(), [](const TriCorner& c) { return c.flat != 0; })) {
    for (TriCorner& c : ring) c.flat = 0;
    out->push_back(std::move(ring));  // nothing to join
    return;
  }
  std::vector<TriRing> todo;
  todo.push_back(std::move(ring));
  while (!todo.empty()) {
    TriRing r = std::move(todo.back());
    todo.pop_back();
    const std::size_t n = r.size();
    std::size_t i = 0;
    while (i < n && !r[i].flat) ++i;
    if (i == n || n <= 3) {
      for (TriCorner& c : r) c.flat = 0;
      out->push_back(std::move(r));
      continue;
    }
    std::size_t b = (i + n - 1) % n, a = (i + 1) % n;
    while (b != i && r[b].flat) b = (b + n - 1) % n;
    while (a != i && r[a].flat) a = (a + 1) % n;
    const TriLocal& p = w.at(r[i].point);
    std::size_t best = n;
    double bestD = 0;
    for (std::size_t k = (a + 1) % n; k != b && k != i; k = (k + 1) % n) {
      const TriLocal& q = w.at(r[k].point);
      const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
      if (best == n || d < bestD) best = k, bestD = d;
    }
    if (best == n) {
      r[i].flat = 0;  // nothing off its run: left as it is
      todo.push_back(std::move(r));
      continue;
    }
    TriRing first, second;
    TriSplitRing(r, best, i, &first, &second);
    first.front().flat = first.back().flat = 0;
    second.front().flat = second.back().flat = 0;
    todo.push_back(std::move(second));
    todo.push_back(std::move(first));
  }
}

// Appends the points of a face's first outline in ring order; nothing when it is broken.
void TriFirstRingPoints(const ObjectRecord& o, std::int32_t f, std::vector<std::int32_t>* out) {
  const std::size_t base = out->size();
  const std::int32_t k = o.faces[f].firstOutline;
  if (k < 0 || k > o.lastOutline) return;
  const std::int32_t first = o.outlines[k].firstSegment;
  for (std::int32_t s = first; s >= 0 && s <= o.lastSegment;) {
    out->push_back(o.segments[s].startPoint);
    s = o.segments[s].next;
    if (s == first) return;
    if (out->size() - base > static_cast<std::size_t>(o.lastSegment)) break;
  }
  out->resize(base);
}

bool TriRingsOpposite(std::span<const std::int32_t> a, std::span<const std::int32_t> b) {
  const std::size_t n = a.size();
  if (n == 0 || b.size() != n) return false;
  const auto at = std::find(b.begin(), b.end(), a[0]);
  if (at == b.end()) return false;
  const std::size_t k = static_cast<std::size_t>(at - b.begin());
  for (std::size_t m = 1; m < n; ++m)
    if (b[(k + n - m) % n] != a[m]) return false;
  return true;
}

// A surface made of faces paired back to back: the two sides get points of their
// own so that each side's faces are drawn and lit apart. Nothing changes unless
// every face has a partner. False on a memory failure.
bool TriSeparateTwoSided(ObjectRecord& o) {
  const std::int32_t faceCount = o.lastFace + 1;
  if (faceCount < 2) return true;
  // The faces' first rings one after another: face f's from ringStart[f] to ringStart[f + 1].
  std::vector<std::int32_t> ringFlat, ringStart(static_cast<std::size_t>(faceCount) + 1, 0);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    TriFirstRingPoints(o, f, &ringFlat);
    ringStart[static_cast<std::size_t>(f) + 1] = static_cast<std::int32_t>(ringFlat.size());
  }
  auto ringPoints = [&](std::int32_t f) {
    const std::size_t from = static_cast<std::size_t>(ringStart[static_cast<std::size_t>(f)]);
    return std::span<const std::int32_t>(ringFlat.data() + from, static_cast<std::size_t>(ringStart[static_cast<std::size_t>(f) + 1]) - from);
  };
  std::vector<std::int32_t> partner(static_cast<std::size_t>(faceCount), -1);
  for (std::int32_t f = 0; f < faceCount; ++f) {
    if (partner[static_cast<std::size_t>(f)] >= 0) continue;
    for (std::int32_t g = f + 1; g < faceCount; ++g)
      if (partner[static_cast<std::size_t>(g)] < 0 &&
          TriRingsOpposite(ringPoints(f), ringPoints(g))) {
        partner[static_cast<std::size_t>(f)] = g, partner[static_cast<std::size_t>(g)] = f;
        break;
      }
    if (partner[static_cast<std::size_t>(f)] < 0) return true;
  }
  auto faceOfSegment = [&](std::int32_t s) -> std::int32_t {
    if (s < 0 || s > o.lastSegment) return -1;
    const std::int32_t k = o.segments[s].outline;
    return k < 0 || k > o.lastOutline ? -1 : o.outlines[k].face;
  };
  auto firstRing = [&](std::int32_t f) {
    std::vector<std::int32_t> segs;
    const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
    for (std::int32_t s = first; segs.size() < ringPoints(f).size(); s = o.segments[s].next)
      segs.push_back(s);
    return segs;
  };
  // Mates between partners go.
  for (std::int32_t f = 0; f < faceCount; ++f)
    for (std::int32_t s : firstRing(f)) {
      const std::int32_t m = o.segments[s].mate;
      if (m >= 0 && faceOfSegment(m) == partner[static_cast<std::size_t>(f)]) {
        o.segments[s].mate = -1;
        if (m <= o.lastSegment && o.segments[m].mate == s) o.segments[m].mate = -1;
      }
    }
  // Sides spread from the first pair across the remaining mates.
  std::vector<std::int8_t> side(static_cast<std::size_t>(faceCount), -1);
  side[0] = 0;
  side[static_cast<std::size_t>(partner[0])] = 1;
  for (bool changed = true; changed;) {
    changed = false;
    for (std::int32_t f = 0; f < faceCount; ++f) {
      if (side[static_cast<std::size_t>(f)] < 0) continue;
      for (std::int32_t s : firstRing(f)) {
        const std::int32_t g = faceOfSegment(o.segments[s].mate);
        if (g >= 0 && g < faceCount && side[static_cast<std::size_t>(g)] < 0) {
          side[static_cast<std::size_t>(g)] = side[static_cast<std::size_t>(f)];
          changed = true;
        }
      }
    }
  }
  for (std::int8_t v : side)
    if (v < 0) return true;
  const std::int32_t count = o.lastPoint + 1;
  if (GrowObjectPoints(&o, count)) {
    ReportMemoryError(kPartPoints, count);
    return false;
  }
  for (std::int32_t p = 0; p < count; ++p) o.points[count + p] = o.points[p];
  o.lastPoint = 2 * count - 1;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const std::int32_t f = faceOfSegment(s);
    if (f >= 0 && f < faceCount && side[static_cast<std::size_t>(f)] == 1 && o.segments[s].startPoint >= 0)
      o.segments[s].startPoint += count;
  }
  return true;
}

// The diagonal a quadrilateral is split along, by the corner normals: 0 for
// V0-V2, 1 for V1-V3.
int TriQuadDiagonal(const ObjectRecord& o, const TriRing& q, const std::vector<float>& normals) {
  double n[4][3];
  for (int i = 0; i < 4; ++i) {
    const std::int32_t p = q[static_cast<std::size_t>(i)].point;
    if (!normals.empty()) {
      for (int k = 0; k < 3; ++k) n[i][k] = normals[static_cast<std::size_t>(p) * 3 + k];
    } else {
      n[i][0] = n[i][1] = n[i][2] = 0;
      for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
        const SegmentRecord& r = o.segments[s];
        if (r.startPoint != p || r.previous < 0 || r.next < 0) continue;
        double a[3], b[3], c[3];
        TriSub(o.points[o.segments[r.previous].startPoint], o.points[p], a);
        TriSub(o.points[o.segments[r.next].startPoint], o.points[p], b);
        TriCross(a, b, c);
        for (int k = 0; k < 3; ++k) n[i][k] += c[k];
      }
      TriNormalize(n[i]);
    }
  }
  const double d02 = n[0][0] * n[2][0] + n[0][1] * n[2][1] + n[0][2] * n[2][2];
  const double d13 = n[1][0] * n[3][0] + n[1][1] * n[3][1] + n[1][2] * n[3][2];
  return d02 < d13 ? 1 : 0;
}

std::vector<float> TriPointNormals(const ObjectRecord& o) {
  std::vector<float> out(static_cast<std::size_t>(o.lastPoint + 1) * 3, 0.0f);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& r = o.segments[s];
    if (r.startPoint < 0 || r.previous < 0 || r.next < 0) continue;
    double a[3], b[3], c[3];
    TriSub(o.points[o.segments[r.previous].startPoint], o.points[r.startPoint], a);
    TriSub(o.points[o.segments[r.next].startPoint], o.points[r.startPoint], b);
    TriCross(a, b, c);
    for (int k = 0; k < 3; ++k) out[static_cast<std::size_t>(r.startPoint) * 3 + k] += static_cast<float>(c[k]);
  }
  for (std::size_t p = 0; p + 2 < out.size(); p += 3) {
    const float l = std::sqrt(out[p] * out[p] + out[p + 1] * out[p + 1] + out[p + 2] * out[p + 2]);
    if (l > 0) out[p] /= l, out[p + 1] /= l, out[p + 2] /= l;
  }
  return out;
}

// A grid for the self-crossing search that files each edge only in the cells its
// segment passes through (with a small margin), not every cell of its box: two
// edges that cross share the cell of their crossing point, and a jagged ring's
// edges, long beside their neighbours' spacing, then meet far fewer others.
// Each cell lists its edges in ascending order; edgeSlots keeps where each of an
// edge's entries went, so that the edges after it in a cell are read without a search.
struct TriCrossingGrid {
  double x0 = 0, y0 = 0, cell = 1;
  int nx = 1, ny = 1;
  std::vector<std::int32_t> cellStart, cellItems, edgeStart, edgeCells, edgeSlots, stamp, heads;
  std::vector<std::array<std::int32_t, 2>> links;  // edge, next in the cell
  int Cx(double x) const { return std::clamp(ClampToInteger<int>((x - x0) / cell), 0, nx - 1); }
  int Cy(double y) const { return std::clamp(ClampToInteger<int>((y - y0) / cell), 0, ny - 1); }
  // f(cell) for each cell whose square, widened by the margin, the segment meets
  // (a few more near the ends are harmless).
  template <class F>
  void Walk(const std::array<double, 4>& e, F f) const {
    constexpr double m = 1e-4;
    double ax = e[0], ay = e[1], bx = e[2], by = e[3];
    if (bx < ax) std::swap(ax, bx), std::swap(ay, by);
    const int i0 = Cx(ax - m), i1 = Cx(bx + m);
    const double dx = bx - ax, slope = dx > 0 ? (by - ay) / dx : 0;
    for (int i = i0; i <= i1; ++i) {
      double lo = ay, hi = by;
      if (i0 < i1 && dx > 0 && std::isfinite(slope)) {  // the part of the segment within the column, widened
        const double xa = i == i0 ? ax : std::max(ax, x0 + i * cell - m);
        const double xb = i == i1 ? bx : std::min(bx, x0 + (i + 1) * cell + m);
        lo = ay + (xa - ax) * slope, hi = ay + (xb - ax) * slope;
      }
      if (lo > hi) std::swap(lo, hi);
      const int j0 = Cy(lo - m), j1 = Cy(hi + m);
      for (int j = j0; j <= j1; ++j) f(static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i));
    }
  }
  // The grid's box and cell size for these edges.
  void Frame(const std::vector<std::array<double, 4>>& edges) {
    double x1 = -1e300, y1 = -1e300;
    x0 = y0 = 1e300;
    for (const auto& e : edges) {
      x0 = std::min({x0, e[0], e[2]}), y0 = std::min({y0, e[1], e[3]});
      x1 = std::max({x1, e[0], e[2]}), y1 = std::max({y1, e[1], e[3]});
    }
    const double span = std::max(x1 - x0, y1 - y0), count = static_cast<double>(edges.size());
    // A little below two mean edges along a smooth curve, or the spacing that
    // spreads a jagged ring's corners evenly, but at most about sixteen cells per
    // edge over the box.
    double length = 0;
    for (const auto& e : edges) length += std::sqrt((e[2] - e[0]) * (e[2] - e[0]) + (e[3] - e[1]) * (e[3] - e[1]));
    const double size = 0.7 * std::min(2 * length / count, 0.7 * span / std::sqrt(count));
    cell = span > 0 ? std::max(size, span / std::sqrt(16.0 * count)) : 1;
    nx = std::max(1, ClampToInteger<int>((x1 - x0) / cell) + 1);
    ny = std::max(1, ClampToInteger<int>((y1 - y0) / cell) + 1);
  }
  // Whether cross(i, j) holds for two edges i < j - 1 (not the first and the last)
  // that share a cell: one pass that meets each edge's earlier cell mates as it is
  // filed, in linked cells, without the lists Build makes for the ordered search.
  template <class Cross>
  bool AnyCrossing(const std::vector<std::array<double, 4>>& edges, Cross cross) {
    Frame(edges);
    const std::size_t n = edges.size();
    heads.assign(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), -1);
    links.clear();
    stamp.assign(n, -1);
    bool hit = false;
    for (std::size_t k = 0; k < n && !hit; ++k) {
      const std::int32_t tick = static_cast<std::int32_t>(k);
      Walk(edges[k], [&](std::size_t c) {
        const std::int32_t first = heads[c];
        links.push_back({tick, first});
        heads[c] = static_cast<std::int32_t>(links.size() - 1);
        if (hit) return;
        // The stamp first: most mates were met in an earlier cell of edge k. Pairs
        // never tested may take a stamp too.
        for (std::int32_t x = first; x >= 0; x = links[static_cast<std::size_t>(x)][1]) {
          const std::size_t j = static_cast<std::size_t>(links[static_cast<std::size_t>(x)][0]);
          if (stamp[j] == tick) continue;
          stamp[j] = tick;
          if (j + 1 >= k || (j == 0 && k == n - 1)) continue;
          if (cross(j, k)) {
            hit = true;
            return;
          }
        }
      });
    }
    return hit;
  }
  void Build(const std::vector<std::array<double, 4>>& edges) {
    Frame(edges);
    const std::size_t cells = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    edgeStart.assign(edges.size() + 1, 0);
    edgeCells.clear();
    cellStart.assign(cells + 1, 0);
    for (std::size_t k = 0; k < edges.size(); ++k) {
      Walk(edges[k], [&](std::size_t c) {
        edgeCells.push_back(static_cast<std::int32_t>(c));
        ++cellStart[c + 1];
      });
      edgeStart[k + 1] = static_cast<std::int32_t>(edgeCells.size());
    }
    for (std::size_t c = 1; c <= cells; ++c) cellStart[c] += cellStart[c - 1];
    cellItems.resize(edgeCells.size());
    std::vector<std::int32_t>& fill = stamp;  // the fill cursors, before the stamps
    fill.assign(cellStart.begin(), cellStart.end() - 1);
    edgeSlots.resize(edgeCells.size());
    for (std::size_t k = 0; k < edges.size(); ++k)
      for (std::int32_t q = edgeStart[k]; q < edgeStart[k + 1]; ++q) {
        const std::int32_t slot = fill[static_cast<std::size_t>(edgeCells[static_cast<std::size_t>(q)])]++;
        cellItems[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(k);
        edgeSlots[static_cast<std::size_t>(q)] = slot;
      }
    stamp.assign(edges.size(), -1);
  }
};

// The first crossing of two edges of the ring that share no end point: the two
// edge positions and the local crossing point.
bool TriFindCrossing(const TriWork& w, const TriRing& r, std::size_t* ei, std::size_t* ej, double* x, double* y) {
  const std::size_t n = r.size();
  if (n >= 64 && TriPlainlySimple(w, r)) return false;
  thread_local std::vector<std::array<double, 4>> edges;  // buffers kept from call to call
  thread_local std::vector<std::array<double, 2>> dirs;   // each edge's end minus its start
  thread_local TriCrossingGrid grid;
  edges.resize(n), dirs.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TriLocal& a = w.at(r[i].point);
    const TriLocal& b = w.at(r[i + 1 < n ? i + 1 : 0].point);
    edges[i] = {a.x, a.y, b.x, b.y};
    dirs[i] = {b.x - a.x, b.y - a.y};
  }
  auto same = [](double px, double py, double qx, double qy) { return px == qx && py == qy; };
  // Whether edges i < j cross away from their end points; t: where along i.
  auto cross = [&](std::size_t i, std::size_t j, double* at) __attribute__((always_inline)) {
    if (i == 0 && j == n - 1) return false;  // the edge before i
    const auto& e = edges[i];
    const auto& f = edges[j];
    // Every test below only rejects, so the cheap ones come first.
    const double rx = dirs[i][0], ry = dirs[i][1], sx = dirs[j][0], sy = dirs[j][1];
    double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-18) return false;
    // The numerators against the denominator first: a quotient outside (0, 1)
    // is seen without dividing (the signs flip together, the quotient stays).
    // u's first: it needs no more of edge j than its start.
    const double qx = f[0] - e[0], qy = f[1] - e[1];
    const bool flip = den < 0;
    if (flip) den = -den;
    const double un = flip ? -(qx * ry - qy * rx) : qx * ry - qy * rx;
    if (un <= 0 || un >= den) return false;
    const double tn = flip ? -(qx * sy - qy * sx) : qx * sy - qy * sx;
    if (tn <= 0 || tn >= den) return false;
    const double t = tn / den;
    if (t <= 0 || t >= 1) return false;  // the tolerances below are positive
    const double u = un / den;
    if (u <= 0 || u >= 1) return false;
    if (same(e[0], e[1], f[0], f[1]) || same(e[0], e[1], f[2], f[3]) || same(e[2], e[3], f[0], f[1]) ||
        same(e[2], e[3], f[2], f[3]))
      return false;
    const double tt = 1e-6 / std::sqrt(rx * rx + ry * ry), tu = 1e-6 / std::sqrt(sx * sx + sy * sy);
    if (t <= tt || t >= 1 - tt || u <= tu || u >= 1 - tu) return false;  // an end point on the other edge
    *at = t;
    return true;
  };
  // Small rings are searched pair by pair; a grid only pays for larger ones. Most
  // rings do not cross: the grid's single pass settles that before the ordered search.
  const bool useGrid = n >= 64;
  if (useGrid) {
    double t;
    if (!grid.AnyCrossing(edges, [&](std::size_t i, std::size_t j) { return cross(i, j, &t); })) return false;
    grid.Build(edges);
  }
  // The first crossing in edge order: the lowest i, then the lowest j after it.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = edges[i];
    std::size_t best = n;
    double bx = 0, by = 0;
    auto test = [&](std::size_t j) {
      double t;
      if (cross(i, j, &t)) best = j, bx = e[0] + t * (e[2] - e[0]), by = e[1] + t * (e[3] - e[1]);
    };
    if (useGrid) {
      // Only the part of each cell's list after i itself (and i + 1) up to the best
      // crossing so far is read: every pair is met from its lower edge alone.
      const std::int32_t* items = grid.cellItems.data();
      const std::int32_t tick = static_cast<std::int32_t>(i);
      for (std::int32_t q = grid.edgeStart[i]; q < grid.edgeStart[i + 1]; ++q) {
        const std::size_t c = static_cast<std::size_t>(grid.edgeCells[static_cast<std::size_t>(q)]);
        const std::int32_t* end = items + grid.cellStart[c + 1];
        const std::int32_t* it = items + grid.edgeSlots[static_cast<std::size_t>(q)] + 1;
        if (it < end && static_cast<std::size_t>(*it) == i + 1) ++it;
        for (; it < end; ++it) {
          const std::size_t j = static_cast<std::size_t>(*it);
          if (j >= best) break;
          std::int32_t& seen = grid.stamp[j];
          if (seen == tick) continue;
          seen = tick;
          test(j);
        }
      }
    } else {
      for (std::size_t j = i + 2; j < n && best == n; ++j) {
        const auto& f = edges[j];
        if (std::max(e[0], e[2]) < std::min(f[0], f[2]) || std::max(f[0], f[2]) < std::min(e[0], e[2]) ||
            std::max(e[1], e[3]) < std::min(f[1], f[3]) || std::max(f[1], f[3]) < std::min(e[1], e[3]))
          continue;
        test(j);
      }
    }
    if (best < n) {
      *ei = i, *ej = best, *x = bx, *y = by;
      return true;
    }
  }
  return false;
}

}  // namespace

ObjectRecord gScratchObject = [] {
  ObjectRecord o{};
  InitObjectRecord(&o);
  return o;
}();

std::int16_t PointsCollinearWithin(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c, double tolerance) {
  double u[3], v[3], x[3];
  TriSub(*b, *a, u);
  TriSub(*c, *a, v);
  TriCross(u, v, x);
  return std::fabs(x[0]) <= tolerance && std::fabs(x[1]) <= tolerance && std::fabs(x[2]) <= tolerance ? 1 : 0;
}

void FreeScratchObject() {
  ObjectRecord& o = gScratchObject;
  FreeObjectData(&o);
  InitObjectRecord(&o);
}

std::uint64_t ScratchObjectDigest() {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  const ObjectRecord& o = gScratchObject;
  mix(&o.lastFace, sizeof o.lastFace), mix(&o.lastOutline, sizeof o.lastOutline);
  mix(&o.lastSegment, sizeof o.lastSegment), mix(&o.lastPoint, sizeof o.lastPoint);
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) mix(&o.points[i], sizeof(ModelPoint));
  for (std::int32_t i = 0; i <= o.lastFace; ++i) mix(&o.faces[i].firstOutline, 4), mix(&o.faces[i].faceWord, 4);
  for (std::int32_t i = 0; i <= o.lastOutline; ++i) {
    const OutlineRecord& r = o.outlines[i];
    const std::int32_t v[4] = {r.firstSegment, r.previous, r.next, r.face};
    mix(v, sizeof v);
  }
  for (std::int32_t i = 0; i <= o.lastSegment; ++i) {
    const SegmentRecord& r = o.segments[i];
    const std::int32_t v[5] = {r.startPoint, r.mate, r.previous, r.next, r.outline};
    mix(v, sizeof v);
  }
  return h;
}

std::int16_t CopyObjectToScratch(const ObjectRecord* object) {
  FreeScratchObject();
  // The copy keeps the attributes: the triangles take their faces' ring handles. Its
  // failure is told once, here.
  if (!CopyObject(object, &gScratchObject, false) || CloneObjectAttributes(object, &gScratchObject) != 0) {
    FreeScratchObject();
    ReportMemoryError(260, 1);
    return 0;
  }
  return 1;
}

static std::int16_t TriangulateFacesWithin(std::int16_t window, const ObjectRecord* object, std::int16_t displayUse,
                                          ObjectRecord** out, std::int32_t face, std::uint8_t allFaces,
                                          std::uint8_t method, std::int16_t copy, std::uint8_t options,
                                          std::int32_t* lastPoint, const std::uint8_t* mask);

// The working lists are the standard library's: memory running out in them is told by the
// memory alert like the object arrays' growth, and the triangulation fails.
std::int16_t TriangulateFaces(std::int16_t window, const ObjectRecord* object, std::int16_t displayUse,
                              ObjectRecord** out, std::int32_t face, std::uint8_t allFaces, std::uint8_t method,
                              std::int16_t copy, std::uint8_t options, std::int32_t* lastPoint,
                              const std::uint8_t* mask) {
  try {
    return TriangulateFacesWithin(window, object, displayUse, out, face, allFaces, method, copy, options, lastPoint,
                                  mask);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(260, 2);
    return -1;
  }
}

static std::int16_t TriangulateFacesWithin(std::int16_t window, const ObjectRecord* object, std::int16_t displayUse,
                                          ObjectRecord** out, std::int32_t face, std::uint8_t allFaces,
                                          std::uint8_t method, std::int16_t copy, std::uint8_t options,
                                          std::int32_t* lastPoint, const std::uint8_t* mask) {
  (void)window;
  if (copy && (!object || !CopyObjectToScratch(object))) return -1;
  ObjectRecord& o = gScratchObject;
  SpinBusyCursor(1);
  const bool display = displayUse != 0;
  // Strict Planarity Test: a face is planar only within the working accuracy's ten-thousandth.
  const double tolerance = display                                             ? 0.001
                           : gTriangulateStrictPlanarity && gCurrentUnitFormat ? gCurrentUnitFormat->accuracy * 0.0001
                                                                               : 0.25;
  if ((display || (options & kTriangulateTwoSided)) && !TriSeparateTwoSided(o)) return -1;
  if (lastPoint) *lastPoint = o.lastPoint;
  const bool edgeMarks = display || (options & kTriangulateEdgeMarks);
  const std::int32_t originalFaces = o.lastFace + 1;
  std::vector<TriFaceResult> results(static_cast<std::size_t>(originalFaces));
  std::vector<ModelPoint> addedPoints;  // crossing points, appended after the object's
  // The point normals only serve quadrilaterals off their plane: made when one comes.
  std::vector<float> normals;
  bool normalsMade = !(options & kTriangulateTriangles) || (options & kTriangulateQuadDiagonal);
  TriWork work;
  work.local.resize(static_cast<std::size_t>(o.lastPoint + 1));
  auto pointAt = [&](std::int32_t p) -> const ModelPoint& {
    return p <= o.lastPoint ? o.points[p] : addedPoints[static_cast<std::size_t>(p - o.lastPoint - 1)];
  };
  const std::int32_t firstFace = face < 0 ? 0 : face, lastFace = face < 0 ? o.lastFace : face;
  struct Pending {
    std::vector<TriRing> rings;
    std::int32_t source;
  };
  std::vector<Pending> queue;
  for (std::int32_t f = firstFace; f <= lastFace && f <= o.lastFace; ++f)
    if (!mask || mask[f]) queue.push_back({{}, f});
  bool failed = false;
  std::vector<TriFaceResult> appended;
  TriPieceList all;  // every face's pieces
  for (std::size_t qi = 0; qi < queue.size() && !failed; ++qi) {
    const bool isNew = queue[qi].rings.size() > 0;
    const std::int32_t f = queue[qi].source;
    std::vector<TriRing> rings = queue[qi].rings;
    TriFaceResult res;
    res.sourceFace = f;
    res.keep = false;
    res.pieceFrom = static_cast<std::uint32_t>(all.size());
    if (!isNew) {
      const std::int32_t first = o.faces[f].firstOutline;
      if (first < 0 || first > o.lastOutline) continue;
      const std::int32_t firstSeg = o.outlines[first].firstSegment;
      if (firstSeg < 0 || o.segments[firstSeg].previous < 0) continue;  // open: left alone
      std::int32_t k = first;
      bool broken = false;
      for (std::int32_t steps = 0; steps <= o.lastOutline; ++steps) {
        TriRing r;
        if (!TriReadRing(o, k, &r)) {
          broken = true;
          break;
        }
        rings.push_back(std::move(r));
        k = o.outlines[k].next;
        if (k == first || k < 0) break;
      }
      if (broken) continue;
      for (TriRing& r : rings) TriCleanRing(o.points, &r);
    }
    auto finish = [&](TriFaceResult&& r) {
      r.pieceTo = static_cast<std::uint32_t>(all.size());
      if (isNew)
        appended.push_back(std::move(r));
      else
        results[static_cast<std::size_t>(f)] = std::move(r);
    };
    if (rings[0].size() < 3) {
      res.deleted = true;
      finish(std::move(res));
      continue;
    }
    // Holes of fewer than three corners are dropped.
    rings.erase(std::remove_if(rings.begin() + 1, rings.end(), [](const TriRing& r) { return r.size() < 3; }),
                rings.end());
    if (rings.size() == 1 && rings[0].size() == 3) {
      all.push_back(std::move(rings));
      finish(std::move(res));
      continue;
    }
    if (rings.size() == 1 && rings[0].size() == 4 && !isNew) {
      const TriRing& q = rings[0];
      if (options & kTriangulateTriangles) {
        const ModelPoint &v0 = pointAt(q[0].point), &v1 = pointAt(q[1].point), &v2 = pointAt(q[2].point),
                         &v3 = pointAt(q[3].point);
        double a[3], b[3], n[3];
        TriSub(v3, v0, a);
        TriSub(v1, v0, b);
        TriCross(a, b, n);
        bool planar = true;
        if (TriNormalize(n))
          planar = std::fabs(n[0] * (v2.x - v0.x) + n[1] * (v2.y - v0.y) + n[2] * (v2.z - v0.z)) <= tolerance;
        int diagonal = -1;
        if (!planar && !normalsMade) normals = TriPointNormals(o), normalsMade = true;
        if (!planar)
          diagonal = (options & kTriangulateQuadDiagonal) ? 0 : TriQuadDiagonal(o, q, normals);
        else if (allFaces)
          diagonal = 0;
        if (diagonal == 0) {
          all.AddTriangle(q[0], q[1], {q[2].point, -1});
          all.AddTriangle({q[0].point, -1}, q[2], q[3]);
          finish(std::move(res));
          continue;
        }
        if (diagonal == 1) {
          all.AddTriangle(q[1], q[2], {q[3].point, -1});
          all.AddTriangle({q[1].point, -1}, q[3], q[0]);
          finish(std::move(res));
          continue;
        }
      }
      all.push_back(std::move(rings));
      finish(std::move(res));
      continue;
    }
    // The face's plane and local coordinates.
    TriFrame frame;
    if (!TriFitPlane(pointAt, rings[0], 0, &frame)) {
      all.push_back(std::move(rings));
      finish(std::move(res));
      continue;
    }
    auto toLocal = [&](const TriFrame& fr) {
      bool planar = true;
      for (const TriRing& r : rings)
        for (const TriCorner& c : r) {
          if (static_cast<std::size_t>(c.point) >= work.local.size()) work.local.resize(static_cast<std::size_t>(c.point) + 1);
          work.local[static_cast<std::size_t>(c.point)] = TriToLocal(fr, pointAt(c.point));
          if (std::fabs(work.local[static_cast<std::size_t>(c.point)].z) > tolerance) planar = false;
        }
      return planar;
    };
    bool planar = toLocal(frame);
    // In model use without the strict test a face is planar by its outer outline's plane:
    // every point within the narrow tolerance of it, whichever three corners start it.
    if (!display && !(gTriangulateStrictPlanarity && gCurrentUnitFormat) && !isNew) {
      Plane plane{};
      planar = OutlinePlaneChecked(&o, o.faces[f].firstOutline, &plane) && FaceWithinPlaneNarrow(&o, f, &plane);
    }
    if (planar && !display && !allFaces && !(options & kTriangulatePlanarToo)) {
      all.push_back(std::move(rings));
      finish(std::move(res));
      continue;
    }
    bool holesDropped = false, crossed = false;
    if (!isNew) {
      std::size_t ei, ej;
      double cx, cy;
      if (TriFindCrossing(work, rings[0], &ei, &ej, &cx, &cy)) {
        crossed = true;
        if (planar) {
          // Split at every crossing; the loop holding the first corner stays the face.
          std::vector<TriRing> loops;
          std::vector<TriRing> todo{rings[0]};
          while (!todo.empty()) {
            TriRing r = std::move(todo.back());
            todo.pop_back();
            std::size_t i, j;
            double x, y;
            if (!TriFindCrossing(work, r, &i, &j, &x, &y)) {
              loops.push_back(std::move(r));
              continue;
            }
            const ModelPoint wp = TriToWorld(frame, x, y);
            addedPoints.push_back(wp);
            const std::int32_t np = o.lastPoint + static_cast<std::int32_t>(addedPoints.size());
            work.local.resize(static_cast<std::size_t>(np) + 1);
            work.local[static_cast<std::size_t>(np)] = {x, y, 0};
            TriRing a, b;
            for (std::size_t k = 0; k <= i; ++k) a.push_back(r[k]);
            a.push_back({np, r[j].segment});
            for (std::size_t k = j + 1; k < r.size(); ++k) a.push_back(r[k]);
            b.push_back({np, r[i].segment});
            for (std::size_t k = i + 1; k <= j; ++k) b.push_back(r[k]);
            todo.push_back(std::move(b));
            todo.push_back(std::move(a));
          }
          const std::int32_t firstPoint = rings[0][0].point;
          std::size_t keepLoop = 0;
          for (std::size_t k = 0; k < loops.size(); ++k)
            for (const TriCorner& c : loops[k])
              if (c.point == firstPoint) keepLoop = k;
          std::vector<std::vector<TriRing>> faces;
          faces.push_back({loops[keepLoop]});
          for (std::size_t k = 0; k < loops.size(); ++k)
            if (k != keepLoop) faces.push_back({loops[k]});
          for (std::size_t h = 1; h < rings.size(); ++h) {
            auto inside = [&](const TriRing& outer) {
              for (const TriCorner& c : rings[h])
                if (!TriPointInRing(work, outer, work.at(c.point).x, work.at(c.point).y)) return false;
              return true;
            };
            for (auto& fr : faces)
              if (inside(fr[0])) {
                TriRing hole = rings[h];
                if ((TriRingArea(work, hole) > 0) == (TriRingArea(work, fr[0]) > 0))
                  TriReverseRing(&hole);
                fr.push_back(std::move(hole));
                break;
              }
          }
          rings = faces[0];
          for (std::size_t k = 1; k < faces.size(); ++k) queue.push_back({faces[k], f});
        } else {
          // Another plane from a later corner, until the outer ring no longer crosses itself.
          bool found = false;
          for (std::size_t start = 1; start < rings[0].size() && !found; ++start) {
            TriFrame fr;
            if (!TriFitPlane(pointAt, rings[0], start, &fr)) continue;
            toLocal(fr);
            if (!TriFindCrossing(work, rings[0], &ei, &ej, &cx, &cy)) found = true, frame = fr;
          }
          if (!found) {
            rings.resize(1);
            holesDropped = true;
          }
        }
      }
    }
    // The orientation: the signed area of the face's outer outline in the plane, while
    // the outer ring is that outline (points the cleaning left out add no area); of the
    // ring when splitting made it.
    double area = 0;
    if (!isNew && !crossed) {
      const std::int32_t firstSeg = o.outlines[o.faces[f].firstOutline].firstSegment;
      std::int32_t g = firstSeg;
      for (std::int32_t steps = 0; steps <= o.lastSegment && g >= 0 && g <= o.lastSegment; ++steps) {
        const std::int32_t p = o.segments[g].startPoint;
        if (p >= 0 && p <= o.lastPoint) work.local[static_cast<std::size_t>(p)] = TriToLocal(frame, pointAt(p));
        g = o.segments[g].next;
        if (g == firstSeg) break;
      }
      area = OutlineSignedArea2D(o.segments, firstSeg, work.local.data(), o.lastSegment);
    } else {
      area = TriRingArea(work, rings[0]);
    }
    const double s = area >= 0 ? 1.0 : -1.0;
    // Asked before bridging, which leaves one ring; holes under three corners get no bridge.
    bool bridged = false;
    for (std::size_t h = 1; h < rings.size() && !holesDropped; ++h) bridged = bridged || rings[h].size() >= 3;
    const bool convexPieces = (options & kTriangulateConvex) && !holesDropped;
    // A small face without holes (display use) saves less in inside tests than the check costs.
    const bool proper = convexPieces && (rings.size() > 1 || rings[0].size() >= 64) && TriProperFace(work, rings);
    if (!holesDropped && rings.size() > 1 && !TriBridgeHoles(work, &rings, s)) {
      failed = true;
      break;
    }
    // One ring per piece, in a list kept from face to face: most pieces are
    // triangles, which then cost no allocation of their own.
    thread_local TriPieceList pieces;
    pieces.clear();
    if (convexPieces)
      TriConvexPieces(work, rings[0], s, proper, &pieces);
    else
      pieces.AddRing(rings[0]);
    // Flat corners only arise where bridges or convex splits added edges.
    const bool edgesAdded = bridged || pieces.size() > 1;
    if ((options & kTriangulateTriangles) && (!planar || holesDropped || allFaces)) {
      std::vector<TriRing> parts;
      std::size_t triangleCount = 0;  // what n - 2 triangles per piece take, flat-corner joins aside
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::size_t n = pieces.Ring(k).size();
        triangleCount += n > 3 ? n - 2 : 1;
      }
      all.Reserve(triangleCount, 3 * triangleCount);
      const std::size_t cornersBefore = all.corners.size();
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::span<const TriCorner> ring = pieces.Ring(k);
        if (ring.size() <= 3) {  // what the steps below come to for it (flat marks are cleared after)
          if (ring.size() == 3)
            all.AddTriangle(ring[0], ring[1], ring[2]);
          else
            all.AddRing(ring);
          continue;
        }
        TriRing p(ring.begin(), ring.end());
        bool convex = true;
        if (edgesAdded) {
          convex = !TriHasReflex(work, p, s);
          if (convex) TriMarkFlatCorners(work, p);
        }
        parts.clear();
        if (edgesAdded && convex)
          TriConnectFlatPoints(work, std::move(p), &parts);
        else
          parts.push_back(std::move(p));
        for (TriRing& q : parts) TriCutRing(work, std::move(q), s, method, &all);
      }
      for (std::size_t c = cornersBefore; c < all.corners.size(); ++c) all.corners[c].flat = 0;
    } else {
      if (display && edgesAdded)
        for (std::size_t k = 0; k < pieces.size(); ++k) TriMarkFlatCorners(work, pieces.Ring(k));
      all.Reserve(pieces.size(), pieces.corners.size());
      for (std::size_t k = 0; k < pieces.size(); ++k) all.AddRing(pieces.Ring(k));
    }
    finish(std::move(res));
    SpinBusyCursor(1);
    if (display && UserAborted()) return 1;
  }
  if (failed) return -1;
  // Faces outside the range or the mask keep their outlines as they are.
  for (std::int32_t f = 0; f < originalFaces; ++f) {
    bool processed = (f >= firstFace && f <= lastFace) && (!mask || mask[f]);
    if (!processed) results[static_cast<std::size_t>(f)].keep = true;
    else if (results[static_cast<std::size_t>(f)].PieceCount() == 0 && !results[static_cast<std::size_t>(f)].deleted)
      results[static_cast<std::size_t>(f)].keep = true;  // open or broken
    results[static_cast<std::size_t>(f)].sourceFace = f;
  }
  // Rebuild the outlines and segments.
  std::vector<FaceRecord> faces(o.faces, o.faces + originalFaces);
  std::vector<OutlineRecord> outlines;
  std::vector<SegmentRecord> segments;
  {
    std::size_t ringCount = static_cast<std::size_t>(o.lastOutline + 1), cornerCount = static_cast<std::size_t>(o.lastSegment + 1);
    ringCount += all.ringEnds.size(), cornerCount += all.corners.size();
    outlines.reserve(ringCount), segments.reserve(cornerCount);
  }
  std::vector<std::int32_t> segmentMap(static_cast<std::size_t>(o.lastSegment + 1), -1);
  std::vector<std::pair<std::int32_t, std::int32_t>> keptMates;  // new segment, old mate
  auto addRing = [&](std::span<const TriCorner> r, std::int32_t faceIndex, std::int32_t outlineFace, std::int32_t sourceFace,
                     std::int32_t* firstOutline) {
    const std::int32_t oi = static_cast<std::int32_t>(outlines.size());
    const std::int32_t s0 = static_cast<std::int32_t>(segments.size());
    const std::int32_t n = static_cast<std::int32_t>(r.size());
    OutlineRecord rec{s0, 0, oi, oi, outlineFace};
    if (!display || (options & kTriangulateSourceFace))
      rec.ring = (options & kTriangulateSourceFace) ? sourceFace : 0;
    outlines.push_back(rec);
    // Appended one by one (reserved for every ring): no clearing before the write.
    std::int32_t before = n ? r[static_cast<std::size_t>(n - 1)].segment : -1;
    for (std::int32_t i = 0; i < n; ++i) {
      const TriCorner& c = r[static_cast<std::size_t>(i)];
      segments.push_back({c.point, edgeMarks && before >= 0 ? 1 : 0, display ? (c.flat ? 0 : 1) : -1,
                          s0 + (i ? i - 1 : n - 1), s0 + (i + 1 < n ? i + 1 : 0), oi});
      before = c.segment;
    }
    if (*firstOutline < 0) {
      *firstOutline = oi;
    } else {
      // Into the face's ring after its last outline.
      OutlineRecord& head = outlines[static_cast<std::size_t>(*firstOutline)];
      const std::int32_t tail = head.previous;
      outlines[static_cast<std::size_t>(tail)].next = oi;
      outlines[static_cast<std::size_t>(oi)].previous = tail;
      outlines[static_cast<std::size_t>(oi)].next = *firstOutline;
      outlines[static_cast<std::size_t>(*firstOutline)].previous = oi;
    }
    (void)faceIndex;
  };
  std::vector<std::pair<TriFaceResult*, std::int32_t>> newFaces;
  for (std::int32_t f = 0; f < originalFaces; ++f) {
    TriFaceResult& r = results[static_cast<std::size_t>(f)];
    FaceRecord& fr = faces[static_cast<std::size_t>(f)];
    if (r.keep) {
      // Copy the outlines as they stand.
      const std::int32_t first = fr.firstOutline;
      if (first < 0 || first > o.lastOutline) continue;
      std::int32_t newFirst = -1;
      std::int32_t k = first;
      for (std::int32_t steps = 0; steps <= o.lastOutline; ++steps) {
        const std::int32_t oi = static_cast<std::int32_t>(outlines.size());
        OutlineRecord rec = o.outlines[k];
        rec.previous = rec.next = oi;
        if (!display) rec.ring = (options & kTriangulateSourceFace) ? f : 0;
        const std::int32_t s0 = static_cast<std::int32_t>(segments.size());
        std::int32_t s = rec.firstSegment;
        std::vector<std::int32_t> olds;
        for (std::int32_t st = 0; s >= 0 && s <= o.lastSegment && st <= o.lastSegment; ++st) {
          olds.push_back(s);
          s = o.segments[s].next;
          if (s == rec.firstSegment) break;
        }
        rec.firstSegment = olds.empty() ? -1 : s0;
        outlines.push_back(rec);
        for (std::size_t i = 0; i < olds.size(); ++i) segmentMap[static_cast<std::size_t>(olds[i])] = s0 + static_cast<std::int32_t>(i);
        for (std::size_t i = 0; i < olds.size(); ++i) {
          SegmentRecord seg = o.segments[olds[i]];
          seg.outline = oi;
          seg.previous = seg.previous < 0 ? -1 : segmentMap[static_cast<std::size_t>(seg.previous)];
          seg.next = seg.next < 0 ? -1 : segmentMap[static_cast<std::size_t>(seg.next)];
          if (edgeMarks) seg.ring = 1;
          if (seg.mate >= 0) keptMates.push_back({static_cast<std::int32_t>(segments.size()), seg.mate});
          seg.mate = display ? 1 : -1;
          segments.push_back(seg);
        }
        if (newFirst < 0) {
          newFirst = oi;
        } else {
          const std::int32_t tail = outlines[static_cast<std::size_t>(newFirst)].previous;
          outlines[static_cast<std::size_t>(tail)].next = oi;
          outlines[static_cast<std::size_t>(oi)].previous = tail;
          outlines[static_cast<std::size_t>(oi)].next = newFirst;
          outlines[static_cast<std::size_t>(newFirst)].previous = oi;
        }
        k = o.outlines[k].next;
        if (k == first || k < 0 || k > o.lastOutline) break;
      }
      fr.firstOutline = newFirst;
      continue;
    }
    if (r.deleted || r.PieceCount() == 0) {
      fr.firstOutline = -1;
      fr.ring = -1;
      continue;
    }
    std::int32_t first = -1;
    for (std::size_t i = all.RingFrom(r.pieceFrom); i < all.RingTo(r.pieceFrom); ++i) addRing(all.Ring(i), f, f, f, &first);
    fr.firstOutline = first;
    if (r.PieceCount() > 1) newFaces.push_back({&r, 1});
  }
  // Pieces after the first become faces appended in order; so do the faces that
  // splitting a crossing outline made.
  auto appendPieces = [&](TriFaceResult& r, std::size_t from) {
    for (std::size_t k = r.pieceFrom + from; k < r.pieceTo; ++k) {
      const std::int32_t fi = static_cast<std::int32_t>(faces.size());
      FaceRecord fr{-1, faces[static_cast<std::size_t>(r.sourceFace)].ring, 0};
      if (fr.ring < 0) fr.ring = 0;
      std::int32_t first = -1;
      for (std::size_t i = all.RingFrom(k); i < all.RingTo(k); ++i)
        addRing(all.Ring(i), fi, display ? r.sourceFace : fi, r.sourceFace, &first);
      fr.firstOutline = first;
      faces.push_back(fr);
    }
  };
  for (auto& nf : newFaces) appendPieces(*nf.first, 1);
  for (TriFaceResult& r : appended) appendPieces(r, 0);
  // Mates between kept segments stay where both ends were kept (display use: corner marks).
  for (const auto& km : keptMates) {
    const std::int32_t m = segmentMap[static_cast<std::size_t>(km.second)];
    if (!display) segments[static_cast<std::size_t>(km.first)].mate = m;
  }
  // Write the arrays back into the scratch object.
  const std::int32_t pointCount = o.lastPoint + 1 + static_cast<std::int32_t>(addedPoints.size());
  const std::int32_t faceNeed = static_cast<std::int32_t>(faces.size()) - (o.lastFace + 1);
  const std::int32_t outlineNeed = static_cast<std::int32_t>(outlines.size()) - (o.lastOutline + 1);
  const std::int32_t segmentNeed = static_cast<std::int32_t>(segments.size()) - (o.lastSegment + 1);
  std::int32_t part = -1, missing = 0;
  if (faceNeed > 0 && GrowObjectFaces(&o, faceNeed))
    part = kPartFaces, missing = faceNeed;
  else if (outlineNeed > 0 && GrowObjectOutlines(&o, outlineNeed))
    part = kPartOutlines, missing = outlineNeed;
  else if (segmentNeed > 0 && GrowObjectSegments(&o, segmentNeed))
    part = kPartSegments, missing = segmentNeed;
  else if (!addedPoints.empty() && GrowObjectPoints(&o, static_cast<std::int32_t>(addedPoints.size())))
    part = kPartPoints, missing = static_cast<std::int32_t>(addedPoints.size());
  if (part >= 0) {
    ReportMemoryError(part, missing);
    return -1;
  }
  for (std::size_t i = 0; i < addedPoints.size(); ++i) o.points[o.lastPoint + 1 + static_cast<std::int32_t>(i)] = addedPoints[i];
  std::copy(faces.begin(), faces.end(), o.faces);
  std::copy(outlines.begin(), outlines.end(), o.outlines);
  std::copy(segments.begin(), segments.end(), o.segments);
  o.lastPoint = pointCount - 1;
  o.lastFace = static_cast<std::int32_t>(faces.size()) - 1;
  o.lastOutline = static_cast<std::int32_t>(outlines.size()) - 1;
  o.lastSegment = static_cast<std::int32_t>(segments.size()) - 1;
  if (out) *out = &o;
  return 0;
}
