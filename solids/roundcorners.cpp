#include "solids/roundcorners.h"

#include <cmath>

#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "solids/fillets.h"
#include "solids/roundrecord.h"
#include "tools/edit/compaction.h"
#include "tools/generate/topology.h"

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
      CornerSetPoints(o, pair, CornerMean(o, pair));
    }
    middles.push_back(b.AtStart(r.segment, b.half));
  }
  CornerSetPoints(o, middles, CornerMean(o, middles));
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
    // Concave at the vertex: a fillet's towards vector points out of the neighbour face.
    for (const CornerEdgeRecord& r : records) {
      const EdgeFillet& f = b.fillets[r.segment];
      if (f.setBack < 0) return 2;
    }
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
      case 2:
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
