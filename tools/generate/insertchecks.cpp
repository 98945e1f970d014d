/*
 * Answers planar questions about a drawn line and a face, and tests an object's outlines again
 * after a face has been moved. Points are reduced to two coordinates by the axis code, and
 * point-in-polygon tests read the global polygon buffer, which a loader restarts by setting
 * gPolygonVertexLast to -1, so a new load replaces the one before. The snap functions run before
 * ClassifyInputLine, because their snap kinds excuse line ends that lie on the boundary.
 * CheckRaisedInsertion allocates and frees the buffers itself, while ClassifyInputLine and
 * HolesMisplaced write into buffers their caller holds.
 */
#include "tools/generate/insertchecks.h"

#include <cmath>
#include <vector>

#include "input/picking.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/windows.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"

namespace {

// A crossing is a positive result within 1e-6; the intersection point itself is thrown away.
bool CheckSegmentsCross(InsertUv a, InsertUv b, InsertUv c, InsertUv d) {
  double x, y;
  return IntersectSegments2D(a.u, a.v, b.u, b.v, c.u, c.v, d.u, d.v, 1e-6, &x, &y, 1) > 0;
}

// Every outline of the face into the polygon buffer; closed rings when asked. 0 when it cannot grow.
bool CheckLoadFace(const ObjectRecord* o, std::int32_t face, std::int16_t axis, bool close) {
  gPolygonVertexLast = -1;
  const std::int32_t first = o->faces[face].firstOutline;
  bool ok = true;
  // The ring ends on returning to its first outline or at a negative link; guard stops it after
  // lastOutline + 1 rounds if the links never come back.
  for (std::int32_t k = first, guard = 0; k >= 0 && guard <= o->lastOutline && ok; ++guard) {
    bool start = true;
    InsertUv head{};
    ForEachOutlineSegment(*o, k, [&](std::int32_t s) {
      // Room for two is asked each time, one for this vertex and one for the closing vertex
      // written after the walk, which makes no request of its own.
      if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 2)) return ok = false;
      const InsertUv p = InsertPlanePoint(axis, o->points[o->segments[s].startPoint]);
      if (start) head = p;
      // Edge 0 marks the start of an outline, so no edge joins it to the outline stored before it.
      // A closed triangle A, B, C is stored as A 0, B 1, C 1, A 1: four vertices, three edges.
      gPolygonVertices[++gPolygonVertexLast] = {p.u, p.v, start ? 0 : 1};
      start = false;
      return true;
    });
    if (ok && !start && close) gPolygonVertices[++gPolygonVertexLast] = {head.u, head.v, 1};
    k = o->outlines[k].next;
    if (k == first) break;
  }
  return ok;
}

// A vertex with its edge flag set stands for the edge from the vertex before it; a start vertex is
// skipped, or the end of one outline would be joined to the start of the next.
bool CheckCrossesBuffer(InsertUv a, InsertUv b) {
  for (std::int32_t k = 1; k <= gPolygonVertexLast; ++k) {
    if (!gPolygonVertices[k].edge) continue;
    const PolygonVertex &c = gPolygonVertices[k - 1], &d = gPolygonVertices[k];
    if (CheckSegmentsCross(a, b, {c.u, c.v}, {d.u, d.v})) return true;
  }
  return false;
}

template <class F>
void CheckForEachFaceSegment(const ObjectRecord* o, std::int32_t face, F f) {
  const std::int32_t first = o->faces[face].firstOutline;
  // Carries the callback's false out of the inner walk, so that the outlines still to come are not
  // visited either.
  bool go = true;
  for (std::int32_t k = first, guard = 0; k >= 0 && guard <= o->lastOutline && go; ++guard) {
    ForEachOutlineSegment(*o, k, [&](std::int32_t s) { return go = f(s); });
    k = o->outlines[k].next;
    if (k == first) break;
  }
}

