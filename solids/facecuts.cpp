/*
 * Cuts faces of an object along a line of points numbered 0 to last, by relinking segment rings
 * and then sorting the rings into faces. A line is spliced in as one chain for an open outline, as
 * two opposite copies on shared points, or as two copies with points of their own, whose runs can
 * afterwards be joined by quads. Segments not yet claimed by an outline carry outline -1. The
 * regrouping code relies on that mark: it resets the rings a cut has altered to -1, lets the old
 * outlines claim what they still start, and makes new loops of the rest.
 */
#include "solids/facecuts.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "model/attributes.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"

namespace facecuts {

std::vector<std::int32_t> CutRing(const ObjectRecord& o, std::int32_t first) {
  std::vector<std::int32_t> ring;
  // An open chain ends at next -1 and a ring at its first segment. The size bound stops a walk
  // whose links run into a loop that misses the first segment; a negative start gives an empty
  // list.
  for (std::int32_t s = first; s >= 0 && ring.size() <= static_cast<std::size_t>(o.lastSegment);) {
    ring.push_back(s);
    s = o.segments[s].next;
    if (s == first) break;
  }
  return ring;
}

}  // namespace facecuts

namespace {

ObjectRecord& CutObject(std::int16_t window, std::int32_t object) {
  return gWindowRecords[window].project.objects[object];
}

bool CutSamePoint(const ModelPoint& a, const ModelPoint& b, double tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

// A new segment record with every link -1; -1 when memory ran short (reported).
std::int32_t CutSegment(ObjectRecord* o, std::int32_t point) { return AddFreeSegment(o, point); }

// A new outline that is a ring of itself in the face, first segment s.
std::int32_t CutOutline(ObjectRecord* o, std::int32_t s, std::int32_t face) {
  const std::int32_t k = AppendOutline(o, s, face, 1);
  if (k < 0) return -1;
  o->outlines[k].previous = o->outlines[k].next = k;
  return k;
}

// Counts the edges crossed to the right of p; an odd count is inside. For the square 0..4 and p =
// (1, 2) only the edge at u = 4 counts, so p is inside.
bool CutInside(const std::vector<InsertUv>& ring, InsertUv p) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const InsertUv &a = ring[i], &b = ring[j];
    // Comparing both ends with the same strict test counts a vertex at p's height once and leaves
    // out level edges, so the division never meets b.v equal to a.v.
    if ((a.v > p.v) != (b.v > p.v) && p.u < (b.u - a.u) * (p.v - a.v) / (b.v - a.v) + a.u) in = !in;
  }
  return in;
}

// Turns an end inside an edge into a vertex end by splitting the edge (and its mate) there.
bool CutSplitEnd(ObjectRecord* o, std::int32_t* segment, std::int32_t* kind, const ModelPoint& at) {
  if (*kind != kSnapSegment) return true;
  // The split puts the new vertex into the segment after the old one, so the caller's index moves
  // on to that segment. An edge index left as it was would name the piece before the cut.
  if (!SplitEdgeAtPoint(o, *segment, &at)) return false;
  *segment = o->segments[*segment].next;
  *kind = kSnapPoint;
  return true;
}

// Which piece of a split edge (s, its new next) holds the point.
std::int32_t CutPieceHolding(const ObjectRecord* o, std::int32_t s, const ModelPoint& p) {
  const std::int32_t n = o->segments[s].next;
  // If the new segment has no next it is merely the end point of an open line and carries no edge,
  // so the point can only be on s.
  if (n < 0 || o->segments[n].next < 0) return s;
  const ModelPoint &a = o->points[o->segments[s].startPoint], &m = o->points[o->segments[n].startPoint];
  const double dm = std::hypot(std::hypot(m.x - a.x, m.y - a.y), m.z - a.z);
  const double dp = std::hypot(std::hypot(p.x - a.x, p.y - a.y), p.z - a.z);
  // Both distances are measured from the start of s. With the split at 3, a point at 5 belongs to
  // the second piece and one at 2 to the first.
  return dp < dm ? s : n;
}

