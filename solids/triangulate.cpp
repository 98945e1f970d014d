/*
 * Cuts an object's faces into triangles and mends what the cutting leaves behind.
 * TriangulateObject lets TriangulateFaces fill the shared scratch object, passes that through
 * FinishTriangulatedObject and, when the record counts differ from the source, has
 * ReplaceObjectTopology swap a copy into the project before the scratch object is freed. The
 * repairs are driven by mate links: a segment with a negative mate is a free edge. Free edges are
 * split first, then pieces that gained corners are cut again, and remaining holes are closed last.
 * Compaction renumbers records, so mates are cleared and paired afresh after it.
 */
#include "solids/triangulate.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/compaction.h"
#include "model/copyname.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/objecttype.h"
#include "solids/weld.h"

namespace {

// Compares each axis separately, with a difference of exactly 1e-6 still counting as equal. Points
// with different indexes can therefore be the same place, which the index comparisons elsewhere do
// not see.
bool TriSamePoint(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6 && std::fabs(a.z - b.z) <= 1e-6;
}

// The walk stops at a broken link or after lastSegment + 1 entries, so a damaged ring cannot loop
// for ever. An open ring still returns its segments: the caller must check that the last one's
// next is the first.
std::vector<std::int32_t> TriRingSegments(const ObjectRecord& o, std::int32_t first) {
  std::vector<std::int32_t> out;
  for (std::int32_t s = first; s >= 0 && s <= o.lastSegment && out.size() <= static_cast<std::size_t>(o.lastSegment);) {
    out.push_back(s);
    s = o.segments[s].next;
    if (s == first) break;
  }
  return out;
}

// Triangles of a planar ring of corners by ear clipping in the ring's own plane;
// corners lying on a straight run are never the tip of an ear.
bool TriEarClip(const ObjectRecord& o, std::vector<std::int32_t> ring, std::vector<std::array<std::int32_t, 3>>* out) {
  // Summed over the edges this gives the ring's normal, twice its area long, whichever corners are
  // reflex. A unit square run counterclockwise in xy gives (0, 0, 2).
  double n[3] = {0, 0, 0};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const ModelPoint& a = o.points[ring[i]];
    const ModelPoint& b = o.points[ring[(i + 1) % ring.size()]];
    n[0] += (a.y - b.y) * (a.z + b.z), n[1] += (a.z - b.z) * (a.x + b.x), n[2] += (a.x - b.x) * (a.y + b.y);
  }
  // Positive where p, q, r turn the same way as the ring, negative at a reflex corner, near zero
  // on a straight run. For the unit square above each corner gives 1 * 2 = 2.
  auto turn = [&](std::int32_t p, std::int32_t q, std::int32_t r) {
    const ModelPoint &a = o.points[p], &b = o.points[q], &c = o.points[r];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return x[0] * n[0] + x[1] * n[1] + x[2] * n[2];
  };
  const double scale = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
  // The threshold grows with the normal's length, so that large faces are not held to a tighter
  // relative limit; the square above gets 2e-12.
  const double eps = 1e-12 * (scale > 0 ? std::sqrt(scale) : 1);
  while (ring.size() > 3) {
    bool cut = false;
    for (std::size_t i = 0; i < ring.size() && !cut; ++i) {
      const std::size_t m = ring.size();
      const std::int32_t p = ring[(i + m - 1) % m], q = ring[i], r = ring[(i + 1) % m];
      if (turn(p, q, r) <= eps) continue;
      bool inside = false;
      for (std::size_t k = 0; k < m && !inside; ++k) {
        const std::int32_t t = ring[k];
        // Skipped by point index, so a corner the ring visits twice does not block its own ear.
        // Other corners block it even when they only touch its border.
        if (t == p || t == q || t == r) continue;
        inside = turn(p, q, t) >= -eps && turn(q, r, t) >= -eps && turn(r, p, t) >= -eps;
      }
      if (inside) continue;
      out->push_back({p, q, r});
      ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
    }
    if (!cut) return false;
  }
  out->push_back({ring[0], ring[1], ring[2]});
  return true;
}

