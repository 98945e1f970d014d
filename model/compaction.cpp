/*
 * Removes dead records from an object's topology, closes its open edges with new faces, and keeps
 * one backup copy of an object. Deleting only marks a record with -1 and leaves the arrays as long
 * as before; CompactObjectTopology later squeezes each array and renumbers the indices that name
 * its records. It works from segments to points, outlines and faces, because each stage can leave
 * records of the next without a user. The closing functions look for segments without a mate, so
 * the mate links must be up to date when they are called.
 */
#include "model/compaction.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/busy.h"
#include "model/attributes.h"
#include "model/copyname.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/windows.h"

// The one backup slot, which owns its record: a new save discards the old backup, and a restore
// uses it up.
ObjectRecord* gObjectBackup = nullptr;

// Outlines that still name the face are not touched. The -1 in firstOutline is what
// CompactObjectTopology later takes as deleted.
void DeleteFaceRecord(ObjectRecord* object, std::int32_t face) {
  object->faces[face].firstOutline = -1;
  object->faces[face].ring = -1;
}

void DeleteOutlineRecord(ObjectRecord* object, std::int32_t outline) {
  object->outlines[outline] = {-1, -1, -1, -1, -1};
}

// An outline that began with this segment now begins with the next one, or with -1 if there is
// none, which marks the outline deleted as well. The neighbours' links are not mended here;
// RemoveSegmentFromOutline does that before it calls this.
std::int16_t DeleteSegmentRecord(ObjectRecord* object, std::int32_t segment) {
  SegmentRecord& s = object->segments[segment];
  if (s.outline >= 0 && s.outline <= object->lastOutline && object->outlines[s.outline].firstSegment == segment)
    object->outlines[s.outline].firstSegment = s.next;
  s = {-1, -1, -1, -1, -1, -1};
  return -1;
}

// Takes the segment's start point out of the outline: the previous segment then runs to where the
// removed one ended. Both neighbours are read first because the deletion wipes the links.
void RemoveSegmentFromOutline(ObjectRecord* object, std::int32_t segment) {
  SegmentRecord* g = object->segments;
  const std::int32_t p = g[segment].previous, n = g[segment].next;
  if (n >= 0) g[n].previous = p;
  if (p >= 0) {
    g[p].next = n;
    g[p].mate = -1;  // it now ends at another point
  }
  DeleteSegmentRecord(object, segment);
  // Cutting off a spike can leave two neighbours starting at one point. For starts 0, 1, 0, 2,
  // removing the second leaves 0, 0, 2, whose first segment has no length; the later 0 is dropped
  // too and the first then runs from 0 to 2.
  if (p >= 0 && n >= 0 && g[p].startPoint == g[n].startPoint && g[n].next >= 0) {
    const std::int32_t m = g[n].next;
    g[m].previous = p;
    g[p].next = m;
    DeleteSegmentRecord(object, n);
  }
}

namespace {

// new index of each old index: old minus the removed ones below it; a removed index
// maps like the next kept one would (links to removed records are not repaired).
struct Remap {
  // With 1 and 3 removed out of 0 to 5 this holds 0, 0, 1, 1, 2, 2, so old 2 becomes 1 and old 5
  // becomes 3.
  std::vector<std::int32_t> below;  // removed indices strictly below i
  std::int32_t removed = 0;
  // Negative links and those past the end pass unchanged, so -1 still means none after
  // renumbering.
  std::int32_t At(std::int32_t i) const { return i < 0 || i >= std::int32_t(below.size()) ? i : i - below[i]; }
};

template <class Removed>
Remap BuildRemap(std::int32_t last, Removed removed) {
  Remap r;
  r.below.resize(static_cast<std::size_t>(last + 1));
  for (std::int32_t i = 0; i <= last; ++i) {
    r.below[i] = r.removed;
    if (removed(i)) {
      ++r.removed;
      SpinBusyCursor(1);
    }
  }
  return r;
}

// Moves the kept records down in order; answers the new last index.
template <class T, class Removed>
std::int32_t Squeeze(T* records, std::int32_t last, Removed removed) {
  // The write position never passes the read position, so a test that looks at the records
  // themselves still sees record i as it was.
  std::int32_t to = 0;
  for (std::int32_t i = 0; i <= last; ++i)
    if (!removed(i)) records[to++] = records[i];
  return to - 1;
}

}  // namespace