// Both ends of a doubled cut on one edge A->B (an end on a vertex is at A): the line and
// the piece of the edge between its ends bound a pocket, which is closed into a loop of
// its own; the rest of the face runs along the other copy of the line. The edge's mate
// is cut at the four end points, in their order from B back to A.
std::int16_t SpliceDoubleCutOnOneEdge(ObjectRecord* o, std::int32_t s, bool vertex0, bool vertex1,
                                      const ModelPoint* line, std::int32_t n, std::int32_t firstSegments[2],
                                      std::int32_t lastSegments[2]) {
  // Two ends on the same vertex leave no piece of the edge between them, hence no pocket.
  if (vertex0 && vertex1) return 0;
  // The successor is read now because s may become the first segment of a chain below, which
  // overwrites its next link.
  const std::int32_t m = o->segments[s].mate, after = o->segments[s].next;
  if (m < 0 || after < 0) return 0;
  const ModelPoint a = o->points[o->segments[s].startPoint];
  auto along = [&](const ModelPoint& p) { return std::hypot(std::hypot(p.x - a.x, p.y - a.y), p.z - a.z); };
  const double t0 = vertex0 ? 0 : along(line[0]), t1 = vertex1 ? 0 : along(line[n]);
  // Ends closer than 1e-7 along the edge would make a pocket without width and leave the order of
  // the cuts undecided.
  if (std::fabs(t0 - t1) < 1e-7) return 0;
  const bool firstEndFirst = t0 < t1;
  // Chain one runs forward over q, chain two backward over r; an end on the vertex uses it.
  std::vector<std::int32_t> q, r;
  for (std::int32_t i = 0; i <= n; ++i) {
    // The chains get separate point records at the same places, so that the two sides of the cut
    // can be moved apart. Only an end on the vertex reuses the existing point, in the chain that
    // leaves it.
    const std::int32_t qi = vertex0 && i == 0 ? o->segments[s].startPoint : AddObjectPoint(o, &line[i]);
    const std::int32_t ri = qi < 0 ? -1 : vertex1 && i == n ? o->segments[s].startPoint : AddObjectPoint(o, &line[i]);
    if (ri < 0) return 0;
    q.push_back(qi), r.push_back(ri);
  }
  const std::int32_t outline = o->segments[s].outline;
  // The chain that leaves the vertex takes the edge's own segment, as at a vertex end.
  std::vector<std::int32_t> one, two;
  for (std::int32_t i = 0; i <= n; ++i) {
    const std::int32_t a1 = vertex0 && i == 0 ? s : CutSegment(o, q[i]);
    // Chain two starts at the line's last point, so its element 0 is the one that takes over s
    // when the last end is on the vertex.
    const std::int32_t b1 = a1 < 0 ? -1 : vertex1 && i == 0 ? s : CutSegment(o, r[n - i]);
    if (b1 < 0) return 0;
    o->segments[a1].outline = o->segments[b1].outline = outline;
    if (i) LinkSegments(o, one.back(), a1), LinkSegments(o, two.back(), b1);
    one.push_back(a1), two.push_back(b1);
  }
  std::vector<std::int32_t> cuts;
  if (firstEndFirst) {
    // A, first end, last end, B: the face runs A -> line -> B, the pocket over chain two.
    if (!vertex0) LinkSegments(o, s, one.front());
    // With the first end at 2 and the last at 6 on the edge, the face runs A, 2, along the line,
    // 6, B. Chain two runs from 6 back to 2 and closes over the piece between them.
    LinkSegments(o, one.back(), after);
    LinkSegments(o, two.back(), two.front());
    // The mate runs from B to A, so it meets the two points at 6 first, the face's and then the
    // pocket's, followed by the pocket's point at 2. The face's point there is added only if it
    // isn't A itself.
    cuts = {q[n], r[n], r[0]};
    if (!vertex0) cuts.push_back(q[0]);
  } else {
    // A, last end, first end, B: the face runs A -> line backward -> B, the pocket over chain one.
    if (!vertex1) LinkSegments(o, s, two.front());
    LinkSegments(o, two.back(), after);
    LinkSegments(o, one.back(), one.front());
    cuts = {r[0], q[0], q[n]};
    if (!vertex1) cuts.push_back(r[n]);
  }
  for (std::int32_t k = 0, at = m; k < static_cast<std::int32_t>(cuts.size()); ++k) {
    // Each insertion starts from the segment just inserted, which keeps the listed order along the
    // mate; starting from m each time would reverse it.
    at = InsertSegmentAfter(cuts[static_cast<std::size_t>(k)], o, at, 1);
    if (at < 0) return 0;
  }
  // The edge and its mate are now cut into several pieces, so the old one-to-one link no longer
  // describes them.
  o->segments[s].mate = o->segments[m].mate = -1;
  firstSegments[0] = one.front(), lastSegments[0] = one.back();
  firstSegments[1] = two.front(), lastSegments[1] = two.back();
  return 1;
}

// Orientation is 1 for an outer loop and -1 for a hole. The numbers in enclosed are positions in
// the loops vector, not outline indices.
struct CutLoop {
  std::int32_t outline;
  std::int32_t orientation;
  std::vector<std::int32_t> enclosed;
};

std::vector<InsertUv> CutLoopPolygon(const ObjectRecord& o, std::int32_t outline, std::int16_t axis) {
  std::vector<InsertUv> poly;
  for (std::int32_t s : facecuts::CutRing(o, o.outlines[outline].firstSegment))
    poly.push_back(InsertPlanePoint(axis, o.points[o.segments[s].startPoint]));
  return poly;
}

}  // namespace