// Closes a loop of free edges (points in chain order) by triangles that run
// against it: the loop's first edge A-B takes the corner C nearest to A or B
// (the first among equals) and the triangle C, B, A; the loops B..C and C..A that
// are left are closed the same way.
void TriCloseLoopByNearestCorners(const ObjectRecord& o, const std::vector<std::int32_t>& loop,
                                  std::vector<std::array<std::int32_t, 3>>* out) {
  // An explicit stack instead of recursion. Both remaining loops are shorter than the one taken
  // off, so the work ends, and n corners yield n - 2 triangles.
  std::vector<std::vector<std::int32_t>> todo{loop};
  while (!todo.empty()) {
    std::vector<std::int32_t> l = std::move(todo.back());
    todo.pop_back();
    const std::size_t n = l.size();
    if (n < 3) continue;
    const ModelPoint &a = o.points[l[0]], &b = o.points[l[1]];
    std::size_t best = 2;
    double bestD = -1;
    for (std::size_t k = 2; k < n; ++k) {
      const ModelPoint& c = o.points[l[k]];
      const double da = (c.x - a.x) * (c.x - a.x) + (c.y - a.y) * (c.y - a.y) + (c.z - a.z) * (c.z - a.z);
      const double db = (c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y) + (c.z - b.z) * (c.z - b.z);
      const double d = std::min(da, db);
      if (bestD < 0 || d < bestD) best = k, bestD = d;
    }
    out->push_back({l[best], l[1], l[0]});
    // With loop 0, 1, 2, 3 and best = 2 the triangle is 2, 1, 0; the loop 1, 2 is too short and is
    // dropped, and the loop 2, 3, 0 gives 0, 3, 2.
    todo.emplace_back(l.begin() + 1, l.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    std::vector<std::int32_t> rest(l.begin() + static_cast<std::ptrdiff_t>(best), l.end());
    rest.push_back(l[0]);
    todo.push_back(std::move(rest));
  }
}

}  // namespace

// The normals must have unit length, since their dot product is compared with a cosine, and both
// outlines must belong to a face.
std::int32_t ChooseCreasePoint(const ObjectRecord* o, std::int32_t outlineS, std::int32_t outlineT, std::int32_t c,
                               const ModelPoint* normals, double angle) {
  const double d = std::cos(angle);
  auto normal = [&](std::int32_t outline) -> const ModelPoint& { return normals[o->outlines[outline].face]; };
  auto dot = [](const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  // A larger cosine means a smaller angle. At 60 degrees d is 0.5: faces 30 degrees apart (0.87)
  // are smooth, faces 90 degrees apart (0) are not, and exactly 60 counts as a crease.
  auto smooth = [&](double e) { return e >= d && std::fabs(e - d) >= 1e-8; };
  if (smooth(dot(normal(outlineS), normal(outlineT)))) return c;
  // Across a crease: a copy of the point already used by a face lying with S's.
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) {
    if (p == c || !TriSamePoint(o->points[p], o->points[c])) continue;
    for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
      const std::int32_t k = o->segments[s].outline;
      if (o->segments[s].startPoint == p && k >= 0 && smooth(dot(normal(k), normal(outlineS)))) return p;
    }
  }
  return -1;
}

