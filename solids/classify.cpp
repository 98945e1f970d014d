/*
 * Decides for each face of one solid's work copy whether it lies inside, outside or on the
 * boundary of another solid, and settles the faces that lie on it. ClassifyWorkFaces tests one
 * point of a face with PointInSolid and floods the answer over neighbouring faces up to the
 * intersection curve. Faces found on the boundary wait for ResolveOnFaces, which pairs them with
 * matching faces of the other copy, so both copies must be classified first. ObjectFacesOutward
 * separately tells which way a closed object's faces point. The point tests refill shared global
 * tables (crossings, polygon vertices, hits) and keep face boxes until ForgetSolidFaceBoxes.
 */
#include "solids/classify.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/busy.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "solids/polygonbool.h"
#include "solids/solidbool.h"
#include "solids/workcopies.h"

namespace {

// Signed: positive on the side the normal (a, b, c) points to. It is a length only when the normal
// has length 1, which the comparisons with kPointTolerance rely on.
inline double planeDistance(const Plane& n, const ModelPoint& p) { return n.a * p.x + n.b * p.y + n.c * p.z - n.d; }

// -1 for a segment that belongs to no outline, so callers must test before indexing faces.
std::int32_t faceOfSegment(const ObjectWorkCopy* copy, std::int32_t s) {
  std::int32_t o = copy->segments[s].outline;
  return o < 0 ? -1 : copy->outlines[o].face;
}

}  // namespace

// ---- Classes of the faces of a work copy ----

std::int16_t MarkTouchingFaces(ObjectWorkCopy* copy) {
  // One edge with both ends touching the other solid is enough to mark its face kClassOwnPoints.
  // PropagateFaceClass then neither overwrites nor crosses such a face, and ClassifyWorkFaces
  // gives it a test point of its own.
  for (std::int32_t s = 0; s <= copy->lastSegment; ++s) {
    const WorkSegment& g = copy->segments[s];
    if (g.startPoint < 0) continue;
    std::int32_t e = WorkSegmentEnd(copy, s);
    if (e < 0) continue;
    if (copy->pointStates[g.startPoint] == kPointFree || copy->pointStates[e] == kPointFree) continue;
    std::int32_t f = faceOfSegment(copy, s);
    if (f >= 0) copy->faces[f].faceClass = kClassOwnPoints;
  }
  return 1;
}

// Flood fill from one face through the mates of its segments, so PairWorkMates must have run. A
// negative mate stops the spread. An explicit stack takes the place of recursion, so a large solid
// cannot exhaust the call stack.
std::int16_t PropagateFaceClass(ObjectWorkCopy* copy, std::int32_t face, std::int32_t faceClass) {
  // The class spreads across every edge that is not on the intersection curve.
  std::vector<std::int32_t> stack = {face};
  copy->faces[face].faceClass = faceClass;
  while (!stack.empty()) {
    std::int32_t f = stack.back();
    stack.pop_back();
    ForEachFaceOutline(copy, f, [&](std::int32_t o) {
      ForEachRingSegment(copy, o, [&](std::int32_t s) {
        std::int32_t m = copy->segments[s].mate;
        if (m < 0) return true;
        std::int32_t n = faceOfSegment(copy, m);
        // Only faces still kClassUnknown are taken. They get their class before they are pushed,
        // so with a known class each enters the stack at most once and the loop ends even where
        // faces form a closed ring.
        if (n >= 0 && copy->faces[n].faceClass == kClassUnknown && copy->faces[n].firstOutline >= 0) {
          copy->faces[n].faceClass = faceClass;
          stack.push_back(n);
        }
        return true;
      });
      return true;
    });
  }
  return 1;
}