InsertUv InsertPlanePoint(std::int16_t axis, const ModelPoint& p) {
  double u = 0, v = 0, w = 0;
  AxisPlaneCoordinates(axis, &u, &v, &w, &p);
  return {u, v};
}

// Compares coordinates, not point indices, so rings built on separate point records still match.
// Each place in b that matches a's head is tried, because a ring may pass the same position twice.
std::int16_t OutlinesCoincideReversed(const ObjectRecord* o, std::int32_t a, std::int32_t b) {
  const std::vector<std::int32_t> ra = facecuts::CutRing(*o, o->outlines[a].firstSegment),
                                  rb = facecuts::CutRing(*o, o->outlines[b].firstSegment);
  if (ra.size() != rb.size() || ra.empty()) return 0;
  const std::size_t n = ra.size();
  const ModelPoint& head = o->points[o->segments[ra[0]].startPoint];
  for (std::size_t j = 0; j < n; ++j) {
    if (!CutSamePoint(head, o->points[o->segments[rb[j]].startPoint], 1e-7)) continue;
    bool all = true;
    for (std::size_t i = 0; i < n && all; ++i)
      all = CutSamePoint(o->points[o->segments[ra[i]].startPoint],
                         o->points[o->segments[rb[(j + n - i) % n]].startPoint], 1e-7);
    if (all) return 1;
  }
  return 0;
}

