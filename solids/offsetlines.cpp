#include "solids/offsetlines.h"

#include <algorithm>
#include <cmath>

#include "model/objects.h"

namespace {

ModelPoint offSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ModelPoint offAdd(const ModelPoint& a, const ModelPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
ModelPoint offScale(const ModelPoint& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double offDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
ModelPoint offCross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double offLength(const ModelPoint& a) { return std::sqrt(offDot(a, a)); }
ModelPoint offUnit(const ModelPoint& a) {
  const double l = offLength(a);
  return l > 0 ? offScale(a, 1 / l) : ModelPoint{0, 0, 0};
}

std::int32_t offFace(const ObjectRecord* o, std::int32_t s) { return o->outlines[o->segments[s].outline].face; }
const ModelPoint& offStart(const ObjectRecord* o, std::int32_t s) { return o->points[o->segments[s].startPoint]; }
const ModelPoint& offEnd(const ObjectRecord* o, std::int32_t s) {
  return o->points[o->segments[o->segments[s].next].startPoint];
}

}  // namespace

ModelPoint OutlineNormal(const ObjectRecord* object, std::int32_t outline) {
  ModelPoint n{0, 0, 0};
  const std::int32_t first = object->outlines[outline].firstSegment;
  for (std::int32_t s = first, g = 0; s >= 0 && g <= object->lastSegment; ++g) {
    const std::int32_t next = object->segments[s].next;
    if (next < 0) break;
    const ModelPoint& a = offStart(object, s);
    const ModelPoint& b = object->points[object->segments[next].startPoint];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    s = next;
    if (s == first) break;
  }
  return offUnit(n);
}

std::int16_t ComputeOffsetPoint(const ModelPoint& p, const ModelPoint& v, const ModelPoint& n, const ModelPoint& normal,
                                double distance, ModelPoint* out, std::uint8_t* straight) {
  const ModelPoint a = offSub(v, p), b = offSub(n, v);
  const ModelPoint ua = offUnit(offCross(normal, a)), ub = offUnit(offCross(normal, b));
  // Twice the triangle's area: below 0.5 the vertex counts as straight.
  *straight = offLength(offCross(a, b)) < 0.5 ? 1 : 0;
  if (*straight) {
    *out = offAdd(v, offScale(ub, distance));
    return 1;
  }
  const double c = 1 + offDot(ua, ub);
  if (c < 1e-8) return 0;
  *out = offAdd(v, offScale(offAdd(ua, ub), distance / c));
  return 1;
}

std::int16_t PointInObjectFace(const ObjectRecord* object, std::int32_t face, const ModelPoint& point) {
  const std::int32_t first = object->faces[face].firstOutline;
  const ModelPoint n = OutlineNormal(object, first);
  // Project onto the coordinate plane the normal is largest in.
  const int axis = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                   : std::fabs(n.y) >= std::fabs(n.z)                                   ? 1
                                                                                          : 2;
  auto uv = [axis](const ModelPoint& q, double* u, double* w) {
    *u = axis == 0 ? q.y : q.x;
    *w = axis == 2 ? q.y : q.z;
  };
  double pu, pw;
  uv(point, &pu, &pw);
  bool inside = false;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= object->lastOutline; ++g) {
    const std::int32_t s0 = object->outlines[k].firstSegment;
    for (std::int32_t s = s0, h = 0; s >= 0 && h <= object->lastSegment; ++h) {
      const std::int32_t next = object->segments[s].next;
      if (next < 0) break;
      double au, aw, bu, bw;
      uv(offStart(object, s), &au, &aw);
      uv(object->points[object->segments[next].startPoint], &bu, &bw);
      const double eu = bu - au, ew = bw - aw, l2 = eu * eu + ew * ew;
      if (l2 > 0) {
        const double t = ((pu - au) * eu + (pw - aw) * ew) / l2;
        if (t >= 0 && t <= 1 && std::hypot(au + t * eu - pu, aw + t * ew - pw) < 1e-6) return -1;
      }
      if ((aw > pw) != (bw > pw) && pu < au + (pw - aw) * (bu - au) / (bw - aw)) inside = !inside;
      s = next;
      if (s == s0) break;
    }
    k = object->outlines[k].next;
    if (k == first) break;
  }
  return inside ? 1 : 0;
}

std::int16_t ComputeSideOffsets(const ObjectRecord* object, std::vector<StitchLoopItem>* rows, double distance,
                                bool farSide) {
  const std::size_t count = rows->size();
  for (std::size_t i = 0; i < count; ++i) {
    StitchLoopItem& r = (*rows)[i];
    const StitchLoopItem& before = (*rows)[(i + count - 1) % count];
    const StitchLoopItem& after = (*rows)[(i + 1) % count];
    const ModelPoint& v = object->points[r.point];
    // The edges the side's fan holds between its two stitch edges.
    std::vector<std::int32_t> inner;
    for (std::int32_t s : r.fan)
      if (s != r.segment) inner.push_back(s);
    if (inner.empty()) {
      // Both stitch edges bound one face: walked in the face's direction, the face lies to the left.
      const ModelPoint& p = object->points[farSide ? after.point : before.point];
      const ModelPoint& n = object->points[farSide ? before.point : after.point];
      const std::int32_t face = offFace(object, r.segment);
      const ModelPoint normal = OutlineNormal(object, object->faces[face].firstOutline);
      if (!ComputeOffsetPoint(p, v, n, normal, distance, &r.offset, &r.straight)) return 0;
      if (PointInObjectFace(object, face, r.offset) != 1) return 0;
      r.turned = 0;
    } else {
      if (inner.size() != 1) return 0;
      // The point moves along the edge between the side's two faces.
      const ModelPoint e = offSub(offEnd(object, inner[0]), v);
      const ModelPoint along = offSub(object->points[after.point], v);
      const double sine = offLength(offCross(offUnit(e), offUnit(along)));
      if (sine < 1e-6) return 0;
      const double move = distance / sine;
      if (move >= offLength(e) - 1e-6) return 0;
      r.offset = offAdd(v, offScale(offUnit(e), move));
      r.turned = 1;
      r.straight = 0;
    }
  }
  return 1;
}

namespace {

struct OffsetFlat {
  double x, y;
};

double offsetFlatCross(const OffsetFlat& a, const OffsetFlat& b) { return a.x * b.y - a.y * b.x; }

// One face's plane with the side's stitch moved sideways in it, and the face's edges.
struct OffsetFacePlane {
  std::int32_t face = -1;
  ModelPoint origin{}, u{}, v{};
  std::vector<OffsetFlat> offsets;  // offset point of each stitch point
  std::vector<OffsetFlat> edgeFrom, edgeTo;
  std::vector<std::int32_t> edgeSegments;