// Finds a point inside the face by drawing a line across the edge p-q in the projected plane,
// collecting where it meets the rings and stepping between the first two meetings. Returns 1 with
// the point set, 0 when this edge gives no usable line, -1 when the table cannot grow. For a
// square from (0, 0) to (10, 10) and its bottom edge, the line stands at u = 4.7, meets the rings
// at v = 0 and v = 10, and the point is (4.7, 4.7).
std::int16_t InteriorPointNearEdge(const ObjectWorkCopy* copy, std::int32_t outline, const ModelPoint* p,
                                   const ModelPoint* q, ModelPoint* point, std::int16_t allOutlines) {
  const std::int32_t face = copy->outlines[outline].face;
  const Plane& plane = copy->faces[face].plane;
  const std::int16_t axis = WorkFaceAxis(copy, face);
  double pu, pv, qu, qv;
  WorkProject(axis, *p, &pu, &pv);
  WorkProject(axis, *q, &qu, &qv);
  // Off the midpoint on purpose of geometry: in a triangle with base 0 to 10 and its apex above 5,
  // a line at 4.7 passes beside the apex, where one through the middle would hit the corner.
  const double mu = pu + (qu - pu) * 0.47, mv = pv + (qv - pv) * 0.47;
  // The line runs along the axis in which the edge extends less, so it meets the edge at 45
  // degrees or more and never runs along it.
  const bool alongV = std::fabs(qu - pu) >= std::fabs(qv - pv);
  double au, av, bu, bv;
  if (alongV) {
    au = bu = mu;
    av = mv - 1e5;
    bv = mv + 1e5;
  } else {
    av = bv = mv;
    au = mu - 1e5;
    bu = mu + 1e5;
  }
  // The crossing table is shared, so whatever it held before this call is lost.
  gEnginePairLast = -1;
  bool ok = true;
  auto crossRing = [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      std::int32_t e = WorkSegmentEnd(copy, s);
      if (e < 0) return false;
      double cu, cv, du, dv, x, y;
      WorkProject(axis, copy->points[copy->segments[s].startPoint], &cu, &cv);
      WorkProject(axis, copy->points[e], &du, &dv);
      if (!IntersectSegments2D(au, av, bu, bv, cu, cv, du, dv, 1e-5, &x, &y, 1)) return true;
      // The meeting point of the lines must lie on the edge.
      bool within = std::fabs(du - cu) >= std::fabs(dv - cv) ? std::min(cu, du) <= x && x <= std::max(cu, du)
                                                               : std::min(cv, dv) <= y && y <= std::max(cv, dv);
      if (!within) return true;
      // Room is made before the write below. On failure ok stops both the ring walk and the
      // outline walk, and the function answers -1 rather than judging an incomplete set of
      // crossings.
      if (!GrowEnginePairTable(gEnginePairLast, 1)) {
        ok = false;
        return false;
      }
      gEnginePairTable[++gEnginePairLast] = {x, y};
      return true;
    });
    return ok;
  };
  if (allOutlines)
    ForEachFaceOutline(copy, face, crossRing);
  else
    crossRing(outline);
  if (!ok) return -1;
  const std::int32_t count = gEnginePairLast + 1;
  // A line across closed rings enters as often as it leaves. An odd count can come from a corner
  // counted on both of its edges, since the range test above includes the ends; the pairs would
  // then be out of step, so the caller tries another edge.
  if (count < 2 || count % 2 != 0) return 0;
  std::sort(gEnginePairTable, gEnginePairTable + count,
            [&](const EnginePair& a, const EnginePair& b) { return alongV ? a.v < b.v : a.u < b.u; });
  // Before the first crossing the line is outside the face, so the stretch between the first and
  // second is inside it, even if the edge p-q itself lies further along.
  const EnginePair x0 = gEnginePairTable[0], x1 = gEnginePairTable[1];
  const double tu = x0.u + (x1.u - x0.u) * 0.47, tv = x0.v + (x1.v - x0.v) * 0.47;
  // Lifted back onto the face's plane.
  double cu, cv, cw;
  // The coefficients are reordered to match the projection: u, v, w stand for y, z, x on kPlaneYZ,
  // for z, x, y on kPlaneZX and for x, y, z otherwise. The assignment to the point below must undo
  // exactly this order.
  if (axis == kPlaneYZ) {
    cu = plane.b, cv = plane.c, cw = plane.a;
  } else if (axis == kPlaneZX) {
    cu = plane.c, cv = plane.a, cw = plane.b;
  } else {
    cu = plane.a, cv = plane.b, cw = plane.c;
  }
  // Solves the plane equation for the dropped coordinate; the axis must therefore be one whose
  // coefficient cw is not zero. For the plane z = 5 (c = 1, d = 5) every u, v gives w = 5.
  const double tw = (plane.d - cu * tu - cv * tv) / cw;
  if (axis == kPlaneYZ)
    *point = {tw, tu, tv};
  else if (axis == kPlaneZX)
    *point = {tv, tw, tu};
  else
    *point = {tu, tv, tw};
  return 1;
}

