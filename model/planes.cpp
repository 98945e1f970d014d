/*
 * Computes planes, orientations, corners, segment counts and volumes from an object's linked
 * topology. The walk helpers hand each segment, point or outline to a function that can end the
 * walk early, and many of the queries are built on them. A plane is a normal a, b, c with d as the
 * normal's dot product with a point on it, so a point lies on the plane when a*x + b*y + c*z
 * equals d. Orientation queries first reduce points to a u, v pair by plane code and then work in
 * two dimensions.
 */
#include "model/planes.h"

#include <algorithm>
#include <cmath>

#include "base/busy.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/windows.h"

namespace {

using Wide = long double;

// Walks of outlines and faces go over the topology arrays directly. An
// outline runs from its first segment along next until back at the first or
// at -1; the outlines of a face form a ring. Walks never take more steps than
// the object has records, so damaged links cannot hold them in a loop.

// Calls f(segment) for each segment of the outline until f answers false;
// answers the number of segments visited.
template <class F>
std::int32_t walkSegments(const ObjectRecord* object, std::int32_t outline, F f) {
  if (outline < 0 || outline > object->lastOutline) return 0;
  std::int32_t first = object->outlines[outline].firstSegment;
  std::int32_t count = 0;
  for (std::int32_t s = first; s >= 0 && s <= object->lastSegment && count <= object->lastSegment;) {
    // The segment on which f stops the walk is counted too.
    ++count;
    if (!f(s)) break;
    s = object->segments[s].next;
    if (s == first) break;
  }
  return count;
}

// Calls f(point) for the start point of each segment of the outline.
template <class F>
std::int32_t walkPoints(const ObjectRecord* object, std::int32_t outline, F f) {
  std::int32_t count = 0;
  walkSegments(object, outline, [&](std::int32_t s) {
    std::int32_t p = object->segments[s].startPoint;
    // A segment with an unusable start point is passed over without ending the walk, so the count
    // may be lower than the number of segments.
    if (p < 0 || p > object->lastPoint) return true;
    ++count;
    return f(object->points[p]);
  });
  return count;
}

// Calls f(previous, point) for every pair of consecutive points, closing
// from the last point back to the first.
template <class F>
void walkPointPairs(const ObjectRecord* object, std::int32_t outline, F f) {
  ModelPoint first{}, previous{};
  std::int32_t seen = 0;
  walkPoints(object, outline, [&](const ModelPoint& p) {
    if (seen++ == 0)
      first = p;
    else
      f(previous, p);
    previous = p;
    return true;
  });
  // For points A, B, C the calls are (A,B), (B,C) and here (C,A). A lone point is paired with
  // itself, and an open outline is closed in the same way.
  if (seen > 0) f(previous, first);
}

// Calls f(outline) for each outline of the face.
template <class F>
void walkOutlines(const ObjectRecord* object, std::int32_t face, F f) {
  if (face < 0 || face > object->lastFace) return;
  std::int32_t first = object->faces[face].firstOutline;
  std::int32_t count = 0;
  for (std::int32_t o = first; o >= 0 && o <= object->lastOutline && count <= object->lastOutline;) {
    ++count;
    if (!f(o)) break;
    o = object->outlines[o].next;
    if (o == first) break;
  }
}

// The first n points of the outline; answers how many there were.
int firstPoints(const ObjectRecord* object, std::int32_t outline, ModelPoint* out, int n) {
  int got = 0;
  walkPoints(object, outline, [&](const ModelPoint& p) {
    // The limit is tested after the store, so n must be at least 1 and out must have room for n
    // points.
    out[got++] = p;
    return got < n;
  });
  return got;
}

const ModelPoint& startOf(const ObjectRecord* object, std::int32_t segment) {
  return object->points[object->segments[segment].startPoint];
}

// Only the previous link of the first segment is looked at, since an open outline has -1 there.
// The caller must have checked the outline index.
bool closedOutline(const ObjectRecord* object, std::int32_t outline) {
  std::int32_t first = object->outlines[outline].firstSegment;
  return first >= 0 && first <= object->lastSegment && object->segments[first].previous >= 0;
}

// Adds up, at each point, the cross product of the edges to its previous and next neighbours,
// wrapping round at the ends. Points on one line give zero, and the result is not normalised.
void cornerNormalSum(const ModelPoint* pts, int n, double out[3]) {
  Wide sum[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const ModelPoint& c = pts[i];
    const ModelPoint& p = pts[(i + n - 1) % n];
    const ModelPoint& q = pts[(i + 1) % n];
    Wide a[3] = {p.x - c.x, p.y - c.y, p.z - c.z};
    Wide b[3] = {q.x - c.x, q.y - c.y, q.z - c.z};
    sum[0] += a[1] * b[2] - a[2] * b[1];
    sum[1] += a[2] * b[0] - a[0] * b[2];
    sum[2] += a[0] * b[1] - a[1] * b[0];
  }
  for (int i = 0; i < 3; ++i) out[i] = static_cast<double>(sum[i]);
}

bool anyComponentAbove(const double n[3], double limit) {
  return std::fabs(n[0]) > limit || std::fabs(n[1]) > limit || std::fabs(n[2]) > limit;
}

void setPlane(Plane* out, const double n[3], const ModelPoint& p) {
  out->a = n[0];
  out->b = n[1];
  out->c = n[2];
  // With a unit normal, d is the plane's signed distance from the origin along that normal.
  out->d = n[0] * p.x + n[1] * p.y + n[2] * p.z;
}

// The pairs follow the cyclic order (y,z), (z,x), (x,y), so a turn has the same sense relative to
// each dropped axis. Swapping u and v in one case would flip the orientations for that plane.
void uv(std::int16_t code, const ModelPoint& p, double* u, double* v) {
  switch (code) {
    case kPlaneYZ:
      *u = p.y, *v = p.z;
      break;
    case kPlaneZX:
      *u = p.z, *v = p.x;
      break;
    default:
      *u = p.x, *v = p.y;
      break;
  }
}

// Sums below the threshold count as no orientation, as for a ring collapsed onto a line.
std::int16_t signOfSum(Wide s, double threshold) {
  if (std::fabs(s) < threshold) return 0;
  return s < 0 ? -1 : 1;
}

}  // namespace