  OffsetFlat flat(const ModelPoint& p) const {
    const ModelPoint d = offSub(p, origin);
    return {offDot(d, u), offDot(d, v)};
  }
  ModelPoint world(const OffsetFlat& p) const { return offAdd(origin, offAdd(offScale(u, p.x), offScale(v, p.y))); }
};

bool offsetMeet(const OffsetFlat& p, const OffsetFlat& d1, const OffsetFlat& q, const OffsetFlat& d2,
                OffsetFlat* out) {
  const double den = offsetFlatCross(d1, d2);
  if (std::fabs(den) < 1e-12) return false;
  const double t = offsetFlatCross({q.x - p.x, q.y - p.y}, d2) / den;
  *out = {p.x + t * d1.x, p.y + t * d1.y};
  return true;
}

bool offsetBuildPlane(const ObjectRecord* o, std::int32_t face, const std::vector<ModelPoint>& points,
                      double distance, OffsetFacePlane* plane) {
  const std::int32_t first = o->faces[face].firstOutline;
  if (first < 0) return false;
  plane->face = face;
  plane->edgeFrom.clear();
  plane->edgeTo.clear();
  plane->edgeSegments.clear();
  const ModelPoint n = OutlineNormal(o, first);
  if (offLength(n) < 0.5) return false;
  plane->origin = offStart(o, o->outlines[first].firstSegment);
  const ModelPoint axis = std::fabs(n.x) < 0.9 ? ModelPoint{1, 0, 0} : ModelPoint{0, 1, 0};
  plane->u = offUnit(offCross(axis, n));
  plane->v = offCross(n, plane->u);
  const std::size_t count = points.size();
  std::vector<OffsetFlat> q(count), dir(count), side(count);
  for (std::size_t j = 0; j < count; ++j) q[j] = plane->flat(points[j]);
  for (std::size_t j = 0; j < count; ++j) {
    const OffsetFlat& a = q[j];
    const OffsetFlat& b = q[(j + 1) % count];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len < 1e-9) return false;
    dir[j] = {(b.x - a.x) / len, (b.y - a.y) / len};
    side[j] = {-dir[j].y, dir[j].x};  // into the face, on the left
  }
  plane->offsets.assign(count, {});
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t p = (i + count - 1) % count;
    const OffsetFlat linePrev{q[p].x + distance * side[p].x, q[p].y + distance * side[p].y};
    const OffsetFlat a{q[i].x - q[p].x, q[i].y - q[p].y}, b{q[(i + 1) % count].x - q[i].x, q[(i + 1) % count].y - q[i].y};
    // A nearly straight point takes the perpendicular through it.
    const bool straight = std::fabs(offsetFlatCross(a, b)) < 0.5;
    const OffsetFlat own = straight ? q[i] : OffsetFlat{q[i].x + distance * side[i].x, q[i].y + distance * side[i].y};
    const OffsetFlat ownDir = straight ? side[i] : dir[i];
    if (!offsetMeet(linePrev, dir[p], own, ownDir, &plane->offsets[i])) return false;
  }
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o->lastOutline; ++g) {
    const std::int32_t s0 = o->outlines[k].firstSegment;
    for (std::int32_t s = s0, h = 0; s >= 0 && h <= o->lastSegment; ++h) {
      const std::int32_t next = o->segments[s].next;
      if (next < 0) break;
      plane->edgeFrom.push_back(plane->flat(offStart(o, s)));
      plane->edgeTo.push_back(plane->flat(o->points[o->segments[next].startPoint]));
      plane->edgeSegments.push_back(s);
      s = next;
      if (s == s0) break;
    }
    k = o->outlines[k].next;
    if (k == first) break;
  }
  return true;
}