// Walks the face's edges until one yields an interior point and returns PointInSolid's answer for
// it. -1 means that no edge gave a point, and kClassNoMemory that memory ran out.
std::int16_t ClassifyFaceByTestPoints(ObjectWorkCopy* copy, const ObjectRecord* otherObject,
                                      const Plane* otherPlanes, std::int32_t face) {
  std::int16_t result = -1;
  const std::int32_t firstOutline = copy->faces[face].firstOutline;
  ForEachFaceOutline(copy, face, [&](std::int32_t o) {
    ForEachRingSegment(copy, o, [&](std::int32_t s) {
      std::int32_t e = WorkSegmentEnd(copy, s);
      if (e < 0) return false;
      const ModelPoint p = copy->points[copy->segments[s].startPoint], q = copy->points[e];
      // An edge whose ends coincide has no direction to draw a line across.
      if (WorkPointsEqual(p, q)) return true;
      ModelPoint t;
      std::int16_t found = InteriorPointNearEdge(copy, firstOutline, &p, &q, &t, 1);
      if (found < 0) {
        // No memory for the crossings: not a face without a test point here.
        result = kClassNoMemory;
        return false;
      }
      if (!found) return true;
      // A point that could not be classified for memory is not an undecided one: the
      // face would be dropped and the result have a hole where it was.
      result = PointInSolid(otherObject, otherPlanes, &t);
      // PointInSolid reports failure as -1, which here would read as "no test point yet" and let
      // the walk go on, so it is translated.
      if (result < 0) result = kClassNoMemory;
      return false;
    });
    // The next outline is visited only while there is still no answer.
    return result == -1;
  });
  return result;
}

std::int16_t ClassifyWorkFaces(ObjectWorkCopy* copy, const ObjectRecord* otherObject, const Plane* otherPlanes,
                               std::int32_t firstNewPoint, std::int32_t firstNewSegment, std::int16_t touching) {
  (void)firstNewSegment;
  // Edges on the intersection curve: both ends new or touching the other solid.
  // Cutting also turns older segments into curve edges, so every segment is looked at.
  auto onCurve = [&](std::int32_t p) { return p >= firstNewPoint || copy->pointStates[p] != kPointFree; };
  // Curve edges are marked before PairWorkMates runs, because the classes found below spread
  // through the mates and have to stop at the curve, where the solid passes from one side of the
  // other to the other side.
  for (std::int32_t s = 0; s <= copy->lastSegment; ++s) {
    const WorkSegment& g = copy->segments[s];
    if (g.startPoint < 0) continue;
    std::int32_t e = WorkSegmentEnd(copy, s);
    if (e >= 0 && onCurve(g.startPoint) && onCurve(e)) copy->segments[s].mate = kMateCurve;
  }
  PairWorkMates(copy);
  // Clears classes left from before; it has to precede MarkTouchingFaces, whose marks it would
  // otherwise wipe out.
  for (std::int32_t f = 0; f <= copy->lastFace; ++f) copy->faces[f].faceClass = kClassUnknown;
  if (touching) MarkTouchingFaces(copy);
  if (!AllocHitRecords()) return 0;
  for (std::int32_t f = 0; f <= copy->lastFace; ++f) {
    WorkFace& face = copy->faces[f];
    if (face.firstOutline < 0 || face.group >= 0) continue;
    // Faces already reached by an earlier flood are skipped, so one point test can serve a whole
    // patch of connected faces.
    if (face.faceClass != kClassUnknown && face.faceClass != kClassOwnPoints) continue;
    std::int16_t d = ClassifyFaceByTestPoints(copy, otherObject, otherPlanes, f);
    if (d == -3 || d == kClassNoMemory) {
      FreeHitRecords();
      return 0;
    }
    // Lying on the boundary is true of this face alone: a neighbour across an ordinary edge may
    // turn away from the other solid, so this class is not spread.
    if (d == kClassOnBoundary) {
      copy->faces[f].faceClass = kClassOnBoundary;
    } else if (d == 0 || d == 1) {
      // A face with touching points keeps its answer to itself. Its neighbours are reached by
      // other floods or by their own test.
      if (copy->faces[f].faceClass == kClassOwnPoints)
        copy->faces[f].faceClass = d;
      else
        PropagateFaceClass(copy, f, d);
    }
    SpinBusyCursor(1);
  }
  FreeHitRecords();
  return 1;
}

// ---- Point in solid ----