std::int16_t SplitEdgesAtPoints(ObjectRecord* o, const ModelPoint* faceNormals, const double* creaseAngle) {
  // lastSegment is read again on each turn, so segments appended by a split are themselves tested
  // for further points.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    SpinBusyCursor(1);
    // Repeats on the same segment, because a split shortens it: its end is the start of its next
    // segment, which is now the new corner. Points between A and that corner are found in the next
    // round.
    for (;;) {
      const SegmentRecord& S = o->segments[s];
      if (S.mate >= 0 || S.next < 0 || S.startPoint < 0) break;
      const ModelPoint A = o->points[S.startPoint];
      const ModelPoint B = o->points[o->segments[S.next].startPoint];
      if (TriSamePoint(A, B)) break;
      const double ab = std::hypot(A.x - B.x, A.y - B.y, A.z - B.z);
      std::int32_t found = -1;
      for (std::int32_t t = 0; t <= o->lastSegment && found < 0; ++t) {
        const SegmentRecord& T = o->segments[t];
        if (t == s || T.mate >= 0 || T.next < 0 || T.startPoint < 0) continue;
        const ModelPoint& C = o->points[T.startPoint];
        if (TriSamePoint(A, C) || TriSamePoint(B, C) || !PointsCollinear(&A, &C, &B)) continue;
        // Keeps a collinear point only when it lies between the ends. On an edge from 0 to 10, a
        // point at 4 is 4 and 6 away and passes; one at 12 is 12 away from A and fails.
        if (std::hypot(A.x - C.x, A.y - C.y, A.z - C.z) <= ab && std::hypot(B.x - C.x, B.y - C.y, B.z - C.z) <= ab)
          found = t;
      }
      if (found < 0) break;
      const std::int32_t c = o->segments[found].startPoint;
      std::int32_t start = c;
      if (faceNormals && creaseAngle) {
        start = ChooseCreasePoint(o, o->segments[s].outline, o->segments[found].outline, c, faceNormals, *creaseAngle);
        if (start < 0) {
          // Taken by value, so that the argument does not point into the array the call is adding
          // to.
          const ModelPoint copy = o->points[c];
          start = AddObjectPoint(o, &copy);
          if (start < 0) return -1;
        }
      }
      const std::int32_t n = InsertSegmentAfter(start, o, s, 0);
      if (n < 0) return -1;
      o->segments[n].mate = -1;
      const SegmentRecord& T = o->segments[found];
      // The shortened edge now runs from A to the found corner. If the other segment runs from
      // that same point back to A, the two are mates at once; with a different point index at the
      // corner they cannot be.
      if (start == c && T.next >= 0 && o->segments[T.next].startPoint == o->segments[s].startPoint) {
        o->segments[s].mate = found;
        o->segments[found].mate = s;
      }
    }
  }
  return LinkMateSegments(o);
}