void NormalizeVector(double v[3]) {
  double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector this short is left unchanged, not zeroed, so callers can test its components
  // afterwards to recognise a degenerate normal.
  if (len <= 1e-7) return;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
}

void Midpoint3D(const ModelPoint* p, const ModelPoint* q, ModelPoint* out) {
  *out = {(p->x + q->x) / 2, (p->y + q->y) / 2, (p->z + q->z) / 2};
}

// Compares the unit directions from m to a and from m to b: their dot product is near 1 or -1 on a
// common line, and the limit allows about a quarter of a degree. If a or b coincides with m the
// product is near 0 and the answer is 0.
std::int16_t PointsCollinear(const ModelPoint* a, const ModelPoint* m, const ModelPoint* b) {
  double u[3] = {a->x - m->x, a->y - m->y, a->z - m->z};
  double v[3] = {b->x - m->x, b->y - m->y, b->z - m->z};
  NormalizeVector(u);
  NormalizeVector(v);
  double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return dot > 0.99999 || dot < -0.99999;
}

std::int16_t PlaneOfThreePoints(const ModelPoint* p0, const ModelPoint* p1, const ModelPoint* p2, Plane* out) {
  double a[3] = {p0->x - p1->x, p0->y - p1->y, p0->z - p1->z};
  double b[3] = {p2->x - p1->x, p2->y - p1->y, p2->z - p1->z};
  double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  NormalizeVector(n);
  setPlane(out, n, *p0);
  // The answer is 0 when the normal vanishes, as for three points on a line. The plane has been
  // written to out in either case.
  return std::fabs(n[0]) >= 1e-8 || std::fabs(n[1]) >= 1e-8 || std::fabs(n[2]) >= 1e-8;
}

