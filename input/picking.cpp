#include "input/picking.h"

#include <string>

#include "input/pickcalls.h"
#include "input/picklist.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "shell/leastcalls.h"
#include "shell/tooldispatch.h"
#include "ui/busy.h"
#include "ui/dialogkit.h"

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

std::int16_t PickAxisLine(std::int16_t window, std::int32_t x, std::int32_t y, std::int16_t* plane,
                          std::int16_t kinds) {
  return FindAxisLineNear(window, x, y, plane, kinds);
}

void RubberBandImageInput(std::int16_t, Rect*, std::int16_t) { RecordLeastCall("RubberBandImageInput"); }

namespace {

// Tools that take plain text objects, and tools that take symbol instances.
bool TakesPlainText(std::int16_t tool) {
  return tool == 190 || (tool >= 230 && tool <= 238) || (tool >= 240 && tool <= 244) || (tool >= 250 && tool <= 254) ||
         tool == 290 || tool == 291 || (tool >= 293 && tool <= 298) || (tool >= 300 && tool <= 303) ||
         (tool >= 314 && tool <= 316) || tool == 318 || (tool >= 322 && tool <= 327) || tool == 330 || tool == 345 ||
         tool == 360 || tool == 361 || tool == 365 || tool == 366;
}

bool TakesSymbols(std::int16_t tool) {
  return tool == 190 || (tool >= 230 && tool <= 238) || (tool >= 240 && tool <= 244) || (tool >= 250 && tool <= 254) ||
         tool == 290 || tool == 291 || (tool >= 293 && tool <= 298) || (tool >= 300 && tool <= 303) ||
         (tool >= 314 && tool <= 316) || tool == 318 || tool == 319 || (tool >= 322 && tool <= 328) || tool == 330 ||
         tool == 345 || tool == 360 || tool == 365 || tool == 366 || tool == 372 || tool == 373;
}

}  // namespace

std::int16_t CheckToolOperandKinds(WindowRecord* window) {
  if (!window || window->kind != kModelWindowKind || !window->pickList || !window->project.objects) return 1;
  const PickList* list = window->pickList;
  const std::int32_t count = window->project.lastObject ? *window->project.lastObject + 1 : 0;
  const bool text = TakesPlainText(gActiveToolId);
  const bool symbols = TakesSymbols(gActiveToolId);
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.kind != kPickObject || e.object < 0 || e.object >= count) continue;
    const ObjectRecord& o = window->project.objects[e.object];
    std::int16_t alert = 0;
    if (!text && o.text && (o.text->kind & 0x3F) < 2) alert = 167;
    else if (!symbols && o.symbol) alert = 171;
    if (alert) {
      SetCursorKind(kArrowCursorKind);
      ShowAlert(alert, 0);
      return 0;
    }
  }
  return 1;
}

void PickEntitiesInArea(std::int16_t, std::int16_t level, const Point*, std::int16_t) {
  RecordLeastCall(("PickEntitiesInArea " + std::to_string(level)).c_str());
}