// Works only on outlines that are single closed rings. On -1 the object may be left half changed,
// with new triangles beside the face they were to replace.
std::int16_t RetriangulateGrownPieces(ObjectRecord* o, std::int16_t cornerCount, std::int32_t firstNewSegment,
                                      std::int16_t copyOutlineWords) {
  // The outline words of pieces cut from another face; new segments in outlines
  // of those words are marked.
  std::unordered_set<AttributeRing> cutWords;
  for (std::int32_t k = 0; k <= o->lastOutline; ++k)
    if (o->outlines[k].firstSegment >= 0 && o->outlines[k].ring != o->outlines[k].face)
      cutWords.insert(o->outlines[k].ring);
  std::vector<char> marked(static_cast<std::size_t>(o->lastSegment + 1), 0);
  for (std::int32_t s = std::max(firstNewSegment, 0); s <= o->lastSegment; ++s) {
    const std::int32_t k = o->segments[s].outline;
    if (k >= 0 && k <= o->lastOutline && cutWords.count(o->outlines[k].ring)) marked[static_cast<std::size_t>(s)] = 1;
  }
  // Fixes the range before faces are added, so the triangles' own appended segments are not
  // examined and marked is not read past its end.
  const std::int32_t lastOld = o->lastSegment;
  for (std::int32_t p = std::max(firstNewSegment, 0); p <= lastOld; ++p) {
    if (!marked[static_cast<std::size_t>(p)]) continue;
    const std::int32_t k = o->segments[p].outline;
    // A copy, because the outline's face and word are still needed after records have been added.
    const OutlineRecord ol = o->outlines[k];
    if (ol.face < 0 || ol.next != k) continue;  // a face with holes is left as it is
    const std::vector<std::int32_t> segs = TriRingSegments(*o, ol.firstSegment);
    const std::size_t n = segs.size();
    if (n <= static_cast<std::size_t>(cornerCount) || o->segments[segs.back()].next != segs.front()) continue;
    const std::size_t at = static_cast<std::size_t>(std::find(segs.begin(), segs.end(), p) - segs.begin());
    auto next = [&](std::size_t i) { return (i + 1) % n; };
    auto prev = [&](std::size_t i) { return (i + n - 1) % n; };
    auto isMarked = [&](std::size_t i) { return segs[i] <= lastOld && marked[static_cast<std::size_t>(segs[i])]; };
    // The nearest unmarked corners on either side of P. Either walk comes back to P itself when no
    // other corner is unmarked, which sends the piece to ear clipping.
    std::size_t u1 = prev(at), u2 = next(at);
    while (u1 != at && isMarked(u1)) u1 = prev(u1);
    while (u2 != at && isMarked(u2)) u2 = next(u2);
    std::vector<std::array<std::int32_t, 3>> triangles;
    auto point = [&](std::size_t i) { return o->segments[segs[i]].startPoint; };
    // For a triangle grown to corners 0 to 3 with P at 1: U1 = 0, U2 = 2 and A = B = 3. The fan
    // around P is then empty, and the other two give 3, 1, 2 and 0, 1, 3.
    const std::size_t a = prev(u1), b = next(u2);
    if (u1 != at && u2 != at && u1 != u2 && a != u2) {
      // Three fans: around P from A back to B, around B over P..U2, around A over U1..P.
      if (a != b)
        for (std::size_t c = a;; c = prev(c)) {
          triangles.push_back({point(prev(c)), point(c), point(at)});
          if (prev(c) == b) break;
        }
      for (std::size_t c = at;; c = next(c)) {
        triangles.push_back({point(b), point(c), point(next(c))});
        if (next(c) == u2) break;
      }
      for (std::size_t c = at;; c = prev(c)) {
        triangles.push_back({point(prev(c)), point(c), point(a)});
        if (prev(c) == u1) break;
      }
    } else {
      std::vector<std::int32_t> ring;
      for (std::size_t i = 0; i < n; ++i) ring.push_back(point(i));
      // A ring that cannot be clipped stays as it was; nothing has been added to the object yet.
      if (!TriEarClip(*o, ring, &triangles)) continue;
    }
    const AttributeRing faceRing = o->faces[ol.face].ring;
    const std::int32_t firstNewFace = o->lastFace + 1;
    for (const auto& t : triangles)
      if (!AddFace(o, 3, t.data())) return -1;
    for (std::int32_t f = firstNewFace; f <= o->lastFace; ++f) {
      o->faces[f].ring = faceRing;
      if (copyOutlineWords) o->outlines[o->faces[f].firstOutline].ring = ol.ring;
    }
    // The new faces have taken over this handle, so the old face gives it up before it is deleted.
    o->faces[ol.face].ring = 0;
    DeleteFaceRecord(o, ol.face);
    DeleteOutlineRecord(o, k);
    for (std::int32_t s : segs) {
      DeleteSegmentRecord(o, s);
      // Clears the marks of the whole ring, so that the outer loop does not come back to a segment
      // just deleted.
      if (s <= lastOld) marked[static_cast<std::size_t>(s)] = 0;
    }
  }
  if (!CompactObjectTopology(o)) return -1;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
  return 0;
}

