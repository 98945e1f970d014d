/*
 * Gives each face that has an outline a twin facing the other way, by walking its outlines,
 * reversing their points and adding them to a new face. Open outlines are refused before the
 * object is touched, and mates are linked once, after the last twin exists.
 */
#include "tools/edit/cmeshfaces.h"

#include <algorithm>
#include <vector>

#include "model/objects.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/topology.h"

std::int16_t AddReversedFaces(ObjectRecord* object) {
  for (std::int32_t k = 0; k <= object->lastOutline; ++k) {
    const std::int32_t first = object->outlines[k].firstSegment;
    if (first >= 0 && object->segments[first].previous < 0) return -1;
  }
  // Taken before the loop because AddFace raises lastFace; otherwise the twins would be reversed
  // in turn.
  const std::int32_t lastFace = object->lastFace;
  std::vector<std::int32_t> points;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    const std::int32_t first = object->faces[f].firstOutline;
    if (first < 0) continue;
    std::int32_t twin = -1, previousAdded = -1, firstAdded = -1;
    std::int32_t k = first;
    for (std::int32_t steps = 0; k >= 0 && steps <= object->lastOutline; ++steps) {
      points.clear();
      ForEachOutlineSegment(*object, k, [&](std::int32_t s) {
        points.push_back(object->segments[s].startPoint);
        return true;
      });
      // Start points 4, 7, 9 become 9, 7, 4, which turns the face over.
      std::reverse(points.begin(), points.end());
      const std::int32_t n = static_cast<std::int32_t>(points.size());
      if (twin < 0) {
        if (!AddFace(object, n, points.data())) return -2;
        twin = object->lastFace;
        firstAdded = previousAdded = object->faces[twin].firstOutline;
      } else {
        if (!AddOutline(object, n, points.data(), twin)) return -2;
        const std::int32_t added = object->lastOutline;
        // Splices the outline in between the last added and the first, keeping the twin's ring
        // closed: outlines 10 and 11 end up pointing at each other both ways.
        object->outlines[added].previous = previousAdded;
        object->outlines[added].next = firstAdded;
        object->outlines[previousAdded].next = added;
        object->outlines[firstAdded].previous = added;
        previousAdded = added;
      }
      k = object->outlines[k].next;
      if (k == first) break;
    }
  }
  LinkMateSegments(object);
  return 0;
}
