/*
 * Turns a two-sided surface solid into a one-sided object. Faces are paired when their first
 * outlines run over the same points in opposite order, and the mates joining the two faces of a
 * pair are cleared. The mates that remain then lead only along one side, so a side number spreads
 * over them from the first pair. Faces of side 1 are deleted and the tables compacted last,
 * because the loops before that work with fixed record indices.
 */
#include "solids/directions.h"

#include <vector>

#include "base/errors.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/picklist.h"

namespace {

constexpr std::int16_t kDirectionErrors = 139;
constexpr std::int16_t kNotSurfaceSolid = 31;
constexpr std::int16_t kSidesNotSplit = 32;

// Walks a along next and b along previous from the point where a starts, comparing point indices,
// not coordinates. With a = 5, 6, 7 and b = 7, 6, 5 the walk of b starts at its third segment and
// meets 5, 6, 7 too, which gives 1.
std::int16_t ReverseCompare(const ObjectRecord* o, std::int32_t a, std::int32_t b, bool) {
  // A face without outlines names none (-1): nothing to compare.
  if (a < 0 || b < 0 || a > o->lastOutline || b > o->lastOutline) return 0;
  const SegmentRecord* g = o->segments;
  const std::int32_t startA = o->outlines[a].firstSegment;
  if (startA < 0) return 0;
  const std::int32_t point = g[startA].startPoint;
  std::int32_t startB = -1;
  ForEachOutlineSegment(*o, b, [&](std::int32_t s) {
    if (g[s].startPoint != point) return true;
    startB = s;
    return false;
  });
  if (startB < 0) return 0;
  std::int32_t sa = startA, sb = startB;
  for (std::int32_t steps = 0; steps <= o->lastSegment; ++steps) {
    if (g[sa].startPoint != g[sb].startPoint) return 0;
    sa = g[sa].next;
    sb = g[sb].previous;
    if (sa < 0 || sb < 0) return 0;  // an open end: never reverse
    // Both walks must return to their start on the same step; a ring with fewer segments closes
    // early and gives 0.
    if (sa == startA || sb == startB) return sa == startA && sb == startB ? 1 : 0;
  }
  return 0;
}

std::int16_t SplitFailure(std::int16_t id) {
  ShowError(kDirectionErrors, id);
  return 0;
}

// Faces whose segments are mated with a segment of another face of the pair table.
std::int32_t FaceOfSegment(const ObjectRecord* o, std::int32_t s) {
  const std::int32_t k = o->segments[s].outline;
  return k >= 0 && k <= o->lastOutline ? o->outlines[k].face : -1;
}

}  // namespace

std::int32_t CountFaceOutlines(const ObjectRecord* object, std::int32_t face) {
  const std::int32_t first = object->faces[face].firstOutline;
  std::int32_t n = 0;
  // The bound on n ends the count if the links never lead back to the first outline; a face
  // without outlines counts 0.
  for (std::int32_t k = first; k >= 0 && n <= object->lastOutline;) {
    ++n;
    k = object->outlines[k].next;
    if (k == first) break;
  }
  return n;
}

std::int16_t OutlinesAreReverse(const ObjectRecord* object, std::int32_t a, std::int32_t b) {
  return ReverseCompare(object, a, b, false);
}

std::int16_t OutlinesAreReverseChecked(const ObjectRecord* object, std::int32_t a, std::int32_t b) {
  return ReverseCompare(object, a, b, true);
}

// Clears both directions of a mate link, but only where the partner lies in b. Mates to other
// outlines must survive, since SplitSurfaceSolidSides spreads the sides over them.
void UnlinkMatesBetweenOutlines(ObjectRecord* object, std::int32_t a, std::int32_t b) {
  SegmentRecord* g = object->segments;
  ForEachOutlineSegment(*object, a, [&](std::int32_t s) {
    const std::int32_t m = g[s].mate;
    if (m >= 0 && g[m].outline == b) {
      g[m].mate = -1;
      g[s].mate = -1;
    }
    return true;
  });
}

