#include "solids/roundcorners.h"

#include <cmath>

#include "model/compaction.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "solids/fillets.h"
#include "solids/roundrecord.h"

namespace {

void CornerSetPoints(ObjectRecord* o, const std::vector<std::int32_t>& points, const ModelPoint& at) {
  for (std::int32_t p : points)
    if (p >= 0 && p <= o->lastPoint) o->points[p] = at;
}

ModelPoint CornerMean(const ObjectRecord* o, const std::vector<std::int32_t>& points) {
  ModelPoint sum{0, 0, 0};
  for (std::int32_t p : points) {
    sum.x += o->points[p].x;
    sum.y += o->points[p].y;
    sum.z += o->points[p].z;
  }
  const double n = static_cast<double>(points.size());
  return {sum.x / n, sum.y / n, sum.z / n};
}

// The point halfway between the closest points of two lines (through a along u,
// through b along w); the mean of a and b when they are parallel.
ModelPoint CornerLinesMeet(const ModelPoint& a, const double u[3], const ModelPoint& b, const double w[3]) {
  const double r[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
  const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2], ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
  const double uw = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
  const double ur = u[0] * r[0] + u[1] * r[1] + u[2] * r[2], wr = w[0] * r[0] + w[1] * r[1] + w[2] * r[2];
  const double det = uu * ww - uw * uw;
  if (std::fabs(det) < 1e-12) return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  const double t = (uw * wr - ww * ur) / det, s = (uu * wr - uw * ur) / det;
  return {(a.x + t * u[0] + b.x + s * w[0]) / 2, (a.y + t * u[1] + b.y + s * w[1]) / 2,
          (a.z + t * u[2] + b.z + s * w[2]) / 2};
}

// Every edge marked: the rows of the two fillets on each face between them meet
// halfway, and the middle rows of all of them in one centre point.
void CornerMeetInCentre(RoundingBuild& b, const std::vector<CornerEdgeRecord>& records) {
  if (b.half == 0) return;
  ObjectRecord* o = b.object;
  std::vector<std::int32_t> pair(2), middles;
  for (const CornerEdgeRecord& r : records) {
    const std::int32_t before = b.shape->segments[r.segment].previous;
    for (std::int32_t j = 1; j < b.half; ++j) {
      pair[0] = b.AtStart(r.segment, j);
      pair[1] = b.AtEnd(before, j);
      if (pair[0] >= 0 && pair[1] >= 0) CornerSetPoints(o, pair, CornerMean(o, pair));
    }
    if (b.AtStart(r.segment, b.half) >= 0) middles.push_back(b.AtStart(r.segment, b.half));
  }
  if (!middles.empty()) CornerSetPoints(o, middles, CornerMean(o, middles));
}

ModelPoint CornerAlong(const ModelPoint& p, const double d[3], double t) {
  return {p.x + t * d[0], p.y + t * d[1], p.z + t * d[2]};
}
double CornerDot(const ModelPoint& a, const double d[3]) { return a.x * d[0] + a.y * d[1] + a.z * d[2]; }
ModelPoint CornerMinus(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The quadratic curve from a through control c to b at t.
ModelPoint CornerQuadratic(const ModelPoint& a, const ModelPoint& c, const ModelPoint& b, double t) {
  const double u = 1 - t;
  return {u * u * a.x + 2 * t * u * c.x + t * t * b.x, u * u * a.y + 2 * t * u * c.y + t * t * b.y,
          u * u * a.z + 2 * t * u * c.z + t * t * b.z};
}

// Whether the face of the shape's segment turns concave where the segment starts: the
// turn there against the face's normal (Newell's, of its outer outline, whose turns at
// convex corners agree with it). A hole runs the other way round, so its corners turn
// against the normal where the face round them is concave, as an outer outline's do.
bool CornerFaceConcaveAt(const RoundingBuild& b, std::int32_t segment) {
  const ObjectRecord* shape = b.shape;
  const SegmentRecord& g = shape->segments[segment];
  if (g.previous < 0 || g.next < 0 || g.outline < 0) return false;
  const std::int32_t face = shape->outlines[g.outline].face;
  if (face < 0 || static_cast<std::size_t>(face) * 3 + 2 >= b.normals.size()) return false;
  const double* normal = &b.normals[static_cast<std::size_t>(face) * 3];
  const ModelPoint& p = shape->points[shape->segments[g.previous].startPoint];
  const ModelPoint& v = shape->points[g.startPoint];
  const ModelPoint& q = shape->points[shape->segments[g.next].startPoint];
  const ModelPoint u = CornerMinus(v, p), w = CornerMinus(q, v);
  const double turn[3] = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  const double along = turn[0] * normal[0] + turn[1] * normal[1] + turn[2] * normal[2];
  return along < -1e-12;
}

// p moved along d onto the plane through on whose normal is d less its part along across
// (a unit vector), so that the plane holds across; p itself when d lies in that plane.
ModelPoint CornerAlongOnto(const ModelPoint& p, const double d[3], const ModelPoint& on, const double across[3]) {
  const double da = d[0] * across[0] + d[1] * across[1] + d[2] * across[2];
  const double normal[3] = {d[0] - da * across[0], d[1] - da * across[1], d[2] - da * across[2]};
  const double along = normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2];
  if (std::fabs(along) < 1e-9) return p;
  return CornerAlong(p, d, CornerDot(CornerMinus(on, p), normal) / along);
}

// Moves rows 1 to n - 1 of the fillet's end at the vertex along its edge onto the plane
// through on that holds across (CornerAlongOnto).
void CornerCutRowsAcross(RoundingBuild& b, std::int32_t segment, const ModelPoint& on, const double across[3]) {
  ObjectRecord* o = b.object;
  const double* d = b.fillets[segment].direction;
  for (std::int32_t k = 1; k < b.pointCount; ++k) {
    const std::int32_t p = b.RowEnd(segment, k);
    if (p >= 0) o->points[p] = CornerAlongOnto(o->points[p], d, on, across);
  }
}

// Every fillet's rows at the vertex are cut back along its edge to the plane through
// the two face corners its end arc joins (the plane holding the edge's direction as far
// as those corners allow), so that each fillet ends in an arc between face corners and
// the corner is left as one hole for a patch.
void CornerCutRowsToFaceCorners(RoundingBuild& b, const std::vector<CornerEdgeRecord>& records) {
  const ObjectRecord* o = b.object;
  for (const CornerEdgeRecord& r : records) {
    const std::int32_t ci = b.RowEnd(r.segment, 0), cj = b.RowEnd(r.segment, b.pointCount);
    if (ci < 0 || cj < 0) continue;
    const ModelPoint w = CornerMinus(o->points[cj], o->points[ci]);
    const double length = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    if (length < 1e-10) continue;
    const double across[3] = {w.x / length, w.y / length, w.z / length};
    CornerCutRowsAcross(b, r.segment, o->points[ci], across);
  }
}

// Every edge marked and the point marked: a curved patch closes the corner. The
// fillets end in arcs between the face corners; a spoke runs from each arc's middle,
// leaving along the fillet, to a centre (the mean of the middle points of the quadratic
// curves between neighbouring arcs' middles, each through the crossing of their middle
// row lines); the sector round each face corner, between two arcs' halves and two
// spokes, is a grid of quads filled by blending its four borders (Coons), so that the
// patch shares every border point with the fillets and with its neighbouring sectors.
// -1 when the corner has no patch (nothing changed), 0 when a point or face could not be
// added (the corner stays open), 1 done.
std::int16_t CornerCurvedPatch(RoundingBuild& b, const ModelPoint& vertex, const std::vector<CornerEdgeRecord>& records) {
  const std::int32_t h = b.half, n = b.pointCount;
  const std::size_t e = records.size();
  if (h < 1 || e < 3) return -1;
  for (const CornerEdgeRecord& r : records)
    for (std::int32_t k = 0; k <= n; ++k)
      if (b.RowEnd(r.segment, k) < 0) return -1;
  CornerCutRowsToFaceCorners(b, records);
  ObjectRecord* o = b.object;
  auto at = [o](std::int32_t p) { return o->points[p]; };
  std::vector<ModelPoint> middles(e);
  for (std::size_t i = 0; i < e; ++i) middles[i] = at(b.RowEnd(records[i].segment, h));
  ModelPoint centre{0, 0, 0};
  for (std::size_t i = 0; i < e; ++i) {
    const std::size_t j = (i + 1) % e;
    const ModelPoint x = CornerLinesMeet(middles[i], b.fillets[records[i].segment].direction, middles[j],
                                         b.fillets[records[j].segment].direction);
    const ModelPoint q = CornerQuadratic(middles[i], x, middles[j], 0.5);
    centre = {centre.x + q.x / e, centre.y + q.y / e, centre.z + q.z / e};
  }
  const std::int32_t centreIndex = AddObjectPoint(o, &centre);
  if (centreIndex < 0) return 0;
  // spokes[i][t]: from fillet i's middle (t = 0) to the centre (t = h), leaving along the fillet.
  std::vector<std::vector<std::int32_t>> spokes(e, std::vector<std::int32_t>(static_cast<std::size_t>(h) + 1));
  for (std::size_t i = 0; i < e; ++i) {
    const double* d = b.fillets[records[i].segment].direction;
    // The control lies on the middle row's line where it meets the plane through the
    // centre across the vertex's direction, so the spoke ends level with the patch.
    const double across = CornerDot(CornerMinus(centre, middles[i]), d);  // the nearest point to the centre
    double t = across;
    const ModelPoint out = CornerMinus(vertex, centre);
    const ModelPoint toCentre = CornerMinus(centre, middles[i]);
    const double outD = CornerDot(out, d);
    const double outLength = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    if (std::fabs(outD) > 1e-9 * outLength) {
      const double meet = (out.x * toCentre.x + out.y * toCentre.y + out.z * toCentre.z) / outD;
      if (meet * across > 0 && std::fabs(meet) < std::fabs(across)) t = meet;
    }
    const ModelPoint control = CornerAlong(middles[i], d, t);
    spokes[i][0] = b.RowEnd(records[i].segment, h);
    spokes[i][static_cast<std::size_t>(h)] = centreIndex;
    for (std::int32_t t = 1; t < h; ++t) {
      const ModelPoint p = CornerQuadratic(middles[i], control, centre, static_cast<double>(t) / h);
      if ((spokes[i][static_cast<std::size_t>(t)] = AddObjectPoint(o, &p)) < 0) return 0;
    }
  }
  // Sector i lies round face corner i (row 0 of fillet i, row n of fillet i + 1).
  const std::size_t side = static_cast<std::size_t>(h) + 1;
  std::vector<std::int32_t> grid(side * side);
  auto g = [&grid, side](std::int32_t a, std::int32_t c) -> std::int32_t& {
    return grid[static_cast<std::size_t>(a) * side + static_cast<std::size_t>(c)];
  };
  for (std::size_t i = 0; i < e; ++i) {
    const std::size_t j = (i + 1) % e;
    for (std::int32_t a = 0; a <= h; ++a) {
      g(a, 0) = b.RowEnd(records[i].segment, a);
      g(0, a) = b.RowEnd(records[j].segment, n - a);
      g(h, a) = spokes[i][static_cast<std::size_t>(a)];
      g(a, h) = spokes[j][static_cast<std::size_t>(a)];
    }
    const ModelPoint c00 = at(g(0, 0)), ch0 = at(g(h, 0)), c0h = at(g(0, h)), chh = at(g(h, h));
    for (std::int32_t a = 1; a < h; ++a)
      for (std::int32_t c = 1; c < h; ++c) {
        const double u = static_cast<double>(a) / h, v = static_cast<double>(c) / h;
        const ModelPoint l0 = at(g(a, 0)), l1 = at(g(a, h)), k0 = at(g(0, c)), k1 = at(g(h, c));
        auto blend = [&](double ModelPoint::*m) {
          return (1 - v) * l0.*m + v * l1.*m + (1 - u) * k0.*m + u * k1.*m -
                 ((1 - u) * (1 - v) * c00.*m + u * (1 - v) * ch0.*m + (1 - u) * v * c0h.*m + u * v * chh.*m);
        };
        const ModelPoint p{blend(&ModelPoint::x), blend(&ModelPoint::y), blend(&ModelPoint::z)};
        if ((g(a, c) = AddObjectPoint(o, &p)) < 0) return 0;
      }
    // The fillets' strips run from row k to row k + 1 at the vertex; the patch the other way.
    for (std::int32_t a = 0; a < h; ++a)
      for (std::int32_t c = 0; c < h; ++c) {
        const std::int32_t quad[4] = {g(a, c), g(a, c + 1), g(a + 1, c + 1), g(a + 1, c)};
        if (!AddFace(o, 4, quad)) return 0;
      }
  }
  return 1;
}

// Every edge marked and a face concave at the vertex (the first round it at a saddle, where
// two are): the two fillets beside that face sweep round the ends of the fillets across
// from it (one cove of an L's inner corner, or the chain of several) as a blend. Each fillet beside the concave face is cut back to the
// plane through its far face's corner that holds the direction of the fillet next to it
// across the corner, each far fillet to the plane through its two face corners; row i of
// the blend runs from the second near fillet's row to the first's as a quadratic curve
// through the crossing of the two row lines, with (edges - 2) x pointCount intervals (row
// 0 through the concave face's corner, which goes, its outline taking the curve; the last
// row is the far fillets' ends). -1 when the corner is not of this form (nothing changed),
// 0 when a point or face could not be added, 1 done.
std::int16_t CornerConcaveBlend(RoundingBuild& b, const std::vector<CornerEdgeRecord>& records) {
  const std::int32_t n = b.pointCount;
  const std::size_t e = records.size();
  if (e < 3 || b.half < 1) return -1;
  std::size_t concave = e;
  for (std::size_t i = 0; i < e; ++i)
    if (concave == e && CornerFaceConcaveAt(b, records[i].segment)) concave = i;
  if (concave == e) return -1;
  // seg(0) and seg(1) are the fillets beside the concave face (seg(0)'s face); seg(2) to
  // seg(e - 1) the far ones, from seg(1)'s side round to seg(0)'s.
  auto seg = [&records, concave, e](std::size_t j) { return records[(concave + j) % e].segment; };
  const std::int32_t sa = seg(0), sb = seg(1);
  for (std::size_t j = 0; j < e; ++j)
    for (std::int32_t k = 0; k <= n; ++k)
      if (b.RowEnd(seg(j), k) < 0) return -1;
  ObjectRecord* o = b.object;
  const std::int32_t corner = b.RowEnd(sa, 0);
  if (b.RowEnd(sb, n) != corner) return -1;
  // The segments that start at the concave face's corner: the face's own (sa), the first
  // fillet's strip (on to its row 1) and the second's (back from its row n - 1).
  std::int32_t stripA = -1, stripB = -1;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const SegmentRecord& g = o->segments[s];
    if (g.startPoint != corner || s == sa || g.next < 0 || g.previous < 0) continue;
    if (o->segments[g.next].startPoint == b.RowEnd(sa, 1)) stripA = s;
    if (o->segments[g.previous].startPoint == b.RowEnd(sb, n - 1)) stripB = s;
  }
  const std::int32_t before = o->segments[sa].previous;
  if (stripA < 0 || stripB < 0 || before < 0) return -1;
  const double* acrossA = b.fillets[seg(e - 1)].direction;
  const double* acrossB = b.fillets[seg(2)].direction;
  const ModelPoint wallA = o->points[b.RowEnd(sa, n)], wallB = o->points[b.RowEnd(sb, 0)];
  CornerCutRowsAcross(b, sa, wallA, acrossA);
  CornerCutRowsAcross(b, sb, wallB, acrossB);
  for (std::size_t j = 2; j < e; ++j) {
    const ModelPoint from = o->points[b.RowEnd(seg(j), 0)];
    const ModelPoint w = CornerMinus(o->points[b.RowEnd(seg(j), n)], from);
    const double wl = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
    if (wl < 1e-12) return 0;
    const double across[3] = {w.x / wl, w.y / wl, w.z / wl};
    CornerCutRowsAcross(b, seg(j), from, across);
  }
  // The blend's two ends on the concave face: its corner carried along each fillet.
  const ModelPoint c = o->points[corner];
  const ModelPoint endA = CornerAlongOnto(c, b.fillets[sa].direction, wallA, acrossA);
  const ModelPoint endB = CornerAlongOnto(c, b.fillets[sb].direction, wallB, acrossB);
  const std::int32_t pa = AddObjectPoint(o, &endA), pb = AddObjectPoint(o, &endB);
  if (pa < 0 || pb < 0) return 0;
  // rows[i][t]: row i (0 on the concave face, n the far fillets' ends), t from the second
  // near fillet (0) to the first (k).
  const std::int32_t k = static_cast<std::int32_t>(e - 2) * n;
  const std::size_t side = static_cast<std::size_t>(k) + 1;
  std::vector<std::int32_t> rows((static_cast<std::size_t>(n) + 1) * side);
  auto q = [&rows, side](std::int32_t i, std::int32_t t) -> std::int32_t& {
    return rows[static_cast<std::size_t>(i) * side + static_cast<std::size_t>(t)];
  };
  for (std::int32_t i = 0; i <= n; ++i) {
    q(i, 0) = i == 0 ? pb : b.RowEnd(sb, n - i);
    q(i, k) = i == 0 ? pa : b.RowEnd(sa, i);
  }
  for (std::size_t j = 2; j < e; ++j)
    for (std::int32_t u = 0; u <= n; ++u) q(n, static_cast<std::int32_t>(j - 2) * n + u) = b.RowEnd(seg(j), n - u);
  for (std::int32_t i = 0; i < n; ++i) {
    const ModelPoint from = o->points[q(i, 0)], to = o->points[q(i, k)];
    const ModelPoint control =
        i == 0 ? c : CornerLinesMeet(from, b.fillets[sb].direction, to, b.fillets[sa].direction);
    for (std::int32_t t = 1; t < k; ++t) {
      const ModelPoint p = CornerQuadratic(from, control, to, static_cast<double>(t) / k);
      if ((q(i, t) = AddObjectPoint(o, &p)) < 0) return 0;
    }
  }
  // The concave face's outline takes row 0 in place of its corner; the strips end at
  // the blend's ends.
  o->segments[stripA].startPoint = pa;
  o->segments[stripB].startPoint = pb;
  o->segments[sa].startPoint = pa;
  std::int32_t last = before;
  for (std::int32_t t = 0; t < k && last >= 0; ++t) last = InsertSegmentAfter(q(0, t), o, last, 1);
  if (last < 0) return 0;
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t t = 0; t < k; ++t) {
      const std::int32_t quad[4] = {q(i, t), q(i + 1, t), q(i + 1, t + 1), q(i, t + 1)};
      if (!AddFace(o, 4, quad)) return 0;
    }
  return 1;
}

