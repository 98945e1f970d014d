#include "solids/classify.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/objects.h"
#include "model/planes.h"

namespace {

struct Hit {
  ModelPoint point;
  std::int32_t face;
};

void project(std::int16_t axis, const ModelPoint& p, double* u, double* v) {
  if (axis == kPlaneYZ) {
    *u = p.y, *v = p.z;
  } else if (axis == kPlaneZX) {
    *u = p.z, *v = p.x;
  } else {
    *u = p.x, *v = p.y;
  }
}

// 1 strictly inside the face (even-odd over all its outlines), 2 on its boundary, 0 outside.
std::int16_t pointInFace(const ObjectRecord* o, std::int32_t face, std::int16_t axis, const ModelPoint& p) {
  double pu, pv;
  project(axis, p, &pu, &pv);
  bool inside = false;
  std::int32_t firstOutline = o->faces[face].firstOutline;
  std::int32_t outline = firstOutline;
  for (std::int32_t k = 0; outline >= 0 && k <= o->lastOutline; ++k) {
    std::int32_t first = o->outlines[outline].firstSegment;
    std::int32_t s = first;
    for (std::int32_t steps = 0; s >= 0 && steps <= o->lastSegment; ++steps) {
      std::int32_t n = o->segments[s].next;
      std::int32_t q = n >= 0 ? n : first;
      double au, av, bu, bv;
      project(axis, o->points[o->segments[s].startPoint], &au, &av);
      project(axis, o->points[o->segments[q].startPoint], &bu, &bv);
      double cross = (bu - au) * (pv - av) - (bv - av) * (pu - au);
      double len = std::hypot(bu - au, bv - av);
      if (len > 0 && std::fabs(cross) / len < 1e-6 && (pu - au) * (pu - bu) <= 1e-12 && (pv - av) * (pv - bv) <= 1e-12)
        return 2;
      if ((av > pv) != (bv > pv) && pu < au + (pv - av) * (bu - au) / (bv - av)) inside = !inside;
      if (n < 0 || n == first) break;
      s = n;
    }
    outline = o->outlines[outline].next;
    if (outline == firstOutline) break;
  }
  return inside ? 1 : 0;
}

}  // namespace

std::int16_t ObjectFacesOutward(const ObjectRecord* object) {
  if (object->lastPoint < 0 || object->lastFace < 0) return -2;
  ModelPoint c{0, 0, 0}, lo = object->points[0], hi = object->points[0];
  for (std::int32_t i = 0; i <= object->lastPoint; ++i) {
    const ModelPoint& p = object->points[i];
    c.x += p.x, c.y += p.y, c.z += p.z;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  double n = object->lastPoint + 1.0;
  c = {c.x / n, c.y / n, c.z / n};
  // Long enough to leave any object; the offsets keep the line off edges and corners.
  double scale = std::max(1.0, 4 * std::hypot(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z) / 100);
  std::vector<Hit> hits;
  double dy = 0, dz = 0;
  bool decided = false;
  for (int attempt = 1; attempt <= 4 && !decided; ++attempt) {
    dy += 3.3 * attempt;
    dz += 9.1 * attempt;
    ModelPoint p{c.x - 100 * scale, c.y - dy * scale, c.z - dz * scale};
    ModelPoint q{c.x + 100 * scale, c.y + dy * scale, c.z + dz * scale};
    hits.clear();
    for (std::int32_t f = 0; f <= object->lastFace; ++f) {
      std::int32_t outline = object->faces[f].firstOutline;
      Plane plane;
      if (outline < 0 || !OutlinePlaneChecked(object, outline, &plane)) continue;
      double r = plane.a * p.x + plane.b * p.y + plane.c * p.z - plane.d;
      double e = plane.a * q.x + plane.b * q.y + plane.c * q.z - plane.d;
      if ((r > 0) == (e > 0)) continue;
      ModelPoint x;
      if (!IntersectLineWithPlane(&plane, &p, &q, &x, r)) continue;
      double normal[3] = {plane.a, plane.b, plane.c};
      if (pointInFace(object, f, DominantAxis(normal), x) == 1) hits.push_back({x, f});
    }
    decided = hits.size() >= 2 && hits.size() % 2 == 0;
  }
  if (!decided) return 0;
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.point.x < b.point.x; });
  Plane plane;
  OutlinePlaneChecked(object, object->faces[hits.back().face].firstOutline, &plane);
  const ModelPoint& x = hits.front().point;
  return plane.a * x.x + plane.b * x.y + plane.c * x.z - plane.d < 0 ? 1 : -1;
}