std::int16_t ComparePlanes(const Plane* a, const Plane* b) {
  if (std::fabs(a->a - b->a) < 5e-7 && std::fabs(a->b - b->b) < 5e-7 && std::fabs(a->c - b->c) < 5e-7 &&
      std::fabs(a->d - b->d) < 5e-7)
    return 1;
  // Code 2 means the same plane seen from the other side, such as (0,0,1,5) and (0,0,-1,-5).
  if (std::fabs(a->a + b->a) < 5e-7 && std::fabs(a->b + b->b) < 5e-7 && std::fabs(a->c + b->c) < 5e-7 &&
      std::fabs(a->d + b->d) < 5e-7)
    return 2;
  return 0;
}

std::int16_t NormalsParallel(const double a[3], const double b[3]) {
  bool same = std::fabs(a[0] - b[0]) < 1e-6 && std::fabs(a[1] - b[1]) < 1e-6 && std::fabs(a[2] - b[2]) < 1e-6;
  bool opposite = std::fabs(a[0] + b[0]) < 1e-6 && std::fabs(a[1] + b[1]) < 1e-6 && std::fabs(a[2] + b[2]) < 1e-6;
  return same || opposite;
}

// The axis with the largest component is the one to drop, because a face keeps most of its extent
// in the plane of the other two. Ties go to x before y before z, so (1,1,1) gives kPlaneYZ.
std::int16_t DominantAxis(const double normal[3]) {
  double x = std::fabs(normal[0]), y = std::fabs(normal[1]), z = std::fabs(normal[2]);
  if (x >= y && x >= z) return kPlaneYZ;
  if (y >= z) return kPlaneZX;
  return kPlaneXY;
}

std::int16_t IntersectLineWithPlane(const Plane* plane, const ModelPoint* p, const ModelPoint* q, ModelPoint* out,
                                    double distance) {
  double dx = q->x - p->x, dy = q->y - p->y, dz = q->z - p->z;
  double nd = plane->a * dx + plane->b * dy + plane->c * dz;
  // A line parallel to the plane has no single intersection, and out is left untouched.
  if (std::fabs(nd) < 1e-7) return 0;
  // The distance is that of p from the plane, measured along its normal. For the plane z = 0 with
  // p at z = 4, q at z = 2 and distance 4, nd is -2 and t is -2, which puts the result at z = 0.
  // The step is not limited to the stretch between p and q.
  double t = distance / nd;
  *out = {p->x - dx * t, p->y - dy * t, p->z - dz * t};
  return 1;
}

std::int16_t ActivePlaneIndex(std::int16_t window) {
  std::int16_t code = gWindowRecords[window].activePlane;
  // Codes from 4 up fold back onto the indices from 0, so 5 gives 1 while 3 stays 3.
  return code >= 4 ? static_cast<std::int16_t>(code - 4) : code;
}

bool PointsWithinPixels(const ModelPoint* p, const ModelPoint* q, std::int16_t window, double n) {
  const WindowRecord& w = gWindowRecords[window];
  double pixels = w.drawingRect.right - w.drawingRect.left;
  // An empty drawing rectangle counts as one pixel wide, which keeps the division below defined.
  if (pixels < 1) pixels = 1;
  // Turns n pixels into world units: a view width of 200 over 400 pixels with n = 3 gives 1.5. The
  // limit applies to each axis separately, not to the straight distance.
  double limit = n * (w.viewWidth / pixels);
  return std::fabs(p->x - q->x) < limit && std::fabs(p->y - q->y) < limit && std::fabs(p->z - q->z) < limit;
}

void OutlinePlane(const ObjectRecord* object, std::int32_t outline, Plane* out) {
  Wide n[3] = {0, 0, 0};
  // Newell's sum over each point and the one before it.
  walkPointPairs(object, outline, [&](const ModelPoint& p, const ModelPoint& c) {
    // Subtracting the terms fixes which way the normal points: the square (0,0), (1,0), (1,1),
    // (0,1) at z = 0 sums to -2 in n[2], so a ring counter-clockwise in XY gets the normal
    // (0,0,-1). PlaneOfThreePoints and cornerNormalSum give the same sense.
    n[0] -= (Wide(p.z) + c.z) * (Wide(p.y) - c.y);
    n[1] -= (Wide(p.x) + c.x) * (Wide(p.z) - c.z);
    n[2] -= (Wide(p.y) + c.y) * (Wide(p.x) - c.x);
  });
  double v[3] = {static_cast<double>(n[0]), static_cast<double>(n[1]), static_cast<double>(n[2])};
  NormalizeVector(v);
  // An outline without points keeps this origin and a zero normal.
  ModelPoint first{0, 0, 0};
  firstPoints(object, outline, &first, 1);
  setPlane(out, v, first);
}