struct OffsetHit {
  double t;
  std::int32_t edge;  // index into the plane's edges
  OffsetFlat point;
};

// The crossings of offset segment j (offset point j to j + 1) with the face's edges,
// ordered along it.
std::vector<OffsetHit> offsetHits(const OffsetFacePlane& plane, std::size_t j) {
  const std::size_t count = plane.offsets.size();
  const OffsetFlat& a = plane.offsets[j];
  const OffsetFlat& b = plane.offsets[(j + 1) % count];
  const OffsetFlat r{b.x - a.x, b.y - a.y};
  std::vector<OffsetHit> hits;
  for (std::size_t e = 0; e < plane.edgeSegments.size(); ++e) {
    const OffsetFlat& c = plane.edgeFrom[e];
    const OffsetFlat s{plane.edgeTo[e].x - c.x, plane.edgeTo[e].y - c.y};
    const double den = offsetFlatCross(r, s);
    if (std::fabs(den) < 1e-12) continue;
    const OffsetFlat ca{c.x - a.x, c.y - a.y};
    const double t = offsetFlatCross(ca, s) / den, w = offsetFlatCross(ca, r) / den;
    if (t < -1e-9 || t > 1 + 1e-9 || w < -1e-9 || w > 1 + 1e-9) continue;
    hits.push_back({t, static_cast<std::int32_t>(e), {a.x + t * r.x, a.y + t * r.y}});
  }
  std::sort(hits.begin(), hits.end(), [](const OffsetHit& x, const OffsetHit& y) { return x.t < y.t; });
  return hits;
}

void offsetAppend(RoundingLine* line, const ModelPoint& p, std::int32_t link) {
  if (!line->points.empty()) {
    const ModelPoint& q = line->points.back();
    if (std::fabs(p.x - q.x) < 1e-4 && std::fabs(p.y - q.y) < 1e-4 && std::fabs(p.z - q.z) < 1e-4) {
      if (link >= 0) line->links.back() = link;
      return;
    }
  }
  line->points.push_back(p);
  line->links.push_back(link);
}

}  // namespace