namespace {

// Extent of one face along x, y and z. A face without points keeps lo above hi, and inBox rejects
// every ordinary point for it.
struct FaceBox {
  double lo[3];
  double hi[3];
};

// The face boxes of the object PointInSolid last saw.
struct SolidBoxes {
  // Object, planes and lastFace together identify the kept boxes. An object changed in place with
  // the same number of faces still matches, so ForgetSolidFaceBoxes or LendSolidFaceBoxes must be
  // called after such a change.
  const ObjectRecord* object = nullptr;
  const Plane* planes = nullptr;
  // -2 matches no object, since an object without faces has lastFace -1.
  std::int32_t lastFace = -2;
  std::vector<FaceBox> boxes;
  // The engine works out the operands' face boxes anyway; walking the faces again cost more.
  const ObjectRecord* lentObject[2] = {nullptr, nullptr};
  std::int32_t lentLastFace[2] = {-2, -2};
  // Borrowed arrays, one box per face. They are not freed here and must stay valid until
  // ForgetSolidFaceBoxes drops them.
  const SolidBox* lent[2] = {nullptr, nullptr};
} gSolidBoxes;

// Answers from the kept list if it is for this object, else copies a lent array, else walks the
// rings. The reference is good only until the next call for another object. Growing the list can
// throw bad_alloc, which PointInSolid catches.
const std::vector<FaceBox>& boxesOf(const ObjectRecord* object, const Plane* planes) {
  SolidBoxes& c = gSolidBoxes;
  if (c.object == object && c.planes == planes && c.lastFace == object->lastFace) return c.boxes;
  // The key is written before the boxes are filled. If the allocation throws, PointInSolid clears
  // the object again, or the next call would take an unfinished list for a match.
  c.object = object;
  c.planes = planes;
  c.lastFace = object->lastFace;
  for (int k = 0; k < 2; ++k) {
    if (c.lentObject[k] != object || c.lentLastFace[k] != object->lastFace) continue;
    c.boxes.resize(static_cast<std::size_t>(object->lastFace + 1));
    for (std::int32_t f = 0; f <= object->lastFace; ++f) {
      const SolidBox& l = c.lent[k][f];
      c.boxes[static_cast<std::size_t>(f)] = {{l.x0, l.y0, l.z0}, {l.x1, l.y1, l.z1}};
    }
    return c.boxes;
  }
  // Starts inside out, so that the first point sets both limits of each axis.
  c.boxes.assign(static_cast<std::size_t>(object->lastFace + 1), {{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}});
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    FaceBox& b = c.boxes[static_cast<std::size_t>(f)];
    std::int32_t firstOutline = object->faces[f].firstOutline;
    std::int32_t o = firstOutline;
    // The counter bounds the walk by the number of outlines, so a ring that never returns to its
    // first outline still ends.
    for (std::int32_t ko = 0; o >= 0 && ko <= object->lastOutline; ++ko) {
      std::int32_t first = object->outlines[o].firstSegment;
      std::int32_t s = first;
      for (std::int32_t k = 0; s >= 0 && k <= object->lastSegment; ++k) {
        const ModelPoint& p = object->points[object->segments[s].startPoint];
        const double v[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) b.lo[i] = std::min(b.lo[i], v[i]), b.hi[i] = std::max(b.hi[i], v[i]);
        s = object->segments[s].next;
        if (s == first) break;
      }
      o = object->outlines[o].next;
      if (o == firstOutline) break;
    }
  }
  return c.boxes;
}

// The box is widened by t on every side, so a flat face, whose box has no thickness, still accepts
// points that are off it by rounding.
bool inBox(const FaceBox& b, const ModelPoint& p, double t) {
  return p.x >= b.lo[0] - t && p.x <= b.hi[0] + t && p.y >= b.lo[1] - t && p.y <= b.hi[1] + t &&
         p.z >= b.lo[2] - t && p.z <= b.hi[2] + t;
}

}  // namespace

// Call before the objects or the lent arrays are freed: the cache compares addresses, and a new
// object at an old address could otherwise match.
void ForgetSolidFaceBoxes() {
  gSolidBoxes.object = nullptr;
  gSolidBoxes.planes = nullptr;
  // Given back, not only emptied: a Boolean holds no memory after it.
  std::vector<FaceBox>().swap(gSolidBoxes.boxes);
  for (int k = 0; k < 2; ++k) {
    gSolidBoxes.lentObject[k] = nullptr;
    gSolidBoxes.lentLastFace[k] = -2;
    gSolidBoxes.lent[k] = nullptr;
  }
}

void LendSolidFaceBoxes(const ObjectRecord* object, const SolidBox* boxes) {
  SolidBoxes& c = gSolidBoxes;
  // The first object lent takes slot 0 and another one slot 1. Lending the slot 0 object again
  // refreshes it, while a third object replaces the one in slot 1.
  const int k = c.lentObject[0] == nullptr || c.lentObject[0] == object ? 0 : 1;
  c.lentObject[k] = object;
  c.lentLastFace[k] = object->lastFace;
  c.lent[k] = boxes;
  if (c.object == object) c.object = nullptr;  // a box list kept from before may be stale
}