// Two marked edges of three: every row of the two fillets is mitred across the face
// between them, and the far faces' corners meet.
void CornerJoinAcross(RoundingBuild& b, const std::vector<CornerEdgeRecord>& records) {
  const std::size_t n = records.size();
  for (std::size_t i = 0; i < n; ++i) {
    const CornerEdgeRecord& first = records[i];
    const CornerEdgeRecord& second = records[(i + 1) % n];
    if (!first.marked || !second.marked) continue;
    const EdgeFillet& f = b.fillets[first.segment];
    const EdgeFillet& g = b.fillets[second.segment];
    for (std::int32_t j = 1; j <= b.pointCount; ++j) {
      const std::int32_t p = b.RowEnd(first.segment, j), q = b.RowEnd(second.segment, b.pointCount - j);
      if (p < 0 || q < 0) continue;
      const ModelPoint at = CornerLinesMeet(b.object->points[p], f.direction, b.object->points[q], g.direction);
      b.object->points[p] = b.object->points[q] = at;
    }
    return;
  }
}

// One marked edge of three: the plain face across the corner takes the fillet's
// profile in place of the vertex.
void CornerProfileIntoSideFace(RoundingBuild& b, const std::vector<CornerEdgeRecord>& records) {
  const std::size_t n = records.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!records[i].marked) continue;
    const std::int32_t s = records[i].segment;
    const std::int32_t side = records[(i + 1) % n].segment;  // starts the plain face's edge
    ObjectRecord* o = b.object;
    const EdgeFillet& f = b.fillets[s];
    // The side face's plane, from the shape.
    double normal[3];
    const std::int32_t face = b.shape->outlines[b.shape->segments[side].outline].face;
    RoundingFaceNormal(b.shape, face, normal);
    const ModelPoint& v = b.shape->points[b.shape->segments[side].startPoint];
    const double along = normal[0] * f.direction[0] + normal[1] * f.direction[1] + normal[2] * f.direction[2];
    for (std::int32_t k = 1; k < b.pointCount && std::fabs(along) > 1e-9; ++k) {
      ModelPoint& p = o->points[b.RowEnd(s, k)];
      const double t = (normal[0] * (v.x - p.x) + normal[1] * (v.y - p.y) + normal[2] * (v.z - p.z)) / along;
      p = {p.x + t * f.direction[0], p.y + t * f.direction[1], p.z + t * f.direction[2]};
    }
    o->segments[side].startPoint = b.RowEnd(s, b.pointCount);
    std::int32_t last = side;
    for (std::int32_t k = b.pointCount - 1; k >= 0 && last >= 0; --k) last = InsertSegmentAfter(b.RowEnd(s, k), o, last, 1);
    return;
  }
}

