/*
 * Answers vector, edge and outline questions with plain loops over the caller's records, changing
 * nothing but the vector passed in.
 */
#include "model/displaygeom.h"

#include <cmath>

#include "model/objects.h"

void NormalizeVectorOrZero(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length <= 1e-9) {
    v[0] = v[1] = v[2] = 0;
    return;
  }
  v[0] /= length;
  v[1] /= length;
  v[2] /= length;
}

bool ObjectHasOpenEdges(const ObjectRecord* object) {
  for (std::int32_t s = 0; s <= object->lastSegment; ++s)
    if (object->segments[s].mate < 0) return true;
  return false;
}

double OutlineSignedArea2D(const SegmentRecord* segments, std::int32_t segment, const ModelPoint* points,
                           std::int32_t lastSegment) {
  if (segment < 0 || segment > lastSegment) return 0;
  double sum = 0;
  std::int32_t s = segment;
  for (std::int32_t steps = 0; steps <= lastSegment; ++steps) {
    const std::int32_t next = segments[s].next;
    // A broken link returns the sum so far, which is then not the area of a closed loop.
    if (next < 0 || next > lastSegment) break;
    const std::int32_t pa = segments[s].startPoint, pb = segments[next].startPoint;
    if (pa < 0 || pb < 0) break;
    const ModelPoint& a = points[pa];
    const ModelPoint& b = points[pb];
    // A unit square walked anticlockwise from the origin adds 0, 1, 1 and 0, giving 2, twice its
    // area.
    sum += a.x * b.y - b.x * a.y;
    s = next;
    if (s == segment) break;
  }
  return sum;
}