// Returns 2 on an edge or corner, otherwise the answer of PointInPolygonBuffer, of which callers
// count 1 as inside; -1 when the vertex buffer cannot grow. All rings go into one buffer, so holes
// are judged together with the outer outline. The point is only projected along the axis, so the
// caller must first make sure that it lies on the face's plane.
std::int16_t PointInObjectFace(const ModelPoint* point, const ObjectRecord* object, std::int32_t face,
                               std::int16_t axis) {
  gPolygonVertexLast = -1;
  std::int32_t firstOutline = object->faces[face].firstOutline;
  std::int32_t o = firstOutline;
  for (std::int32_t ko = 0; o >= 0 && ko <= object->lastOutline; ++ko) {
    std::int32_t first = object->outlines[o].firstSegment;
    std::int32_t ringStart = gPolygonVertexLast + 1;
    std::int32_t s = first;
    for (std::int32_t k = 0; s >= 0 && k <= object->lastSegment; ++k) {
      if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return -1;
      double u, v;
      WorkProject(axis, object->points[object->segments[s].startPoint], &u, &v);
      gPolygonVertices[++gPolygonVertexLast] = {u, v, 1};
      s = object->segments[s].next;
      if (s == first) break;
    }
    if (gPolygonVertexLast >= ringStart) {
      if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return -1;
      // Closes the ring by repeating its first vertex. A vertex with edge 1 ends an edge that
      // starts at the vertex before it, so the copy must be made while the flag is still 1. A
      // triangle becomes four entries flagged 0, 1, 1, 1, and the 0 keeps one ring from being
      // joined to the next.
      gPolygonVertices[gPolygonVertexLast + 1] = gPolygonVertices[ringStart];
      ++gPolygonVertexLast;
      gPolygonVertices[ringStart].edge = 0;
    }
    o = object->outlines[o].next;
    if (o == firstOutline) break;
  }
  double u, v;
  WorkProject(axis, *point, &u, &v);
  for (std::int32_t i = 1; i <= gPolygonVertexLast; ++i) {
    if (gPolygonVertices[i].edge != 1) continue;
    const PolygonVertex& a = gPolygonVertices[i - 1];
    const PolygonVertex& b = gPolygonVertices[i];
    // Testing the start of each edge covers all corners, since the ring's closing vertex equals
    // its first one.
    if (std::fabs(u - a.u) < kPointTolerance && std::fabs(v - a.v) < kPointTolerance) return 2;
    // A cheap rejection before the projection, which only edges near the point need.
    if (u < std::min(a.u, b.u) - 1e-6 || u > std::max(a.u, b.u) + 1e-6 || v < std::min(a.v, b.v) - 1e-6 ||
        v > std::max(a.v, b.v) + 1e-6)
      continue;
    double fu, fv, d;
    if (ProjectPointOnSegment2D(u, v, a.u, a.v, b.u, b.v, 1e-6, &fu, &fv, &d)) return 2;
  }
  return PointInPolygonBuffer(u, v);
}

// last is the index of the last hit, not the count. Axis 1 is x, 2 is y and anything else z.
void SortHitRecords(HitRecord* hits, std::int32_t last, std::int16_t axis) {
  std::sort(hits, hits + last + 1, [&](const HitRecord& a, const HitRecord& b) {
    return axis == 1 ? a.x < b.x : (axis == 2 ? a.y < b.y : a.z < b.z);
  });
}

// Expects hits sorted along the axis, taken in pairs as entry and exit. Returns 0 between a pair,
// 1 outside, -1 without hits. With hits at 0, 4, 6 and 10, a point at 7 gives 0 and one at 5 gives
// 1, because it lies in the gap between the pairs.
std::int16_t PointBetweenHits(const ModelPoint* point, const HitRecord* hits, std::int32_t last,
                              std::int16_t axis) {
  if (last < 0) return -1;
  auto key = [&](double x, double y, double z) { return axis == 1 ? x : (axis == 2 ? y : z); };
  const double p = key(point->x, point->y, point->z);
  for (std::int32_t i = 0; i + 1 <= last; i += 2) {
    double a = key(hits[i].x, hits[i].y, hits[i].z), b = key(hits[i + 1].x, hits[i + 1].y, hits[i + 1].z);
    if (a < p && p < b) return 0;
  }
  return 1;
}