// Links a single chain into an open outline. At least one end must name a segment, because the
// chain takes its outline number from there.
std::int16_t SpliceLineIntoOpenOutline(std::int16_t window, std::int32_t object, std::int32_t segments[2],
                                       std::int32_t kinds[2], const ModelPoint* line, std::int32_t last) {
  ObjectRecord* o = &CutObject(window, object);
  bool backwards = false;
  std::int32_t seg[2] = {segments[0], segments[1]}, kind[2] = {kinds[0], kinds[1]};
  // A chain can only be linked on after an outline's last point or in front of a first one. If the
  // ends come the other way round they are swapped and the line is read backwards through at().
  if (kind[0] == kSnapOpenFirst || kind[1] == kSnapOpenLast) {
    std::swap(seg[0], seg[1]);
    std::swap(kind[0], kind[1]);
    backwards = true;
  }
  auto at = [&](std::int32_t i) -> const ModelPoint& { return line[backwards ? last - i : i]; };
  if (last == 1 && kind[0] == kSnapOpenLast && kind[1] == kSnapOpenFirst) {
    LinkSegments(o, seg[0], seg[1]);
    return 1;
  }
  // An end that sits on an open end of an outline already has its point there, so it is not added
  // again. With last = 3 and both ends of that sort only points 1 and 2 are new.
  const std::int32_t from = kind[0] == kSnapOpenLast ? 1 : 0;
  const std::int32_t to = kind[1] == kSnapOpenFirst ? last - 1 : last;
  // A free near end has no segment: the chain belongs to the far end's outline.
  const std::int32_t outline = o->segments[kind[0] != kSnapNone ? seg[0] : seg[1]].outline;
  std::vector<std::int32_t> chain;
  for (std::int32_t i = from; i <= to; ++i) {
    const std::int32_t p = AddObjectPoint(o, &at(i));
    if (p < 0) return 0;
    const std::int32_t s = CutSegment(o, p);
    if (s < 0) return 0;
    o->segments[s].outline = outline;
    if (!chain.empty()) LinkSegments(o, chain.back(), s);
    chain.push_back(s);
  }
  if (chain.empty()) return 1;
  const std::int32_t head = chain.front(), tail = chain.back();
  switch (kind[0]) {
    case kSnapPoint: {
      // The line leaves at this vertex: the segment before it now leads to the chain's own copy of
      // the point, and the old vertex becomes the open start of the part that follows.
      const std::int32_t before = o->segments[seg[0]].previous;
      if (before >= 0) LinkSegments(o, before, head);
      o->segments[seg[0]].previous = -1;
      break;
    }
    case kSnapSegment: {
      // The edge is cut at the line's first point. The new segment part carries the remainder of
      // the edge as an open start, while the piece before the cut goes on into the chain.
      const std::int32_t after = o->segments[seg[0]].next;
      const std::int32_t p = AddObjectPoint(o, &at(0));
      const std::int32_t part = p < 0 ? -1 : CutSegment(o, p);
      if (part < 0) return 0;
      o->segments[part].outline = o->segments[seg[0]].outline;
      if (after >= 0) LinkSegments(o, part, after);
      LinkSegments(o, seg[0], head);
      break;
    }
    case kSnapOpenLast:
      LinkSegments(o, seg[0], head);
      break;
    default:
      break;
  }
  switch (kind[1]) {
    case kSnapPoint: {
      // Here the chain's last point replaces the vertex in front of the following segments, and
      // the old vertex becomes the open end of the part before it.
      const std::int32_t after = o->segments[seg[1]].next;
      if (after >= 0) LinkSegments(o, tail, after);
      o->segments[seg[1]].next = -1;
      break;
    }
    case kSnapSegment: {
      // The edge is divided the other way round from the near end: the chain runs on to the edge's
      // far end, and the new segment closes off the piece before the cut.
      const std::int32_t after = o->segments[seg[1]].next;
      const std::int32_t p = AddObjectPoint(o, &at(last));
      const std::int32_t end = p < 0 ? -1 : CutSegment(o, p);
      if (end < 0) return 0;
      o->segments[end].outline = o->segments[seg[1]].outline;
      if (after >= 0) LinkSegments(o, tail, after);
      LinkSegments(o, seg[1], end);
      break;
    }
    case kSnapOpenFirst: {
      LinkSegments(o, tail, seg[1]);
      // With a free near end the chain now comes before the old first segment, so the outline must
      // start at the chain's head or walks along next would miss the new points.
      if (kind[0] == kSnapNone) {
        const std::int32_t k = o->segments[seg[1]].outline;
        if (k >= 0) o->outlines[k].firstSegment = head;
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

// Splices two opposite copies of the line over shared points. Open ends on one ring divide it into
// two rings; ends on two different rings join them into one. The outlines are not rebuilt here,
// which RegroupFaceLoops does from the new links.
std::int16_t SpliceCutLine(std::int16_t window, std::int32_t object, std::int32_t segments[2],
                           std::int32_t kinds[2], const ModelPoint* line, std::int32_t last, std::int16_t closed,
                           std::int16_t* order) {
  ObjectRecord* o = &CutObject(window, object);
  *order = 1;
  const std::int32_t n = last;
  if (closed) {
    std::vector<std::int32_t> points;
    for (std::int32_t i = 0; i <= n; ++i) {
      const std::int32_t p = AddObjectPoint(o, &line[i]);
      if (p < 0) return 0;
      points.push_back(p);
    }
    std::vector<std::int32_t> one, two;
    for (std::int32_t i = 0; i <= n; ++i) {
      const std::int32_t a = CutSegment(o, points[i]);
      // The second ring starts at the same point and runs backwards: for four points the order is
      // 0, 3, 2, 1. Both rings keep outline -1, by which SplitFaceByLoops finds them.
      const std::int32_t b = a < 0 ? -1 : CutSegment(o, points[(n + 1 - i) % (n + 1)]);
      if (b < 0) return 0;
      one.push_back(a), two.push_back(b);
    }
    for (std::int32_t i = 0; i <= n; ++i) {
      LinkSegments(o, one[i], one[(i + 1) % (n + 1)]);
      LinkSegments(o, two[i], two[(i + 1) % (n + 1)]);
    }
    return 1;
  }
  std::int32_t seg[2] = {segments[0], segments[1]}, kind[2] = {kinds[0], kinds[1]};
  // Ends inside edges become vertices; two ends on one edge are split in turn.
  const bool sameEdge = kind[0] == kSnapSegment && kind[1] == kSnapSegment && seg[0] == seg[1];
  if (!CutSplitEnd(o, &seg[0], &kind[0], line[0])) return 0;
  if (sameEdge) {
    // The first split turned the shared edge into two pieces, so the second end must be looked up
    // again. On an edge of length 10 cut at 6, an end at 2 lies on the earlier piece and sets
    // order to 0; one at 8 leaves it 1.
    seg[1] = CutPieceHolding(o, o->segments[seg[0]].previous, line[n]);
    *order = seg[1] == o->segments[seg[0]].previous ? 0 : 1;
  }
  if (!CutSplitEnd(o, &seg[1], &kind[1], line[n])) return 0;
  // Both ends on one vertex would give the segment two predecessors in turn, so this is refused
  // before any chain is made.
  if (kind[0] == kSnapPoint && kind[1] == kSnapPoint && seg[0] == seg[1]) return 0;
  std::vector<std::int32_t> points(static_cast<std::size_t>(n + 1), -1);
  for (std::int32_t i = 0; i <= n; ++i) {
    if (i == 0 && kind[0] != kSnapNone) {
      points[i] = o->segments[seg[0]].startPoint;
    } else if (i == n && kind[1] != kSnapNone) {
      points[i] = o->segments[seg[1]].startPoint;
    } else {
      points[i] = AddObjectPoint(o, &line[i]);
      if (points[i] < 0) return 0;
    }
  }
  std::vector<std::int32_t> one, two;
  // Each copy has n segments, one fewer than the points, because the segment at the boundary
  // supplies its final point. For n = 2 the copies start at points 0, 1 and 2, 1.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t a = CutSegment(o, points[i]);
    const std::int32_t b = a < 0 ? -1 : CutSegment(o, points[n - i]);
    if (b < 0) return 0;
    if (i) LinkSegments(o, one.back(), a), LinkSegments(o, two.back(), b);
    one.push_back(a), two.push_back(b);
  }
  // Both predecessors are read before relinking, since linking a chain in front of seg overwrites
  // its previous link.
  const std::int32_t before0 = kind[0] != kSnapNone ? o->segments[seg[0]].previous : -1;
  const std::int32_t before1 = kind[1] != kSnapNone ? o->segments[seg[1]].previous : -1;
  if (kind[0] != kSnapNone) {
    if (before0 < 0) return 0;
    LinkSegments(o, before0, one.front());
    LinkSegments(o, two.back(), seg[0]);
  } else {
    // At a free end the returning copy turns straight into the outgoing one, so the ring runs
    // round the tip of a slit.
    LinkSegments(o, two.back(), one.front());
  }
  if (kind[1] != kSnapNone) {
    if (before1 < 0) return 0;
    LinkSegments(o, one.back(), seg[1]);
    LinkSegments(o, before1, two.front());
  } else {
    LinkSegments(o, one.back(), two.front());
  }
  // The new segments take one outline number even where the splice has made two rings.
  // RegroupFaceLoops finds them by this number and resets it.
  const std::int32_t outline = kind[0] != kSnapNone ? o->segments[seg[0]].outline : o->segments[seg[1]].outline;
  for (std::int32_t s : one) o->segments[s].outline = outline;
  for (std::int32_t s : two) o->segments[s].outline = outline;
  segments[0] = seg[0], segments[1] = seg[1];
  return 1;
}

// Like SpliceCutLine, but the two copies do not share points, so a gap can open between them. The
// first and last segments of both runs are returned in the form ConnectRunsWithQuads reads.
std::int16_t SpliceDoubleCutLine(std::int16_t window, std::int32_t object, std::int32_t segments[2],
                                 std::int32_t kinds[2], const ModelPoint* line, std::int32_t last, std::int16_t closed,
                                 std::int16_t* order, std::int32_t firstSegments[2], std::int32_t lastSegments[2]) {
  *order = 0;
  ObjectRecord* o = &CutObject(window, object);
  const std::int32_t n = last;
  if (closed) {
    std::vector<std::int32_t> one, two;
    for (std::int32_t i = 0; i <= n; ++i) {
      const std::int32_t p = AddObjectPoint(o, &line[i]);
      const std::int32_t a = p < 0 ? -1 : CutSegment(o, p);
      if (a < 0) return 0;
      one.push_back(a);
    }
    for (std::int32_t j = 0; j <= n; ++j) {
      const std::int32_t p = AddObjectPoint(o, &line[(n + 1 - j) % (n + 1)]);
      const std::int32_t b = p < 0 ? -1 : CutSegment(o, p);
      if (b < 0) return 0;
      two.push_back(b);
    }
    for (std::int32_t i = 0; i <= n; ++i) {
      LinkSegments(o, one[i], one[(i + 1) % (n + 1)]);
      LinkSegments(o, two[i], two[(i + 1) % (n + 1)]);
    }
    firstSegments[0] = one.front(), lastSegments[0] = one.back();
    firstSegments[1] = two.front(), lastSegments[1] = two.back();
    return 1;
  }
  // An open line runs between two points of the boundary, each a vertex or a point inside
  // an edge. The two chains end at different points; each end edge's mate is cut so that
  // it passes through both.
  const std::int32_t s0 = segments[0], s1 = segments[1];
  const bool vertex0 = kinds[0] == kSnapPoint, vertex1 = kinds[1] == kSnapPoint;
  auto onBoundary = [](std::int32_t kind) { return kind == kSnapPoint || kind == kSnapSegment; };
  if (!onBoundary(kinds[0]) || !onBoundary(kinds[1]) || n < 1) return 0;
  if (s0 == s1) return SpliceDoubleCutOnOneEdge(o, s0, vertex0, vertex1, line, n, firstSegments, lastSegments);
  const std::int32_t m0 = o->segments[s0].mate, m1 = o->segments[s1].mate;
  // Both end edges need a mate to cut through and a successor to link to, and this is checked
  // before points or segments are added.
  if (m0 < 0 || m1 < 0 || o->segments[s0].next < 0 || o->segments[s1].next < 0) return 0;
  if (vertex0 && vertex1 && o->segments[s0].startPoint == o->segments[s1].startPoint) return 0;
  // Chain one runs forward over q, chain two backward over r; at a vertex end the chain
  // that starts or ends there uses the vertex's own point.
  std::vector<std::int32_t> q, r;
  for (std::int32_t i = 0; i <= n; ++i) {
    const std::int32_t a = vertex0 && i == 0 ? o->segments[s0].startPoint : AddObjectPoint(o, &line[i]);
    const std::int32_t b = a < 0 ? -1 : vertex1 && i == n ? o->segments[s1].startPoint : AddObjectPoint(o, &line[i]);
    if (b < 0) return 0;
    q.push_back(a), r.push_back(b);
  }
  const std::int32_t outline = o->segments[s0].outline;
  // The successors are saved because s0 and s1 may become chain heads, whose next links are
  // overwritten in the loop below.
  const std::int32_t after0 = o->segments[s0].next, after1 = o->segments[s1].next;
  // A vertex's own segment becomes the first edge of the chain leaving it.
  std::vector<std::int32_t> one, two;
  for (std::int32_t i = 0; i <= n; ++i) {
    const std::int32_t a = vertex0 && i == 0 ? s0 : CutSegment(o, q[i]);
    const std::int32_t b = a < 0 ? -1 : vertex1 && i == 0 ? s1 : CutSegment(o, r[n - i]);
    if (b < 0) return 0;
    o->segments[a].outline = o->segments[b].outline = outline;
    if (i) LinkSegments(o, one.back(), a), LinkSegments(o, two.back(), b);
    one.push_back(a), two.push_back(b);
  }
  if (!vertex0) LinkSegments(o, s0, one.front());
  // Chain one leads from the first end edge to what follows the second, and chain two from the
  // second to what follows the first. At a vertex end the chain already starts with the edge's own
  // segment and needs no link from it.
  LinkSegments(o, one.back(), after1);
  if (!vertex1) LinkSegments(o, s1, two.front());
  LinkSegments(o, two.back(), after0);
  // The mates run b -> a: they pass first through the point of the chain ending there.
  if (InsertSegmentAfter(r[0], o, m0, 1) < 0) return 0;
  // The point of the leaving chain comes after the one just inserted, hence the step to next. At a
  // vertex end it is the vertex itself, which the mate already reaches.
  if (!vertex0 && InsertSegmentAfter(q[0], o, o->segments[m0].next, 1) < 0) return 0;
  if (InsertSegmentAfter(q[n], o, m1, 1) < 0) return 0;
  if (!vertex1 && InsertSegmentAfter(r[n], o, o->segments[m1].next, 1) < 0) return 0;
  for (std::int32_t s : {s0, s1, m0, m1}) o->segments[s].mate = -1;
  firstSegments[0] = one.front(), lastSegments[0] = one.back();
  firstSegments[1] = two.front(), lastSegments[1] = two.back();
  return 1;
}

// Joins the two runs of a doubled cut with four-sided faces. A run with a different number of
// points, or with fewer than two, cannot be paired and gives 0.
std::int16_t ConnectRunsWithQuads(ObjectRecord* o, std::int16_t closed, const std::int32_t firstSegments[2],
                                  const std::int32_t lastSegments[2]) {
  // Chain one's points run in input order, chain two's in reverse.
  std::vector<std::int32_t> one, two;
  for (std::int32_t s = firstSegments[0]; s >= 0; s = o->segments[s].next) {
    one.push_back(o->segments[s].startPoint);
    if (s == lastSegments[0] || one.size() > static_cast<std::size_t>(o->lastSegment)) break;
  }
  for (std::int32_t s = firstSegments[1]; s >= 0; s = o->segments[s].next) {
    two.push_back(o->segments[s].startPoint);
    if (s == lastSegments[1] || two.size() > static_cast<std::size_t>(o->lastSegment)) break;
  }
  const std::size_t count = one.size();
  if (two.size() != count || count < 2) return 0;
  if (closed) {
    // Point i of chain one faces point (count - i) mod count of chain two.
    auto facing = [&](std::size_t i) { return two[(count - i % count) % count]; };
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t j = (i + 1) % count;
      // The quad goes from j to i on chain one and from i to j on chain two, against both runs, so
      // that its long edges can be mated with theirs.
      const std::int32_t quad[4] = {one[j], one[i], facing(i), facing(j)};
      if (!AddFace(o, 4, quad)) return 0;
    }
    return 1;
  }
  // Open: point i of chain one faces point (last - i) of chain two.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::int32_t quad[4] = {one[i + 1], one[i], two[count - 1 - i], two[count - 2 - i]};
    if (!AddFace(o, 4, quad)) return 0;
  }
  return 1;
}

// Adds the line as a closed ring to a face that already has an outline. The closing edge runs from
// the last point to the first, so the line need not repeat its first point.
std::int16_t AddHoleOutline(std::int16_t window, std::int32_t object, std::int32_t face, const ModelPoint* line,
                            std::int32_t last, std::int16_t axis) {
  ObjectRecord* o = &CutObject(window, object);
  if (GrowObjectOutlines(o, 1)) {
    ReportMemoryError(kPartOutlines, o->lastOutline);
    return 0;
  }
  const std::int32_t k = ++o->lastOutline;
  o->outlines[k] = {-1, 0, k, k, face};
  std::vector<std::int32_t> ring;
  for (std::int32_t i = 0; i <= last; ++i) {
    const std::int32_t p = AddObjectPoint(o, &line[i]);
    const std::int32_t s = p < 0 ? -1 : CutSegment(o, p);
    if (s < 0) return 0;
    o->segments[s].outline = k;
    if (!ring.empty()) LinkSegments(o, ring.back(), s);
    ring.push_back(s);
  }
  LinkSegments(o, ring.back(), ring.front());
  o->outlines[k].firstSegment = ring.front();
  const std::int32_t first = o->faces[face].firstOutline;
  // The previous link of the first outline is the tail of the circular list; the hole goes in
  // there, and the first outline keeps its place as the outer one.
  const std::int32_t tail = o->outlines[first].previous;
  o->outlines[tail].next = k, o->outlines[k].previous = tail;
  o->outlines[k].next = first, o->outlines[first].previous = k;
  // A hole must run against the face's first outline as seen along the axis; if both turn the same
  // way the new ring is reversed.
  if (OutlineOrientation(o, k, axis) == OutlineOrientation(o, first, axis)) ReverseOutlineLinks(o, k);
  return 1;
}

std::int16_t MakeFacesOfLooseLoops(ObjectRecord* o, std::int32_t* face) {
  std::vector<std::uint8_t> visited(static_cast<std::size_t>(o->lastSegment + 1), 0);
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    const std::int32_t first = o->faces[f].firstOutline;
    for (std::int32_t k = first, g = 0; k >= 0 && g <= o->lastOutline; ++g) {
      // Segments reached from a face are marked and get their outline number refreshed, so what
      // stays unmarked belongs to no face.
      for (std::int32_t s : facecuts::CutRing(*o, o->outlines[k].firstSegment)) {
        visited[s] = 1;
        o->segments[s].outline = k;
      }
      k = o->outlines[k].next;
      if (k == first) break;
    }
  }
  // The first pass starts only at segments without a predecessor, so open chains are taken whole
  // from their head. The second takes the rings, where any segment will do; a single pass could
  // enter a chain halfway and break it up.
  for (int pass = 0; pass < 2; ++pass)
    for (std::int32_t s = 0; s < static_cast<std::int32_t>(visited.size()); ++s) {
      if (visited[s] || o->segments[s].startPoint < 0) continue;
      if (pass == 0 && o->segments[s].previous >= 0) continue;
      const std::int32_t f = AppendFace(o, -1, 0, 1);
      const std::int32_t k = f < 0 ? -1 : CutOutline(o, s, f);
      if (k < 0) return 0;
      o->faces[f].firstOutline = k;
      for (std::int32_t t : facecuts::CutRing(*o, s)) {
        visited[t] = 1;
        o->segments[t].outline = k;
      }
      *face = f;
    }
  return 1;
}

