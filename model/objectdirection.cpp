/*
 * Reverses outlines in place by swapping next and previous of the segments in use; an open
 * outline's old last segment becomes its first, and mates are cleared, then relinked.
 */
#include "model/objectdirection.h"

#include "base/busy.h"
#include "model/matelinks.h"
#include "model/objects.h"

std::int16_t ReverseObjectDirection(std::int32_t, ObjectRecord* object) {
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    SegmentRecord& g = object->segments[s];
    if (g.startPoint < 0) continue;
    const std::int32_t oldNext = g.next;
    g.next = g.previous;
    g.previous = oldNext;
    g.mate = -1;
    if (oldNext == -1 && g.outline >= 0) object->outlines[g.outline].firstSegment = s;
    SpinBusyCursor(1);
  }
  return LinkMateSegments(object);
}
