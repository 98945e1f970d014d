#include "solids/operands.h"

#include "input/picking.h"
#include "input/picklist.h"
#include "model/windows.h"

std::int16_t PickTwoOperands(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t kind) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return 0;
  for (int k = 0; k < 2; ++k)
    if (!PickEntityAtPoint(slot, kind, Point{x, y}, 0)) return 0;
  const PickList* list = gWindowRecords[slot].pickList;
  std::int16_t picked = 0;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    std::int16_t k = list->entries[i].kind;
    if (k == kind || (kind == kPickGroup && k == kPickObject)) ++picked;
  }
  return picked >= 2 ? 1 : 0;
}