std::int16_t CloseSolidHoles(ObjectRecord* o, std::int16_t split, std::int16_t* closed) {
  *closed = 1;
  std::vector<char> used(static_cast<std::size_t>(o->lastSegment + 1), 0);
  bool any = false;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].mate < 0 && o->segments[s].startPoint >= 0) any = true;
  if (!any) return 0;
  const std::int16_t color = GetObjectAttributeShort(o, kTagColor);
  bool added = false;
  // Held fixed, so that the segments of the closing faces are never taken for free edges; used
  // covers only this range.
  const std::int32_t lastSegment = o->lastSegment;
  for (std::int32_t s = 0; s <= lastSegment; ++s) {
    if (used[static_cast<std::size_t>(s)] || o->segments[s].mate >= 0 || o->segments[s].next < 0 ||
        o->segments[s].startPoint < 0)
      continue;
    // Follow the free edges: the next free segment starts where this one ends.
    std::vector<std::int32_t> loop{s}, points{o->segments[s].startPoint};
    used[static_cast<std::size_t>(s)] = 1;
    bool closedLoop = false;
    for (std::int32_t guard = 0; guard <= lastSegment; ++guard) {
      const std::int32_t end = o->segments[o->segments[loop.back()].next].startPoint;
      if (end == points[0]) {
        closedLoop = true;
        break;
      }
      // Chaining goes by point index, so edges meeting at separate points in the same place do not
      // connect. The first unused candidate is taken.
      std::int32_t next = -1;
      for (std::int32_t t = 0; t <= lastSegment && next < 0; ++t)
        if (!used[static_cast<std::size_t>(t)] && o->segments[t].mate < 0 && o->segments[t].next >= 0 &&
            o->segments[t].startPoint == end)
          next = t;
      // The chain has no continuation and stays open. Its segments remain used, so it is not tried
      // again from another of them.
      if (next < 0) break;
      used[static_cast<std::size_t>(next)] = 1;
      loop.push_back(next);
      points.push_back(end);
    }
    if (!closedLoop || points.size() < 3) continue;
    // The closing faces run against the free edges.
    const std::int32_t firstFace = o->lastFace + 1;
    if (split && points.size() > 3) {
      std::vector<std::array<std::int32_t, 3>> triangles;
      TriCloseLoopByNearestCorners(*o, points, &triangles);
      for (const auto& t : triangles)
        if (!AddFace(o, 3, t.data())) return -1;
    } else {
      // Reversed, so that each edge of the new face runs opposite to the free edge it is to be
      // paired with.
      std::vector<std::int32_t> reversed(points.rbegin(), points.rend());
      if (!AddFace(o, static_cast<std::int32_t>(reversed.size()), reversed.data())) return -1;
    }
    for (std::int32_t f = firstFace; f <= o->lastFace; ++f)
      if (color) SetFaceAttributeShort(o, f, color, kTagColor);
    added = true;
  }
  if (added) *closed = LinkMateSegments(o);
  else *closed = 0;
  return 0;
}

std::int16_t FinishTriangulatedObject(const ObjectRecord* source, ObjectRecord* result, std::int16_t clearOutlineWords) {
  std::int16_t outcome = 0;
  bool compacted = CompactObjectTopology(result) != 0;
  if (compacted) {
    for (std::int32_t s = 0; s <= result->lastSegment; ++s) result->segments[s].mate = -1;
    if (!LinkMateSegments(result)) {
      // The index the first added segment would get: with lastSegment 11 this is 12, and a split
      // has happened when lastSegment reaches 12.
      const std::int32_t before = result->lastSegment + 1;
      const std::int16_t split = SplitEdgesAtPoints(result);
      if (split < 0) {
        outcome = -1;
      } else if (result->lastSegment >= before) {
        // Any piece with more than three corners has gained one and is no triangle any more.
        outcome = RetriangulateGrownPieces(result, 3, before, 0);
      }
    }
  }
  // Must come after the cutting above, which recognises pieces of other faces by these very words.
  if (clearOutlineWords)
    for (std::int32_t k = 0; k <= result->lastOutline; ++k) result->outlines[k].ring = 0;
  if (outcome == 0 && GetObjectType(result) != GetObjectType(source)) {
    // Starts at 1, so that welding is only tried after a hole closing that left free edges.
    std::int16_t closed = 1;
    if (GetObjectType(source) == 8 && CloseSolidHoles(result, 1, &closed) < 0) return -1;
    if (!closed && WeldCoincidentPoints(result)) RelinkAllMateSegments(result);
  }
  return outcome;
}