// Returns the segment indices as a copy, so a caller can address them by position, or relink
// segments while it goes through them.
std::vector<std::int32_t> CheckOutlineRing(const ObjectRecord* o, std::int32_t outline) {
  std::vector<std::int32_t> ring;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    ring.push_back(s);
    return true;
  });
  return ring;
}

}  // namespace

double InsertSnapTolerance(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  const double width = w.drawingRect.right - w.drawingRect.left;
  // Without a usable width the tolerance is 0, and then SnapToFacePoint can match nothing, as it
  // needs a distance below the tolerance.
  if (width <= 0) return 0;
  // Model units per pixel times the aperture: a view 200 units wide drawn over 800 pixels gives
  // 0.25 units for each pixel of aperture.
  return (w.viewRect[2] - w.viewRect[0]) / width * kPickAperture;
}

// Takes the first vertex in walking order that is near enough, not the nearest one. The outputs
// are written on a hit only, so the caller's initial values survive a miss.
std::int16_t SnapToFacePoint(const ObjectRecord* o, std::int32_t face, const ModelPoint* point, std::int16_t axis,
                             std::int32_t* snapSegment, std::int32_t* snapKind, ModelPoint* snapped,
                             double tolerance) {
  const InsertUv q = InsertPlanePoint(axis, *point);
  std::int16_t found = 0;
  CheckForEachFaceSegment(o, face, [&](std::int32_t s) {
    const ModelPoint& p = o->points[o->segments[s].startPoint];
    const InsertUv c = InsertPlanePoint(axis, p);
    // Measured in the coordinate plane, so depth does not count; the point handed back is the
    // vertex itself with all three coordinates.
    if (std::hypot(c.u - q.u, c.v - q.v) >= tolerance) return true;
    *snapped = p;
    *snapSegment = s;
    *snapKind = kSnapPoint;
    // A vertex at the end of an open chain gets a negative kind. Splicing into an open outline
    // depends on it, since callers refuse a line there with no negative kind at either end.
    if (o->segments[s].previous < 0) *snapKind = kSnapOpenFirst;
    if (o->segments[s].next < 0) *snapKind = kSnapOpenLast;
    found = 1;
    return false;
  });
  return found;
}

std::int16_t SnapToFaceSegment(const ObjectRecord* o, std::int32_t face, const ModelPoint* point, std::int16_t axis,
                               std::int32_t* snapSegment, std::int32_t* snapKind, ModelPoint* snapped,
                               double tolerance) {
  const InsertUv q = InsertPlanePoint(axis, *point);
  std::int16_t found = 0;
  CheckForEachFaceSegment(o, face, [&](std::int32_t s) {
    const std::int32_t n = o->segments[s].next;
    // The last segment of an open chain only holds the end point and has no edge to snap to.
    if (n < 0) return true;
    const ModelPoint &a = o->points[o->segments[s].startPoint], &b = o->points[o->segments[n].startPoint];
    double au, av, aw, bu, bv, bw;
    AxisPlaneCoordinates(axis, &au, &av, &aw, &a);
    AxisPlaneCoordinates(axis, &bu, &bv, &bw, &b);
    double fu, fv, d;
    if (!ProjectPointOnSegment2D(q.u, q.v, au, av, bu, bv, tolerance, &fu, &fv, &d)) return true;
    double t = 0;
    // The position along the edge is taken from whichever coordinate really changes. If neither
    // moves by more than 1e-7 the edge is seen end-on, and t stays 0, which gives the depth of its
    // start.
    if (std::fabs(bu - au) > 1e-7)
      t = (fu - au) / (bu - au);
    else if (std::fabs(bv - av) > 1e-7)
      t = (fv - av) / (bv - av);
    // The foot is known in the plane only, so its depth is interpolated: with u from 0 to 10,
    // depth from 2 to 6 and the foot at u 2.5, t is 0.25 and the depth 3.
    const double fw = aw + t * (bw - aw);
    // Back from (u, v, w) of the axis code to x, y, z.
    switch (axis) {
      // Code 2 has y and z in the plane and x as depth, code 3 has z and x in the plane and y as
      // depth, and the default has x and y with z as depth. This has to stay the inverse of
      // AxisPlaneCoordinates.
      case 2:
        *snapped = {fw, fu, fv};
        break;
      case 3:
        *snapped = {fv, fw, fu};
        break;
      default:
        *snapped = {fu, fv, fw};
        break;
    }
    *snapSegment = s;
    *snapKind = kSnapSegment;
    found = 1;
    return false;
  });
  return found;
}

