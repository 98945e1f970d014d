/*
 * Replaces one corner of a solid, or of a lone outline, by small faces, editing the object's
 * records in place. RoundVertex takes the radius and interval count from the rounding record,
 * collects the segments round the corner in VertexWork.ring and runs the steps in a fixed order:
 * cut, arcs, strips, cap and high-density bands, or only cut and close for a bevel. VertexWork
 * carries each step's result to the next, so its lists share one cyclic index per face.
 * LinkMateSegments pairs the new edges once the faces exist, and gRoundingError carries the reason
 * for a failure.
 */
#include "solids/roundvertex.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/referenceplanes.h"
#include "model/topology.h"
#include "solids/roundrecord.h"

namespace {

// Entries of the rounding error list that RoundVertex shows with ShowError. A value of -1 marks a
// failure without a message, as only values above 0 are reported.
constexpr std::int16_t kVertexParallel = 2;
constexpr std::int16_t kVertexShortEdge = 10;
constexpr std::int16_t kVertexMixed = 11;

struct VertexVec {
  double x, y, z;
};
VertexVec VertexDiff(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double VertexDot(const VertexVec& a, const VertexVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VertexVec VertexCross(const VertexVec& a, const VertexVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double VertexLength(const VertexVec& a) { return std::sqrt(VertexDot(a, a)); }
VertexVec VertexScaled(const VertexVec& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
ModelPoint VertexMove(const ModelPoint& p, const VertexVec& d) { return {p.x + d.x, p.y + d.y, p.z + d.z}; }

// Newell's sum over the whole outline, so concave corners do not upset it. The result points to
// the side from which the outline runs counterclockwise and is twice the enclosed area long: the
// unit square (0,0), (1,0), (1,1), (0,1) gives (0, 0, 2). It is not normalised.
VertexVec VertexOutlineNormal(const ObjectRecord* o, std::int32_t outline) {
  VertexVec n{0, 0, 0};
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; s >= 0 && steps <= o->lastSegment; ++steps) {
    const std::int32_t t = o->segments[s].next;
    // An open outline ends the sum here; the step limit ends it when the links never lead back to
    // first.
    if (t < 0) break;
    const ModelPoint& p = o->points[o->segments[s].startPoint];
    const ModelPoint& q = o->points[o->segments[t].startPoint];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
    s = t;
    if (s == first) break;
  }
  return n;
}

// The points of an arc from a to b about centre c, n intervals: the n - 1 inner ones.
void VertexArcPoints(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c, std::int32_t n,
                     std::vector<ModelPoint>* out) {
  // The list stays empty when a lies on the centre or when b lies on the line through a and c, as
  // no plane is defined then. Callers compare its size with n - 1 to notice this.
  out->clear();
  const VertexVec u = VertexDiff(a, c), w = VertexDiff(b, c);
  const double radius = VertexLength(u);
  if (radius <= 0) return;
  const VertexVec e1 = VertexScaled(u, 1 / radius);
  // What remains of w once its part along e1 is taken out; at unit length it spans the arc's plane
  // together with e1.
  VertexVec e2 = VertexDiff(VertexMove(c, w), VertexMove(c, VertexScaled(e1, VertexDot(w, e1))));
  const double l2 = VertexLength(e2);
  if (l2 <= 0) return;
  e2 = VertexScaled(e2, 1 / l2);
  // e2 leans towards b, so the sweep lies between 0 and half a turn and the arc goes the short way
  // round. For a quarter turn and n = 4 the inner points stand at 22.5, 45 and 67.5 degrees, at
  // a's distance from the centre.
  const double sweep = std::atan2(VertexDot(w, e2), VertexDot(w, e1));
  for (std::int32_t i = 1; i < n; ++i) {
    const double t = sweep * i / n;
    out->push_back(VertexMove(c, {radius * (std::cos(t) * e1.x + std::sin(t) * e2.x),
                                  radius * (std::cos(t) * e1.y + std::sin(t) * e2.y),
                                  radius * (std::cos(t) * e1.z + std::sin(t) * e2.z)}));
  }
}

// Where the line through a along da meets the line through b along db (closest points'
// middle); false when they are parallel.
bool VertexLinesMeet(const ModelPoint& a, const VertexVec& da, const ModelPoint& b, const VertexVec& db,
                     ModelPoint* out) {
  const VertexVec r = VertexDiff(a, b);
  const double aa = VertexDot(da, da), bb = VertexDot(db, db), ab = VertexDot(da, db);
  const double det = aa * bb - ab * ab;
  // det is aa * bb times the squared sine of the angle between the lines, so the limit does not
  // depend on the vectors' lengths and refuses angles below about 1e-6 radians. A zero direction
  // gives 0 <= 0 and is refused too.
  if (det <= 1e-12 * aa * bb) return false;
  const double ar = VertexDot(da, r), br = VertexDot(db, r);
  const double t = (ab * br - bb * ar) / det, s = (aa * br - ab * ar) / det;
  const ModelPoint p = VertexMove(a, VertexScaled(da, t)), q = VertexMove(b, VertexScaled(db, s));
  *out = {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
  return true;
}

// Each inserted segment becomes the place for the next one, which keeps the points in list order.
// Returns the last segment inserted, the given one for an empty list, or -1; points inserted
// before a failure stay in the outline.
std::int32_t VertexInsertChain(ObjectRecord* o, std::int32_t after, const std::vector<ModelPoint>& points) {
  for (const ModelPoint& p : points) {
    const std::int32_t index = AddObjectPoint(o, &p);
    if (index < 0) return -1;
    after = InsertSegmentAfter(index, o, after, 1);
    if (after < 0) return -1;
  }
  return after;
}

// A corner of a single outline rounded in its own plane.
std::int16_t RoundOutlineCorner(ObjectRecord* o, std::int32_t segment, double r, std::int32_t n, std::int16_t density) {
  // Both neighbours must exist; RoundVertex checks that before it calls.
  const std::int32_t before = o->segments[segment].previous, after = o->segments[segment].next;
  const ModelPoint v = o->points[o->segments[segment].startPoint];
  const ModelPoint p = o->points[o->segments[before].startPoint], q = o->points[o->segments[after].startPoint];
  VertexVec a = VertexDiff(p, v), b = VertexDiff(q, v);
  const double la = VertexLength(a), lb = VertexLength(b);
  if (la <= 0 || lb <= 0) {
    gRoundingError = kVertexShortEdge;
    return 0;
  }
  a = VertexScaled(a, 1 / la);
  b = VertexScaled(b, 1 / lb);
  // Rounding can push the product of two unit vectors just past 1, where acos has no value, hence
  // the clamp.
  const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, VertexDot(a, b))));
  if (angle < 1e-6 || std::fabs(angle - 3.14159265358979323846) < 1e-6) {
    gRoundingError = kVertexParallel;
    return 0;
  }
  // The arc touches each edge at distance t from the corner. At a right angle with r = 2, t is 2
  // and the centre lies 2 / sin 45 = 2.83 along the bisector; at 60 degrees t grows to 3.46. An
  // edge shorter than t has no room for its tangent point.
  const double t = r / std::tan(angle / 2);
  if (t > la || t > lb) {
    gRoundingError = kVertexShortEdge;
    return 0;
  }
  const ModelPoint t1 = VertexMove(v, VertexScaled(a, t)), t2 = VertexMove(v, VertexScaled(b, t));
  VertexVec bis = {a.x + b.x, a.y + b.y, a.z + b.z};
  bis = VertexScaled(bis, 1 / VertexLength(bis));
  const ModelPoint c = VertexMove(v, VertexScaled(bis, r / std::sin(angle / 2)));
  // The segment now starts at the tangent point on the edge before the corner, and the split puts
  // t2 right after it. A bevel keeps that straight cut from t1 to t2; otherwise the arc's inner
  // points go between the two.
  const std::int32_t moved = AddObjectPoint(o, &t1);
  if (moved < 0) return 0;
  o->segments[segment].startPoint = moved;
  if (!SplitEdgeAtPoint(o, segment, &t2)) return 0;
  if (density == 1) return 1;
  std::vector<ModelPoint> arc;
  VertexArcPoints(t1, t2, c, n, &arc);
  return VertexInsertChain(o, segment, arc) >= 0 ? 1 : 0;
}

std::int16_t VertexAddFace(ObjectRecord* o, const std::vector<std::int32_t>& points) {
  if (!AddFace(o, static_cast<std::int32_t>(points.size()), points.data())) {
    gRoundingError = -1;
    return 0;
  }
  return 1;
}

// Closes a ring of points with one face (three) or a fan round their centre.
std::int16_t VertexCloseRing(ObjectRecord* o, const std::vector<std::int32_t>& ring, const ModelPoint& vertex) {
  // Three points always lie in one plane, while four or more need not, so larger rings are closed
  // with triangles.
  if (ring.size() <= 3) return VertexAddFace(o, ring);
  return FanCapAroundCentre(o, vertex, ring);
}

// High density: a flatter ring about a second centre beyond C, 1.8 times as far from the
// arc's middle, takes the face's side of the arc, and the arc's inner points bulge out of
// the face by up to a tenth, lowered by the vertex's own radius so the cap domes.
void AddHighDensityDome(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c, std::int32_t n, double r,
                        const VertexVec& down, std::vector<ModelPoint>* arc, std::vector<ModelPoint>* ring) {
  // An empty ring tells the later steps that the face has a plain arc. It stays empty for n <= 3,
  // where the second arc would have no inner points, and when the chord's middle falls on c, which
  // leaves no direction towards the arc.
  ring->clear();
  if (n <= 3 || arc->size() != static_cast<std::size_t>(n - 1)) return;
  // The arc's angular middle, exact for odd counts too.
  const ModelPoint chord{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  const VertexVec towards = VertexDiff(chord, c);
  const double lt = VertexLength(towards), radius = VertexLength(VertexDiff(a, c));
  if (lt <= 0) return;
  const ModelPoint m = VertexMove(c, VertexScaled(towards, radius / lt));
  const ModelPoint c2 = VertexMove(m, VertexScaled(VertexDiff(c, m), 1.8));
  // The arc about c2 has the same ends but a larger radius, and n - 2 intervals give n - 3 ring
  // points.
  VertexArcPoints(a, b, c2, n - 2, ring);
  const double half = n / 2.0;
  for (std::int32_t j = 1; j < n; ++j) {
    // k rises from both ends to the middle: for n = 8 it is 0, 1, 2, 3, 2, 1, 0, and v peaks at
    // 1.075. The first and last points keep v = 1 and stay where they are, as the face's own
    // outline still passes through them.
    const std::int32_t k = std::min(j - 1, n - 1 - j);
    const double v = 1 + k * (0.1 / half);
    ModelPoint& p = (*arc)[j - 1];
    p = VertexMove(VertexMove(c, VertexScaled(VertexDiff(p, c), v)), VertexScaled(down, (v - 1) * r));
  }
}

// The band between a face's arc (arc[1..n-1], its inner points) and its ring: a triangle
// at each end and quads between.
std::int16_t AddHighDensityFaces(ObjectRecord* o, const std::vector<std::int32_t>& arc,
                                 const std::vector<std::int32_t>& ring) {
  const std::int32_t m = static_cast<std::int32_t>(ring.size());
  if (m == 0) return 1;
  // The ring has n - 3 points, which gives n back. For n = 8 the band is a triangle, four quads
  // and a triangle; for n = 4 the only ring point gives two triangles and no quad. The band
  // follows the ring against the direction of the face's outline, so the shared edges run opposite
  // ways.
  const std::int32_t n = m + 3;
  if (!VertexAddFace(o, {arc[1], arc[2], ring[0]})) return 0;
  for (std::int32_t j = 2; j <= n - 3; ++j)
    if (!VertexAddFace(o, {arc[j], arc[j + 1], ring[j - 1], ring[j - 2]})) return 0;
  return VertexAddFace(o, {arc[n - 2], arc[n - 1], ring[m - 1]});
}

}  // namespace

// One concave corner settles the answer, but the loop goes on so that count covers the whole
// shape. Segments of open outlines are counted without being judged.
std::int16_t VertexIsConvex(const ObjectRecord* shape, std::int32_t point, std::int32_t* count) {
  *count = 1;
  std::int16_t convex = 1;
  for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
    if (shape->segments[s].startPoint != point) continue;
    ++*count;
    const std::int32_t before = shape->segments[s].previous, after = shape->segments[s].next;
    const std::int32_t outline = shape->segments[s].outline;
    if (before < 0 || after < 0 || outline < 0) continue;
    // The turn is judged against the face's outer outline: a hole runs the other way
    // round, so a corner that is convex in the hole is concave in the face.
    const std::int32_t outer = shape->faces[shape->outlines[outline].face].firstOutline;
    const std::int32_t first = outer >= 0 ? shape->outlines[outer].firstSegment : -1;
    if (first < 0 || shape->segments[first].previous < 0) continue;
    const VertexVec n = VertexOutlineNormal(shape, outer);
    const ModelPoint& p = shape->points[shape->segments[before].startPoint];
    const ModelPoint& v = shape->points[point];
    const ModelPoint& q = shape->points[shape->segments[after].startPoint];
    const double turn = VertexDot(VertexCross(VertexDiff(v, p), VertexDiff(q, v)), n);
    // Scaling by the length of n makes this a test on the turn's component along the unit normal,
    // so the size of the face has no influence. A straight corner, with a turn of 0, passes as
    // convex.
    if (turn < -1e-9 * VertexLength(n)) convex = 0;
  }
  return convex;
}

std::int16_t CutEdgesAtVertex(ObjectRecord* o, VertexWork* work) {
  const std::size_t k = work->ring.size();
  // Every edge is cut at the radius from the vertex; the shortest edge limits it.
  double shortest = -1;
  // Lengths are taken before the first split, because afterwards next starts at the cut and no
  // longer at the edge's far end.
  std::vector<double> lengths(k);
  for (std::size_t i = 0; i < k; ++i) {
    const std::int32_t next = o->segments[work->ring[i]].next;
    lengths[i] = VertexLength(VertexDiff(o->points[o->segments[next].startPoint], work->vertex));
    if (shortest < 0 || lengths[i] < shortest) shortest = lengths[i];
  }
  // For r = 3 and a shortest edge of 2, Adjust lowers r to 1.9 and without it the vertex is
  // refused. For r = 2 and 2.0005 the two count as equal, and r becomes 1.9905 even without
  // Adjust. The new value stays in work for the later steps.
  if (!(shortest * 0.999 > work->r)) {
    if (gRoundingFlags.adjust) {
      work->r = shortest * 0.95;
    } else if (std::fabs(shortest - work->r) < 0.001) {
      work->r = shortest * 0.995;
    } else {
      gRoundingError = kVertexShortEdge;
      return 0;
    }
  }
  work->cuts.assign(k, -1);
  for (std::size_t i = 0; i < k; ++i) {
    const ModelPoint end = o->points[o->segments[o->segments[work->ring[i]].next].startPoint];
    const ModelPoint at = VertexMove(work->vertex, VertexScaled(VertexDiff(end, work->vertex), work->r / lengths[i]));
    if (!SplitEdgeAtPoint(o, work->ring[i], &at)) {
      gRoundingError = -1;
      return 0;
    }
    work->cuts[i] = o->segments[o->segments[work->ring[i]].next].startPoint;
  }
  // The vertex leaves every face: the segment before it runs on to the next cut, from
  // cut i + 1 to cut i, as the face's cutting segment.
  work->cutting.assign(k, -1);
  // The segment before ring[i] came in along edge i + 1 and, since the split, starts at cut i + 1.
  // Its partner was the ring segment of that edge, which is about to go, so the pairing is cleared
  // for LinkMateSegments to find a new one.
  for (std::size_t i = 0; i < k; ++i) {
    const std::int32_t s = work->ring[i];
    work->cutting[i] = o->segments[s].previous;
    LinkSegments(o, work->cutting[i], o->segments[s].next);
    o->segments[work->cutting[i]].mate = -1;
  }
  for (std::size_t i = 0; i < k; ++i) DeleteSegmentRecord(o, work->ring[i]);
  return 1;
}

// The cap runs from cut i to cut i + 1, against the cutting segments, so the pairing can join
// them. Compaction follows the last use of the indices in work.
std::int16_t CloseCutVertex(ObjectRecord* o, const VertexWork& work, std::int16_t compact) {
  if (!VertexCloseRing(o, work.cuts, work.vertex)) return 0;
  LinkMateSegments(o);
  if (compact) CompactObjectTopology(o);
  return 1;
}

std::int16_t BuildVertexArcs(ObjectRecord* o, VertexWork* work) {
  const std::size_t k = work->ring.size();
  const std::int32_t n = work->n;
  work->arcs.assign(k, {});
  work->rings.assign(k, {});
  work->uniform = true;
  std::vector<ModelPoint> inner, ringAt;
  const bool dense = work->density == 3 && n > 3;
  // Into the solid: every cut point off a face lies on this side of it (the vertex is convex).
  VertexVec cutSum{0, 0, 0};
  for (std::size_t i = 0; i < k; ++i) {
    const VertexVec d = VertexDiff(o->points[work->cuts[i]], work->vertex);
    cutSum = {cutSum.x + d.x, cutSum.y + d.y, cutSum.z + d.z};
  }
  double firstSweep = 0;
  for (std::size_t i = 0; i < k; ++i) {
    // cs runs from a to b, so e is the point before a and f the one after b: the far ends of what
    // is left of the two edges.
    const std::int32_t cs = work->cutting[i];
    const std::int32_t before = o->segments[cs].previous, after = o->segments[o->segments[cs].next].next;
    const ModelPoint a = o->points[work->cuts[(i + 1) % k]], b = o->points[work->cuts[i]];
    const ModelPoint e = o->points[o->segments[before].startPoint], f = o->points[o->segments[after].startPoint];
    // The normal crossed with an edge gives the direction in the face at right angles to that
    // edge, so the two lines meet at the centre of the circle touching both edges at a and b. For
    // a = (0, 2) and b = (2, 0) round a square corner at the origin, that is (2, 2). A straight
    // corner has a zero normal and is refused as parallel.
    const VertexVec normal = VertexCross(VertexDiff(a, work->vertex), VertexDiff(b, work->vertex));
    ModelPoint c;
    if (!VertexLinesMeet(a, VertexCross(normal, VertexDiff(a, e)), b, VertexCross(normal, VertexDiff(b, f)), &c)) {
      gRoundingError = kVertexParallel;
      return 0;
    }
    // The arc's sweep about its centre (at most half a turn); the arcs are uniform while
    // every face's sweep is the first's.
    const VertexVec ca = VertexDiff(a, c), cb = VertexDiff(b, c);
    const double la = VertexLength(ca), lb = VertexLength(cb);
    // The sweep is half a turn less the corner's angle: 90 degrees at a square corner, 120 at a 60
    // degree one. A vertex where such faces meet is therefore not uniform.
    const double sweep = la > 0 && lb > 0 ? std::acos(std::fmax(-1.0, std::fmin(1.0, VertexDot(ca, cb) / (la * lb)))) : 0;
    if (i == 0) firstSweep = sweep;
    else if (std::fabs(sweep - firstSweep) > 1e-6) work->uniform = false;
    VertexArcPoints(a, b, c, n, &inner);
    if (inner.size() != static_cast<std::size_t>(n - 1)) {
      gRoundingError = kVertexParallel;
      return 0;
    }
    ringAt.clear();
    if (dense) {
      const double ln = VertexLength(normal);
      VertexVec down = ln > 0 ? VertexScaled(normal, 1 / ln) : VertexVec{0, 0, 0};
      if (VertexDot(down, cutSum) < 0) down = VertexScaled(down, -1);
      AddHighDensityDome(a, b, c, n, work->r, down, &inner, &ringAt);
    }
    // The ends are the cut points themselves and not copies, so arcs[i][0] and the last entry of
    // arcs[i + 1] are the same point. The strips start from it.
    std::vector<std::int32_t>& arc = work->arcs[i];
    arc.push_back(work->cuts[(i + 1) % k]);
    for (const ModelPoint& p : inner) {
      const std::int32_t index = AddObjectPoint(o, &p);
      if (index < 0) {
        gRoundingError = -1;
        return 0;
      }
      arc.push_back(index);
    }
    arc.push_back(work->cuts[i]);
    for (const ModelPoint& p : ringAt) {
      const std::int32_t index = AddObjectPoint(o, &p);
      if (index < 0) {
        gRoundingError = -1;
        return 0;
      }
      work->rings[i].push_back(index);
    }
    // The face keeps the arc, or with a ring its first and last inner points round the ring.
    std::vector<std::int32_t> outline;
    if (work->rings[i].empty()) {
      outline.assign(arc.begin() + 1, arc.end() - 1);
    } else {
      outline.push_back(arc[1]);
      outline.insert(outline.end(), work->rings[i].begin(), work->rings[i].end());
      outline.push_back(arc[static_cast<std::size_t>(n - 1)]);
    }
    // cs already runs from a to b, so inserting behind a moving tail lays the points between them
    // in order.
    std::int32_t tail = cs;
    for (std::int32_t index : outline)
      if ((tail = InsertSegmentAfter(index, o, tail, 1)) < 0) {
        gRoundingError = -1;
        return 0;
      }
  }
  return 1;
}

// Each strip starts as a triangle at the shared cut point and widens row by row, going up arc i
// while coming down arc i + 1. For n = 8 the triangle is a[1], a[0], b[7], the rows follow for j =
// 1 to 3, and the last one ends on a[4] and b[4], the points the cap uses.
std::int16_t BuildVertexStrips(ObjectRecord* o, const VertexWork& work) {
  const std::size_t k = work.arcs.size();
  const std::int32_t n = work.n, half = n / 2;
  for (std::size_t i = 0; i < k; ++i) {
    const std::vector<std::int32_t>& a = work.arcs[i];
    const std::vector<std::int32_t>& b = work.arcs[(i + 1) % k];
    if (!VertexAddFace(o, {a[1], a[0], b[static_cast<std::size_t>(n - 1)]})) return 0;
    for (std::int32_t j = 1; j < half; ++j) {
      const std::int32_t p = a[static_cast<std::size_t>(j + 1)], q = a[static_cast<std::size_t>(j)];
      const std::int32_t r = b[static_cast<std::size_t>(n - j)], t = b[static_cast<std::size_t>(n - j - 1)];
      // Arcs of unequal sweeps do not keep their rows in one plane: two triangles.
      if (work.uniform) {
        if (!VertexAddFace(o, {p, q, r, t})) return 0;
      } else if (!VertexAddFace(o, {p, q, r}) || !VertexAddFace(o, {p, r, t})) {
        return 0;
      }
    }
  }
  return 1;
}

std::int16_t BuildVertexCap(ObjectRecord* o, const VertexWork& work) {
  std::vector<std::int32_t> middle;
  const std::size_t half = static_cast<std::size_t>(std::max<std::int32_t>(work.n / 2, 1));
  for (const std::vector<std::int32_t>& arc : work.arcs) middle.push_back(arc[half]);
  return VertexCloseRing(o, middle, work.vertex);
}

std::int16_t FanCapAroundCentre(ObjectRecord* o, const ModelPoint& position, const std::vector<std::int32_t>& points) {
  ModelPoint c{0, 0, 0};
  for (std::int32_t p : points) {
    c.x += o->points[p].x;
    c.y += o->points[p].y;
    c.z += o->points[p].z;
  }
  // There must be at least one point, as the count divides. With the centroid at the origin and
  // position at (0, 0, 5), the centre becomes (0, 0, 1).
  const double k = 1.0 / static_cast<double>(points.size());
  c = {c.x * k, c.y * k, c.z * k};
  c = {c.x + 0.2 * (position.x - c.x), c.y + 0.2 * (position.y - c.y), c.z + 0.2 * (position.z - c.z)};
  const std::int32_t centre = AddObjectPoint(o, &c);
  if (centre < 0) {
    gRoundingError = -1;
    return 0;
  }
  for (std::size_t i = 0; i < points.size(); ++i)
    if (!VertexAddFace(o, {points[i], points[(i + 1) % points.size()], centre})) return 0;
  return 1;
}

std::int32_t AppendTriangleFace(std::int16_t, ObjectRecord* o, const ModelPoint& p1, const ModelPoint& p2,
                                const ModelPoint& p3) {
  // Room for all three points is made first; a nonzero result means the table could not grow. The
  // braces below add p1, p2 and p3 in that order, which fixes the direction of the face.
  if (GrowObjectPoints(o, 3)) {
    ReportMemoryError(kPartPoints, o->lastPoint);
    return -1;
  }
  const std::int32_t points[3] = {AddObjectPoint(o, &p1), AddObjectPoint(o, &p2), AddObjectPoint(o, &p3)};
  if (points[0] < 0 || points[1] < 0 || points[2] < 0 || !AddFace(o, 3, points)) return -1;
  return o->lastOutline;
}

// A missing neighbour anywhere counts as too short and gives 0. Only x and y in the plane are
// measured, so a height difference between two points adds nothing to their distance.
std::int16_t EdgeLengthsAtLeast(std::int16_t, const ReferencePlane* plane, const ObjectRecord* o,
                                std::int32_t segment, double length) {
  const SegmentRecord* g = o->segments;
  auto start = [&](std::int32_t s) { return s < 0 ? -1 : g[s].startPoint; };
  auto far = [&](std::int32_t a, std::int32_t b) {
    if (a < 0 || b < 0) return false;
    ModelPoint p = o->points[a], q = o->points[b];
    WorldToPlane(plane, &p, false);
    WorldToPlane(plane, &q, false);
    return std::hypot(p.x - q.x, p.y - q.y) >= length;
  };
  const std::int32_t next = g[segment].next, mate = g[segment].mate;
  if (next < 0 || mate < 0) return 0;
  const std::int32_t mateNext = g[mate].next;
  return far(start(next), start(g[next].next)) && far(start(mate), start(g[mate].previous)) &&
                 far(start(segment), start(g[segment].previous)) && far(start(mateNext), start(mateNext < 0 ? -1 : g[mateNext].next))
             ? 1
             : 0;
}

std::int16_t RoundVertex(std::int16_t, ObjectRecord* o, std::int32_t, std::int32_t point, const ModelPoint* position,
                         std::int16_t compact, std::int16_t density, std::int16_t report, std::int16_t byPosition) {
  gRoundingError = 0;
  const RoundingRecord* record = o->rounding;
  // Steps that have set gRoundingError themselves are passed on with 0, which keeps their value.
  auto fail = [&](std::int16_t error) -> std::int16_t {
    if (error) gRoundingError = error;
    if (report && gRoundingError > 0) ShowError(kRoundingErrors, gRoundingError);
    return 0;
  };
  if (!record || !record->shape || point < 0 || point > record->shape->lastPoint || !record->pointItems) return fail(-1);
  const std::int32_t item = record->pointItems[point];
  if (item < 0 || item > record->lastItem) return fail(-1);
  VertexWork work;
  // With at least two intervals every arc has an inner point, which the strips and the cap rely
  // on.
  work.n = std::max<std::int32_t>(2, record->items[item].pointCount);
  work.r = record->items[item].radius;
  work.density = density;
  SpinBusyCursor(1);
  std::int32_t count = 0;
  if (!VertexIsConvex(record->shape, point, &count)) return fail(kVertexMixed);
  // The vertex in the object.
  std::int32_t v = -1;
  if (byPosition && position) {
    for (std::int32_t p = 0; p <= o->lastPoint && v < 0; ++p)
      if (std::fabs(o->points[p].x - position->x) <= 1e-8 && std::fabs(o->points[p].y - position->y) <= 1e-8 &&
          std::fabs(o->points[p].z - position->z) <= 1e-8)
        v = p;
  } else if (point <= o->lastPoint) {
    v = point;
  }
  if (v < 0) return fail(-1);
  work.vertex = o->points[v];
  std::vector<std::int32_t> starting;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].startPoint == v) starting.push_back(s);
  if (starting.empty()) return fail(-1);
  // A single segment at the vertex means there are no neighbouring faces to join, so the corner is
  // rounded within its outline.
  if (starting.size() == 1) {
    const std::int32_t s = starting[0];
    if (o->segments[s].previous < 0 || o->segments[s].next < 0) return fail(-1);
    if (!RoundOutlineCorner(o, s, work.r, work.n, density)) return fail(0);
    if (compact) CompactObjectTopology(o);
    return 1;
  }
  // Round the vertex: each next segment is the mate of the one before's previous.
  work.ring.push_back(starting[0]);
  // At a cube's corner this collects three segments and returns to the first. The guard ends the
  // walk when the mates lead round without coming back there.
  for (std::size_t guard = 0; guard <= starting.size(); ++guard) {
    const std::int32_t before = o->segments[work.ring.back()].previous;
    const std::int32_t next = before >= 0 ? o->segments[before].mate : -1;
    if (next < 0) return fail(-1);
    if (next == work.ring[0]) break;
    work.ring.push_back(next);
  }
  // A shorter ring means that some faces touch the vertex without being joined to the others by
  // edges; the steps below need one closed ring.
  if (work.ring.size() != starting.size()) return fail(-1);
  if (!CutEdgesAtVertex(o, &work)) return fail(0);
  if (density == 1) {
    if (!CloseCutVertex(o, work, compact)) return fail(0);
    return 1;
  }
  if (!BuildVertexArcs(o, &work) || !BuildVertexStrips(o, work) || !BuildVertexCap(o, work)) return fail(0);
  for (std::size_t i = 0; i < work.arcs.size(); ++i)
    if (!AddHighDensityFaces(o, work.arcs[i], work.rings[i])) return fail(0);
  // Pairing waits until the bands are in, as the arcs' edges have faces on both sides only then.
  LinkMateSegments(o);
  if (compact) CompactObjectTopology(o);
  return 1;
}
