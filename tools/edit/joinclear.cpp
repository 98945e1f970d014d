/*
 * Merges several picked objects into a new one, and deletes objects chosen by their ghosted flag.
 * The join duplicates the first operand and merges the others into that duplicate; the operands
 * are then dealt with by their status routine. Both operations count the undo steps they record
 * and close them with a compound step when there is more than one, so that the whole operation is
 * undone together.
 */
#include "tools/edit/joinclear.h"

#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operands.h"
#include "materials/attributes.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/windows.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "tools/edit/objectcopy.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"


namespace {

constexpr std::int16_t kGenerationErrors = 133;
constexpr std::int16_t kNothingToJoin = 26;
constexpr std::int16_t kControlledJoinQuestion = 9;
constexpr std::int16_t kClearAlert = 137;
constexpr std::int16_t kClearTexts = 1050;

bool Controlled(const ObjectRecord& o) { return o.controls || o.lastControl >= 0 || o.text || o.rounding; }

bool OnLockedLayer(const WindowRecord& w, const ObjectRecord& o) {
  const LayerList* list = w.layers;
  if (!list || o.layer < 0 || o.layer > list->lastLayer) return false;
  // The deleted mark is compared with the whole flags value, not tested as a bit, and such a layer
  // does not count as locked.
  const std::int16_t flags = list->layers[o.layer].flags;
  return flags != kLayerDeleted && (flags & kLayerLocked);
}

}  // namespace

std::int16_t JoinTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 1 && PickTwoOperands(window, h, v, kPickObject) == -1) return 0;
  bool acceptable = w.pickList->last >= 1;
  for (std::int16_t i = 0; acceptable && i <= w.pickList->last; ++i) {
    const PickEntry& e = w.pickList->entries[i];
    acceptable = IsObjectPick(e.kind) || e.kind == kPickGroup;
  }
  if (!acceptable) {
    ShowError(kGenerationErrors, kNothingToJoin);
    return 0;
  }
  // A copy of the picks, so that the loops do not depend on the list while operands are merged and
  // their status is applied.
  const std::vector<PickEntry> entries(w.pickList->entries, w.pickList->entries + w.pickList->last + 1);
  bool asked = false;
  for (const PickEntry& e : entries) {
    if (!IsObjectPick(e.kind) || e.object < 0 || !Controlled(w.project.objects[e.object])) continue;
    // Asked once for the whole join, before anything is changed, so declining leaves nothing to
    // undo.
    if (AskKeepDubiousResult(kControlledJoinQuestion) != 1) return 0;
    asked = true;
    break;
  }
  SpinBusyCursor(0);
  std::int32_t result = -1;
  std::int32_t steps = 0;
  std::int16_t joined = 1;
  bool first = true;
  for (const PickEntry& e : entries) {
    if (!IsObjectPick(e.kind) || e.object < 0) continue;
    if (first) {
      result = DuplicateObject(window, e.object);
      if (result < 0) {
        joined = 0;
        break;
      }
      RecordUndoStep(window, kStepCreated, result);
      steps = 1;
    } else if (MergeObjectInto(window, result, e.object) < 0) {
      joined = 0;
      break;
    }
    SpinBusyCursor(1);
    // With three operands that each record a status step, steps goes 1, 2, 3 and the closing
    // compound spans them. The first operand's compound stays and already holds the creation, so
    // the two count as one.
    const std::int32_t newest = *w.journalNewest;
    ApplyOperandStatus(window, e.object);
    // The status routine joins its step to the step before it. After the first
    // operand that compound goes (only when it was recorded: Keep records nothing),
    // so that one compound closes the whole join.
    if (!first && *w.journalNewest != newest) {
      DiscardLastUndoStep(window);
      ++steps;
    }
    first = false;
  }
  if (result >= 0 && asked) FreeObjectBlocks(&w.project.objects[result], kBlockAll);
  // After a failed merge the part already joined is still closed as one operation and drawn,
  // though the function returns 0.
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  if (result >= 0) DrawNewObjectInViews(window, result);
  ClearPickList(window, w.pickList, 1);
  SpinBusyCursor(2);
  return joined && result >= 0 ? 1 : 0;
}

std::int16_t ClearObjectsByGhosting(std::int16_t window, std::int16_t journal, std::int16_t ghosted,
                                    std::int16_t skipLocked) {
  WindowRecord& w = gWindowRecords[window];
  if (*w.project.lastObject < 0) return 1;
  if (journal && (gWarningOptions & (ghosted ? 1 : 2))) {
    SetCursorKind(kArrowCursorKind);
    unsigned char what[256], where[256], empty[1] = {0};
    GetIndString(what, kClearTexts, ghosted ? 1 : 2);
    GetIndString(where, kClearTexts, 3);
    ParamText(what, where, empty, empty);
    if (RunAlert(kClearAlert, nullptr, 0) != 1) return 0;
  }
  gUndoStepCount = 0;
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) {
    ObjectRecord& o = w.project.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    const bool isGhost = (GetObjectAttributeShort(&o, kTagObjectFlags) & kObjectGhosted) != 0;
    if (isGhost != (ghosted != 0)) continue;
    if (skipLocked && OnLockedLayer(w, o)) continue;
    if (journal) {
      // The step has to be recorded while the object is still whole; its group node and the object
      // itself go afterwards.
      RecordUndoStep(window, kStepObjectRemoved, i);
      ++gUndoStepCount;
    }
    RemoveGroupNode(w.project.groupNodes, w.project.objects[i].groupNode);
    DeleteObject(window, i, 1);
    SpinBusyCursor(1);
  }
  if (journal && gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  return 1;
}
