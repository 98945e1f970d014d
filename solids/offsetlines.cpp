#include "solids/offsetlines.h"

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