// Answers 1, or 0 when fewer than two points remain; in that case the later stages are skipped and
// the segments, outlines and faces are not squeezed.
std::int16_t CompactObjectTopology(ObjectRecord* object) {
  ObjectRecord& o = *object;
  // Degenerate segments: loops of one or two segments, a lone open segment.
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& g = o.segments[s];
    // Deleting the first segment of a pair leaves the second one's links alone, so the second
    // still has previous equal to next and goes in its turn.
    if (g.startPoint >= 0 && g.previous == g.next) DeleteSegmentRecord(object, s);
  }
  SpinBusyCursor(1);

  // Points no live segment starts at.
  {
    std::vector<std::uint8_t> used(static_cast<std::size_t>(o.lastPoint + 1), 0);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t p = o.segments[s].startPoint;
      if (p >= 0 && p <= o.lastPoint) used[p] = 1;
    }
    auto gone = [&](std::int32_t i) { return !used[i]; };
    // The map has to be built before the squeeze. Later stages test the records themselves, which
    // the squeeze moves.
    const Remap map = BuildRemap(o.lastPoint, gone);
    if (map.removed) {
      o.lastPoint = Squeeze(o.points, o.lastPoint, gone);
      for (std::int32_t s = 0; s <= o.lastSegment; ++s)
        if (o.segments[s].startPoint >= 0) o.segments[s].startPoint = map.At(o.segments[s].startPoint);
    }
    SpinBusyCursor(1);
    if (o.lastPoint < 1) return 0;
  }

  // Deleted segments.
  {
    // Both fields must be -1, as DeleteSegmentRecord leaves them; a segment without a start point
    // that still has an attribute ring is kept.
    auto gone = [&](std::int32_t i) { return o.segments[i].startPoint == -1 && o.segments[i].ring == -1; };
    const Remap map = BuildRemap(o.lastSegment, gone);
    if (map.removed) {
      const std::int32_t last = Squeeze(o.segments, o.lastSegment, gone);
      for (std::int32_t s = 0; s <= last; ++s) {
        SegmentRecord& g = o.segments[s];
        g.mate = map.At(g.mate);
        g.previous = map.At(g.previous);
        g.next = map.At(g.next);
      }
      for (std::int32_t k = 0; k <= o.lastOutline; ++k) o.outlines[k].firstSegment = map.At(o.outlines[k].firstSegment);
      // A first segment that was the array's last removed record stays past the end.
      o.lastSegment = last;
    }
    SpinBusyCursor(1);
  }

  // Outlines no segment names.
  {
    std::vector<std::uint8_t> named(static_cast<std::size_t>(o.lastOutline + 1), 0);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t k = o.segments[s].outline;
      if (k >= 0 && k <= o.lastOutline) named[k] = 1;
    }
    for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
      if (named[k]) continue;
      OutlineRecord& r = o.outlines[k];
      // The neighbours in the ring are joined across the outline before its links are wiped.
      if (r.previous >= 0 && r.previous <= o.lastOutline) o.outlines[r.previous].next = r.next;
      if (r.next >= 0 && r.next <= o.lastOutline) o.outlines[r.next].previous = r.previous;
      DeleteOutlineRecord(object, k);
    }
    SpinBusyCursor(1);
  }

  // Deleted outlines.
  {
    auto gone = [&](std::int32_t i) { return o.outlines[i].firstSegment == -1; };
    const Remap map = BuildRemap(o.lastOutline, gone);
    if (map.removed) {
      o.lastOutline = Squeeze(o.outlines, o.lastOutline, gone);
      // Outlines are named by each other, by segments and by faces, so all three are renumbered. A
      // deleted face keeps its -1 through the map, and the face stage finds it by that.
      for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
        o.outlines[k].previous = map.At(o.outlines[k].previous);
        o.outlines[k].next = map.At(o.outlines[k].next);
      }
      for (std::int32_t s = 0; s <= o.lastSegment; ++s) o.segments[s].outline = map.At(o.segments[s].outline);
      for (std::int32_t f = 0; f <= o.lastFace; ++f) o.faces[f].firstOutline = map.At(o.faces[f].firstOutline);
    }
    SpinBusyCursor(1);
  }

  // Faces no outline names, then every deleted face.
  {
    std::vector<std::uint8_t> named(static_cast<std::size_t>(o.lastFace + 1), 0);
    for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
      const std::int32_t f = o.outlines[k].face;
      if (f >= 0 && f <= o.lastFace) named[f] = 1;
    }
    for (std::int32_t f = 0; f <= o.lastFace; ++f)
      if (!named[f]) DeleteFaceRecord(object, f);
    SpinBusyCursor(1);
    auto gone = [&](std::int32_t i) { return o.faces[i].firstOutline == -1; };
    const Remap map = BuildRemap(o.lastFace, gone);
    if (map.removed) {
      o.lastFace = Squeeze(o.faces, o.lastFace, gone);
      for (std::int32_t k = 0; k <= o.lastOutline; ++k) o.outlines[k].face = map.At(o.outlines[k].face);
    }
    SpinBusyCursor(1);
  }
  return 1;
}

