/*
 * Tests the contour lines picked for a terrain, reads ground heights between them and keeps two
 * growing work lists. The checks and the height estimate reach a contour through gContourList,
 * whose entries index the objects of the given window's project. EstimateHeightFromContours
 * refills the shared crossing list for one test line after another, and
 * InterpolateBetweenCrossings sorts that list in place and reads a height from it, so crossings
 * stored there earlier are lost. Both lists can grow from a null pointer, and the Free functions
 * give the memory back.
 */
#include "model/contours.h"

#include <cmath>
#include <utility>

#include "base/busy.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/windows.h"
#include "toolbox/memory.h"

ContourListEntry* gContourList = nullptr;
std::int32_t gContourListLast = -1;
GridLinePoint* gGridLinePoints = nullptr;
std::int32_t gGridLinePointLast = -1;
std::int32_t gGridLinePointCapacity = 0;
ContourCrossing* gContourCrossings = nullptr;
std::int32_t gContourCrossingLast = -1;
std::int32_t gContourCrossingCapacity = 0;

namespace {

constexpr std::int32_t kListChunk = 20;
constexpr std::int16_t kTerrainMessages = 139;

template <class T>
std::int16_t growList(T** items, std::int32_t* capacity, std::int32_t last, std::int32_t n) {
  if (n <= 0) n = kListChunk;
  // last + n is the index of the final new entry, so it has to stay below the capacity. With last
  // 19, one more entry and capacity 20, the test 20 < 20 fails and the list grows by a whole chunk
  // of 20. The sum is taken in 64 bits so that it cannot overflow.
  if (static_cast<std::int64_t>(last) + n < *capacity) return 1;
  if (GrowArray(items, capacity, sizeof(T), RoundUpToMultiple(n, kListChunk))) {
    ReportMemoryError(1080, 11);
    return 0;
  }
  return 1;
}

template <class T>
void freeList(T** items, std::int32_t* last, std::int32_t* capacity) {
  // Pointer, last index and capacity go back together to the state growList starts from, so a
  // freed list can be grown again and a second free does nothing.
  if (*items) DisposePtr(reinterpret_cast<Ptr>(*items));
  *items = nullptr;
  *last = -1;
  *capacity = 0;
}

// The exchange sort of the work lists: each later entry with a smaller key
// is exchanged with entry i.
template <class Key, class Swap>
void exchangeSort(std::int32_t last, Key key, Swap swap) {
  // Keys are read again by index after an exchange, so swap must move entries of the same list
  // that key reads. Equal keys can change order: 2a, 2b, 1 becomes 1, 2b, 2a.
  for (std::int32_t i = 0; i < last; ++i)
    for (std::int32_t j = i + 1; j <= last; ++j)
      if (key(j) < key(i)) swap(i, j);
}

// An edge runs from its segment's start point to the start point of the next segment. The indexes
// are not tested here, so callers must rule out a negative next first.
const ModelPoint& startOf(const ObjectRecord* o, std::int32_t segment) {
  return o->points[o->segments[segment].startPoint];
}

std::int32_t firstOutlineOf(const ObjectRecord* o) {
  // An object without faces, such as a bare line, falls back to outline 0.
  if (o->lastFace >= 0 && o->faces[0].firstOutline >= 0) return o->faces[0].firstOutline;
  return o->lastOutline >= 0 ? 0 : -1;
}

// The plane and height checks of one contour; 1 when it passes.
std::int16_t checkContour(const ObjectRecord* o, double tolerance) {
  std::int32_t outline = firstOutlineOf(o);
  if (outline < 0 || o->outlines[outline].firstSegment < 0) {
    ShowError(kTerrainMessages, 18);
    return 0;
  }
  const std::int32_t first = o->outlines[outline].firstSegment;
  std::int32_t lastReached = first;
  // An open line ends at a negative next, a closed one where next is the first segment again. The
  // step count ends the walk on a damaged chain that never comes back to the first segment.
  for (std::int32_t steps = 0; steps <= o->lastSegment; ++steps) {
    std::int32_t next = o->segments[lastReached].next;
    if (next < 0 || next == first) break;
    lastReached = next;
  }
  if (lastReached == first) {
    ShowError(kTerrainMessages, 18);
    return 0;
  }
  // When the line has just two segments, the last one is the first one's next. Two points fix no
  // plane, so the plane test is passed over and the heights alone decide.
  if (lastReached != o->segments[first].next) {
    Plane plane;
    if (!ContourLinePlane(o, outline, &plane, o->segments[first].previous >= 0)) {
      ShowError(kTerrainMessages, 7);
      return 0;
    }
    double normal[3] = {plane.a, plane.b, plane.c};
    if (DominantAxis(normal) != kPlaneXY) {
      ShowError(kTerrainMessages, 10);
      return 0;
    }
  }
  // Heights are measured against point 0, so two other points may differ by up to twice the
  // tolerance: with 0.01, heights 5.000, 5.008 and 4.992 pass. Points outside the first outline
  // are tested too.
  const double z0 = o->points[0].z;
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) {
    if (std::fabs(o->points[p].z - z0) > tolerance) {
      ShowError(kTerrainMessages, 5);
      return 0;
    }
  }
  return 1;
}