// Returns 0 inside, 1 outside, 2 on a face and -1 when memory runs out. Faces close to the point
// are tried first, since a point on the surface would make the count of crossings meaningless;
// after that a line through the point is cut with the faces.
std::int16_t PointInSolid(const ObjectRecord* object, const Plane* planes, const ModelPoint* point) {
  const std::vector<FaceBox>* found = nullptr;
  try {
    found = &boxesOf(object, planes);
  } catch (const std::bad_alloc&) {
    // No memory for the face boxes: the point is not classified, which the
    // callers tell apart from a point outside.
    gSolidBoxes.object = nullptr;
    return -1;
  }
  const std::vector<FaceBox>& boxes = *found;
  const ModelPoint p = *point;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    if (object->faces[f].firstOutline < 0) continue;
    const Plane& n = planes[f];
    if (std::fabs(planeDistance(n, p)) >= kPointTolerance) continue;
    if (!inBox(boxes[static_cast<std::size_t>(f)], p, 1e-6)) continue;
    const double normal[3] = {n.a, n.b, n.c};
    std::int16_t in = PointInObjectFace(&p, object, f, DominantAxis(normal));
    if (in < 0) return -1;
    if (in > 0) return 2;
  }
  // Each line runs mostly along one axis, the one its hits are sorted by below. The small tilts
  // keep it from being parallel to any axis-aligned face.
  static const double kOffsets[3][3] = {{1e5, 33.33, 77.77}, {77.77, 1e5, 33.33}, {33.33, 77.77, 1e5}};
  for (std::int16_t direction = 1; direction <= 3; ++direction) {
    const double* d = kOffsets[direction - 1];
    const ModelPoint a = {p.x - d[0], p.y - d[1], p.z - d[2]}, b = {p.x + d[0], p.y + d[1], p.z + d[2]};
    gHitRecordLast = -1;
    for (std::int32_t f = 0; f <= object->lastFace; ++f) {
      if (object->faces[f].firstOutline < 0) continue;
      const Plane& n = planes[f];
      double da = planeDistance(n, a), db = planeDistance(n, b);
      // Both ends on the same side: the line does not cross this plane. This also drops a line
      // lying in the plane.
      if ((da > 0) == (db > 0)) continue;
      ModelPoint x;
      if (!IntersectLineWithPlane(&n, &a, &b, &x, da)) continue;
      if (!inBox(boxes[static_cast<std::size_t>(f)], x, 1e-6)) continue;
      const double normal[3] = {n.a, n.b, n.c};
      std::int16_t in = PointInObjectFace(&x, object, f, DominantAxis(normal));
      if (in < 0) return -1;
      // A hit on a face's edge (2) is not counted, because the neighbouring face could report it
      // too. The count then usually comes out odd and the next direction is tried.
      if (in != 1) continue;
      if (!GrowHitRecords(gHitRecordLast, 1)) return -1;
      gHitRecords[++gHitRecordLast] = {x.x, x.y, x.z, f};
    }
    const std::int32_t count = gHitRecordLast + 1;
    // No hits also moves on to the next direction, so a point counts as outside by absence only
    // after all three lines have failed to decide.
    if (count < 2 || count % 2 != 0) continue;
    SortHitRecords(gHitRecords, gHitRecordLast, direction);
    return PointBetweenHits(&p, gHitRecords, gHitRecordLast, direction);
  }
  return 1;
}

// ---- Faces on the other solid's boundary ----

namespace {

// Looks up the first ring's starting point in the second ring, then steps through both together,
// the second one backwards when Reversed. The points must correspond one to one: an extra point in
// the middle of a straight edge makes the rings differ.
template <bool Reversed>
std::int16_t outlinesMatch(const ObjectWorkCopy* copy, std::int32_t o1, const ObjectWorkCopy* other,
                           std::int32_t o2) {
  std::int32_t a = copy->outlines[o1].firstSegment;
  if (a < 0 || other->outlines[o2].firstSegment < 0) return 0;
  const ModelPoint& start = copy->points[copy->segments[a].startPoint];
  std::int32_t b = -1;
  ForEachRingSegment(other, o2, [&](std::int32_t s) {
    if (!WorkPointsEqual(other->points[other->segments[s].startPoint], start)) return true;
    b = s;
    return false;
  });
  if (b < 0) return 0;
  const std::int32_t a0 = a, b0 = b;
  for (std::int32_t k = 0; k <= copy->lastSegment + other->lastSegment + 2; ++k) {
    if (!WorkPointsEqual(copy->points[copy->segments[a].startPoint], other->points[other->segments[b].startPoint]))
      return 0;
    a = copy->segments[a].next;
    b = Reversed ? other->segments[b].previous : other->segments[b].next;
    if (a < 0 || b < 0) return 0;
    bool doneA = a == a0, doneB = b == b0;
    // Both rings must be back at their start on the same step. A triangle against a four-sided
    // ring that shares its three points in order is done first and gives 0.
    if (doneA || doneB) return doneA && doneB;
  }
  return 0;
}

template <bool Reversed>
std::int16_t facesMatch(const ObjectWorkCopy* copy, std::int32_t i, const ObjectWorkCopy* other, std::int32_t j) {
  std::vector<std::int32_t> mine, theirs;
  ForEachFaceOutline(copy, i, [&](std::int32_t o) {
    mine.push_back(o);
    return true;
  });
  ForEachFaceOutline(other, j, [&](std::int32_t o) {
    theirs.push_back(o);
    return true;
  });
  // Faces without outlines never match, not even each other.
  if (mine.size() != theirs.size() || mine.empty()) return 0;
  // Each outline must match one of the other face's, in whatever order the rings hold them.
  std::vector<bool> used(theirs.size(), false);
  for (std::int32_t o : mine) {
    bool found = false;
    for (std::size_t k = 0; k < theirs.size() && !found; ++k) {
      // An outline already paired is not used again, so two equal rings in one face need two in
      // the other.
      if (used[k] || !outlinesMatch<Reversed>(copy, o, other, theirs[k])) continue;
      used[k] = true;
      found = true;
    }
    if (!found) return 0;
  }
  return 1;
}

// Settles one pair if the outlines coincide. Faces running the same way get opposite classes,
// those running opposite ways the same class, chosen by the operation. A pair that matches neither
// way stays as it was, on the boundary.
void resolvePair(std::int16_t operation, ObjectWorkCopy* first, std::int32_t i, ObjectWorkCopy* second,
                 std::int32_t j) {
  if (FacesCoincide(first, i, second, j)) {
    if (operation == 2) {
      first->faces[i].faceClass = kClassInside;
      second->faces[j].faceClass = kClassOutside;
      // ClassifyWorkFaces passes over faces with a group of 0 or more, so these two would not be
      // classified afresh.
      first->faces[i].group = 2;
      second->faces[j].group = 2;
    } else {
      first->faces[i].faceClass = kClassOutside;
      second->faces[j].faceClass = kClassInside;
    }
  } else if (FacesCoincideReversed(first, i, second, j)) {
    const std::int32_t c = operation == 0 ? kClassInside : kClassOutside;
    first->faces[i].faceClass = c;
    second->faces[j].faceClass = c;
  }
}

// Faces without outlines do not count, whatever class they still carry.
bool anyOnBoundary(const ObjectWorkCopy* copy) {
  for (std::int32_t f = 0; f <= copy->lastFace; ++f)
    if (copy->faces[f].firstOutline >= 0 && copy->faces[f].faceClass == kClassOnBoundary) return true;
  return false;
}

}  // namespace