// Some of four or more edges marked: the fillets taper into the vertex of the shape.
void CornerCollapseToVertex(RoundingBuild& b, std::int32_t vertex, const std::vector<CornerEdgeRecord>& records) {
  const ModelPoint at = b.shape->points[vertex];
  for (const CornerEdgeRecord& r : records) {
    if (!r.marked) continue;
    for (std::int32_t k = 0; k <= b.pointCount; ++k) {
      const std::int32_t p = b.RowEnd(r.segment, k);
      if (p >= 0) b.object->points[p] = at;
    }
  }
}

// Two opposite marked edges of four: the two fillets' open ends meet halfway, row by
// row, from the plain edge after the first marked one round to the plain edge after
// the second; the plain edges' corner points close onto each other.
void CornerMergeCross(RoundingBuild& b, const std::vector<CornerEdgeRecord>& records) {
  if (records.size() != 4) return;
  const std::size_t first = records[0].marked ? 0 : 1;
  const std::int32_t s = records[first].segment, t = records[first + 2].segment;
  std::vector<std::int32_t> pair(2);
  for (std::int32_t i = 0; i <= b.pointCount; ++i) {
    pair[0] = b.RowEnd(s, i);
    pair[1] = b.RowEnd(t, b.pointCount - i);
    if (pair[0] < 0 || pair[1] < 0) continue;
    CornerSetPoints(b.object, pair, CornerMean(b.object, pair));
  }
}