// 1 when some edge of a crosses some edge of b in plan.
bool contoursCross(const ObjectRecord* a, const ObjectRecord* b) {
  for (std::int32_t i = 0; i <= a->lastSegment; ++i) {
    // The last segment of an open line holds the end point and has no edge of its own.
    std::int32_t in = a->segments[i].next;
    if (in < 0 || a->segments[i].startPoint < 0) continue;
    const ModelPoint &p = startOf(a, i), &q = startOf(a, in);
    for (std::int32_t j = 0; j <= b->lastSegment; ++j) {
      std::int32_t jn = b->segments[j].next;
      if (jn < 0 || b->segments[j].startPoint < 0) continue;
      const ModelPoint &r = startOf(b, j), &s = startOf(b, jn);
      double x, y;
      if (IntersectSegments2D(p.x, p.y, q.x, q.y, r.x, r.y, s.x, s.y, 1e-6, &x, &y, 1)) return true;
    }
  }
  return false;
}

std::int16_t checkAll(std::int16_t window, double tolerance, bool precheck) {
  const ObjectRecord* objects = gWindowRecords[window].project.objects;
  for (std::int32_t c = 0; c <= gContourListLast; ++c) {
    SpinBusyCursor(1);
    const ObjectRecord* o = &objects[gContourList[c].object];
    if (!checkContour(o, tolerance)) return 0;
    if (!precheck) continue;
    // Looking back at the earlier entries meets each pair once: contour 2 is tested against 0 and
    // 1, which have already passed checkContour.
    for (std::int32_t e = 0; e < c; ++e) {
      if (contoursCross(&objects[gContourList[e].object], o)) {
        ShowError(kTerrainMessages, 6);
        return 0;
      }
    }
  }
  return 1;
}

}  // namespace

std::int16_t AllocGridLinePointList() {
  // Entries are dropped, but a buffer that already has room for 20 is kept and used again.
  gGridLinePointLast = -1;
  return growList(&gGridLinePoints, &gGridLinePointCapacity, -1, kListChunk);
}

std::int16_t GrowGridLinePointList(std::int32_t last, std::int32_t n) {
  return growList(&gGridLinePoints, &gGridLinePointCapacity, last, n);
}

void FreeGridLinePointList() { freeList(&gGridLinePoints, &gGridLinePointLast, &gGridLinePointCapacity); }

void SwapGridLinePoints(std::int32_t i, std::int32_t j) { std::swap(gGridLinePoints[i], gGridLinePoints[j]); }

void SortGridLinePointList(std::int16_t mode) {
  if (mode == 0)
    exchangeSort(gGridLinePointLast, [](std::int32_t i) { return gGridLinePoints[i].y; }, SwapGridLinePoints);
  else if (mode == 1)
    exchangeSort(gGridLinePointLast, [](std::int32_t i) { return gGridLinePoints[i].x; }, SwapGridLinePoints);
}

std::int16_t AllocContourCrossings() {
  gContourCrossingLast = -1;
  return growList(&gContourCrossings, &gContourCrossingCapacity, -1, kListChunk);
}

std::int16_t GrowContourCrossings(std::int32_t last, std::int32_t n) {
  return growList(&gContourCrossings, &gContourCrossingCapacity, last, n);
}

void FreeContourCrossings() { freeList(&gContourCrossings, &gContourCrossingLast, &gContourCrossingCapacity); }

void SwapContourCrossings(std::int32_t i, std::int32_t j) { std::swap(gContourCrossings[i], gContourCrossings[j]); }

