/*
 * Runs the parallel engine over the pick list, or over what lies under the click when the list is
 * empty. A picked segment, outline or face is first copied out as a temporary object, so that the
 * engine gets a whole object, and the copy is deleted after the call. gUndoStepCount is reset
 * first and read at the end to group several steps into one.
 */
#include "tools/edit/paralleltool.h"

#include "base/busy.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/generationsettings.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/parallel.h"
#include "solids/sweepcopies.h"

std::int16_t DoParallelObjectsTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  gUndoStepCount = 0;
  const bool pickedHere = w.pickList->last < 0;
  if (pickedHere) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
  } else {
    RecordSelectionStep(window);
  }
  SpinBusyCursor(0);
  bool made = false, copyFailed = false;
  for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
    const PickEntry entry = w.pickList->entries[e];
    if (entry.object < 0) continue;
    // A point ends the whole operation. A pick made by this click is cleared, while an earlier
    // selection is kept.
    if (entry.kind == kPickPoint) {
      if (pickedHere) ClearPickList(window, w.pickList, 1);
      ShowError(kGenerationMessages, 4);
      SpinBusyCursor(2);
      return -1;
    }
    // The engine works on operand, and temporary is what gets deleted. It stays -1 for a whole
    // object, so the user's own object is never removed.
    std::int32_t operand = entry.object, temporary = -1;
    if (entry.kind == kPickSegment || entry.kind == kPickOutline || entry.kind == kPickFace) {
      std::int32_t count = 0, outlines = 0;
      std::int16_t closed = 0;
      temporary = entry.kind == kPickSegment ? CopySegmentAsLine(window, entry.object, entry.subEntity)
                  : entry.kind == kPickOutline
                      ? CopyOutlineAsObject(window, entry.object, entry.subEntity, &count, &closed)
                      : CopyFaceAsObject(window, entry.object, entry.subEntity, &count, &closed, &outlines);
      if (temporary < 0) {
        copyFailed = true;
        break;
      }
      operand = temporary;
    }
    std::int16_t code = 0;
    const std::int32_t result = gParallelOptions.kind == 0 ? MakeSingleParallel(window, operand, &code, true, true)
                                                           : MakeDoubleParallel(window, operand, &code);
    if (temporary >= 0) DeleteTemporaryObject(window, temporary);
    if (result >= 0) {
      made = true;
      // Applied to the picked object, since the operand may be the temporary copy that has just
      // been deleted.
      ApplyOperandStatus(window, entry.object);
    } else if (result == -1 && code > 0 && code != 38) {
      ShowError(kGenerationMessages, code);
    }
    // Stopped by the user, or out of memory: the later entries are left alone.
    if (result == -2 || code == kParallelAborted) break;
  }
  // A pick made by this click recorded no selection step, so there is none to take back in that
  // case.
  if (!made && !pickedHere && gUndoStepCount == 1) {
    // The lone selection step of an operation that made nothing.
    DiscardLastUndoStep(window);
    gUndoStepCount = 0;
  }
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  SpinBusyCursor(2);
  ClearPickList(window, w.pickList, 1);
  return copyFailed ? -1 : 0;
}