std::int16_t OutlinePlaneChecked(const ObjectRecord* object, std::int32_t outline, Plane* out) {
  if (outline < 0 || outline > object->lastOutline) return 0;
  if (closedOutline(object, outline)) {
    OutlinePlane(object, outline, out);
    return 1;
  }
  // An open outline has a segment record for its end point as well, so two records mean one
  // straight line, which fixes no plane by itself and needs a chosen one.
  if (walkSegments(object, outline, [](std::int32_t) { return true; }) == 2)
    return StraightOutlinePlane(object, outline, out);
  return OpenOutlinePlane(object, outline, out);
}

// Only the first three points decide the plane. The answer is 0 when there are fewer or when they
// lie on one line.
std::int16_t OpenOutlinePlane(const ObjectRecord* object, std::int32_t outline, Plane* out) {
  ModelPoint pts[3];
  if (firstPoints(object, outline, pts, 3) < 3) return 0;
  double n[3];
  cornerNormalSum(pts, 3, n);
  NormalizeVector(n);
  setPlane(out, n, pts[0]);
  return std::fabs(n[0]) >= 1e-7 || std::fabs(n[1]) >= 1e-7 || std::fabs(n[2]) >= 1e-7;
}

std::int16_t StraightOutlinePlane(const ObjectRecord* object, std::int32_t outline, Plane* out) {
  ModelPoint pts[2];
  if (firstPoints(object, outline, pts, 2) < 2) return 0;
  const ModelPoint p0 = pts[0], p1 = pts[1];
  bool ex = std::fabs(p0.x - p1.x) < 1e-7, ey = std::fabs(p0.y - p1.y) < 1e-7, ez = std::fabs(p0.z - p1.z) < 1e-7;
  if (ex && ey && ez) return 0;
  // A coordinate shared by both ends gives an axis-aligned plane through the line, tried in the
  // order x, y, z: the line from (2,0,0) to (2,5,1) gets the plane x = 2.
  if (ex) {
    *out = {1, 0, 0, p0.x};
    return 1;
  }
  if (ey) {
    *out = {0, 1, 0, p0.y};
    return 1;
  }
  if (ez) {
    *out = {0, 0, 1, p0.z};
    return 1;
  }
  // An oblique line takes the plane through itself and the origin. If it runs through the origin,
  // as from (1,1,1) to (2,2,2), the corners are collinear and the midpoint dropped to z = 0, here
  // (1.5,1.5,0), serves instead. A line centred on the origin fails with both, and the answer is
  // 0.
  const ModelPoint thirds[2] = {{0, 0, 0}, {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, 0}};
  for (const ModelPoint& third : thirds) {
    ModelPoint corners[3] = {p0, p1, third};
    double n[3];
    cornerNormalSum(corners, 3, n);
    NormalizeVector(n);
    if (anyComponentAbove(n, 1e-7)) {
      setPlane(out, n, p0);
      return 1;
    }
  }
  return 0;
}

std::int16_t OutlineWithinPlaneTolerance(const ObjectRecord* object, std::int32_t outline, const Plane* plane,
                                         double tolerance) {
  // The walk ends at the first point too far off, and an outline without points counts as within.
  // The tolerance is a true distance only if the plane's normal has unit length.
  bool within = true;
  walkPoints(object, outline, [&](const ModelPoint& p) {
    within = std::fabs(plane->a * p.x + plane->b * p.y + plane->c * p.z - plane->d) <= tolerance;
    return within;
  });
  return within;
}