std::int16_t CheckContours(std::int16_t window) { return checkAll(window, 0.01, false); }

std::int16_t CheckContoursWithPrecheck(std::int16_t window) { return checkAll(window, 1e-6, true); }

std::int16_t ContourLinePlane(const ObjectRecord* object, std::int32_t outline, Plane* plane, std::int16_t closed) {
  const SegmentRecord* s = object->segments;
  const std::int32_t first = object->outlines[outline].firstSegment;
  if (first < 0) return 0;
  // The walk stops before the segment ahead of the line's last segment.
  std::int32_t lastSegment = first;
  if (closed) {
    lastSegment = s[first].previous;
  } else {
    for (std::int32_t k = 0; s[lastSegment].next >= 0 && k <= object->lastSegment; ++k) lastSegment = s[lastSegment].next;
  }
  // With points 0 to 3, open or closed, the last segment is 3 and the stop is 2, so the triples
  // 0-1-2 and 1-2-3 are tried and none wraps round to the start. A line of two points stops at
  // once and answers 0.
  const std::int32_t stop = lastSegment >= 0 ? s[lastSegment].previous : -1;
  const ModelPoint& origin = startOf(object, first);
  std::int32_t g = first;
  for (std::int32_t steps = 0; g >= 0 && steps <= object->lastSegment; ++steps) {
    if (g == stop) return 0;
    std::int32_t g1 = s[g].next;
    std::int32_t g2 = g1 >= 0 ? s[g1].next : -1;
    if (g1 < 0 || g2 < 0) return 0;
    const ModelPoint &p0 = startOf(object, g), &p1 = startOf(object, g1), &p2 = startOf(object, g2);
    std::int16_t turns = static_cast<std::int16_t>(OrientationInCoordinatePlane(kPlaneXY, &p0, &p1, &p2) +
                                                   OrientationInCoordinatePlane(kPlaneYZ, &p0, &p1, &p2) +
                                                   OrientationInCoordinatePlane(kPlaneZX, &p0, &p1, &p2));
    if (turns != 0) {
      // Newell's normal of the triangle.
      const ModelPoint* t[3] = {&p0, &p1, &p2};
      double n[3] = {0, 0, 0};
      // The points (0,0,0), (1,0,0), (1,1,0) sum to (0,0,1), so a counterclockwise turn in plan
      // gives a normal pointing up.
      for (int i = 0; i < 3; ++i) {
        const ModelPoint &a = *t[i], &b = *t[(i + 1) % 3];
        n[0] += (a.y - b.y) * (a.z + b.z);
        n[1] += (a.z - b.z) * (a.x + b.x);
        n[2] += (a.x - b.x) * (a.y + b.y);
      }
      NormalizeVector(n);
      // A unit vector has a component of at least 0.577 in size, so this turns down a normal left
      // near zero, and the walk goes on to the next triple. The plane is stored as a*x + b*y + c*z
      // = d, with d taken at the line's first point.
      if (std::fabs(n[0]) >= 1e-4 || std::fabs(n[1]) >= 1e-4 || std::fabs(n[2]) >= 1e-4) {
        *plane = {n[0], n[1], n[2], n[0] * origin.x + n[1] * origin.y + n[2] * origin.z};
        return 1;
      }
    }
    g = g1;
    if (g == first) return 0;
  }
  return 0;
}

