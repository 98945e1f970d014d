// Where a window's journal, its operation names, the redo journal and the Edit menu's
// Undo, Redo, Redo All and Replay items stand. A dialog that records a step while it runs
// marks the journal first; left without a change (Cancel, or OK with nothing changed) it
// goes back to the mark, so that Undo and Redo read and do what they did before it opened.
#pragma once

#include <cstdint>

#include "model/undonames.h"

struct JournalMark {
  std::int16_t window = -1;
  std::int32_t newest = -1;
  std::int32_t redoWrite = 0, redoLast = -1;
  std::uint8_t names[kUndoNameByteCount] = {};
  bool enabled[4] = {};
};

JournalMark MarkJournal(std::int16_t window);
// Every step newer than the mark is undone (undo) or dropped; then the operation names,
// the redo journal's positions and the four Edit items are put back as they were at the
// mark, Undo and Redo naming the steps the journals end with. Answers how many steps
// went. A mark of a window without a journal does nothing. `redraw` is the undo's redraw
// flag.
int ReturnToJournalMark(const JournalMark& mark, bool undo, std::int16_t redraw = 1);
