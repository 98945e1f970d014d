/*
 * Takes two picked objects from a click or an existing selection, checks them, and sends them to
 * an engine chosen by the mode and by the second object's outline class. The checks run in the
 * order pick position, count, entity and combination, except that a group is refused before them
 * all, and the first failure decides the message. Each way out goes through one closing lambda,
 * which settles the pick list, the undo count and the cursor.
 */
#include "tools/solids/trimsplittool.h"

#include "base/busy.h"
#include "base/errors.h"
#include "base/quicksort.h"
#include "input/operands.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/solidoptions.h"
#include "solids/stitch.h"
#include "solids/trimsplit.h"

namespace {

constexpr std::int16_t kTrimErrors = 139;
constexpr std::int16_t kTrimBadEntity = 20;
constexpr std::int16_t kTrimBadCount = 21;
constexpr std::int16_t kTrimBadCombination = 22;
constexpr std::int16_t kTrimNoPickPoint = 42;

ObjectRecord& trimObject(std::int16_t window, std::int32_t i) { return gWindowRecords[window].project.objects[i]; }

// The classes of the second object: 2 several outlines, 1 one closed outline, 0 an open line.
std::int16_t trimObjectClass(const ObjectRecord& o) {
  // lastOutline is an index, so 1 already means two outlines.
  if (o.lastOutline > 0) return 2;
  if (o.lastOutline < 0) return -1;
  const std::int32_t first = o.outlines[0].firstSegment;
  return first >= 0 && o.segments[first].previous < 0 ? 0 : 1;
}

bool trimIsOpenLine(const ObjectRecord& o) { return trimObjectClass(o) == 0; }

}  // namespace

std::int32_t DoTrimSplitStitchTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  // The count is zeroed so that done sees only this run's steps: a count of 3 becomes one compound
  // step of 3, and the caller's count comes back afterwards.
  const std::int32_t steps = gUndoStepCount;
  gUndoStepCount = 0;
  const bool preselected = w.pickList->last >= 1;
  auto done = [&](std::int32_t result, bool clear) {
    if (clear) ClearPickList(window, gWindowRecords[window].pickList, 1);
    if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
    gUndoStepCount = steps;
    SpinBusyCursor(2);
    return result;
  };
  // A picked group is refused before any click is taken: the object pick of the click
  // would drop it from the list and leave the wrong message.
  bool group = false;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) group = group || w.pickList->entries[i].kind == kPickGroup;
  if (!preselected && !group) {
    if (PickTwoOperands(window, h, v, kPickObject) < 0) return done(-1, true);
  }
  const PickList* list = gWindowRecords[window].pickList;
  std::int16_t error = group ? kTrimBadEntity : 0;
  for (std::int16_t i = 0; i <= list->last && !error; ++i) {
    const PickEntry& e = list->entries[i];
    // An entry with subEntity 1 and four zero coordinates counts as having no click position, like
    // a negative subEntity.
    const bool selectAll = e.subEntity == 1 && e.click1[0] == 0 && e.click1[1] == 0 && e.click2[0] == 0 &&
                           e.click2[1] == 0;
    if (e.kind == kPickAreaObject || (e.kind == kPickObject && (e.subEntity < 0 || selectAll)))
      error = kTrimNoPickPoint;
  }
  if (!error && list->last != 1) error = kTrimBadCount;
  for (std::int16_t i = 0; i <= list->last && !error; ++i)
    if (!IsObjectPick(list->entries[i].kind) || list->entries[i].object < 0) error = kTrimBadEntity;
  if (error) {
    ShowError(kTrimErrors, error);
    // Objects selected beforehand stay picked here; the combination errors below clear the list
    // either way.
    return done(-1, !preselected && !group);
  }
  // Entries 0 and 1 become first and second operand, so the sort must come before they are read.
  QuickSortRange(0, list->last, PartitionPickListByOrder);
  list = gWindowRecords[window].pickList;
  const std::int32_t first = list->entries[0].object, second = list->entries[1].object;
  if (trimIsOpenLine(trimObject(window, first))) {
    ShowError(kTrimErrors, kTrimBadCombination);
    return done(-1, true);
  }
  const std::int16_t kind = trimObjectClass(trimObject(window, second));
  const std::int16_t mode = gTrimSplitStitchMode;
  SpinBusyCursor(0);
  std::int32_t result;
  // Class 1 suits both engine groups, 2 only the first and 0 only the second, so mode 3 with an
  // open line is refused; mode 10 takes every class.
  if ((mode <= 5 || mode == 9) && (kind == 1 || kind == 2)) {
    result = TrimSplitWithObjects(window, first, second, mode, 0);
  } else if (mode >= 6 && mode <= 8 && (kind == 0 || kind == 1)) {
    result = TrimSplitWithLine(window, first, second, mode);
  } else if (mode == 10) {
    result = StitchObjects(window, first, second);
  } else {
    ShowError(kTrimErrors, kTrimBadCombination);
    return done(-1, true);
  }
  if (result >= 0) {
    ApplyOperandStatus(window, first);
    ApplyOperandStatus(window, second);
  }
  return done(result, true);
}