std::int16_t SplitFaceByLoops(std::int16_t window, std::int32_t object, std::int32_t* facePtr, std::int32_t* lastFace,
                              std::int16_t axis, std::int16_t share) {
  ObjectRecord* o = &CutObject(window, object);
  const std::int32_t face = *facePtr;
  const std::int32_t first = o->faces[face].firstOutline;
  if (first < 0) return 0;
  // The face's first outline is the reference: new loops turning the same way become outer loops,
  // the others holes.
  const std::int16_t orientation = OutlineOrientation(o, first, axis);
  std::vector<CutLoop> loops;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o->lastOutline; ++g) {
    loops.push_back({k, k == first ? 1 : -1, {}});
    k = o->outlines[k].next;
    if (k == first) break;
  }
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    // The search covers the whole object, so any live segment still at -1 is taken into this face.
    // Numbering its ring at once keeps the later segments of that ring from starting another loop.
    if (o->segments[s].startPoint < 0 || o->segments[s].outline != -1) continue;
    const std::int32_t k = CutOutline(o, s, face);
    if (k < 0) return 0;
    for (std::int32_t t : facecuts::CutRing(*o, s)) o->segments[t].outline = k;
    loops.push_back({k, OutlineOrientation(o, k, axis) == orientation ? 1 : -1, {}});
  }
  // Nesting: a loop encloses another when the other's first point lies inside it;
  // twin loops running against each other nest inside the hole of the pair.
  std::vector<std::vector<InsertUv>> polygons;
  for (const CutLoop& l : loops) polygons.push_back(CutLoopPolygon(*o, l.outline, axis));
  for (std::size_t a = 0; a < loops.size(); ++a)
    for (std::size_t b = 0; b < loops.size(); ++b) {
      if (a == b || polygons[b].empty() || polygons[a].size() < 3) continue;
      // Twin loops lie on each other, so a point test would fall on the boundary. The hole is
      // taken to enclose the outer twin and never the reverse, which avoids a circular nesting.
      if (OutlinesCoincideReversed(o, loops[a].outline, loops[b].outline)) {
        if (loops[a].orientation < 0 && loops[b].orientation > 0) loops[a].enclosed.push_back(static_cast<std::int32_t>(b));
        continue;
      }
      // One point stands for the whole loop, which holds as long as loops do not cross one
      // another.
      if (CutInside(polygons[a], polygons[b][0])) loops[a].enclosed.push_back(static_cast<std::int32_t>(b));
    }
  // Only direct nesting stays.
  std::vector<std::vector<std::int32_t>> direct(loops.size());
  for (std::size_t a = 0; a < loops.size(); ++a)
    for (std::int32_t b : loops[a].enclosed) {
      bool indirect = false;
      for (std::int32_t c : loops[a].enclosed)
        for (std::int32_t d : loops[c].enclosed) indirect = indirect || d == b;
      if (!indirect) direct[a].push_back(b);
    }
  std::int32_t made = face;
  bool firstOuter = true;
  // The first outer loop keeps the original face, and the further ones get appended faces. Holes
  // make no face of their own.
  for (std::size_t a = 0; a < loops.size(); ++a) {
    if (loops[a].orientation < 0) continue;
    std::int32_t f = face;
    if (!firstOuter) {
      // With share set the new face uses the same attribute ring number; otherwise it starts with
      // 0 and gets a copy below, so later changes to one face's attributes do not reach the other.
      f = AppendFace(o, loops[a].outline, share ? o->faces[face].ring : 0, 1);
      if (f < 0) return 0;
      if (!share && o->faces[face].ring > 0) {
        const AttributeTagTable* table = gWindowRecords[window].attributeTable;
        AttributeRing ring = 0;
        if (CopyAttributes(o->faces[face].ring, &o->attributes, table, &ring, &o->attributes, table, kTagAll)) {
          ReportMemoryError(-1, -1);
          return 0;
        }
        o->faces[f].ring = ring;
      }
      made = f;
    }
    firstOuter = false;
    const std::int32_t k = loops[a].outline;
    o->faces[f].firstOutline = k;
    o->outlines[k].face = f;
    // The outline is cut out of its old list first and then collects its direct holes at the tail,
    // so holes that moved to another face do not stay linked here.
    o->outlines[k].previous = o->outlines[k].next = k;
    for (std::int32_t b : direct[a]) {
      if (loops[b].orientation > 0) continue;
      const std::int32_t h = loops[b].outline;
      o->outlines[h].face = f;
      const std::int32_t tail = o->outlines[k].previous;
      o->outlines[tail].next = h, o->outlines[h].previous = tail;
      o->outlines[h].next = k, o->outlines[k].previous = h;
    }
  }
  *lastFace = made;
  return 1;
}

