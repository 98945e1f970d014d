/*
 * Cuts a closed shape drawn on one face of a solid through to the face opposite. InsertOpening
 * casts a ray from each shape point, requires that a single far face takes them all, adds a hole
 * to both faces and joins the two loops with side faces. The face tests share one polygon buffer:
 * a face is loaded along an axis and then queried with points projected along that same axis.
 * HoleContainsOtherHole allocates and frees that buffer itself, so it is called once InsertOpening
 * has released its own.
 */
#include "tools/generate/openings.h"

#include <cmath>

#include "base/errors.h"
#include "input/pickqueries.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kOpeningMessages = 130;

void OpeningProject(std::int16_t axis, const ModelPoint& p, double* u, double* v) {
  double w = 0;
  AxisPlaneCoordinates(axis == 2 || axis == 3 ? axis : 1, u, v, &w, &p);
}

bool OpeningSame(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= 1e-7 && std::fabs(a.y - b.y) <= 1e-7 && std::fabs(a.z - b.z) <= 1e-7;
}

// A hole through the appended points first .. first + n - 1, linked into the face's
// ring before its first outline.
std::int32_t OpeningAppendHole(ObjectRecord* o, std::int32_t face, std::int32_t firstPoint, std::int32_t n) {
  std::vector<std::int32_t> ids;
  for (std::int32_t i = 0; i < n; ++i) ids.push_back(firstPoint + i);
  if (!AddOutline(o, n, ids.data(), face)) return -1;
  const std::int32_t k = o->lastOutline, first = o->faces[face].firstOutline;
  o->outlines[k].ring = 0;
  // The outlines form a closed ring, so the one before first is its tail. Ring A, B becomes A, B,
  // k, and firstOutline still names A.
  const std::int32_t tail = o->outlines[first].previous;
  o->outlines[tail].next = k, o->outlines[k].previous = tail;
  o->outlines[k].next = first, o->outlines[first].previous = k;
  return k;
}

}  // namespace

std::int16_t ShapeCrossesPolygonBuffer(const std::vector<ModelPoint>& shape, std::int16_t axis) {
  const std::size_t n = shape.size();
  for (std::size_t i = 0; i < n; ++i) {
    double au, av, bu, bv;
    OpeningProject(axis, shape[i], &au, &av);
    OpeningProject(axis, shape[(i + 1) % n], &bu, &bv);
    // An edge runs from entry k - 1 to entry k, hence the start at 1; entries without the edge
    // flag are not joined to the one before.
    for (std::int32_t k = 1; k <= gPolygonVertexLast; ++k) {
      if (!gPolygonVertices[k].edge) continue;
      const PolygonVertex &c = gPolygonVertices[k - 1], &d = gPolygonVertices[k];
      double x, y;
      if (IntersectSegments2D(au, av, bu, bv, c.u, c.v, d.u, d.v, 1e-5, &x, &y, 1) > 0) return 1;
    }
  }
  return 0;
}

std::int16_t HoleContainsOtherHole(const ObjectRecord* o, std::int32_t face, std::int32_t hole, std::int16_t axis) {
  const std::int32_t first = o->faces[face].firstOutline;
  std::int32_t outlines = 0;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o->lastOutline; ++g) {
    ++outlines;
    k = o->outlines[k].next;
    if (k == first) break;
  }
  // Two outlines are the face's first one and the hole itself, so there is no other hole to test.
  if (outlines <= 2) return 0;
  if (!AllocPolygonBuffers()) return 0;
  std::int16_t found = 0;
  if (LoadOutlinesToPolygonBuffer(o, hole, axis, 0)) {
    // The ring walked at most once round: a broken ring ends the walk.
    for (std::int32_t k = o->outlines[first].next, g = 0; k != first && !found && k >= 0 && k <= o->lastOutline &&
                                                         g <= o->lastOutline;
         k = o->outlines[k].next, ++g) {
      if (k == hole) continue;
      ForEachOutlineSegment(*o, k, [&](std::int32_t s) {
        double u, v;
        OpeningProject(axis, o->points[o->segments[s].startPoint], &u, &v);
        if (PointInPolygonBuffer(u, v) == 1) found = 1;
        return !found;
      });
    }
  }
  FreePolygonBuffers();
  return found;
}

