#include "ui/dialogkit.h"

#include "shell/dialogrunner.h"
#include "shell/errors.h"
#include "toolbox/events.h"
#include "toolbox/windows.h"

std::int32_t gCursorKind = 0;

void SetCursorKind(std::int32_t kind) {
  gCursorKind = kind;
  if (kind == 0) win32::SetCursor(win32::LoadCursorA(nullptr, win32::IDC_ARROW));
}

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

std::int16_t ShowAlert(std::int16_t id, std::int16_t kind) {
  SetCursorKind(0);
  std::int16_t item = RunAlert(id, nullptr, kind);
  const unsigned char empty[1] = {0};
  ParamText(empty, empty, empty, empty);
  return item;
}

void SetDialogAnchorToScreen() {}

std::int32_t gDoubleClickTicks = 30;
std::int32_t gTripleClickTicks = 60;

void InitClickTimes() {
  gDoubleClickTicks = static_cast<std::int32_t>(win32::GetDoubleClickTime() * 60 / 1000);
  gTripleClickTicks = 2 * gDoubleClickTicks;
}

void RecordMouseDown(const EventRecord*) {}
void RecordMouseUp(const EventRecord*) {}

std::int16_t GetFileDialogOrigin(std::int32_t, Point* point) {
  if (point) *point = Point{win32::GetSystemMetrics(win32::SM_CXSCREEN) / 2 - 200, 80};
  return 1;
}

void GetDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter) {
  if (id == kMessagesDialogId) {
    if (procedure) *procedure = MessagesDialogProc;
    if (filter) *filter = MessagesDialogFilter;
  }
}