// Clears each mate first, so that no earlier pairing is carried into the new linking.
std::int16_t RelinkAllMateSegments(ObjectRecord* object) {
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) object->segments[s].mate = -1;
  return LinkMateSegments(object);
}

// Adds one face for each closed loop of live segments without a mate. Answers 1 when there is
// nothing to close or all loops were closed, and 0 when the edges do not form loops of at least
// three or a face cannot be added.
std::int16_t CloseFreeEdgesWithFace(ObjectRecord* object) {
  ObjectRecord& o = *object;
  // Free edges backwards: (end point, start point).
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& g = o.segments[s];
    if (g.startPoint < 0 || g.mate >= 0) continue;
    if (g.next < 0) return 0;  // an open end has no edge to close
    // Turned round so that the new face runs along each edge against its neighbour. Free edges
    // 0-1, 1-2, 2-3, 3-0 give the loop 1, 0, 3, 2.
    pairs.emplace_back(o.segments[g.next].startPoint, g.startPoint);
  }
  if (pairs.empty()) return 1;
  if (pairs.size() == 1) return 0;
  // Closed chains exist exactly when every point starts as many pairs as it ends.
  std::unordered_map<std::int32_t, std::vector<std::size_t>> from;
  // Plus one where a pair begins, minus one where it ends. The open chain (1, 0), (2, 1) leaves 2
  // at +1 and 0 at -1, so it is refused before a face is made.
  std::unordered_map<std::int32_t, std::int32_t> balance;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    from[pairs[i].first].push_back(i);
    ++balance[pairs[i].first];
    --balance[pairs[i].second];
  }
  for (const auto& b : balance)
    if (b.second) return 0;
  // Each chain follows the last pair in index order that goes on from its end.
  std::vector<std::uint8_t> used(pairs.size(), 0);
  std::vector<std::vector<std::int32_t>> loops;
  for (std::size_t start = 0; start < pairs.size(); ++start) {
    if (used[start]) continue;
    std::vector<std::int32_t> loop;
    std::size_t l = start;
    used[l] = 1;
    loop.push_back(pairs[l].first);
    while (pairs[l].second != pairs[start].first) {
      // A pair used as the start of a loop is only marked, not taken out of this list, so used
      // ones are dropped here when met.
      std::vector<std::size_t>& candidates = from[pairs[l].second];
      while (!candidates.empty() && used[candidates.back()]) candidates.pop_back();
      if (candidates.empty()) return 0;
      l = candidates.back();
      candidates.pop_back();
      used[l] = 1;
      loop.push_back(pairs[l].first);
    }
    if (loop.size() < 3) return 0;
    loops.push_back(std::move(loop));
  }
  // Faces are added only after each loop has passed its checks, so a refused shape leaves the
  // object as it was.
  for (const auto& loop : loops)
    if (!AddFace(object, static_cast<std::int32_t>(loop.size()), loop.data())) return 0;
  LinkMateSegments(object);
  return 1;
}

// Gives each face whose first outline is wholly free a reversed twin, turning a loose sheet into a
// closed two-sided body, then closes the gaps left in the rest.
std::int16_t CloseOpenTopology(ObjectRecord* object) {
  std::vector<std::int32_t> list;
  // Read before the loop, which would otherwise go on to the faces it appends.
  const std::int32_t lastFace = object->lastFace;
  for (std::int32_t f = 0; f <= lastFace; ++f) {
    std::int32_t newFace = -1;
    std::vector<std::int32_t> added;
    const std::int32_t first = object->faces[f].firstOutline;
    std::int32_t k = first;
    for (std::int32_t steps = 0; k >= 0 && steps <= object->lastOutline; ++steps) {
      list.clear();
      bool allFree = true;
      ForEachOutlineSegment(*object, k, [&](std::int32_t s) {
        if (object->segments[s].mate >= 0) {
          allFree = false;
          return false;
        }
        list.push_back(object->segments[s].startPoint);
        return true;
      });
      if (!allFree) break;
      // Reversed so the twin runs each edge the other way: starts 0, 1, 2 become 2, 1, 0.
      std::reverse(list.begin(), list.end());
      const std::int32_t n = static_cast<std::int32_t>(list.size());
      if (newFace < 0) {
        if (!AddFace(object, n, list.data())) return 0;
        newFace = object->lastFace;
        added.push_back(object->faces[newFace].firstOutline);
      } else {
        if (!AddOutline(object, n, list.data(), newFace)) return 0;
        added.push_back(object->lastOutline);
      }
      k = object->outlines[k].next;
      if (k == first) break;
    }
    // The outlines of the new face form one ring in the order made.
    const std::size_t count = added.size();
    // With new outlines 5, 6 and 7, outline 5 gets previous 7 and next 6. A single outline keeps
    // the links it was made with.
    for (std::size_t i = 0; count > 1 && i < count; ++i) {
      object->outlines[added[i]].previous = added[(i + count - 1) % count];
      object->outlines[added[i]].next = added[(i + 1) % count];
    }
  }
  // Links the sheets to their twins first; otherwise the next call would take their edges for gaps
  // as well.
  LinkMateSegments(object);
  return CloseFreeEdgesWithFace(object) ? 1 : 0;
}