// Segments that start where their next starts (left by a collapsed corner) go.
void CornerDropZeroSegments(ObjectRecord* o) {
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const SegmentRecord& g = o->segments[s];
    if (g.startPoint < 0 || g.next < 0 || g.next == s) continue;
    if (o->segments[g.next].startPoint == g.startPoint) RemoveSegmentFromOutline(o, s);
  }
}

}  // namespace

std::int16_t CollectCornerEdges(const RoundingBuild& b, std::int32_t first, std::vector<CornerEdgeRecord>* records) {
  records->clear();
  const ObjectRecord* shape = b.shape;
  if (first < 0) return 0;
  std::int32_t s = first;
  for (std::int32_t steps = 0; steps <= shape->lastSegment; ++steps) {
    const std::int32_t item = shape->segments[s].ring;
    records->push_back({item >= 0 ? 1 : 0, s, b.fillets[s].marked ? b.fillets[s].sweep : 0.0});
    const std::int32_t before = shape->segments[s].previous;
    if (before < 0) return 0;
    s = shape->segments[before].mate;
    if (s < 0) return 0;
    if (s == first) return 1;
  }
  return 0;
}

std::int16_t ClassifyRoundedCorner(const RoundingBuild& b, std::int32_t,
                                   const std::vector<CornerEdgeRecord>& records) {
  std::int32_t marked = 0;
  for (const CornerEdgeRecord& r : records) marked += r.marked ? 1 : 0;
  const std::size_t e = records.size();
  if (marked == 0) return 0;
  if (static_cast<std::size_t>(marked) == e) {
    if (gRoundingFlags.bevel) return 4;
    for (const CornerEdgeRecord& r : records)
      if (CornerFaceConcaveAt(b, r.segment)) return 2;
    double smallest = records[0].sweep, largest = records[0].sweep;
    for (const CornerEdgeRecord& r : records) {
      smallest = std::fmin(smallest, r.sweep);
      largest = std::fmax(largest, r.sweep);
    }
    return smallest * 0.8 >= largest - smallest ? 1 : 3;
  }
  if (e >= 4) {
    if (e == 4 && marked == 2 && records[0].marked == records[2].marked) return 8;
    return 5;
  }
  return marked == 1 ? 6 : 7;
}

