/*
 * Runs a Boolean operation along the pick list, feeding each pair's result in as the first operand
 * of the next pair. The list is checked, filled by prompting if short, and sorted; then each pair
 * is classified, combined, journalled and drawn. Two marks taken before each pair, the last object
 * index and the undo step count, let a failing pair be removed without touching the pairs before
 * it. Operands are changed only once the pair's result exists, and the steps of the whole run are
 * closed into one at the end.
 */
#include "tools/solids/booleantools.h"

#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operands.h"
#include "materials/attributes.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/solidbool.h"
#include "solids/surfacebool.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kBooleanErrors = 132;
constexpr std::int16_t kSingleOperand = 1;
constexpr std::int16_t kNotAnObject = 2;
constexpr std::int16_t kMixedOperands = 3;
constexpr std::int16_t kNullResult = 10;

// The pick list holds objects only (clicked or framed); a foreign entry clears the list.
bool OnlyObjectsPicked(std::int16_t window) {
  PickList* list = gWindowRecords[window].pickList;
  // last is an index, -1 when the list is empty, so an empty list passes and the caller goes on to
  // ask for operands.
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (!IsObjectPick(list->entries[i].kind) || list->entries[i].object < 0) return false;
  return true;
}

// Objects made after `before`, with their group nodes, so that no object outlives
// the steps discarded with it.
void DeleteObjectsAbove(std::int16_t window, std::int32_t before) {
  ProjectModel& project = gWindowRecords[window].project;
  for (std::int32_t i = *project.lastObject; i > before; --i) {
    ObjectRecord& o = project.objects[i];
    if (!ObjectSlotInUse(&o)) continue;
    // The node number is read from the object's record, so the node goes before the object does.
    if (o.groupNode >= 0) RemoveGroupNode(project.groupNodes, o.groupNode);
    DeleteObject(window, i, 1);
  }
}

}  // namespace

// One pass notes whether any live segment is unmated and whether any is mated. Six mated segments
// give 2; unmate one and both flags are set, which gives 0.
std::int16_t ClassifyBooleanOperand(std::int16_t window, std::int32_t object) {
  const ProjectModel& project = gWindowRecords[window].project;
  if (object < 0 || object > *project.lastObject) return 0;
  const ObjectRecord& o = project.objects[object];
  bool free = false, mated = false;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    // A negative start point marks a slot to ignore; its mate must not count.
    if (o.segments[s].startPoint < 0) continue;
    (o.segments[s].mate < 0 ? free : mated) = true;
  }
  if (free == mated) return 0;  // mixed, or no segments
  return free ? 1 : 2;
}

