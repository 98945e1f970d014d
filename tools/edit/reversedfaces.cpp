/*
 * Doubles an object's surface: for each face present at entry it appends a face on the same points
 * with the outlines run backwards, then pairs the mates of the whole object in one pass. A failure
 * returns -1 with the copies made so far left in place and no pairing done.
 */
#include "tools/edit/reversedfaces.h"

#include <vector>

#include "model/objects.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/topology.h"

std::int32_t AddReversedFaces(ObjectRecord* object) {
  // Read before the first append, so the loop stops at the old faces and does not copy its own
  // copies.
  const std::int32_t lastFace = object->lastFace;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    const std::int32_t face = AppendFace(object, -1, object->faces[f].ring, 1);
    if (face < 0) return -1;
    object->faces[face].faceWord = object->faces[f].faceWord;
    std::int32_t firstNew = -1, lastNew = -1;
    const std::int32_t firstOutline = object->faces[f].firstOutline;
    std::int32_t outline = firstOutline;
    for (std::int32_t n = 0; outline >= 0 && n <= object->lastOutline; ++n) {
      std::vector<std::int32_t> points;
      ForEachOutlineSegment(*object, outline, [&](std::int32_t s) {
        points.push_back(object->segments[s].startPoint);
        return true;
      });
      // Start points 4, 7, 9 become 9, 7, 4, so the edge run 4 to 7 is run 7 to 4 in the copy.
      std::vector<std::int32_t> reversed(points.rbegin(), points.rend());
      const std::int32_t before = object->lastOutline;
      if (!AddOutline(object, static_cast<std::int32_t>(reversed.size()), reversed.data(), face)) return -1;
      const std::int32_t added = object->lastOutline;
      if (added == before) return -1;
      if (firstNew < 0) firstNew = added;
      lastNew = added;
      outline = object->outlines[outline].next;
      if (outline == firstOutline) break;
    }
    if (firstNew < 0) continue;
    object->faces[face].firstOutline = firstNew;
    object->outlines[firstNew].previous = lastNew;
    object->outlines[lastNew].next = firstNew;
  }
  LinkMateSegments(object);
  return object->lastFace - lastFace;
}