std::int16_t OutlinesCoincide(const ObjectWorkCopy* copy, std::int32_t outline, const ObjectWorkCopy* other,
                              std::int32_t otherOutline) {
  return outlinesMatch<false>(copy, outline, other, otherOutline);
}

std::int16_t OutlinesCoincideReversed(const ObjectWorkCopy* copy, std::int32_t outline, const ObjectWorkCopy* other,
                                      std::int32_t otherOutline) {
  return outlinesMatch<true>(copy, outline, other, otherOutline);
}

std::int16_t FacesCoincide(const ObjectWorkCopy* copy, std::int32_t face, const ObjectWorkCopy* other,
                           std::int32_t otherFace) {
  return facesMatch<false>(copy, face, other, otherFace);
}

std::int16_t FacesCoincideReversed(const ObjectWorkCopy* copy, std::int32_t face, const ObjectWorkCopy* other,
                                   std::int32_t otherFace) {
  return facesMatch<true>(copy, face, other, otherFace);
}

void ResolveCoplanarFacePairs(std::int16_t operation, ObjectWorkCopy* first, ObjectWorkCopy* second) {
  // The second solid's boundary faces are ordered by plane, so each face of the first is compared
  // only with those on nearly the same plane, facing either way, instead of with all of them.
  PlaneOrder order(1e-6);
  for (std::int32_t j = 0; j <= second->lastFace; ++j)
    if (second->faces[j].firstOutline >= 0 && second->faces[j].faceClass == kClassOnBoundary)
      order.Add(second->faces[j].plane, j);
  std::vector<std::int32_t> same, opposite;
  for (std::int32_t i = 0; i <= first->lastFace; ++i) {
    if (first->faces[i].firstOutline < 0 || first->faces[i].faceClass != kClassOnBoundary) continue;
    const Plane& a = first->faces[i].plane;
    order.Near(a, false, &same);
    order.Near(a, true, &opposite);
    same.insert(same.end(), opposite.begin(), opposite.end());
    // Restores ascending face order after joining the two lists, so the lowest-numbered match
    // wins, as in the full search of ResolveOnFaces.
    std::sort(same.begin(), same.end());
    for (std::int32_t j : same) {
      if (first->faces[i].faceClass != kClassOnBoundary) break;
      // The order is built once, so it still lists faces that an earlier face of the first solid
      // has already been paired with.
      if (second->faces[j].faceClass != kClassOnBoundary) continue;
      if (ComparePlanes(&a, &second->faces[j].plane) == 0) continue;
      resolvePair(operation, first, i, second, j);
    }
  }
}

// Returns 1 when no boundary face is left in either copy and 0 otherwise. The full search over all
// pairs runs only for leftovers, such as faces whose points agree but whose planes differ by more
// than the tolerance of the plane order.
std::int16_t ResolveOnFaces(std::int16_t operation, ObjectWorkCopy* first, ObjectWorkCopy* second) {
  ResolveCoplanarFacePairs(operation, first, second);
  if (anyOnBoundary(first)) {
    for (std::int32_t i = 0; i <= first->lastFace; ++i) {
      if (first->faces[i].firstOutline < 0 || first->faces[i].faceClass != kClassOnBoundary) continue;
      for (std::int32_t j = 0; j <= second->lastFace; ++j) {
        if (second->faces[j].firstOutline < 0 || second->faces[j].faceClass != kClassOnBoundary) continue;
        resolvePair(operation, first, i, second, j);
        if (first->faces[i].faceClass != kClassOnBoundary) break;
      }
    }
  }
  return anyOnBoundary(first) || anyOnBoundary(second) ? 0 : 1;
}