std::int16_t SplitSurfaceSolidSides(std::int32_t, ObjectRecord* object) {
  ObjectRecord& o = *object;
  // A live segment without a predecessor starts an open line, and such an object has no closed
  // faces to pair.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].previous < 0) return SplitFailure(kNotSurfaceSolid);
  const std::int32_t faces = o.lastFace + 1;
  // No faces, no sides to split: there is no first pair to seed them.
  if (faces < 1) return SplitFailure(kNotSurfaceSolid);
  std::vector<std::int32_t> pair(static_cast<std::size_t>(faces), -1), outlines(static_cast<std::size_t>(faces), -1);
  std::vector<std::int32_t> twin(static_cast<std::size_t>(faces), -1);
  std::int32_t pairs = 0;
  for (std::int32_t k = 0; k < faces; ++k) {
    if (pair[k] >= 0) continue;
    for (std::int32_t l = k + 1; l < faces; ++l) {
      if (pair[l] >= 0 || !OutlinesAreReverse(&o, o.faces[k].firstOutline, o.faces[l].firstOutline)) continue;
      outlines[k] = CountFaceOutlines(&o, k);
      outlines[l] = CountFaceOutlines(&o, l);
      if (outlines[k] != outlines[l] || outlines[k] < 1) return SplitFailure(kNotSurfaceSolid);
      pair[k] = pair[l] = pairs++;
      twin[k] = l;
      twin[l] = k;
      break;
    }
  }
  // Nothing in the object has changed up to here, so a face without a partner can still be refused
  // with the solid intact.
  for (std::int32_t k = 0; k < faces; ++k)
    if (pair[k] < 0) return SplitFailure(kNotSurfaceSolid);
  for (std::int32_t k = 0; k < faces; ++k) {
    const std::int32_t l = twin[k];
    if (l < k) continue;
    UnlinkMatesBetweenOutlines(&o, o.faces[k].firstOutline, o.faces[l].firstOutline);
    if (outlines[k] < 2) continue;
    const std::int32_t firstK = o.faces[k].firstOutline;
    // The first outlines were matched during pairing; the further ones may be listed in another
    // order on the twin face, so its whole ring is searched.
    for (std::int32_t a = o.outlines[firstK].next; a != firstK && a >= 0; a = o.outlines[a].next) {
      const std::int32_t firstL = o.faces[l].firstOutline;
      std::int32_t found = -1;
      for (std::int32_t b = firstL, n = 0; b >= 0 && n < outlines[l]; b = o.outlines[b].next, ++n)
        if (OutlinesAreReverse(&o, a, b)) {
          found = b;
          break;
        }
      if (found < 0) return SplitFailure(kNotSurfaceSolid);
      UnlinkMatesBetweenOutlines(&o, a, found);
    }
  }
  // Sides: the first pair seeds both; the rest follow the mates.
  std::vector<std::int32_t> side(static_cast<std::size_t>(faces), -1);
  std::int32_t seed = -1;
  for (std::int32_t k = 0; k < faces && seed < 0; ++k)
    if (pair[k] == 0) seed = k;
  side[seed] = 0;
  side[twin[seed]] = 1;
  std::int32_t unassigned = faces - 2;
  // Each pass hands side numbers across mates to neighbouring faces. A pass that assigns nothing
  // while faces remain means they are not connected to the first pair, and the loop would
  // otherwise never end.
  while (unassigned > 0) {
    std::int32_t assigned = 0;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t m = o.segments[s].mate;
      if (o.segments[s].startPoint < 0 || m < 0) continue;
      const std::int32_t f = FaceOfSegment(&o, s), g = FaceOfSegment(&o, m);
      if (f < 0 || g < 0) continue;
      if (side[f] < 0 && side[g] >= 0) {
        side[f] = side[g];
        ++assigned;
      } else if (side[g] < 0 && side[f] >= 0) {
        side[g] = side[f];
        ++assigned;
      }
    }
    if (!assigned) {
      LinkMateSegments(&o);
      return SplitFailure(kSidesNotSplit);
    }
    unassigned -= assigned;
  }
  for (std::int32_t f = 0; f < faces; ++f) {
    if (side[f] != 1) continue;
    const std::int32_t first = o.faces[f].firstOutline;
    // The outline numbers are gathered before deletion, and so are the segments below, so that no
    // link is read from a deleted record.
    std::vector<std::int32_t> ring;
    for (std::int32_t k = first; k >= 0 && ring.size() <= static_cast<std::size_t>(o.lastOutline);) {
      ring.push_back(k);
      k = o.outlines[k].next;
      if (k == first) break;
    }
    for (std::int32_t k : ring) {
      std::vector<std::int32_t> segments;
      ForEachOutlineSegment(o, k, [&](std::int32_t s) {
        segments.push_back(s);
        return true;
      });
      for (std::int32_t s : segments) DeleteSegmentRecord(&o, s);
      DeleteOutlineRecord(&o, k);
    }
    DeleteFaceRecord(&o, f);
  }
  CompactObjectTopology(&o);
  return 1;
}