// operation runs from 0 (union) to 3 (split), the tool number less 222. A failure in a later pair
// ends the chain but leaves the earlier pairs done.
std::int16_t DoBooleanTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t operation) {
  WindowRecord& w = gWindowRecords[window];
  if (!OnlyObjectsPicked(window)) {
    ClearPickList(window, w.pickList, 1);
    ShowError(kBooleanErrors, kNotAnObject);
    return -1;
  }
  // Fewer than two entries. A negative answer from the picking ends silently, zero with a message.
  if (w.pickList->last < 1) {
    const std::int16_t picked = PickTwoOperands(window, h, v, kPickObject);
    if (picked < 0) return -1;
    if (picked == 0) {
      ShowError(kBooleanErrors, kSingleOperand);
      return -1;
    }
  }
  if (w.pickList->last < 1) {
    ShowError(kBooleanErrors, kSingleOperand);
    return -1;
  }
  // Order decides the outcome of a difference: o1, o2, o3 must give (o1 - o2) - o3.
  QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);

  SpinBusyCursor(0);
  gUndoStepCount = 0;
  std::int16_t answer = 1;
  std::int32_t carried = -1;  // the previous pair's result; -1 none yet
  // A separate flag is needed because a result can be negative without the pair having failed.
  bool haveCarried = false;
  // Deleting operands may touch the list: the pairs come from a copy.
  const std::vector<PickEntry> entries(w.pickList->entries, w.pickList->entries + w.pickList->last + 1);
  // Three entries make two passes: entries 0 and 1, then the carried result and entry 2.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const PickEntry& a = entries[i];
    const PickEntry& b = entries[i + 1];
    // A result of -2 or less is accepted as null and becomes an error only here, when another pair
    // still needs it as an operand.
    if (haveCarried && carried <= -2) {
      ShowError(kBooleanErrors, kNullResult);
      answer = -1;
      break;
    }
    const std::int32_t first = haveCarried ? carried : a.object;
    const std::int32_t second = b.object;
    // The carried result is classified afresh, so an intermediate object with mixed segments stops
    // the chain.
    const std::int16_t kind1 = IsObjectPick(a.kind) ? ClassifyBooleanOperand(window, first) : 0;
    const std::int16_t kind2 = IsObjectPick(b.kind) ? ClassifyBooleanOperand(window, second) : 0;
    if (!kind1 || !kind2) {
      ShowError(kBooleanErrors, kNotAnObject);
      answer = -1;
      break;
    }
    if (kind1 != kind2) {
      ShowError(kBooleanErrors, kMixedOperands);
      answer = -1;
      break;
    }
    const std::int32_t lastBefore = *w.project.lastObject;
    const std::int32_t stepsBefore = gUndoStepCount;
    std::int32_t result;
    if (kind1 == 1) {
      result = BooleanSurfaceObjects(window, operation, first, second, 1);
    } else {
      gSingleResultObject = 0;
      std::int32_t extra1 = -1, extra2 = -1;
      result = BooleanSolidObjects(window, operation, first, second, static_cast<std::int16_t>(operation + 222),
                                   &extra1, &extra2);
    }
    SpinBusyCursor(1);
    // Only -1 is failure. No operand has been changed yet, so deleting the new objects and
    // discarding their steps is enough.
    if (result == -1) {
      DeleteObjectsAbove(window, lastBefore);
      for (; gUndoStepCount > stepsBefore; --gUndoStepCount) DiscardLastUndoStep(window);
      answer = -1;
      break;
    }
    // An operand changes only after its step is written. A step refused its memory gives
    // the whole tool step up (its guard undoes back to its mark); one the journal cannot
    // take for another cause ends the chain here: the operands changed for this pair come
    // back from their steps, and the pair's result goes with the steps that made it.
    const bool firstGone = gOperandStatusOption == 2;
    // With deletion chosen, the operand loop already removes the carried object as first;
    // otherwise it needs its own removal.
    const bool dropCarried = haveCarried && !firstGone;
    const bool journal = JournalTakesSteps(window);
    // Counts just the steps the journal took, so with journalling off nothing is undone below.
    std::int32_t applied = 0;
    bool journalled = true;
    if (gOperandStatusOption == 1 || gOperandStatusOption == 2) {
      for (std::int32_t operand : {first, second}) {
        journalled = JournalStepWithinMemory(window, firstGone ? kStepObjectRemoved : kStepObjectChanged, operand);
        if (!journalled) break;
        ++gUndoStepCount;
        applied += journal;
        if (firstGone) {
          RemoveGroupNode(w.project.groupNodes, w.project.objects[operand].groupNode);
          DeleteObject(window, operand, 1);
        } else {
          SetObjectFlags(&w.project.objects[operand], 1, kObjectGhosted);
          RedrawObjectInViews(window, operand, 4);
        }
      }
    }
    if (journalled && dropCarried) {
      // An intermediate result of the chain.
      if ((journalled = JournalStepWithinMemory(window, kStepObjectRemoved, first))) {
        ++gUndoStepCount;
        applied += journal;
        RemoveGroupNode(w.project.groupNodes, w.project.objects[first].groupNode);
        DeleteObject(window, first, 0);
      }
    }
    if (!journalled) {
      // Undo comes first, to bring the operands back, and lowers both counters; what remains above
      // the mark are the Boolean's own steps. With a mark of 2, one step from the Boolean and one
      // from an operand, the count goes from 4 to 3 by undoing, then to 2 by discarding.
      for (; applied > 0; --applied, --gUndoStepCount) UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
      DeleteObjectsAbove(window, lastBefore);
      for (; gUndoStepCount > stepsBefore; --gUndoStepCount) DiscardLastUndoStep(window);
      answer = -1;
      break;
    }
    // Split, operation 3, is drawn by walking every object made since the mark, not just the one
    // returned. On the other branch a null result draws nothing.
    if (gNewObjectStatusOption == 1 || operation >= 3) {
      for (std::int32_t k = *w.project.lastObject; k > lastBefore; --k) {
        if (!ObjectSlotInUse(&w.project.objects[k])) continue;
        DrawNewObjectInViews(window, k);
        ConsolidateTextureMappings(&w.project.objects[k]);
      }
    } else if (result >= 0) {
      DrawNewObjectInViews(window, result);
    }
    carried = result;
    haveCarried = true;
  }
  ClearPickList(window, w.pickList, gOperandStatusOption == 2 ? 0 : 1);
  SpinBusyCursor(2);
  // Reached after a break too, so the pairs completed before a failure still undo together. A
  // single step needs no wrapper.
  if (gUndoStepCount > 1) RecordUndoStepWithinMemory(window, kStepCompound, gUndoStepCount);
  return answer;
}
