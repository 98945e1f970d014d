#include "model/journalmark.h"

#include <cstring>

#include "model/undo.h"
#include "model/windows.h"
#include "toolbox/menus.h"

namespace {

constexpr std::int16_t kMarkedItems[4] = {kEditUndo, kEditRedo, kEditRedoAll, kEditReplay};

bool Marked(std::int16_t window) {
  return gWindowRecords && window >= 0 && window < gWindowSlotCount && gWindowRecords[window].journalNewest &&
         gWindowRecords[window].undoNames;
}

}  // namespace

JournalMark MarkJournal(std::int16_t window) {
  JournalMark m;
  if (!Marked(window)) return m;
  const WindowRecord& w = gWindowRecords[window];
  m.window = window;
  m.newest = *w.journalNewest;
  m.redoWrite = gRedoWritePosition, m.redoLast = gRedoLastStep;
  std::memcpy(m.names, w.undoNames, sizeof m.names);
  MenuHandle edit = GetMenuHandle(kEditMenu);
  for (int i = 0; i < 4 && edit; ++i) m.enabled[i] = IsMenuItemEnabled(edit, kMarkedItems[i]);
  return m;
}

int ReturnToJournalMark(const JournalMark& m, bool undo, std::int16_t redraw) {
  if (!Marked(m.window)) return 0;
  WindowRecord& w = gWindowRecords[m.window];
  int count = 0;
  for (int guard = 0; guard < 1000 && *w.journalNewest > m.newest; ++guard) {
    const std::int32_t before = *w.journalNewest;
    if (undo)
      UndoLastStep(m.window, w.journal, w.journalEnd, w.journalNewest, redraw);
    else
      DiscardLastUndoStep(m.window);
    if (*w.journalNewest == before) break;
    ++count;
  }
  // A journal that failed on the way was restarted and told the user: it stays as it is.
  if (*w.journalNewest != m.newest) return count;
  // Undoing wrote redo steps after the ones kept: the redo journal ends where it ended,
  // unless a failure restarted it meanwhile.
  const bool redoKept = !undo || count == 0 || gRedoWritePosition > m.redoWrite;
  if (redoKept) gRedoWritePosition = m.redoWrite, gRedoLastStep = m.redoLast;
  std::uint8_t* names = gWindowRecords[m.window].undoNames;
  std::memcpy(names, m.names, sizeof m.names);
  // Undo and Redo name the steps the journals end with again, written as they always are
  // (with their keys): a proposal pending at the mark is not a step.
  gUndoMenuShown = -1;
  SetUndoMenuText(m.window, names[kNamePending] ? names[kSavedUndoName] : names[kUndoName]);
  if (redoKept) {
    gRedoMenuShown = -1;
    SetRedoMenuText(m.window, names[kRedoName]);
  }
  MenuHandle edit = GetMenuHandle(kEditMenu);
  for (int i = 0; i < 4 && edit; ++i) {
    const bool redoItem = kMarkedItems[i] == kEditRedo || kMarkedItems[i] == kEditRedoAll;
    if (redoItem && !redoKept) continue;
    if (m.enabled[i])
      EnableItem(edit, kMarkedItems[i]);
    else
      DisableItem(edit, kMarkedItems[i]);
  }
  return count;
}