std::int16_t InsertOpening(std::int16_t window, ObjectRecord* o, const std::vector<ModelPoint>& shape,
                           std::int32_t faceA, std::int32_t* opposite) {
  *opposite = faceA;
  Plane planeA{};
  if (shape.size() < 3 || !OutlinePlaneChecked(o, o->faces[faceA].firstOutline, &planeA)) return 0;
  const double na[3] = {planeA.a, planeA.b, planeA.c};
  const std::int16_t d0 = DominantAxis(na);
  const std::int16_t o0 = OutlineOrientationInActivePlane(window, o, o->faces[faceA].firstOutline);
  // Rays from the shape points against the arbitrary plane's z axis.
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  ModelPoint origin{0, 0, 0}, up{0, 0, 1};
  PlaneToWorld(plane, &origin);
  PlaneToWorld(plane, &up);
  const double dir[3] = {origin.x - up.x, origin.y - up.y, origin.z - up.z};
  struct Hit {
    ModelPoint point;
    double distance;
    std::int32_t face;
  };
  std::vector<Hit> hits(shape.size(), Hit{{0, 0, 0}, 3.4028234663852886e38, -1});
  if (!AllocPolygonBuffers()) return 0;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    if (f == faceA || o->faces[f].firstOutline < 0) continue;
    Plane pf{};
    if (!OutlinePlaneChecked(o, o->faces[f].firstOutline, &pf)) continue;
    // For unit normals, -0.15 is an angle of about 98.6 degrees: side walls at right angles to
    // face A give 0 and are passed over, leaving faces that look the other way.
    if (pf.a * planeA.a + pf.b * planeA.b + pf.c * planeA.c > -0.15) continue;
    const double nf[3] = {pf.a, pf.b, pf.c};
    const std::int16_t axis = DominantAxis(nf);
    // A buffer that cannot grow has been reported: the opening stops there, not at E.33.
    if (!LoadOutlinesToPolygonBuffer(o, f, axis, 1)) {
      FreePolygonBuffers();
      return 0;
    }
    bool tested = false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const ModelPoint& p = shape[i];
      const double denom = pf.a * dir[0] + pf.b * dir[1] + pf.c * dir[2];
      if (std::fabs(denom) <= 1e-7) break;
      // Solves the plane equation for the ray. For a face at z 0 with normal (0, 0, -1), a point
      // at z 10 and dir (0, 0, -1), w0 is -10, denom 1 and t 10.
      const double w0 = pf.a * p.x + pf.b * p.y + pf.c * p.z - pf.d;
      const double t = -w0 / denom;
      if (t < -1e-7) break;  // the face lies behind the shape
      const ModelPoint x{p.x + t * dir[0], p.y + t * dir[1], p.z + t * dir[2]};
      const double dist = std::fabs(t);
      if (dist >= hits[i].distance + 1e-7) break;
      double u, v;
      OpeningProject(axis, x, &u, &v);
      tested = true;
      const std::int16_t in = PointInPolygonBuffer(u, v);
      if (in < 0) {
        FreePolygonBuffers();
        return 0;
      }
      if (in == 1) hits[i] = {x, dist, f};
    }
    bool all = true;
    for (const Hit& h : hits) all = all && h.face == f;
    // A face that was reached but does not hold each point may cut across the shape. Its outlines
    // are reloaded along d0, the axis used for the shape, and a crossing clears the first hit,
    // which fails the check below unless a later face takes that point.
    if (tested && !all) {
      if (!LoadOutlinesToPolygonBuffer(o, f, d0, 1)) {
        FreePolygonBuffers();
        return 0;
      }
      if (ShapeCrossesPolygonBuffer(shape, d0)) hits[0].face = -1;
    }
  }
  FreePolygonBuffers();
  bool unique = hits[0].face >= 0;
  for (const Hit& h : hits) unique = unique && h.face == hits[0].face;
  if (!unique) {
    ShowError(kOpeningMessages, 33);
    return 0;
  }
  const std::int32_t faceB = hits[0].face;
  Plane pb{};
  OutlinePlaneChecked(o, o->faces[faceB].firstOutline, &pb);
  if (!FaceWithinPlaneWide(o, faceB, &pb)) {
    ShowError(kOpeningMessages, 34);
    return 0;
  }
  *opposite = faceB;
  const std::int32_t m = static_cast<std::int32_t>(shape.size());
  const std::int32_t first = o->lastPoint + 1;
  for (const ModelPoint& p : shape)
    if (AddObjectPoint(o, &p) < 0) return 0;
  const std::int32_t holeA = OpeningAppendHole(o, faceA, first, m);
  if (holeA < 0) return 0;
  // Read before any reversal, because the side faces below are wound by the order in which the
  // points were appended. The hole must run against its face's first outline, so equal orientation
  // is reversed.
  const std::int16_t asAppended = OutlineOrientationInActivePlane(window, o, holeA);
  const bool reversedA = asAppended == o0;
  if (reversedA) ReverseOutlineLinks(o, holeA);
  if (HoleContainsOtherHole(o, faceA, holeA, d0)) {
    ShowError(kOpeningMessages, 38);
    return 0;
  }
  // When each ray ends where it began, both holes use the same points and no side faces are added.
  bool same = true;
  for (std::int32_t i = 0; i < m; ++i) same = same && OpeningSame(hits[static_cast<std::size_t>(i)].point, shape[static_cast<std::size_t>(i)]);
  std::int32_t second = first;
  if (!same) {
    second = o->lastPoint + 1;
    for (const Hit& h : hits)
      if (AddObjectPoint(o, &h.point) < 0) return 0;
  }
  const std::int32_t holeB = OpeningAppendHole(o, faceB, second, m);
  if (holeB < 0) return 0;
  // The far face looks the other way, so its hole runs opposite to hole A: just one of the two is
  // reversed.
  if (!reversedA) ReverseOutlineLinks(o, holeB);
  const double nb[3] = {pb.a, pb.b, pb.c};
  if (HoleContainsOtherHole(o, faceB, holeB, DominantAxis(nb))) {
    ShowError(kOpeningMessages, 38);
    return 0;
  }
  if (!same)
    for (std::int32_t i = 0; i < m; ++i) {
      const std::int32_t s = first + i, t = first + (i + 1) % m;
      // Relies on the far points following the near ones at distance m. With first 20, m 4 and i
      // 3, s is 23 and t wraps to 20, so quad is 23, 20, 24, 27.
      const std::int32_t quad[4] = {s, t, t + m, s + m}, back[4] = {t, s, s + m, t + m};
      if (!AddFace(o, 4, asAppended == 1 ? quad : back)) return 0;
    }
  // The new edges change which segments pair up, so the mates are cleared and linked afresh over
  // the whole object.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
  return 1;
}