std::int16_t OutlineWithinPlaneNarrow(const ObjectRecord* object, std::int32_t outline, const Plane* plane) {
  return OutlineWithinPlaneTolerance(object, outline, plane, 0.25);
}

std::int16_t FaceWithinPlaneTolerance(const ObjectRecord* object, std::int32_t face, const Plane* plane,
                                      double tolerance) {
  // The first outline that fails ends the walk, so within holds that failure; a face index out of
  // range visits nothing and answers 1.
  bool within = true;
  walkOutlines(object, face, [&](std::int32_t o) {
    within = OutlineWithinPlaneTolerance(object, o, plane, tolerance);
    return within;
  });
  return within;
}

std::int16_t FaceWithinPlaneWide(const ObjectRecord* object, std::int32_t face, const Plane* plane) {
  return FaceWithinPlaneTolerance(object, face, plane, 1.1);
}

std::int16_t FaceWithinPlaneNarrow(const ObjectRecord* object, std::int32_t face, const Plane* plane) {
  return FaceWithinPlaneTolerance(object, face, plane, 0.25);
}

// Finds the segment that starts at the next real corner, passing over repeated points and points
// in the middle of a straight edge. From the first of (0,0), (0,0), (1,0), (2,0), (2,2) it answers
// the segment starting at (2,0).
std::int16_t NextDistinctCorner(const ObjectRecord* object, std::int32_t segment, std::int32_t* out) {
  if (segment < 0 || segment > object->lastSegment) return 0;
  const ModelPoint s = startOf(object, segment);
  auto next = [&](std::int32_t i) {
    std::int32_t n = object->segments[i].next;
    return n > object->lastSegment ? -1 : n;
  };
  std::int32_t limit = object->lastSegment + 1;
  std::int32_t cur = next(segment);
  for (std::int32_t steps = 0;; ++steps) {
    // Every point so far coincides with the start, so there is no edge to follow.
    if (cur < 0 || cur == segment || steps > limit) return 0;
    const ModelPoint& q = startOf(object, cur);
    if (std::fabs(q.x - s.x) >= 0.001 || std::fabs(q.y - s.y) >= 0.001 || std::fabs(q.z - s.z) >= 0.001) break;
    cur = next(cur);
  }
  // The first distinct point stays fixed while cur moves on, so later points are tested against
  // the same line from s to q.
  const ModelPoint q = startOf(object, cur);
  for (std::int32_t steps = 0; steps <= limit; ++steps) {
    std::int32_t r = next(cur);
    // Reaching the end of the outline or the starting segment without a turn means there is no
    // corner to report.
    if (r < 0 || r == segment) return 0;
    if (!PointsCollinear(&s, &q, &startOf(object, r))) {
      *out = cur;
      return 1;
    }
    cur = r;
  }
  return 0;
}

std::int16_t FaceCornersAlignWithPlane(const ObjectRecord* object, std::int32_t face, const double normal[3],
                                       double minimumCosine) {
  // 0 once a corner turns off the plane; 1 when an outline runs out of corners
  // or every corner of every outline has been seen.
  std::int16_t result = -1;
  walkOutlines(object, face, [&](std::int32_t o) {
    std::int32_t c0 = object->outlines[o].firstSegment, c1, c2;
    if (!NextDistinctCorner(object, c0, &c1) || !NextDistinctCorner(object, c1, &c2)) {
      result = 1;
      return false;
    }
    // The stop mark is c1 and not c0, because the first segment may start in the middle of a
    // straight edge, where the corner search would not land again.
    std::int32_t start = c1;
    for (std::int32_t steps = 0; steps <= object->lastSegment + 1; ++steps) {
      const ModelPoint &p = startOf(object, c0), &c = startOf(object, c1), &q = startOf(object, c2);
      double a[3] = {p.x - c.x, p.y - c.y, p.z - c.z}, b[3] = {q.x - c.x, q.y - c.y, q.z - c.z};
      double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      NormalizeVector(n);
      // The absolute value accepts corners that turn either way, so reflex corners pass as well
      // and only the tilt of the corner's plane counts.
      if (std::fabs(normal[0] * n[0] + normal[1] * n[1] + normal[2] * n[2]) < minimumCosine) {
        result = 0;
        return false;
      }
      c0 = c1;
      c1 = c2;
      if (c1 == start) break;
      if (!NextDistinctCorner(object, c1, &c2)) {
        result = 1;
        return false;
      }
    }
    return true;
  });
  return result < 0 ? 1 : result;
}