// ---- Direction of a closed object's faces ----

std::int16_t ObjectFacesOutward(const ObjectRecord* object) {
  // Returns 1 when the faces point outward, -1 inward, 0 undecided, and -2 for an empty object or
  // when the vertex buffer cannot grow. A line through the average of the points is cut with the
  // faces, and the plane of the last face hit is compared with the first hit.
  if (object->lastPoint < 0 || object->lastFace < 0) return -2;
  ModelPoint c{0, 0, 0}, lo = object->points[0], hi = object->points[0];
  for (std::int32_t i = 0; i <= object->lastPoint; ++i) {
    const ModelPoint& p = object->points[i];
    c.x += p.x, c.y += p.y, c.z += p.z;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const double n = object->lastPoint + 1.0;
  c = {c.x / n, c.y / n, c.z / n};
  // The test line must leave the object: objects larger than the line stretch it.
  const double scale = std::max(1.0, 2 * std::hypot(hi.x - lo.x, hi.y - lo.y, hi.z - lo.z) / 100);
  // Remembers whether the shared buffers existed on entry, so that only those created here are
  // freed at the end and a caller's stay allocated.
  const bool ownBuffers = gPolygonVertices == nullptr, ownHits = gHitRecords == nullptr;
  const std::int32_t savedHitLast = gHitRecordLast;
  std::int16_t result = 0;
  double dy = 0, dz = 0;
  bool decided = false;
  for (int attempt = 1; attempt <= 4 && !decided && result == 0; ++attempt) {
    // The tilt grows with each attempt, with dy 3.3, 9.9, 19.8, 33 and dz 9.1, 27.3, 54.6, 91, so
    // that a line which met an edge or gave an odd count is followed by a clearly different one.
    dy += 3.3 * attempt;
    dz += 9.1 * attempt;
    const ModelPoint p{c.x - 100 * scale, c.y - dy * scale, c.z - dz * scale};
    const ModelPoint q{c.x + 100 * scale, c.y + dy * scale, c.z + dz * scale};
    gHitRecordLast = -1;
    for (std::int32_t f = 0; f <= object->lastFace && result == 0; ++f) {
      std::int32_t outline = object->faces[f].firstOutline;
      Plane plane;
      if (outline < 0 || !OutlinePlaneChecked(object, outline, &plane)) continue;
      double r = planeDistance(plane, p), e = planeDistance(plane, q);
      if ((r > 0) == (e > 0)) continue;
      ModelPoint x;
      if (!IntersectLineWithPlane(&plane, &p, &q, &x, r)) continue;
      const double normal[3] = {plane.a, plane.b, plane.c};
      std::int16_t in = PointInObjectFace(&x, object, f, DominantAxis(normal));
      if (in < 0) {
        result = -2;
        break;
      }
      if (in != 1) continue;
      if (!GrowHitRecords(gHitRecordLast, 1)) {
        result = -3;  // answered as undecided below
        break;
      }
      gHitRecords[++gHitRecordLast] = {x.x, x.y, x.z, f};
    }
    // At least two hits and an even number are needed, otherwise the first and last hit may not be
    // where the line enters and leaves.
    decided = result == 0 && gHitRecordLast >= 1 && (gHitRecordLast + 1) % 2 == 0;
  }
  if (result == 0 && decided) {
    // x always grows from p to q, so sorting by it gives the order along the line.
    SortHitRecords(gHitRecords, gHitRecordLast, 1);
    Plane plane;
    // This outline already yielded a plane when the hit was recorded, so the result needs no test.
    OutlinePlaneChecked(object, object->faces[gHitRecords[gHitRecordLast].face].firstOutline, &plane);
    const HitRecord& h = gHitRecords[0];
    // Seen from where the line leaves, the entry point lies on the inner side. For a cube from 0
    // to 10 the last hit is on x = 10; with an outward normal (1, 0, 0) and d = 10, the first hit
    // at x = 0 gives -10, hence 1.
    result = plane.a * h.x + plane.b * h.y + plane.c * h.z - plane.d < 0 ? 1 : -1;
  } else if (result == -3) {
    result = 0;
  }
  // The hit count goes back to its value on entry before the buffers made here are released.
  gHitRecordLast = savedHitLast;
  if (ownHits) FreeHitRecords();
  if (ownBuffers) FreePolygonBuffers();
  return result;
}
