#include "ui/dialogkit.h"

#include "shell/dialogrunner.h"
#include "toolbox/events.h"
#include "toolbox/windows.h"

std::int16_t DialogKeyFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event || event->what != keyDown) return 0;
  char c = static_cast<char>(event->message & 0xFF);
  if (c == '\r' || c == 3) {
    if (item) *item = ok;
    return 1;
  }
  if (!(event->modifiers & cmdKey)) return 0;
  switch (c) {
    case '.':
      if (item) *item = cancel;
      return 1;
    case 'c':
    case 'C':
      DlgCopy(dialog);
      break;
    case 'v':
    case 'V':
      DlgPaste(dialog);
      break;
    case 'x':
    case 'X':
      DlgCut(dialog);
      break;
    default:
      return 0;
  }
  if (item) *item = -1;
  return 1;
}

void DrawDialogTitleRule(DialogPtr) {}

std::int16_t DefaultDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == updateEvt) {
    WindowPtr w = EventWindow(*event);
    BeginUpdate(w);
    if (w == dialog) DrawDialogTitleRule(dialog);
    EndUpdate(w);
    if (item) *item = -1;
    return 1;
  }
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  return 0;
}

void PositionDialog(DialogPtr dialog) {
  CenterOverFrame(dialog);
  if (dialog) win32::BringWindowToTop(dialog);
  ClearDialogOpening();
}

void RecordDialogClose(DialogPtr) {}

std::int16_t InitDialogStore(std::int32_t wanted) { return InitDialogValueStore(gDialogDepth, wanted); }
