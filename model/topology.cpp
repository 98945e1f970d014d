/*
 * Appends points, segments, outlines and faces to an object's arrays and rewires the index links
 * between them. A face holds its first outline, an outline its first segment, and a segment its
 * start point, so an edge ends at the start point of the next segment. Growing may move an array,
 * so a pointer into one is good only until the next append. The walks over existing rings count
 * their steps, which ends them even when the links never lead back.
 */
#include "model/topology.h"

#include <cmath>
#include <utility>

#include "base/errors.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/windows.h"

namespace {

// Room for one more record: always when asked, and also when a caller that
// reserved ahead has run out, so that no record is written past the array.
bool roomForOne(std::int16_t grow, std::int32_t last, std::int32_t capacity) {
  return !grow && last + 1 < capacity;
}

}  // namespace

// The point is copied after the array has grown, so it must not lie in the object's own points,
// which may have moved.
std::int32_t AddObjectPoint(ObjectRecord* object, const ModelPoint* point) {
  if (GrowObjectPoints(object, 1)) {
    ReportMemoryError(kPartPoints, object->lastPoint);
    return -1;
  }
  object->points[++object->lastPoint] = *point;
  return object->lastPoint;
}

std::int32_t AddFreeSegment(ObjectRecord* object, std::int32_t startPoint) {
  if (GrowObjectSegments(object, 3)) {
    ReportMemoryError(kPartSegments, object->lastSegment);
    return -1;
  }
  std::int32_t s = ++object->lastSegment;
  object->segments[s] = {startPoint, 0, -1, -1, -1, -1};
  return s;
}

std::int32_t AppendFace(ObjectRecord* object, std::int32_t firstOutline, AttributeRing ring, std::int16_t grow) {
  if (!roomForOne(grow, object->lastFace, object->faceCapacity) && GrowObjectFaces(object, 1)) {
    ReportMemoryError(kPartFaces, object->lastFace);
    return -1;
  }
  std::int32_t f = ++object->lastFace;
  object->faces[f] = {firstOutline, ring, 0};
  return f;
}

std::int32_t AppendOutline(ObjectRecord* object, std::int32_t firstSegment, std::int32_t face, std::int16_t grow) {
  if (!roomForOne(grow, object->lastOutline, object->outlineCapacity) && GrowObjectOutlines(object, 1)) {
    ReportMemoryError(kPartOutlines, object->lastOutline);
    return -1;
  }
  std::int32_t n = ++object->lastOutline;
  // Next names a record that may not exist yet: after outlines 4 to 6 are appended, closing them
  // into a ring takes 6's next set to 4 and 4's previous to 6.
  object->outlines[n] = {firstSegment, 0, n - 1, n + 1, face};
  return n;
}

std::int32_t AppendSegment(ObjectRecord* object, std::int32_t startPoint, std::int32_t outline, std::int16_t grow) {
  if (!roomForOne(grow, object->lastSegment, object->segmentCapacity) && GrowObjectSegments(object, 1)) {
    ReportMemoryError(kPartSegments, object->lastSegment);
    return -1;
  }
  std::int32_t n = ++object->lastSegment;
  object->segments[n] = {startPoint, 0, -1, n - 1, n + 1, outline};
  return n;
}

void LinkSegments(ObjectRecord* object, std::int32_t a, std::int32_t b) {
  object->segments[a].next = b;
  object->segments[b].previous = a;
}

std::int32_t InsertSegmentAfter(std::int32_t startPoint, ObjectRecord* object, std::int32_t s,
                                std::int16_t clearMate) {
  if (s < 0) return -1;
  std::int32_t added = AddFreeSegment(object, startPoint);
  if (added < 0) return -1;
  SegmentRecord* segs = object->segments;  // may have moved
  std::int32_t oldNext = segs[s].next;
  segs[added].previous = s;
  segs[added].next = oldNext;
  segs[added].outline = segs[s].outline;
  segs[added].ring = segs[s].ring;
  if (oldNext >= 0) segs[oldNext].previous = added;
  segs[s].next = added;
  // s now ends at the new point, so a mate that ran along the whole old edge no longer matches it.
  if (clearMate) segs[s].mate = -1;
  return added;
}

std::int16_t AddOutline(ObjectRecord* object, std::int32_t n, const std::int32_t* points, std::int32_t face) {
  if (GrowObjectOutlines(object, 1)) {
    ReportMemoryError(kPartOutlines, object->lastOutline);
    return 0;
  }
  std::int32_t outline = ++object->lastOutline;
  // Linked to itself, the outline is a ring of one; its first segment stays -1 until the loop
  // below has run through, and for good when n is 0.
  object->outlines[outline] = {-1, 0, outline, outline, face};
  std::int32_t first = -1, previous = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t s = AddFreeSegment(object, points[i]);
    if (s < 0) return 0;
    object->segments[s].outline = outline;
    if (previous >= 0)
      LinkSegments(object, previous, s);
    else
      first = s;
    previous = s;
  }
  // A single point gives a segment that is its own next and previous.
  if (first >= 0) LinkSegments(object, previous, first);
  object->outlines[outline].firstSegment = first;
  return 1;
}

std::int16_t AddFace(ObjectRecord* object, std::int32_t n, const std::int32_t* points) {
  if (GrowObjectFaces(object, 1)) {
    ReportMemoryError(kPartFaces, object->lastFace);
    return 0;
  }
  std::int32_t face = ++object->lastFace;
  object->faces[face] = {-1, 0, 0};
  const std::int32_t before = object->lastOutline;
  std::int16_t done = AddOutline(object, n, points, face);
  // AddOutline answers 0 both when no outline was added and when a segment failed later, so the
  // last index tells whether there is one for the face to hold.
  if (object->lastOutline > before) object->faces[face].firstOutline = object->lastOutline;
  return done;
}