// n is the index of the last point, so the line has n + 1 points. The tests run from the line
// alone, through its points against the face, to its edges against the face's edges, and the later
// ones rely on the earlier having passed.
std::int16_t ClassifyInputLine(const ObjectRecord* o, std::int32_t face, std::int16_t axis, const ModelPoint* line,
                               std::int32_t n, const std::int32_t snapKinds[2], std::int16_t closed,
                               std::int16_t faceClosed, double tolerance) {
  std::vector<InsertUv> p(static_cast<std::size_t>(n + 1));
  for (std::int32_t i = 0; i <= n; ++i) p[i] = InsertPlanePoint(axis, line[i]);
  // Non-adjacent segments; a closed line's closing segment too, so that a bow-tie is caught.
  for (std::int32_t i = 0; i + 3 <= n; ++i)
    for (std::int32_t j = i + 2; j <= n - 1; ++j)
      if (CheckSegmentsCross(p[i], p[i + 1], p[j], p[j + 1])) return kLineSelfCrossing;
  // The closing segment runs from the last point to the first and is compared with those sharing
  // neither end. With four points (n = 3) that leaves only the segment from point 1 to point 2.
  if (closed && n >= 3)
    for (std::int32_t j = 1; j <= n - 2; ++j)
      if (CheckSegmentsCross(p[n], p[0], p[j], p[j + 1])) return kLineSelfCrossing;
  if (!CheckLoadFace(o, face, axis, faceClosed != 0)) return kLineBufferFull;
  // A closed line has no free ends, so snap kinds are ignored for it; a null snapKinds means
  // nothing was snapped.
  const bool firstSnapped = !closed && snapKinds && snapKinds[0] != kSnapNone;
  const bool lastSnapped = !closed && snapKinds && snapKinds[1] != kSnapNone;
  // Both ends of a two-point line may be snapped and so excused below. The midpoint then shows
  // where it runs: between the two tips of a U-shaped face it falls into the gap.
  if (faceClosed && n == 1) {
    const InsertUv m{(p[0].u + p[1].u) / 2, (p[0].v + p[1].v) / 2};
    if (PointInPolygonBuffer(m.u, m.v) < 1) return kLineSegmentOutside;
  }
  std::int32_t outside = 0;
  if (faceClosed) {
    for (std::int32_t i = 0; i <= n; ++i) {
      // A snapped end lies on the boundary, where the inside test says nothing useful. As it is
      // not counted, a line with a snapped end can never reach n + 1 points outside.
      if ((i == 0 && firstSnapped) || (i == n && lastSnapped)) continue;
      if (PointInPolygonBuffer(p[i].u, p[i].v) < 1) ++outside;
    }
    // Some points outside but not all of them means the line passes the boundary. For four points,
    // a count of 1 to 3 ends here, while 0 and 4 go on to the edge tests.
    if (outside >= 1 && outside <= n) return kLineCrossing;
  }
  if (n == 1 && std::fabs(line[0].x - line[1].x) < 1e-7 && std::fabs(line[0].y - line[1].y) < 1e-7 &&
      std::fabs(line[0].z - line[1].z) < 1e-7)
    return kLineInside;
  const std::int32_t segments = closed ? n + 1 : n;
  for (std::int32_t i = 0; i < segments; ++i) {
    InsertUv a = p[i], b = p[(i + 1) % (n + 1)];
    const double length = std::hypot(b.u - a.u, b.v - a.v);
    // A snapped end would touch the boundary and be taken for a crossing, so it is drawn in a
    // little, never by more than the tolerance. With length 100 and tolerance 0.5 the fraction is
    // 0.00001, a shift of 0.001.
    const double fraction = length > 0 ? std::fmin(tolerance / length, 0.00001) : 0;
    // Both shifts start from the unshifted ends, since a single segment may be snapped at both.
    const InsertUv a0 = a, b0 = b;
    if (i == 0 && firstSnapped) a = {a0.u + (b0.u - a0.u) * fraction, a0.v + (b0.v - a0.v) * fraction};
    if (i == n - 1 && lastSnapped) b = {b0.u + (a0.u - b0.u) * fraction, b0.v + (a0.v - b0.v) * fraction};
    if (CheckCrossesBuffer(a, b)) return kLineCrossing;
  }
  // An open outline has no inside, so not crossing its edges is all that can be asked.
  if (!faceClosed) return kLineInside;
  if (outside < n + 1) return kLineInside;
  if (!closed) return kLineOutside;
  // Every point outside a closed line: it either encloses the face or lies beside it.
  const InsertUv head = InsertPlanePoint(axis, o->points[o->segments[o->outlines[o->faces[face].firstOutline].firstSegment].startPoint]);
  gPolygonVertexLast = -1;
  // The line now replaces the face in the buffer: n + 1 points and the first one again to close
  // it.
  if (!GrowPolygonVertexBuffer(gPolygonVertexLast, n + 2)) return kLineBufferFull;
  for (std::int32_t i = 0; i <= n; ++i) gPolygonVertices[++gPolygonVertexLast] = {p[i].u, p[i].v, i ? 1 : 0};
  gPolygonVertices[++gPolygonVertexLast] = {p[0].u, p[0].v, 1};
  return PointInPolygonBuffer(head.u, head.v) == 1 ? kLineCrossing : kLineOutside;
}

