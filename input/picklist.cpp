#include "input/picklist.h"

#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"

std::int16_t AppendShortToList(ShortList* list, std::int16_t value) {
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

void ClearPickList(std::int16_t, PickList* list, std::int16_t erase) {
  if (erase && list->last >= 0) ++gPickListErasures;
  list->last = -1;
}

std::int16_t IsObjectPickable(std::int16_t slot, std::int32_t object, std::int16_t, std::int16_t* reason) {
  const WindowRecord& w = gWindowRecords[slot];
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

void MarkPickedGroupNodes(std::int16_t) {}

void UpdateSelectionMenuItems() {}