std::int16_t EstimateHeightFromContours(std::int16_t window, std::int32_t first, std::int32_t last,
                                        double defaultHeight, double x, double y, double* height) {
  const ObjectRecord* objects = gWindowRecords[window].project.objects;
  double best = 100000;
  double result = defaultHeight;
  for (int k = 1; k <= 6; ++k) {
    // The step is just under 30 degrees. The sixth angle is 3.14 and not pi, so even that line
    // changes by about 0.16 in y over its 100 units, and the third by about 0.08 in x. As no test
    // line is parallel to an axis, sorting its crossings by either coordinate follows the line.
    const double angle = k * 0.5233333333333333;
    const double ex = x + 100 * std::cos(angle), ey = y - 100 * std::sin(angle);
    const std::int16_t direction = std::fabs(ex - x) > std::fabs(ey - y) ? 0 : 1;
    gContourCrossingLast = -1;
    for (std::int32_t c = first; c <= last; ++c) {
      const ObjectRecord* o = &objects[gContourList[c].object];
      for (std::int32_t outline = 0; outline <= o->lastOutline; ++outline) {
        const std::int32_t firstSegment = o->outlines[outline].firstSegment;
        std::int32_t s = firstSegment;
        for (std::int32_t steps = 0; s >= 0 && steps <= o->lastSegment; ++steps) {
          std::int32_t next = o->segments[s].next;
          if (next < 0) break;
          const ModelPoint &p = startOf(o, s), &q = startOf(o, next);
          double mx, my;
          if (IntersectSegments2D(x, y, ex, ey, p.x, p.y, q.x, q.y, 0.001, &mx, &my, 2)) {
            // The hit must lie between the edge's ends, measured on the axis along which the edge
            // is longer, since on the other one the ends may coincide. Both ends count, so a hit
            // on a shared corner can be stored twice for one contour; InterpolateBetweenCrossings
            // passes over such a pair.
            bool alongX = std::fabs(q.x - p.x) >= std::fabs(q.y - p.y);
            double v = alongX ? mx : my, a = alongX ? p.x : p.y, b = alongX ? q.x : q.y;
            if ((a <= v && v <= b) || (b <= v && v <= a)) {
              double length = std::hypot(q.x - p.x, q.y - p.y);
              double z = p.z;
              // On a sloping edge the height is taken in proportion: from z 10 to 12 over a length
              // of 4, a hit 1 from the start gives 10.5.
              if (std::fabs(q.z - p.z) >= 1e-6 && length > 0)
                z = p.z + (q.z - p.z) * std::hypot(mx - p.x, my - p.y) / length;
              if (!GrowContourCrossings(gContourCrossingLast, 1)) return 0;
              gContourCrossings[++gContourCrossingLast] = {mx, my, z, c};
            }
          }
          s = next;
          if (s == firstSegment) break;
        }
      }
    }
    double distance, h;
    // The test line whose two crossings lie closest together wins. A pair 100000 or more apart
    // does not count, and without a pair the default height stays.
    if (gContourCrossingLast >= 1 && InterpolateBetweenCrossings(direction, x, y, &distance, &h) && distance < best) {
      best = distance;
      result = h;
    }
  }
  *height = result;
  return 1;
}

std::int16_t InterpolateBetweenCrossings(std::int16_t direction, double x, double y, double* distance,
                                         double* height) {
  if (gContourCrossingLast < 1) return 0;
  const bool byX = direction == 1;
  exchangeSort(
      gContourCrossingLast, [&](std::int32_t i) { return byX ? gContourCrossings[i].x : gContourCrossings[i].y; },
      SwapContourCrossings);
  const double v = byX ? x : y;
  for (std::int32_t d = 0; d < gContourCrossingLast; ++d) {
    const ContourCrossing &a = gContourCrossings[d], &b = gContourCrossings[d + 1];
    // On a hilltop inside one closed contour the line meets that same contour on both sides, so no
    // pair is found there and the answer is 0.
    if (a.contour == b.contour) continue;
    double va = byX ? a.x : a.y, vb = byX ? b.x : b.y;
    if (!((va <= v && v <= vb) || (vb <= v && v <= va))) continue;
    // Crossings at x 0 with height 10 and x 4 with height 20, on the same y, give a point at x 1
    // the height 10 + 1 * 10 / 4 = 12.5.
    double between = std::hypot(b.x - a.x, b.y - a.y);
    *distance = between;
    // Two crossings at one plan point: the height is crossing d's.
    *height = between > 0 ? a.z + std::hypot(x - a.x, y - a.y) * (b.z - a.z) / between : a.z;
    return 1;
  }
  return 0;
}

// The new point is complete before it is assigned, so out may be p or q itself.
ModelPoint* MidpointOfTwoPoints(ModelPoint* out, const ModelPoint* p, const ModelPoint* q) {
  *out = {(p->x + q->x) / 2, (p->y + q->y) / 2, (p->z + q->z) / 2};
  return out;
}

// A segment marked deleted has mate -1 and counts as one without a mate, so an object with such
// marks cannot answer 1 before it is compacted.
std::int16_t SegmentMateState(const ObjectRecord* object) {
  if (object->lastSegment < 0) return -1;
  bool some = false, all = true;
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    if (object->segments[s].mate >= 0)
      some = true;
    else
      all = false;
  }
  if (all) return 1;
  return some ? -1 : 0;
}