// The arguments are point indices, not segment indices, and depth along the axis is ignored.
std::int16_t PointOnSegmentInPlane(const ObjectRecord* o, std::int16_t axis, std::int32_t p, std::int32_t a,
                                   std::int32_t b) {
  const InsertUv q = InsertPlanePoint(axis, o->points[p]), s = InsertPlanePoint(axis, o->points[a]),
                e = InsertPlanePoint(axis, o->points[b]);
  double fu, fv, d;
  return ProjectPointOnSegment2D(q.u, q.v, s.u, s.v, e.u, e.v, 1e-7, &fu, &fv, &d) ? 1 : 0;
}

// Takes segment c out of its ring and reuses the record to split the neighbour's edge at the lying
// point. If the outline ran B, C, D with B on the edge from C to D, it now runs B, D, and the
// neighbour's edge D to C becomes D, B, C, so the edges can pair again.
void MoveFoldVertexToNeighbour(ObjectRecord* o, std::int32_t c, std::int32_t lying, std::int32_t first,
                               std::int32_t second) {
  // Take c out of its ring.
  const std::int32_t prev = o->segments[c].previous, next = o->segments[c].next;
  const std::int32_t outline = o->segments[c].outline;
  if (prev >= 0) o->segments[prev].next = next;
  if (next >= 0) o->segments[next].previous = prev;
  // The outline must not keep c as its entry; the predecessor takes over, or the successor when c
  // headed an open chain.
  if (outline >= 0 && o->outlines[outline].firstSegment == c) o->outlines[outline].firstSegment = prev >= 0 ? prev : next;
  // The neighbour's segment from first's point to second's point takes c after it.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const SegmentRecord& r = o->segments[s];
    if (s == c || r.startPoint != first || r.next < 0 || o->segments[r.next].startPoint != second) continue;
    // Kept before the links change, as the next index of this segment is about to be overwritten
    // with c.
    const std::int32_t after = r.next;
    o->segments[c] = {lying, o->segments[c].ring, -1, s, after, r.outline};
    o->segments[s].next = c;
    o->segments[after].previous = c;
    return;
  }
  // No neighbour has the edge, so the vertex simply drops out and its record is blanked.
  o->segments[c] = {-1, -1, -1, -1, -1, -1};
}

