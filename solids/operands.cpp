/*
 * Picks an entity at the given click, waits for a second click and picks again, then decides
 * success by counting matching entries in the window's pick list.
 */
#include "solids/operands.h"

#include "input/picking.h"
#include "input/picklist.h"
#include "model/windows.h"
#include "shell/toolinput.h"

std::int16_t PickTwoOperands(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t kind) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return 0;
  // The first operand under the click, the second under the next click.
  Point local = WindowLocalPoint(slot, x, y);
  if (!PickEntityAtPoint(slot, kind, &local, 0)) return 0;
  Point second{};
  const std::int16_t input = TrackToolInput(slot, 1, 0, 13, &second, nullptr, nullptr);
  // Any input but a point abandons the pair; the first pick is not undone here.
  if (input != kInputPoint) return -1;
  if (!PickEntityAtPoint(slot, kind, &second, 0)) return 0;
  const PickList* list = gWindowRecords[slot].pickList;
  std::int16_t picked = 0;
  // last is an index, so it is included; no list counts as zero.
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    std::int16_t k = list->entries[i].kind;
    if (k == kind || (kind == kPickGroup && k == kPickObject)) ++picked;
  }
  return picked >= 2 ? 1 : 0;
}
