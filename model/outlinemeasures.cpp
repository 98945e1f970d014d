/*
 * Answers geometric questions about one object from its linked segments: which segment a click
 * falls near, how large an outline is in an axis plane, and whether a point is inside a ring. Both
 * hit tests take a segment's end from the start point of its successor, so a segment without a
 * next has no edge to test.
 */
#include "model/outlinemeasures.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/topology.h"
#include "platform/win32/user.h"

std::int32_t FindSegmentNearClick(const ObjectRecord* object, const ProjectionRecord* projection, std::int32_t x,
                                  std::int32_t y) {
  if (!projection || projection->lastPoint < object->lastPoint || !projection->points) return -1;
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    const SegmentRecord& seg = object->segments[s];
    if (seg.next < 0 || seg.startPoint < 0) continue;
    const std::int32_t a = seg.startPoint, b = object->segments[seg.next].startPoint;
    // A successor without a start point ends the whole search with a beep instead of skipping one
    // segment.
    if (a < 0 || b < 0) {
      win32::MessageBeep(0);
      return -1;
    }
    double fx, fy, d;
    if (ProjectPointOnSegment2D(x, y, projection->points[2 * a], projection->points[2 * a + 1],
                                projection->points[2 * b], projection->points[2 * b + 1], 5.0, &fx, &fy, &d))
      return s;
  }
  return -1;
}

double OutlineSignedArea(const ObjectRecord* object, std::int32_t outline, std::int16_t axis) {
  std::vector<ModelPoint> pts;
  ForEachOutlineSegment(*object, outline, [&](std::int32_t s) {
    pts.push_back(object->points[object->segments[s].startPoint]);
    return true;
  });
  double area = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    double u0, v0, w0, u1, v1, w1;
    AxisPlaneCoordinates(axis, &u0, &v0, &w0, &pts[i]);
    AxisPlaneCoordinates(axis, &u1, &v1, &w1, &pts[(i + 1) % pts.size()]);
    // The sum is not halved: (0,0), (1,0), (1,1), (0,1) in u, v gives 0 + 1 + 1 + 0 = 2 for a unit
    // square, and -2 when run the other way.
    area += u0 * v1 - u1 * v0;
  }
  return area;
}

std::int16_t PointInOutline2D(const SegmentRecord* segments, const ModelPoint* points, std::int32_t firstSegment,
                              double x, double y) {
  if (!segments || !points || firstSegment < 0) return 0;
  bool inside = false;
  std::int32_t s = firstSegment;
  // The step cap ends the walk when the links loop without coming back to firstSegment.
  for (std::int32_t steps = 0; steps < (1 << 24); ++steps) {
    const std::int32_t next = segments[s].next;
    if (next < 0) break;
    const ModelPoint& a = points[segments[s].startPoint];
    const ModelPoint& b = points[segments[next].startPoint];
    // Half-open in y: a vertex on the ray counts only when the ring passes to the other side.
    if ((a.y > y) != (b.y > y)) {
      const double dy = b.y - a.y;
      // An edge from (0,0) to (4,2) at y = 1 is crossed at 2, so x = 1 toggles and x = 3 does not.
      const double cx = std::fabs(dy) < 1.1754944e-38 ? a.x : a.x + (y - a.y) * (b.x - a.x) / dy;
      if (x < cx) inside = !inside;
    }
    s = next;
    if (s == firstSegment) break;
  }
  return inside ? 1 : 0;
}