std::int16_t OffsetLineFaceByFace(const ObjectRecord* o, const std::vector<ModelPoint>& points,
                                  const std::vector<std::int32_t>& segments, double distance, RoundingLine* line) {
  const std::size_t count = points.size();
  line->points.clear();
  line->links.clear();
  if (count < 3 || segments.size() != count) return 0;
  // The start: a stitch point whose offset point lies inside its face, followed back
  // to where the moved stitch enters that face.
  OffsetFacePlane plane;
  std::size_t segment = 0;
  double from = 0;
  std::int32_t entryEdge = -1, startFace = -1, firstLink = -1;
  OffsetFlat entry{0, 0};
  for (std::size_t j = 0; j < count && startFace < 0; ++j) {
    const std::int32_t face = offFace(o, segments[j]);
    if (!offsetBuildPlane(o, face, points, distance, &plane)) return 0;
    if (PointInObjectFace(o, face, plane.world(plane.offsets[j])) != 1) continue;
    for (std::size_t k = 0; k < count && startFace < 0; ++k) {
      const std::size_t d = (j + 2 * count - 1 - k) % count;
      const std::vector<OffsetHit> hits = offsetHits(plane, d);
      if (hits.empty()) continue;
      const OffsetHit& h = hits.back();
      startFace = face;
      segment = d;
      from = h.t;
      entryEdge = h.edge;
      firstLink = plane.edgeSegments[static_cast<std::size_t>(h.edge)];
      entry = h.point;
      offsetAppend(line, plane.world(h.point), firstLink);
    }
  }
  if (startFace < 0) return 0;
  for (std::size_t steps = 0; steps <= 4 * count + 8; ++steps) {
    // Along the moved stitch to where it leaves the face.
    bool left = false;
    OffsetHit exit{};
    for (std::size_t k = 0; k <= count && !left; ++k) {
      const std::size_t e = (segment + k) % count;
      for (const OffsetHit& h : offsetHits(plane, e)) {
        if (k == 0 && h.t <= from + 1e-9) continue;
        // The edge it came in by, at the point it came in.
        if (h.edge == entryEdge && std::hypot(h.point.x - entry.x, h.point.y - entry.y) < 1e-6) continue;
        exit = h;
        segment = e;
        left = true;
        break;
      }
      if (!left) offsetAppend(line, plane.world(plane.offsets[(e + 1) % count]), -1);
    }
    if (!left || line->points.size() > 3 * count + 3) return 0;
    const std::int32_t exitSegment = plane.edgeSegments[static_cast<std::size_t>(exit.edge)];
    const ModelPoint exitPoint = plane.world(exit.point);
    offsetAppend(line, exitPoint, exitSegment);
    const std::int32_t mate = o->segments[exitSegment].mate;
    if (mate < 0) return 0;
    const std::int32_t next = offFace(o, mate);
    if (next == startFace && (mate == firstLink || exitSegment == firstLink)) {
      // Back where it started: the last point is the first.
      if (line->points.size() > 1) {
        line->points.pop_back();
        line->links.pop_back();
      }
      return line->points.size() >= 3 ? 1 : 0;
    }
    // On into the face across the edge, from the crossing of that edge.
    if (!offsetBuildPlane(o, next, points, distance, &plane)) return 0;
    const OffsetFlat at = plane.flat(exitPoint);
    const OffsetFlat& a = plane.offsets[segment];
    const OffsetFlat& b = plane.offsets[(segment + 1) % count];
    const double len2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    from = len2 > 0 ? ((at.x - a.x) * (b.x - a.x) + (at.y - a.y) * (b.y - a.y)) / len2 : 0;
    entry = at;
    entryEdge = -1;
    for (std::size_t e = 0; e < plane.edgeSegments.size(); ++e)
      if (plane.edgeSegments[e] == mate) entryEdge = static_cast<std::int32_t>(e);
  }
  return 0;
}
