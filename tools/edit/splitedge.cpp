/*
 * Splits an edge by starting a segment at one new point on each side, both sharing its index, and
 * pairing the four halves crosswise. A border segment gets a single new segment and no pairing.
 */
#include "tools/edit/splitedge.h"

#include "model/objects.h"
#include "tools/generate/topology.h"

std::int16_t SplitEdgeAtPoint(ObjectRecord* object, std::int32_t segment, const ModelPoint* point) {
  const std::int32_t p = AddObjectPoint(object, point);
  if (p < 0) return 0;
  const std::int32_t mate = object->segments[segment].mate;
  const std::int32_t added = InsertSegmentAfter(p, object, segment, 0);
  if (added < 0) return 0;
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