std::int16_t OrientationInCoordinatePlane(std::int16_t code, const ModelPoint* p, const ModelPoint* q,
                                          const ModelPoint* r) {
  double pu, pv, qu, qv, ru, rv;
  uv(code, *p, &pu, &pv);
  uv(code, *q, &qu, &qv);
  uv(code, *r, &ru, &rv);
  // The minus sign makes a counter-clockwise turn in u, v negative: (0,0), (1,0), (0,1) gives -1.
  double t = -((qu - pu) * (rv - pv) - (qv - pv) * (ru - pu));
  if (std::fabs(t) < 1e-10) return 0;
  return t < 0 ? -1 : 1;
}

std::int16_t OutlineOrientationInCoordinatePlane(std::int16_t, std::int16_t code, const ObjectRecord* object,
                                                 std::int32_t outline) {
  Wide s = 0;
  walkPointPairs(object, outline, [&](const ModelPoint& p, const ModelPoint& q) {
    double pu, pv, qu, qv;
    uv(code, p, &pu, &pv);
    uv(code, q, &qu, &qv);
    // This is the shoelace sum with its sign reversed, so a ring counter-clockwise in u, v answers
    // -1, in agreement with OrientationInCoordinatePlane.
    s += Wide(qu) * pv - Wide(qv) * pu;
  });
  return signOfSum(s, 1e-6);
}

std::int16_t OutlineOrientationInActivePlane(std::int16_t window, const ObjectRecord* object, std::int32_t outline) {
  std::int16_t index = ActivePlaneIndex(window);
  const ReferencePlane* plane = &gWindowRecords[window].planes[3];
  // Index 3 takes the kPlaneXY code as well, because its points are converted first and u, v are
  // then the x and y of the plane's own coordinates.
  std::int16_t code = index == 1 ? kPlaneYZ : (index == 2 ? kPlaneZX : kPlaneXY);
  Wide s = 0;
  // The points are taken by value, since the conversion writes into them and the object's own
  // points must not change.
  walkPointPairs(object, outline, [&](ModelPoint p, ModelPoint q) {
    if (index == 3) {
      // Two points at a time into the arbitrary plane's own coordinates.
      WorldToPlane(plane, &p, true);
      WorldToPlane(plane, &q, true);
    }
    double pu, pv, qu, qv;
    uv(code, p, &pu, &pv);
    uv(code, q, &qu, &qv);
    s += Wide(qu) * pv - Wide(qv) * pu;
  });
  return signOfSum(s, 1e-7);
}

std::int16_t RayHitsSegment2D(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c, const ModelPoint* d) {
  std::int16_t o = OrientationInCoordinatePlane(kPlaneXY, a, b, c);
  if (o == 0) return OrientationInCoordinatePlane(kPlaneXY, d, b, c) == 1;
  double x, y;
  if (!IntersectSegments2D(c->x, c->y, a->x, a->y, b->x, b->y, d->x, d->y, 1e-6, &x, &y, 2)) return 0;
  // Betweenness is tested on the coordinate in which b to d spans more, so a nearly upright or
  // level line does not shrink the interval to almost nothing.
  bool alongX = std::fabs(d->x - b->x) > std::fabs(d->y - b->y);
  auto between = [&](double vx, double vy, const ModelPoint& p, const ModelPoint& q) {
    double v = alongX ? vx : vy, lo = alongX ? p.x : p.y, hi = alongX ? q.x : q.y;
    return std::min(lo, hi) <= v && v <= std::max(lo, hi);
  };
  const ModelPoint xPoint{x, y, 0};
  // For this turn the crossing has to lie on the far side of b, away from d.
  if (o == -1) return between(b->x, b->y, xPoint, *d);
  if (!between(x, y, *c, *a)) return 0;
  // The crossing may lie between b and d or beyond d, so b to d acts as a ray that starts at b.
  return between(x, y, *b, *d) || between(d->x, d->y, *b, xPoint);
}

