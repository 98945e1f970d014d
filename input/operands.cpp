/*
 * Runs the modal pick that gathers a pair of operands of one kind. Progress is measured by
 * recounting the window's pick list after a pick rather than by counting clicks, so entities
 * selected earlier count and a second click on a picked entity takes it back. The shared input
 * kind is switched while the loop runs and restored when it ends.
 */
#include "input/operands.h"

#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"

namespace {

constexpr std::int16_t kPickingInput = 13;

// Entries of the kind, or -1 when a foreign entry was found (the list is cleared).
std::int16_t CountOperands(std::int16_t window, std::int16_t kind) {
  PickList* list = gWindowRecords[window].pickList;
  std::int16_t counted = 0;
  for (std::int16_t i = 0; list && i <= list->last; ++i) {
    // Picking a group also lists its member objects, so those are passed over for groups; another
    // foreign kind voids the whole pick.
    const std::int16_t k = OperandKind(list->entries[i].kind);
    if (k == kind)
      ++counted;
    else if (!(kind == kPickGroup && k == kPickObject)) {
      ClearPickList(window, list, 1);
      return -1;
    }
  }
  return counted;
}

}  // namespace

std::int16_t PickTwoOperands(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t kind) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return -1;
  Point local = WindowLocalPoint(window, h, v);
  if (!PickEntityAtPoint(window, kind, &local, 0)) {
    ShowActiveToolTitle();
    return -1;
  }
  std::int16_t counted = CountOperands(window, kind);
  if (counted < 0) return 0;
  if (counted == 0) return -1;
  // One entity picked beforehand plus this click already makes the pair.
  if (counted == 2) return 1;
  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = kPickingInput;
  if (counted == 1) ShowToolPrompt(-1, -2);
  std::int16_t result = -1;
  for (;;) {
    Point where{};
    const std::int16_t input = TrackToolInput(window, 1, 1, kPickingInput, &where, nullptr, nullptr);
    if (input == kInputCancelled) {
      SysBeep(2);
      result = -1;
      break;
    }
    if (input != kInputPoint || gClickCount != 1) continue;
    if (!PickEntityAtPoint(window, kind, &where, 0)) {
      ShowActiveToolTitle();
      result = -1;
      break;
    }
    const std::int16_t now = CountOperands(window, kind);
    if (now < 0) {
      ShowActiveToolTitle();
      result = 0;
      break;
    }
    if (now == 2) {
      result = 1;
      break;
    }
    // A miss clears a filled list yet still answers 1, so it shows up here as a count of 0.
    if (now == 0) {
      result = -1;
      break;
    }
    if (now == 1 && counted != 1) ShowToolPrompt(-1, -2);
    counted = now;
  }
  gToolInputKind = savedKind;
  return result;
}