// A plain exchange without allocation, so it cannot fail. Capacities and last indexes must travel
// with their arrays, or later growth would trust the wrong size. Fields not listed, such as
// changeWord, stay with their object.
void SwapObjectTopology(ObjectRecord* a, ObjectRecord* b) {
  std::swap(a->faces, b->faces), std::swap(a->outlines, b->outlines);
  std::swap(a->segments, b->segments), std::swap(a->points, b->points);
  std::swap(a->faceCapacity, b->faceCapacity), std::swap(a->outlineCapacity, b->outlineCapacity);
  std::swap(a->segmentCapacity, b->segmentCapacity), std::swap(a->pointCapacity, b->pointCapacity);
  std::swap(a->lastFace, b->lastFace), std::swap(a->lastOutline, b->lastOutline);
  std::swap(a->lastSegment, b->lastSegment), std::swap(a->lastPoint, b->lastPoint);
  std::swap(a->attributes, b->attributes), std::swap(a->ring, b->ring);
}

std::int16_t ReplaceObjectTopology(std::int16_t window, const ObjectRecord* result, std::int32_t target,
                                   std::int16_t recordUndo) {
  ObjectRecord copy;
  InitObjectRecord(&copy);
  // A growth that fails is told by the copy itself, with the array and the count.
  if (!CopyObject(result, &copy)) {
    FreeObjectData(&copy);
    return -1;
  }
  if (CloneObjectAttributes(result, &copy) != 0) {
    FreeObjectData(&copy);
    ReportMemoryError(911, 911);
    return -1;
  }
  // Recorded after the steps that can fail, so a failure leaves no undo step, but before the swap,
  // while the target still holds its old state.
  if (recordUndo) RecordUndoStep(window, kStepObjectChanged, target);
  ObjectRecord& o = gWindowRecords[window].project.objects[target];
  // The new topology and its attributes; the object keeps its place in the project.
  SwapObjectTopology(&o, &copy);
  // After the swap this copy owns the object's former arrays and attributes, which are released
  // here.
  FreeObjectData(&copy);
  MarkObjectChanged(&o.changeWord, 1, static_cast<std::int16_t>(0xFFFF));
  return 0;
}

std::int16_t TriangulateObject(std::int16_t window, std::int32_t object, std::uint8_t allFaces, std::uint8_t method,
                               const std::uint8_t* mask) {
  if (auto f = gModelViewNotices->saveReferencePlanesNested) f(window);
  const ObjectRecord* source = &gWindowRecords[window].project.objects[object];
  ObjectRecord* result = nullptr;
  std::int16_t ok = 1;
  // A mask adds the bit 0x20 to the options. If the triangulation fails, the repairs are not
  // reached and the null result is never read.
  if (TriangulateFaces(window, source, 0, &result, -1, allFaces, method, 1, mask ? 0x67 : 0x47, nullptr, mask) != 0 ||
      FinishTriangulatedObject(source, result, 1) != 0) {
    ok = 0;
  } else if (result->lastSegment != source->lastSegment || result->lastOutline != source->lastOutline ||
             result->lastFace != source->lastFace) {
    // Reached only when a count of segments, outlines or faces differs; with all three equal the
    // object counts as unchanged and is not written.
    if (ReplaceObjectTopology(window, result, object, 0) != 0) ok = 0;
  }
  // Runs on success and failure alike. The result points into the scratch object, so it must not
  // be used after this.
  FreeScratchObject();
  if (auto f = gModelViewNotices->restoreReferencePlanesNested) f(window);
  return ok;
}