// The first outline is the outer one and the others are holes. Edges are compared first, and only
// then is one point of each hole tested for lying inside.
std::int16_t HolesMisplaced(const ObjectRecord* o, std::int32_t face, std::int16_t axis) {
  const std::int32_t first = o->faces[face].firstOutline;
  const std::vector<std::int32_t> outer = CheckOutlineRing(o, first);
  auto segmentUv = [&](std::int32_t s, InsertUv* a, InsertUv* b) {
    const std::int32_t n = o->segments[s].next;
    if (n < 0) return false;
    *a = InsertPlanePoint(axis, o->points[o->segments[s].startPoint]);
    *b = InsertPlanePoint(axis, o->points[o->segments[n].startPoint]);
    return true;
  };
  // The ring of outlines is walked at most once round, whatever its links say.
  for (std::int32_t k = o->outlines[first].next, g = 0; k >= 0 && k <= o->lastOutline && k != first && g <= o->lastOutline;
       k = o->outlines[k].next, ++g)
    for (std::int32_t s : CheckOutlineRing(o, k)) {
      InsertUv a, b;
      if (!segmentUv(s, &a, &b)) continue;
      for (std::int32_t t : outer) {
        InsertUv c, d;
        if (segmentUv(t, &c, &d) && CheckSegmentsCross(a, b, c, d)) return 1;
      }
    }
  gPolygonVertexLast = -1;
  // A buffer that cannot grow counts as misplaced, so the caller does not accept a face it could
  // not test.
  if (!GrowPolygonVertexBuffer(gPolygonVertexLast, static_cast<std::int32_t>(outer.size()) + 2)) return 1;
  // The index runs one past the end and wraps round, which repeats the first point: a square gives
  // five vertices with the edge flags 0, 1, 1, 1, 1.
  for (std::size_t i = 0; i <= outer.size() && !outer.empty(); ++i) {
    const InsertUv p = InsertPlanePoint(axis, o->points[o->segments[outer[i % outer.size()]].startPoint]);
    gPolygonVertices[++gPolygonVertexLast] = {p.u, p.v, i ? 1 : 0};
  }
  for (std::int32_t k = o->outlines[first].next, g = 0; k >= 0 && k <= o->lastOutline && k != first && g <= o->lastOutline;
       k = o->outlines[k].next, ++g) {
    // No hole edge crosses the outer outline by now, so the first point speaks for the whole hole.
    const InsertUv p = InsertPlanePoint(axis, o->points[o->segments[o->outlines[k].firstSegment].startPoint]);
    if (PointInPolygonBuffer(p.u, p.v) == 0) return 1;
  }
  return 0;
}

std::int16_t OutlineSelfIntersects(const ObjectRecord* o, std::int32_t face, std::int16_t axis) {
  const std::int32_t first = o->faces[face].firstOutline;
  for (std::int32_t k = first, guard = 0; k >= 0 && guard <= o->lastOutline; ++guard) {
    const std::vector<std::int32_t> ring = CheckOutlineRing(o, k);
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::int32_t s = ring[i], sn = o->segments[s].next;
      if (sn < 0) continue;
      const InsertUv a = InsertPlanePoint(axis, o->points[o->segments[s].startPoint]),
                    b = InsertPlanePoint(axis, o->points[o->segments[sn].startPoint]);
      // Starts two further on, because the next edge shares a point with this one and would always
      // touch it.
      for (std::size_t j = i + 2; j < n; ++j) {
        // In a closed ring the first and last edges share the ring's starting point.
        if (i == 0 && j == n - 1) break;
        const std::int32_t t = ring[j], tn = o->segments[t].next;
        if (tn < 0) continue;
        if (o->segments[tn].startPoint == o->segments[s].startPoint) break;
        const InsertUv c = InsertPlanePoint(axis, o->points[o->segments[t].startPoint]),
                      d = InsertPlanePoint(axis, o->points[o->segments[tn].startPoint]);
        if (CheckSegmentsCross(a, b, c, d)) return 1;
      }
    }
    k = o->outlines[k].next;
    if (k == first) break;
  }
  return 0;
}

