#include "input/picking.h"

#include "input/picklist.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

std::int16_t gCurrentPickLevel = 4;

std::deque<ScriptedPick>& ScriptedPicks() {
  static std::deque<ScriptedPick> picks;
  return picks;
}

std::int16_t PickEntityAtPoint(std::int16_t window, std::int16_t, Point point, std::int16_t) {
  PickList* list = gWindowRecords[window].pickList;
  ScriptedPick pick{0, -1, -1};
  if (!ScriptedPicks().empty()) {
    pick = ScriptedPicks().front();
    ScriptedPicks().pop_front();
  }
  if (pick.object < 0) {
    ClearPickList(window, list, 1);
    return 0;
  }
  const std::int32_t click[2] = {point.h, point.v};
  std::int16_t index = -1;
  std::int16_t added = AddToPickList(window, list, click, pick.kind, pick.object, pick.subEntity, &index);
  if (added < 0) return 0;
  if (added == 0) {
    // Picked again: taken out of the selection.
    for (std::int16_t i = index; i < list->last; ++i) list->entries[i] = list->entries[i + 1];
    --list->last;
  }
  return 1;
}

std::int16_t PickAxisLine(std::int16_t, std::int32_t, std::int32_t, std::int16_t* plane, std::int16_t) {
  if (plane) *plane = -1;
  return -1;
}

void RubberBandImageInput(std::int16_t, Rect*, std::int16_t) { RecordLeastCall("RubberBandImageInput"); }
