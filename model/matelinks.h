// Operations on the topology of one object that the generation, editing, Boolean,
// text and symbol code share: pairing every segment with its mate on the
// neighbouring face (with the fold-back pass for faces folded onto each other),
// reversing one outline in place, the faces of a swept point grid, and whether two
// outlines share an edge.
#pragma once

#include <cstdint>

#include "model/objects.h"

// Calls f(segment) along the outline's ring from its first segment; the walk stops at
// the end of an open outline, when the ring closes, and after the object's segment
// count. f answers false to stop.
template <class F>
void ForEachOutlineSegment(const ObjectRecord& o, std::int32_t outline, F f) {
  if (outline < 0 || outline > o.lastOutline) return;
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; s >= 0 && s <= o.lastSegment && steps <= o.lastSegment; ++steps) {
    if (!f(s)) return;
    s = o.segments[s].next;
    if (s == first) return;
  }
}

// Pairs every segment without a mate with the first later segment running the other
// way between the same two points (by point index), then runs the fold-back pass;
// existing mates stay. 1 when every segment then has a mate (an object without
// segments counts as closed).
std::int16_t LinkMateSegments(ObjectRecord* object);
// Where a face and a face folded back onto it share an edge with further faces, the
// segment is re-paired with the highest-numbered one running the other way there.
void ResolveFoldedMates(ObjectRecord* object);
// Exchanges the previous and next links around the outline; an open outline's old end
// record becomes its first segment. Start points and mates stay, so the mates are stale.
void ReverseOutlineLinks(ObjectRecord* object, std::int32_t outline);
// Appends the quadrilateral faces between the sections of a point grid already in the
// destination (section k at k * pointsPerSection) and the end faces. 1, or 0 when a
// face could not be appended (reported).
std::int16_t AddSweepFaces(const ObjectRecord* source, ObjectRecord* destination, std::int16_t closed,
                           std::int32_t sectionCount, std::int32_t firstOutline, std::int32_t outlineCount,
                           std::int32_t pointsPerSection);
// Whether some segment of outline a has its mate among the segments of outline b.
std::int16_t OutlinesShareEdge(const ObjectRecord* object, std::int32_t a, std::int32_t b);