void ReverseFace(ObjectRecord* object, std::int32_t face) {
  if (face < 0 || face > object->lastFace) return;
  const std::int32_t first = object->faces[face].firstOutline;
  std::int32_t outline = first;
  for (std::int32_t steps = 0; outline >= 0 && outline <= object->lastOutline && steps <= object->lastOutline;
       ++steps) {
    ReverseOutlineLinks(object, outline);
    outline = object->outlines[outline].next;
    if (outline == first) break;
  }
}

// The three codes are cyclic shifts of x, y, z, so u, v, w stays right-handed and a turn is judged
// alike in each plane.
void AxisPlaneCoordinates(std::int16_t axis, double* u, double* v, double* w, const ModelPoint* point) {
  switch (axis) {
    case 1:
      *u = point->x, *v = point->y, *w = point->z;
      break;
    case 2:
      *u = point->y, *v = point->z, *w = point->x;
      break;
    case 3:
      *u = point->z, *v = point->x, *w = point->y;
      break;
    default:
      break;
  }
}

std::int16_t OutlineOrientation(const ObjectRecord* object, std::int32_t outline, std::int16_t axis) {
  const SegmentRecord* s = object->segments;
  const std::int32_t first = object->outlines[outline].firstSegment;
  double sum = 0;
  std::int32_t current = first;
  for (std::int32_t steps = 0; current >= 0 && steps <= object->lastSegment; ++steps) {
    std::int32_t next = s[current].next;
    // The end of an open outline closes back to its first point.
    std::int32_t to = next >= 0 ? next : first;
    // An unknown axis leaves these at zero, so the sum stays 0 and the outline counts as
    // degenerate.
    double u0 = 0, v0 = 0, w0 = 0, u1 = 0, v1 = 0, w1 = 0;
    AxisPlaneCoordinates(axis, &u0, &v0, &w0, &object->points[s[current].startPoint]);
    AxisPlaneCoordinates(axis, &u1, &v1, &w1, &object->points[s[to].startPoint]);
    // Adds up twice the enclosed area, clockwise positive: the unit square (0,0), (0,1), (1,1),
    // (1,0) gives 0 + 1 + 1 + 0 = 2, hence 1.
    sum += u1 * v0 - v1 * u0;
    if (next < 0 || next == first) break;
    current = next;
  }
  if (std::fabs(sum) < 1e-7) return 0;
  return sum > 0 ? 1 : -1;
}

void ReversePointOrder(ObjectRecord* object, std::int32_t face) {
  if (face < 0 || face > object->lastFace) return;
  const SegmentRecord* s = object->segments;
  const std::int32_t firstOutline = object->faces[face].firstOutline;
  if (firstOutline < 0) return;
  const std::int32_t firstSegmentOfFace = object->outlines[firstOutline].firstSegment;
  // The first outline decides for the whole face whether first points stay in place.
  const bool closed = firstSegmentOfFace >= 0 && s[firstSegmentOfFace].previous >= 0;
  std::int32_t outline = firstOutline;
  for (std::int32_t steps = 0; outline >= 0 && steps <= object->lastOutline; ++steps) {
    std::int32_t first = object->outlines[outline].firstSegment;
    if (first >= 0) {
      std::int32_t last = first;
      if (s[first].previous >= 0) {
        last = s[first].previous;
      } else {
        for (std::int32_t k = 0; s[last].next >= 0 && k <= object->lastSegment; ++k) last = s[last].next;
      }
      // Only coordinates move; links and point indices stay. For points 10 to 14, a closed outline
      // swaps 11 with 14 and 12 with 13, an open one 10 with 14 and 11 with 13.
      std::int32_t lo = s[closed ? s[first].next : first].startPoint;
      std::int32_t hi = s[last].startPoint;
      for (; lo < hi; ++lo, --hi) std::swap(object->points[lo], object->points[hi]);
    }
    outline = object->outlines[outline].next;
    if (outline == firstOutline) break;
  }
}

std::int16_t SplitEdgeAtPoint(ObjectRecord* object, std::int32_t segment, const ModelPoint* point) {
  const std::int32_t p = AddObjectPoint(object, point);
  if (p < 0) return 0;
  const std::int32_t mate = object->segments[segment].mate;
  const std::int32_t added = InsertSegmentAfter(p, object, segment, 0);
  if (added < 0) return 0;
  // An edge without a mate is split on its own side only; otherwise both sides get a segment
  // starting at the same point p.
  if (mate >= 0) {
    const std::int32_t other = InsertSegmentAfter(p, object, mate, 0);
    if (other < 0) return 0;
    // segment a->p pairs with other p->a; added p->b pairs with mate b->p.
    object->segments[segment].mate = other;
    object->segments[other].mate = segment;
    object->segments[added].mate = mate;
    object->segments[mate].mate = added;
  }
  return 1;
}

std::int32_t AddNewObjectToGroupTree(std::int16_t window) {
  ProjectModel& project = gWindowRecords[window].project;
  // The object must already be the project's last, since its index is read below for the new node.
  std::int32_t node = ++*project.lastGroupNode;
  InsertGroupNode(window, project.groupNodes, node, kNodeObject, *project.currentGroup, *project.lastObject, -1, 0);
  return node;
}