// Rebuilds the face's outlines after a splice and then divides the face. A closed line leaves the
// old rings untouched and its own at -1, so only an open line needs the relabelling.
std::int16_t RegroupFaceLoops(std::int16_t window, std::int32_t object, std::int32_t* face, std::int32_t* newFace,
                              std::int16_t axis, std::int16_t closedLine) {
  ObjectRecord* o = &CutObject(window, object);
  if (!closedLine) {
    const std::int32_t first = o->faces[*face].firstOutline;
    std::vector<std::int32_t> ring;
    for (std::int32_t k = first, g = 0; k >= 0 && g <= o->lastOutline; ++g) {
      ring.push_back(k);
      k = o->outlines[k].next;
      if (k == first) break;
    }
    for (std::int32_t s = 0; s <= o->lastSegment; ++s)
      for (std::int32_t k : ring)
        if (o->segments[s].startPoint >= 0 && o->segments[s].outline == k) o->segments[s].outline = -1;
    std::vector<std::int32_t> kept;
    for (std::int32_t k : ring) {
      const std::int32_t s = o->outlines[k].firstSegment;
      // An outline whose first segment is still at -1 claims the ring through it. If the cut
      // joined two rings, the second outline finds its segment already claimed and is deleted; a
      // ring that no outline claims stays at -1 for SplitFaceByLoops.
      if (s >= 0 && o->segments[s].outline == -1) {
        for (std::int32_t t : facecuts::CutRing(*o, s)) o->segments[t].outline = k;
        kept.push_back(k);
      } else {
        DeleteOutlineRecord(o, k);
      }
    }
    if (kept.empty()) return 0;
    o->faces[*face].firstOutline = kept.front();
    for (std::size_t i = 0; i < kept.size(); ++i) {
      // The kept outlines are closed into a list in their old order; a single one links to itself
      // through the modulo.
      o->outlines[kept[i]].next = kept[(i + 1) % kept.size()];
      o->outlines[kept[(i + 1) % kept.size()]].previous = kept[i];
    }
  }
  if (!SplitFaceByLoops(window, object, face, newFace, axis, 0)) return 0;
  CompactObjectTopology(&CutObject(window, object));
  return 1;
}