namespace {

const AttributeTagTable* CurrentAttributeTable() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  return gWindowRecords[gCurrentWindow].attributeTable;
}

// The attributes of the object and of its faces, outlines and segments.
std::int16_t CopyRecordAttributes(const ObjectRecord* from, ObjectRecord* to) {
  const AttributeTagTable* table = CurrentAttributeTable();
  auto copy = [&](AttributeRing source, AttributeRing* target) -> std::int16_t {
    *target = 0;
    if (source < 1) return 0;
    return CopyAttributes(source, &from->attributes, table, target, &to->attributes, table, kTagAll);
  };
  std::int16_t err = copy(from->ring, &to->ring);
  for (std::int32_t i = 0; !err && i <= from->lastFace && i <= to->lastFace; ++i)
    err = copy(from->faces[i].ring, &to->faces[i].ring);
  for (std::int32_t i = 0; !err && i <= from->lastOutline && i <= to->lastOutline; ++i)
    err = copy(from->outlines[i].ring, &to->outlines[i].ring);
  for (std::int32_t i = 0; !err && i <= from->lastSegment && i <= to->lastSegment; ++i)
    err = copy(from->segments[i].ring, &to->segments[i].ring);
  return err;
}

// A deep copy into an emptied record, attributes included: 1, or 0 with the record emptied.
std::int16_t CopyWholeObject(const ObjectRecord* from, ObjectRecord* to) {
  if (!CopyObject(from, to) || CopyRecordAttributes(from, to)) {
    FreeObjectData(to);
    return 0;
  }
  // Deleted records keep their -1 rings (CopyObject cleared them).
  for (std::int32_t i = 0; i <= from->lastFace; ++i)
    if (from->faces[i].ring == -1) to->faces[i].ring = -1;
  for (std::int32_t i = 0; i <= from->lastOutline; ++i)
    if (from->outlines[i].ring == -1) to->outlines[i].ring = -1;
  // CompactObjectTopology needs the -1 ring to recognise a deleted segment, so a restored copy
  // without it would keep dead segments.
  for (std::int32_t i = 0; i <= from->lastSegment; ++i)
    if (from->segments[i].ring == -1) to->segments[i].ring = -1;
  to->layer = from->layer;
  to->groupNode = from->groupNode;
  to->flagsWord = from->flagsWord;
  to->changeWord = from->changeWord;
  return 1;
}

}  // namespace

std::int16_t DiscardObjectBackup() {
  if (gObjectBackup) {
    FreeObjectData(gObjectBackup);
    delete gObjectBackup;
    gObjectBackup = nullptr;
  }
  return 1;
}

// Answers 1, 0 when the copy fails, or -1 without memory. The previous backup is gone in each
// case.
std::int16_t SaveObjectBackup(ObjectRecord* object) {
  DiscardObjectBackup();
  ObjectRecord* backup = new (std::nothrow) ObjectRecord;
  if (!backup) return -1;
  InitObjectRecord(backup);
  if (!CopyWholeObject(object, backup)) {
    // CopyWholeObject has already emptied the record, so only the record itself is left to free.
    delete backup;
    return 0;
  }
  gObjectBackup = backup;
  return 1;
}

// Puts the saved contents back but keeps the object's present group node and layer, read before
// the record is cleared. Without a backup it answers 1 and changes nothing.
std::int16_t RestoreObjectBackup(ObjectRecord* object) {
  if (!gObjectBackup) return 1;
  const std::int32_t node = object->groupNode;
  const std::int16_t layer = object->layer;
  FreeObjectData(object);
  InitObjectRecord(object);
  const std::int16_t ok = CopyWholeObject(gObjectBackup, object);
  object->groupNode = node;
  object->layer = layer;
  DiscardObjectBackup();
  return ok;
}
