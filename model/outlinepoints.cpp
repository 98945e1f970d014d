/*
 * Builds an outline over consecutive points already in the object: the outline record comes first,
 * then one segment per point, and last the two ends of the run are joined or cut.
 */
#include "model/outlinepoints.h"

#include "model/objects.h"
#include "model/topology.h"

std::int32_t AppendOutlineOfPoints(ObjectRecord* object, std::int32_t face, std::int16_t chained, std::int32_t n,
                                   std::int32_t pointBefore, std::int16_t closed) {
  const std::int32_t firstSegment = object->lastSegment + 1;
  const std::int32_t outline = AppendOutline(object, n > 0 ? firstSegment : -1, face, 0);
  if (outline < 0) return -1;
  if (!chained) object->outlines[outline].previous = object->outlines[outline].next = outline;
  for (std::int32_t k = 0; k < n; ++k)
    if (AppendSegment(object, pointBefore + 1 + k, outline, 0) < 0) return -1;
  if (n > 0) {
    const std::int32_t lastSegment = object->lastSegment;
    // With n = 1 and closed set, the lone segment becomes its own previous and next.
    object->segments[firstSegment].previous = closed ? lastSegment : -1;
    object->segments[lastSegment].next = closed ? firstSegment : -1;
  }
  return outline;
}