// Works in three passes: flatness of every face, repair of folds, then the outline tests on the
// repaired object. Repairs stay in the object even when the answer is 0, so the caller needs a way
// back.
std::int16_t CheckRaisedInsertion(ObjectRecord* o) {
  for (std::int32_t k = 0; k <= o->lastOutline; ++k) {
    if (o->outlines[k].firstSegment < 0 || o->outlines[k].face < 0) continue;
    Plane plane{};
    if (!OutlinePlaneChecked(o, k, &plane)) continue;
    if (!FaceWithinPlaneWide(o, o->outlines[k].face, &plane)) return 0;
  }
  bool repaired = false;
  for (std::int32_t k = 0; k <= o->lastOutline; ++k) {
    if (o->outlines[k].firstSegment < 0 || o->outlines[k].face < 0) continue;
    Plane plane{};
    if (!OutlinePlaneChecked(o, k, &plane)) continue;
    const double normal[3] = {plane.a, plane.b, plane.c};
    const std::int16_t axis = DominantAxis(normal);
    for (std::int32_t b : CheckOutlineRing(o, k)) {
      const std::int32_t c = o->segments[b].next, d = c >= 0 ? o->segments[c].next : -1;
      // A fold takes three different segments in a row; a ring of two comes back to b at once.
      if (c < 0 || d < 0 || d == b) continue;
      const std::int32_t e = o->segments[d].next;
      if (e < 0) continue;
      const std::int32_t pb = o->segments[b].startPoint, pc = o->segments[c].startPoint,
                         pd = o->segments[d].startPoint;
      // The edge to C runs on past D's side and turns back: with B at 5, C at 10 and D at 0 on one
      // line, B lies between C and D. C leaves this outline, and the neighbour's edge from D to C
      // gets B.
      if (PointOnSegmentInPlane(o, axis, pb, pc, pd)) {
        MoveFoldVertexToNeighbour(o, c, pb, pd, pc);
      } else if (PointOnSegmentInPlane(o, axis, pd, pb, pc)) {
        // The mirrored case: with B at 0, C at 10 and D at 5, D lies on the edge from B to C, and
        // the neighbour's edge from C to B gets D.
        MoveFoldVertexToNeighbour(o, c, pd, pc, pb);
      } else {
        continue;
      }
      repaired = true;
      // The copied ring no longer matches the links after a move, so this outline is left at once.
      break;
    }
  }
  if (repaired)
    for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  // Running out of memory is answered as unsound, since nothing could be tested.
  if (!AllocPolygonBuffers()) return 0;
  std::int16_t sound = 1;
  for (std::int32_t f = 0; f <= o->lastFace && sound; ++f) {
    const std::int32_t first = o->faces[f].firstOutline;
    if (first < 0) continue;
    Plane plane{};
    if (!OutlinePlaneChecked(o, first, &plane)) continue;
    const double normal[3] = {plane.a, plane.b, plane.c};
    const std::int16_t axis = DominantAxis(normal);
    // A face with one outline links to itself and has no holes to test. A failure only clears
    // sound, so the loop ends and the buffers are still freed.
    if ((o->outlines[first].next != first && HolesMisplaced(o, f, axis)) || OutlineSelfIntersects(o, f, axis))
      sound = 0;
  }
  FreePolygonBuffers();
  return sound;
}
