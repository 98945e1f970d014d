/*
 * Finds partners through a table keyed by start and end point, which spares a search over all
 * segment pairs. A segment's end is the start point of its next one, so pairing depends on the
 * outline links that the reversal swaps.
 */
#include "tools/generate/matelinks.h"

#include <unordered_map>
#include <vector>

#include "model/objects.h"
#include "ui/busy.h"

namespace {

// Direction counts: 3 to 7 and 7 to 3 give different keys.
std::uint64_t edgeKey(std::int32_t from, std::int32_t to) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) | static_cast<std::uint32_t>(to);
}

}  // namespace

std::int16_t LinkMateSegments(ObjectRecord* object) {
  SegmentRecord* s = object->segments;
  const std::int32_t last = object->lastSegment;
  auto endOf = [&](std::int32_t i) {
    std::int32_t n = s[i].next;
    return n < 0 || n > last ? -1 : s[n].startPoint;
  };
  // The free segments of each directed edge, in index order, with a cursor past those used.
  struct Candidates {
    std::vector<std::int32_t> segments;
    std::size_t cursor = 0;
  };
  std::unordered_map<std::uint64_t, Candidates> edges;
  edges.reserve(static_cast<std::size_t>(last + 1));
  for (std::int32_t i = 0; i <= last; ++i) {
    std::int32_t b = endOf(i);
    if (s[i].mate == -1 && s[i].startPoint >= 0 && b >= 0) edges[edgeKey(s[i].startPoint, b)].segments.push_back(i);
  }
  for (std::int32_t p = 0; p < last; ++p) {
    std::int32_t b = endOf(p);
    if (s[p].mate == -1 && s[p].startPoint >= 0 && b >= 0) {
      auto found = edges.find(edgeKey(b, s[p].startPoint));
      if (found != edges.end()) {
        Candidates& c = found->second;
        // A segment from 3 to 7 looks here through the list for 7 to 3. Entries at or before p are
        // passed for good, since p only grows; this also stops a segment whose two ends are one
        // point from pairing with itself.
        while (c.cursor < c.segments.size() && (c.segments[c.cursor] <= p || s[c.segments[c.cursor]].mate != -1))
          ++c.cursor;
        if (c.cursor < c.segments.size()) {
          std::int32_t q = c.segments[c.cursor++];
          s[p].mate = q;
          s[q].mate = p;
        }
      }
    }
    SpinBusyCursor(1);
  }
  for (std::int32_t i = 0; i <= last; ++i)
    if (s[i].mate < 0) return 0;
  return 1;
}

void ReverseOutline(ObjectRecord* object, std::int32_t outline) {
  if (outline < 0 || outline > object->lastOutline) return;
  SegmentRecord* s = object->segments;
  const std::int32_t first = object->outlines[outline].firstSegment;
  std::int32_t current = first;
  // The step count ends the walk on a chain that never comes back to its first segment. Mates are
  // not touched, though ends move: in a closed 0, 1, 2 the segment from 0 to 1 then runs from 0 to
  // 2.
  for (std::int32_t steps = 0; current >= 0 && current <= object->lastSegment && steps <= object->lastSegment;
       ++steps) {
    std::int32_t oldNext = s[current].next;
    s[current].next = s[current].previous;
    s[current].previous = oldNext;
    if (oldNext == first) return;
    if (oldNext < 0) {
      object->outlines[outline].firstSegment = current;
      return;
    }
    current = oldNext;
  }
}