std::int16_t BuildRoundedCorners(RoundingBuild& b, std::vector<std::int32_t>* flagged) {
  const ObjectRecord* shape = b.shape;
  const RoundingRecord* r = b.object->rounding;
  std::vector<CornerEdgeRecord> records;
  std::int16_t result = 1;
  bool collapsed = false;
  // The lowest-numbered segment starting at each point.
  std::vector<std::int32_t> firstAt(static_cast<std::size_t>(shape->lastPoint + 1), -1);
  for (std::int32_t s = shape->lastSegment; s >= 0; --s) {
    const std::int32_t p = shape->segments[s].startPoint;
    if (p >= 0 && p <= shape->lastPoint) firstAt[p] = s;
  }
  for (std::int32_t v = 0; v <= shape->lastPoint; ++v) {
    const bool pointMarked = r && r->pointItems && r->pointItems[v] != -1;
    if (firstAt[v] < 0) {
      result = 0;
      break;
    }
    if (!CollectCornerEdges(b, firstAt[v], &records)) continue;
    switch (ClassifyRoundedCorner(b, v, records)) {
      case 0:
        if (pointMarked) flagged->push_back(v);
        break;
      case 1:
        if (!pointMarked || CornerCurvedPatch(b, shape->points[v], records) < 0) CornerMeetInCentre(b, records);
        break;
      case 2:
        if (CornerConcaveBlend(b, records) < 0) CornerMeetInCentre(b, records);
        break;
      case 3:
        CornerMeetInCentre(b, records);
        break;
      case 6:
        CornerProfileIntoSideFace(b, records);
        break;
      case 7:
        CornerJoinAcross(b, records);
        break;
      case 5:
        CornerCollapseToVertex(b, v, records);
        collapsed = true;
        break;
      case 8:
        CornerMergeCross(b, records);
        collapsed = true;
        break;
      default:  // 4 is closed with the free edges
        break;
    }
  }
  RemoveUnusedAndCoincidentPoints(b.object);
  if (collapsed) CornerDropZeroSegments(b.object);
  return result;
}
