/*
 * Holds the even-odd test of a 2D point against a single outline ring, along with two
 * triangulation entry points.
 */
#include "tools/generate/triangulate.h"

#include "model/objects.h"

std::int16_t TriangulateObjectFaces(std::int16_t, std::int32_t, std::int16_t, std::int16_t, const std::uint8_t*) {
  return 1;
}

std::int16_t TriangulateFaces(std::int16_t, const ObjectRecord*, std::int16_t, const std::uint8_t*, ObjectRecord* copy) {
  if (copy) copy->lastFace = -1;
  return 0;
}

std::int16_t PointInOutline2D(const SegmentRecord* segments, const ModelPoint* points, std::int32_t firstSegment,
                              double x, double y) {
  if (!segments || !points || firstSegment < 0) return 0;
  bool inside = false;
  std::int32_t s = firstSegment;
  // A ring is walked once; a broken ring (a -1 link) ends the walk.
  for (std::int32_t steps = 0; steps < (1 << 24); ++steps) {
    const std::int32_t next = segments[s].next;
    if (next < 0) break;
    const ModelPoint& a = points[segments[s].startPoint];
    const ModelPoint& b = points[segments[next].startPoint];
    // Counts edges crossed to the right of the point. Treating y as half-open counts a shared
    // corner once and skips level edges, so the division never meets zero. In a square from 0 to
    // 4, (1,2) crosses only the right edge: inside.
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    s = next;
    if (s == firstSegment) break;
  }
  return inside ? 1 : 0;
}
