/*
 * Keeps a window's pick list as a packed array in which `last` is the index of the final entry and
 * -1 means empty. Adding stamps each entry with a rising pick order, removal closes the gap, and
 * the range sort restores that order on the current window's list. The pre-highlight and select
 * functions at the end only record that they were called.
 */
#include "input/picklist.h"

#include <algorithm>

#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

std::int16_t AppendShortToList(ShortList* list, std::int16_t value) {
  // `last` + 1 is the number of values held, so with capacity 10 and `last` 9 the array is full
  // and must grow before the write.
  if (list->last + 1 >= list->capacity) {
    if (list->last + 10 >= kSixteenBitLimit) {
      gInternalLimitFlag = 1;
      return 0;
    }
    if (GrowArray16(&list->values, &list->capacity, sizeof(std::int16_t), 10)) return 0;
  }
  list->values[++list->last] = value;
  return 1;
}

std::int32_t gPickListErasures = 0;

// Only `last` is reset; the entries array and its capacity stay for reuse. The erasure count rises
// only for a list that held something.
void ClearPickList(std::int16_t, PickList* list, std::int16_t erase) {
  if (erase && list->last >= 0) ++gPickListErasures;
  list->last = -1;
}

std::int16_t IsObjectPickable(std::int16_t slot, std::int32_t object, std::int16_t, std::int16_t* reason) {
  const WindowRecord& w = gWindowRecords[slot];
  // The range test must come before the slot test, which indexes the objects array.
  bool exists = w.project.lastObject && object >= 0 && object <= *w.project.lastObject &&
                ObjectSlotInUse(&w.project.objects[object]);
  if (!exists && reason) *reason = 0;
  return exists ? 1 : 0;
}

std::int16_t GroupPickEntry(std::int16_t, std::int32_t) { return -1; }

void RemoveFromPickList(PickList* list, std::int16_t index) {
  if (!list || index < 0 || index > list->last) return;
  for (std::int16_t i = index; i < list->last; ++i) list->entries[i] = list->entries[i + 1];
  --list->last;
}

void DropGhostedFromPickList(std::int16_t window, PickList* list) {
  if (!list || !gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  const ProjectModel& p = gWindowRecords[window].project;
  // Runs from the end because a removal shifts later entries down, and those have already been
  // tested. Group entries, with object -1, are skipped.
  for (std::int16_t i = list->last; i >= 0; --i) {
    std::int32_t object = list->entries[i].object;
    if (object < 0 || !p.lastObject || object > *p.lastObject) continue;
    // Ghosted (1) and hidden (8) bits of the object's flags attribute.
    if (GetObjectAttributeShort(&p.objects[object], kTagObjectFlags) & (1 | 8)) RemoveFromPickList(list, i);
  }
}


std::int16_t AddToPickList(std::int16_t, PickList* list, const std::int32_t click[2], std::int16_t kind,
                           std::int32_t object, std::int32_t subEntity, std::int16_t* index) {
  std::int16_t order = 0;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind == kind && e.object == object && e.subEntity == subEntity) {
      if (index) *index = i;
      return 0;
    }
    // One above the highest order present, not the entry count: with orders 0 and 2 left after a
    // removal, the new entry gets 3.
    order = std::max<std::int16_t>(order, static_cast<std::int16_t>(e.pickOrder + 1));
  }
  // Growing comes before the reference is taken, since it may move the array. On failure the list
  // and `index` are untouched.
  if (GrowPickList(list, 1)) return -1;
  PickEntry& e = list->entries[++list->last];
  e = PickEntry{};
  e.kind = kind;
  e.object = object;
  e.pickOrder = order;
  e.subEntity = subEntity;
  e.link = -1;
  if (click) {
    e.click1[0] = click[0];
    e.click1[1] = click[1];
  }
  if (index) *index = list->last;
  return 1;
}

std::int16_t QuickSortRange(std::int16_t lo, std::int16_t hi) {
  if (gCurrentWindow < 0 || !gWindowRecords) return 1;
  PickList* list = gWindowRecords[gCurrentWindow].pickList;
  if (!list || lo < 0 || hi > list->last || lo >= hi) return 1;
  // `hi` is inclusive, hence the + 1 for the end pointer.
  std::stable_sort(list->entries + lo, list->entries + hi + 1,
                   [](const PickEntry& a, const PickEntry& b) { return a.pickOrder < b.pickOrder; });
  return 1;
}
void PreHighlight(std::int16_t, std::int16_t mode) { RecordLeastCall(mode < 0 ? "PreHighlight hide" : "PreHighlight show"); }
void ClearPreHighlight(std::int16_t, std::int16_t) { RecordLeastCall("ClearPreHighlight"); }
void SelectAllObjects(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("SelectAllObjects"); }
void SelectByCriteria(std::int16_t) { RecordLeastCall("SelectByCriteria"); }
