/*
 * Splits picked objects by clearing mate links and letting SeparateObjectIntoParts regroup what is
 * still joined. A click uses the picks already made or makes one, checks each against the mode,
 * sizes the shared gFaceLabels table and then runs one mode routine. The stitch, segment and face
 * modes may cut edges in several objects, but they split just the object of the last entry; the
 * others are relinked afterwards. The undo step count is set aside during the run, so a compound
 * step covers this run's steps alone.
 */
#include "tools/edit/separatetool.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/operationsettings.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/roundstitch.h"
#include "solids/separate.h"
#include "tools/generate/derivsurfaces.h"

namespace {

constexpr std::int16_t kSeparateErrors = 133;
constexpr std::int16_t kSeparateStitchErrors = 138;
constexpr std::int16_t kSeparateNothingPicked = 25;
constexpr std::int16_t kSeparateNotObject = 49;
constexpr std::int16_t kSeparateNotDoubleSegment = 50;
constexpr std::int16_t kSeparateNotFace = 51;
constexpr std::int16_t kSeparateNoStitch = 31;

ObjectRecord& separateObject(std::int16_t window, std::int32_t object) {
  return gWindowRecords[window].project.objects[object];
}

PickList* separatePicks(std::int16_t window) { return gWindowRecords[window].pickList; }

// The mate's link is cleared only when it points back at s, so a segment paired with some other
// edge keeps its partner.
void cutEdge(ObjectRecord* o, std::int32_t s) {
  const std::int32_t m = o->segments[s].mate;
  if (m >= 0 && m <= o->lastSegment && o->segments[m].mate == s) o->segments[m].mate = -1;
  o->segments[s].mate = -1;
}

// The mode's entry check: the pick level it picks at and whether an entry fits.
std::int16_t separatePickLevel(std::uint8_t mode) {
  return mode == 0 ? kPickObject : mode == 3 ? kPickFace : kPickSegment;
}

// Answers 0 for a fitting entry, else the message number to show. The segment modes need a live
// mate, since an edge with one side has nothing to be cut from. Mode 0 lets group entries through,
// and SeparateVolumes passes over them.
std::int16_t separateEntryError(std::int16_t window, std::uint8_t mode, const PickEntry& e) {
  if (mode == 0) return e.kind == kPickObject || e.kind == kPickAreaObject || e.kind == kPickGroup ? 0 : kSeparateNotObject;
  if (mode == 3) return e.kind == kPickFace && e.object >= 0 ? 0 : kSeparateNotFace;
  if (e.kind != kPickSegment || e.object < 0) return kSeparateNotDoubleSegment;
  const ObjectRecord& o = separateObject(window, e.object);
  if (e.subEntity < 0 || e.subEntity > o.lastSegment || o.segments[e.subEntity].mate < 0) return kSeparateNotDoubleSegment;
  return 0;
}

}  // namespace

void SeparateVolumes(std::int16_t window, std::int32_t* count) {
  const PickList* list = separatePicks(window);
  // The indices are gathered before the first split, so the loop does not read the pick list while
  // objects are being divided.
  std::vector<std::int32_t> objects;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if ((e.kind == kPickObject || e.kind == kPickAreaObject) && e.object >= 0) objects.push_back(e.object);
  }
  for (std::int32_t object : objects)
    if (ObjectSlotInUse(&separateObject(window, object))) SeparateObjectIntoParts(window, object, count);
}

// Relinks the mates of every object whose edges were cut and that was not split:
// no object is left without its mates.
void separateRelinkCut(std::int16_t window, const std::vector<std::int32_t>& cut, std::int32_t split) {
  // With split -1 no object matches, so after a failure each cut object still in use is relinked.
  for (std::int32_t object : cut)
    if (object != split && ObjectSlotInUse(&separateObject(window, object)))
      RelinkAllMateSegments(&separateObject(window, object));
}

void SeparateAlongStitch(std::int16_t window, std::int32_t* count) {
  const std::vector<PickEntry> entries(separatePicks(window)->entries,
                                       separatePicks(window)->entries + separatePicks(window)->last + 1);
  std::vector<std::int32_t> cut;
  bool ok = true;
  for (const PickEntry& e : entries) {
    std::int16_t notFound = 0;
    // A stitch that is not found ends the loop with a break rather than a return, so that the
    // stitch table is still freed and the objects cut by earlier entries are still relinked.
    if (!IdentifyStitch(window, e.object, e.subEntity, &notFound)) {
      if (notFound) ShowError(kSeparateStitchErrors, kSeparateNoStitch);
      ok = false;
      break;
    }
    ObjectRecord* o = &separateObject(window, e.object);
    for (std::int32_t r = 0; r <= gStitchLastRow; ++r)
      if (gStitchTable[r].state == 2) cutEdge(o, gStitchTable[r].segment);
    if (std::find(cut.begin(), cut.end(), e.object) == cut.end()) cut.push_back(e.object);
  }
  FreeStitchTable();
  const std::int32_t last = entries.empty() ? -1 : entries.back().object;
  if (ok && last >= 0) SeparateObjectIntoParts(window, last, count);
  separateRelinkCut(window, cut, ok ? last : -1);
}

