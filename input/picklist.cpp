#include "input/picklist.h"

#include "model/arrays.h"
#include "shell/leastcalls.h"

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

std::int32_t gPickListDraws = 0;
std::int32_t gPickListErasures = 0;

void ClearPickList(std::int16_t, PickList* list, std::int16_t erase) {
  if (erase && list->last >= 0) ++gPickListErasures;
  list->last = -1;
}

void DrawPickList(std::int16_t, PickList*, std::int16_t, std::int16_t) {
  ++gPickListDraws;
  RecordLeastCall("DrawPickList");
}

void MarkPickedGroupNodes(std::int16_t) {}

void PreHighlight(std::int16_t, std::int16_t mode) { RecordLeastCall(mode < 0 ? "PreHighlight hide" : "PreHighlight show"); }
void ClearPreHighlight(std::int16_t, std::int16_t) { RecordLeastCall("ClearPreHighlight"); }
void SelectAllObjects(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("SelectAllObjects"); }
void SelectByCriteria(std::int16_t) { RecordLeastCall("SelectByCriteria"); }