std::int32_t CountOutlineSegments(const ObjectRecord* object, std::int32_t outline, std::int32_t* out) {
  if (out) *out = 1;
  return walkSegments(object, outline, [](std::int32_t) { return true; });
}

std::int32_t CountFaceSegments(const ObjectRecord* object, std::int32_t face, std::int32_t* outlineCount) {
  std::int32_t count = 0, outlines = 0;
  walkOutlines(object, face, [&](std::int32_t o) {
    ++outlines;
    count += walkSegments(object, o, [](std::int32_t) { return true; });
    return true;
  });
  if (outlineCount) *outlineCount = outlines;
  return count;
}

// The volume is a third of the base o, p, q times the height of r above it, signed by the side r
// is on. With o at the origin and p, q, r one unit along x, y and z, l, the length of w and the
// height are all 1 in size, which gives 1/6 in size.
double TetrahedronVolume(const ModelPoint* p, const ModelPoint* o, const ModelPoint* q, const ModelPoint* r) {
  double a[3] = {p->x - o->x, p->y - o->y, p->z - o->z};
  double b[3] = {q->x - o->x, q->y - o->y, q->z - o->z};
  double rr[3] = {r->x - o->x, r->y - o->y, r->z - o->z};
  double n[3];
  UnitCrossProduct(b, a, n);
  double h = n[0] * rr[0] + n[1] * rr[1] + n[2] * rr[2];
  double l = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // A zero l means q coincides with o and would divide by zero below; a zero h means r lies in the
  // base plane.
  if (l == 0 || h == 0) return 0;
  double u[3] = {b[0] / l, b[1] / l, b[2] / l};
  double ua = u[0] * a[0] + u[1] * a[1] + u[2] * a[2];
  // What is left of a once its part along b is removed has the base triangle's height as its
  // length, so l times that length is twice the base area.
  double w[3] = {ua * u[0] - a[0], ua * u[1] - a[1], ua * u[2] - a[2]};
  return l * std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) * h / 6;
}

// Sums signed tetrahedra between the triangles of each face and the origin. For a closed body
// whose faces are consistently directed, the parts outside the body cancel, so its position does
// not matter.
double ObjectVolume(const ObjectRecord* object, std::int16_t* aborted) {
  const ModelPoint origin{0, 0, 0};
  Wide volume = 0;
  if (aborted) *aborted = 0;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    // Without an aborted pointer the computation cannot be interrupted. The flag tells the 0
    // returned here from a true volume of 0.
    if (aborted && UserAborted()) {
      *aborted = 1;
      return 0;
    }
    SpinBusyCursor(1);
    std::int32_t firstOutline = object->faces[f].firstOutline;
    // A face whose first outline is missing or open adds nothing.
    if (firstOutline < 0 || firstOutline > object->lastOutline || !closedOutline(object, firstOutline)) continue;
    ModelPoint a{};
    if (!firstPoints(object, firstOutline, &a, 1)) continue;
    walkOutlines(object, f, [&](std::int32_t o) {
      if (o == firstOutline) {
        // The fan from the first point over the following ones.
        std::int32_t i = 0;
        ModelPoint previous{};
        walkPoints(object, o, [&](const ModelPoint& p) {
          // The first two points only set up previous, so A, B, C, D yields the triangles ABC and
          // ACD.
          if (i++ >= 2) volume += TetrahedronVolume(&a, &previous, &p, &origin);
          previous = p;
          return true;
        });
      } else {
        // Further outlines do not contain the point a, so every pair including the closing one
        // forms a triangle with it. A ring that runs opposite to the first outline is thereby
        // subtracted, as a hole needs.
        walkPointPairs(object, o, [&](const ModelPoint& p, const ModelPoint& q) {
          volume += TetrahedronVolume(&a, &p, &q, &origin);
        });
      }
      return true;
    });
  }
  return static_cast<double>(volume);
}