void SeparateAlongSelectedSegments(std::int16_t window, std::int32_t* count) {
  PickList* list = separatePicks(window);
  // Both sides of one edge picked: the edge is used once.
  for (std::int16_t i = 1; i <= list->last;) {
    // Segments 12 and 40 of one object being mates, entry 1 (40) finds its mate 12 in entry 0 and
    // is removed. The index stays put after a removal, so whichever entry then stands there is
    // tested too.
    const PickEntry& e = list->entries[i];
    const std::int32_t mate = separateObject(window, e.object).segments[e.subEntity].mate;
    bool twin = false;
    for (std::int16_t k = 0; k < i && !twin; ++k)
      twin = list->entries[k].object == e.object && list->entries[k].subEntity == mate;
    if (twin)
      RemoveFromPickList(window, list, i);
    else
      ++i;
  }
  list = separatePicks(window);
  const std::vector<PickEntry> entries(list->entries, list->entries + list->last + 1);
  std::vector<std::int32_t> cut;
  bool ok = true;
  const std::int16_t n = static_cast<std::int16_t>(entries.size());
  for (std::int16_t j = 0; j < n; ++j) {
    const PickEntry& e = entries[j];
    // Noted before the chain is cut, so the object is relinked even when the chaining fails.
    if (std::find(cut.begin(), cut.end(), e.object) == cut.end()) cut.push_back(e.object);
    const std::int32_t r = ChainSelectedSegments(window, e.object, e.subEntity, j, n, 1);
    // A negative answer stops the split only at the last entry; for earlier entries the loop goes
    // on.
    if (r < 0 && j == n - 1) ok = false;
  }
  const std::int32_t last = entries.empty() ? -1 : entries.back().object;
  if (ok && last >= 0) SeparateObjectIntoParts(window, last, count);
  separateRelinkCut(window, cut, ok ? last : -1);
}

void SeparateAtFaceBoundary(std::int16_t window, std::int32_t* count) {
  const PickList* list = separatePicks(window);
  const std::vector<PickEntry> entries(list->entries, list->entries + list->last + 1);
  std::vector<std::int32_t> cut;
  // Tells whether the face is among the picks, so that an edge between two picked faces stays
  // joined. With faces 3 and 4 picked, the edge they share is kept and one between 4 and 7 is cut.
  auto picked = [&](std::int32_t object, std::int32_t face) {
    for (const PickEntry& e : entries)
      if (e.object == object && e.subEntity == face) return true;
    return false;
  };
  for (const PickEntry& e : entries) {
    ObjectRecord* o = &separateObject(window, e.object);
    if (e.subEntity < 0 || e.subEntity > o->lastFace) continue;
    if (std::find(cut.begin(), cut.end(), e.object) == cut.end()) cut.push_back(e.object);
    separate::forEachFaceSegment(o, e.subEntity, [&](std::int32_t s) {
      const std::int32_t m = o->segments[s].mate;
      if (m >= 0 && !picked(e.object, separate::segmentFace(o, m))) cutEdge(o, s);
    });
  }
  const std::int32_t last = entries.empty() ? -1 : entries.back().object;
  if (last >= 0) SeparateObjectIntoParts(window, last, count);
  separateRelinkCut(window, cut, last);
}

std::int16_t SeparateTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const std::uint8_t mode = gSeparateMode <= 3 ? gSeparateMode : 0;
  // Remembers whether this click made the pick: on an error only such a pick is cleared, and picks
  // made beforehand stay for another try.
  const bool pickedHere = w.pickList->last < 0;
  if (pickedHere) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, separatePickLevel(mode), &local, 0);
  }
  if (w.pickList->last < 0) {
    ShowError(kSeparateErrors, kSeparateNothingPicked);
    return 0;
  }
  std::int32_t largestFace = 0;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry& e = w.pickList->entries[i];
    if (const std::int16_t error = separateEntryError(window, mode, e)) {
      ShowError(kSeparateErrors, error);
      if (pickedHere) ClearPickList(window, w.pickList, 1);
      return 0;
    }
    if (e.object >= 0) largestFace = std::max(largestFace, separateObject(window, e.object).lastFace);
  }
  SpinBusyCursor(0);
  try {
    // One table serves every object of the run, so it is sized by the highest face index among
    // them: a largest index of 11 gives 16 labels.
    gFaceLabels.assign(static_cast<std::size_t>(largestFace) + 5, kUnlabelledFace);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(1080, 0);
    if (pickedHere) ClearPickList(window, w.pickList, 1);
    SpinBusyCursor(2);
    return 0;
  }
  // Counting restarts at 0 for the compound step below, and the caller's count is put back
  // afterwards.
  const std::int32_t steps = gUndoStepCount;
  gUndoStepCount = 0;
  std::int32_t count = 0;
  switch (mode) {
    case 1: SeparateAlongStitch(window, &count); break;
    case 2: SeparateAlongSelectedSegments(window, &count); break;
    case 3: SeparateAtFaceBoundary(window, &count); break;
    default: SeparateVolumes(window, &count); break;
  }
  if (count > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  gUndoStepCount = steps;
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  SpinBusyCursor(2);
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
  std::vector<std::int32_t>().swap(gFaceLabels);
  return 1;
}
