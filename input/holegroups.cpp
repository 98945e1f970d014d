/*
 * Finds the outlines that bound a hole by spreading from one inner outline across mated segments.
 * The picked segment or its mate supplies the start, the flood fill gathers what it reaches, and a
 * last pass accepts the group only when its edges all have their partners inside it. The fill
 * crosses mates and not the ring of outlines within a face, so a hole does not by itself draw in
 * the outer outline of the face it pierces.
 */
#include "input/holegroups.h"

#include <cstddef>
#include <vector>

#include "model/picklist.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/windows.h"

namespace {

constexpr std::int32_t kShortListLimit = 32767;

bool ValidSegment(const ObjectRecord& o, std::int32_t s) { return s >= 0 && s <= o.lastSegment; }

}  // namespace

std::int16_t CollectConnectedOutlines(ShortList* outlines, const ObjectRecord* object, std::int32_t start) {
  const ObjectRecord& o = *object;
  if (start < 0 || start > o.lastOutline) return 1;
  // Flood fill over shared edges: each outline's segments lead through their mates to
  // the outlines beside it.
  std::vector<std::uint8_t> marked(static_cast<std::size_t>(o.lastOutline + 1), 0);
  // Outlines are marked as they are queued, so each enters once and the loop ends; it counts by
  // index because the queue grows underway.
  std::vector<std::int32_t> queue{start};
  marked[static_cast<std::size_t>(start)] = 1;
  for (std::size_t k = 0; k < queue.size(); ++k) {
    ForEachOutlineSegment(o, queue[k], [&](std::int32_t s) {
      const std::int32_t mate = o.segments[s].mate;
      if (!ValidSegment(o, mate)) return true;
      const std::int32_t l = o.segments[mate].outline;
      if (l >= 0 && l <= o.lastOutline && !marked[static_cast<std::size_t>(l)]) {
        marked[static_cast<std::size_t>(l)] = 1;
        queue.push_back(l);
      }
      return true;
    });
  }
  // The list holds 16-bit outline numbers: a group reaching past them cannot be listed.
  for (std::int32_t l = kShortListLimit + 1; l <= o.lastOutline; ++l)
    if (marked[static_cast<std::size_t>(l)]) return 2;
  // The start outline leads the list and the others follow in ascending order. A failed append
  // leaves the earlier entries in place.
  if (!AppendShortToList(outlines, static_cast<std::int16_t>(start))) return 0;
  for (std::int32_t l = 0; l <= o.lastOutline; ++l)
    if (l != start && marked[static_cast<std::size_t>(l)] &&
        !AppendShortToList(outlines, static_cast<std::int16_t>(l)))
      return 0;
  return 1;
}

std::int16_t CollectHoleOutlineGroup(std::int16_t window, ShortList* outlines, std::int32_t object,
                                     std::int32_t segment) {
  const ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || object < 0 || object > *p.lastObject) return 0;
  const ObjectRecord& o = p.objects[object];
  if (!ValidSegment(o, segment) || o.lastOutline < 0) return 0;
  const std::int32_t mate = o.segments[segment].mate;
  if (!ValidSegment(o, mate)) return 0;
  // The first inner outline (not its face's first) holding the segment or its mate.
  auto inner = [&](std::int32_t l) {
    if (l < 0 || l > o.lastOutline) return false;
    const std::int32_t face = o.outlines[l].face;
    return face >= 0 && face <= o.lastFace && o.faces[face].firstOutline != l;
  };
  std::int32_t start = -1;
  // When both sides are inner outlines the lower number starts: a segment on 5 with its mate on 3
  // gives 3.
  for (std::int32_t s : {segment, mate}) {
    const std::int32_t l = o.segments[s].outline;
    if (inner(l) && (start < 0 || l < start)) start = l;
  }
  if (start < 0) return 0;
  const std::int16_t collected = CollectConnectedOutlines(outlines, &o, start);
  // The results change meaning here: a list that cannot grow becomes -1, and a group with numbers
  // too large counts as no hole.
  if (collected == 0) return -1;
  if (collected != 1) return 0;
  std::vector<std::uint8_t> listed(static_cast<std::size_t>(o.lastOutline + 1), 0);
  for (std::int16_t k = 0; k <= outlines->last; ++k) listed[static_cast<std::size_t>(outlines->values[k])] = 1;
  // Every edge of the group is shared within the group.
  for (std::int16_t k = 0; k <= outlines->last; ++k) {
    // The fill has already followed the valid mates, so what fails here is an edge whose mate or
    // mate's outline is missing. The list stays filled even when 0 is returned.
    bool closedGroup = true;
    ForEachOutlineSegment(o, outlines->values[k], [&](std::int32_t s) {
      const std::int32_t m = o.segments[s].mate;
      const std::int32_t l = ValidSegment(o, m) ? o.segments[m].outline : -1;
      closedGroup = l >= 0 && l <= o.lastOutline && listed[static_cast<std::size_t>(l)];
      return closedGroup;
    });
    if (!closedGroup) return 0;
  }
  return 1;
}
