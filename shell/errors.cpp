/*
 * Runs the Messages dialog around the message log, a text field that outlives the dialog: set-up
 * moves the field into the dialog's window and closing parks it again. The scroll bar's handle is
 * kept in the dialog's value store, from which the filter, the clear button and the closing code
 * fetch it back. The bar's value is the number of log lines above the view, so field and bar have
 * to move together. The remaining functions are the windows' share of the alerts, handed to
 * gProgramServices as hooks.
 */
#include "shell/errors.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/drawstate.h"
#include "base/errors.h"
#include "base/strings.h"
#include "files/filedialogs.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/windows.h"
#include "shell/docwindows.h"
#include "shell/startup.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/stdfile.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"

namespace {

// Items of dialog 2920.
constexpr std::int16_t kMessagesFreeMemoryLabel = 3;
constexpr std::int16_t kMessagesFreeMemory = 4;
constexpr std::int16_t kMessagesSave = 5;
constexpr std::int16_t kMessagesClear = 6;
constexpr std::int16_t kMessagesCountLabel = 7;
// The value-store slot that keeps the log's scroll bar.
constexpr std::int16_t kScrollBarSlot = 1;

// The value-store level of the messages dialog, -1 when it does not run.
std::int16_t MessagesLevel(DialogPtr dialog) {
  // Searched from the innermost level outwards, so the latest run of the dialog wins; a null
  // dialog matches by id alone.
  for (std::int16_t level = gDialogDepth; level >= 0; --level)
    if (gDialogLevels[level].dialogId == kMessagesDialogId && (!dialog || gDialogWindows[level] == dialog)) return level;
  return -1;
}

// Null for level -1 or while the slot is unset, as it is when the dialog opened without a log;
// callers test for it.
ControlHandle MessagesScrollBar(std::int16_t level) {
  ControlHandle bar = nullptr;
  void* slot = nullptr;
  // The store holds the handle's bytes, so they are copied out rather than read through a cast
  // pointer.
  if (level >= 0 && GetDialogValuePtr(level, kScrollBarSlot, &slot) == 0 && slot) std::memcpy(&bar, slot, sizeof bar);
  return bar;
}

std::int16_t VisibleLogLines() {
  Rect view{};
  TEGetViewRect(gMessageLog, &view);
  std::int16_t height = TEGetLineHeight(gMessageLog);
  // Whole lines only: a view 100 high with lines of 12 gives 8. A line height of 0 gives 0 instead
  // of a division by zero.
  return static_cast<std::int16_t>(height > 0 ? (view.bottom - view.top) / height : 0);
}

// Scrolls the log by lines (positive: towards its start) and moves the bar with it.
void ScrollLogLines(ControlHandle bar, std::int32_t lines) {
  if (!lines) return;
  TEScroll(0, lines * TEGetLineHeight(gMessageLog), gMessageLog);
  // The bar counts the lines above the view, so it runs against the text: scrolling 1 line towards
  // the start takes it from 10 to 9.
  if (bar) SetControlValue(bar, static_cast<std::int16_t>(GetControlValue(bar) - lines));
}

// In the dialog's coordinates; set during set-up and read again whenever the dialog is updated.
Rect gLogFrame{};

void DrawLogFrame(DialogPtr dialog) {
  GrafPtr port = CurrentPort();
  SetPort(dialog);
  FrameRect(&gLogFrame);
  SetPort(port);
}

void SetUpMessagesDialog(DialogPtr dialog) {
  std::int16_t level = gDialogDepth;
  InitDialogStore(dialog, kMessagesDialogId, 1);
  std::int32_t count = 0;
  if (gCurrentWindow >= 0) {
    const ProjectModel& p = gWindowRecords[gCurrentWindow].project;
    // The index of the last object, inclusive: -1 stands for no objects and keeps the loop from
    // running.
    std::int32_t last = p.lastObject ? *p.lastObject : -1;
    for (std::int32_t i = 0; i <= last; ++i) {
      const ObjectRecord& o = p.objects[i];
      // A record counts when it has a face, a text or a symbol; the others are passed over.
      if (o.lastFace != -1 || o.text || o.symbol) ++count;
    }
  }
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, kMessagesCountLabel, &kind, &handle, &box);
  unsigned char label[256];
  // The label is replaced before ReplacePlaceholders runs, so that pass works on the new text.
  GetIndString(label, 1040, 235);
  if (handle) SetIText(handle, label);
  char countText[32];
  std::snprintf(countText, sizeof countText, "%ld", static_cast<long>(count));
  InsertThousandsSeparators(countText);
  std::string memory;
  if (gShowFreeMemory) {
    // 102 is about a tenth of 1024, so the figure comes out in tenths of a K: 204800 gives 2007,
    // shown as 200.7 K.
    std::int32_t tenths = GetFreeMemoryFigure() / 102;
    char k[32];
    std::snprintf(k, sizeof k, "%ld.%1d", static_cast<long>(tenths / 10), static_cast<int>(tenths % 10));
    InsertThousandsSeparators(k);
    memory = std::string(k) + " K";
  }
  unsigned char texts[2][256];
  static const unsigned char kEmpty[1] = {0};
  CToPascalString(memory.c_str(), texts[0]);
  CToPascalString(countText, texts[1]);
  // The memory figure is the first parameter and the object count the second. The first is empty
  // when the figure is switched off.
  ParamText(texts[0], texts[1], kEmpty, kEmpty);
  ReplacePlaceholders(dialog);
  if (!gShowFreeMemory) {
    for (std::int16_t item : {kMessagesFreeMemoryLabel, kMessagesFreeMemory}) {
      GetDItem(dialog, item, &kind, &handle, &box);
      if (handle) win32::ShowWindow(static_cast<win32::HWND>(handle), win32::SW_HIDE);
    }
  }
  PositionDialog(dialog);
  Rect port{};
  GetPortRect(&port, dialog);
  GetDItem(dialog, kMessagesFreeMemoryLabel, &kind, &handle, &box);
  // The frame ends 8 pixels above the free-memory label, or 40 above the dialog's bottom edge if
  // that label has no height.
  gLogFrame = Rect{16, 24, port.right - 19, box.bottom > box.top ? box.top - 8 : port.bottom - 40};
  // The text is inset by 4 pixels, with 15 more on the right to leave room for the scroll bar.
  Rect view{gLogFrame.left + 4, gLogFrame.top + 4, gLogFrame.right - 4 - 15, gLogFrame.bottom - 4};
  // Without a log no bar is made, and the slot stays unset.
  if (!gMessageLog) return;
  TESetOwnerWindow(gMessageLog, dialog);
  TESetViewRect(gMessageLog, &view);
  TESetDestRect(gMessageLog, &view);
  win32::ShowWindow(TEWindow(gMessageLog), win32::SW_SHOWNA);
  TEActivate(gMessageLog);
  std::int32_t lines = TEGetLineCount(gMessageLog);
  std::int32_t visible = VisibleLogLines();
  // The number of lines above the view once the last line shows, which is also the bar's maximum:
  // 120 lines with 30 visible give 90.
  std::int32_t hidden = lines > visible ? lines - visible : 0;
  // Control values are 16 bits wide.
  if (hidden > 32767) hidden = 32767;
  // The field keeps its own first line: it is put where the last line shows.
  win32::HWND field = TEWindow(gMessageLog);
  auto first = static_cast<std::int32_t>(win32::SendMessageA(field, win32::EM_GETFIRSTVISIBLELINE, 0, 0));
  win32::SendMessageA(field, win32::EM_LINESCROLL, 0, hidden - first);
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect barRect{gLogFrame.right - 16, gLogFrame.top, gLogFrame.right, gLogFrame.bottom};
  ControlHandle bar = NewControl(dialog, &barRect, reinterpret_cast<const unsigned char*>(""), true,
                                 static_cast<std::int16_t>(hidden), 0, static_cast<std::int16_t>(hidden),
                                 scrollBarProc, 0);
  SetPort(saved);
  // The bar is a pointer: its slot is as wide as one.
  SetDialogValue(level, kScrollBarSlot, static_cast<std::int16_t>(sizeof bar), &bar);
}

// The order matters: the bar's handle is fetched before the value store that holds it is freed,
// and the log field leaves the dialog before the dialog ends, because a window's children are
// destroyed with it.
void EndMessagesDialog(DialogPtr dialog, std::int16_t item) {
  std::int16_t level = MessagesLevel(dialog);
  ControlHandle bar = MessagesScrollBar(level);
  if (gMessageLog) {
    TEDeactivate(gMessageLog);
    TESetOwnerWindow(gMessageLog, kParkField);
    Rect parked{0, 0, 200, 200};
    TESetViewRect(gMessageLog, &parked);
    TESetDestRect(gMessageLog, &parked);
  }
  if (bar) DisposeControl(bar);
  if (level >= 0) {
    SetDialogResult(level, item);
    FreeDialogValueStore(level);
  }
  EndDialogOnItem(dialog, item);
}

void SaveMessages() {
  SFReply reply{};
  AskSaveFileName(&reply, 0, nullptr, 1040, 10, nullptr, 1040, 9, 1);
  // Cancelling the file dialog ends the save without a report.
  if (!reply.good) return;
  std::int16_t err = SaveMessageLog(reply.vRefNum, reply.fName);
  // A result of -1 is reported as text 7 with ioErr in its place; another nonzero result goes out
  // unchanged with text 9.
  if (err) ReportFileError(err == -1 ? 7 : 9, err == -1 ? ioErr : err);
}

void ClearLog(DialogPtr dialog) {
  if (!gMessageLog) return;
  TESetSelect(0, TEGetTextLength(gMessageLog), gMessageLog);
  TEDelete(gMessageLog);
  win32::InvalidateRect(TEWindow(gMessageLog), nullptr, win32::TRUE);
  // An empty log has nothing to scroll, so the bar's range shrinks to 0 along with its value.
  if (ControlHandle bar = MessagesScrollBar(MessagesLevel(dialog))) {
    SetControlMaximum(bar, 0);
    SetControlValue(bar, 0);
  }
}

}  // namespace

void InstallProgramServices() {
  // Designated initializers have to follow the order in which the fields are declared.
  gProgramServices.Install({.releaseMemoryCushion = ReleaseMemoryCushion,
                            .takeMemoryCushion = TakeMemoryCushion,
                            .updatingWindow = UpdatingWindow,
                            .drawCurrentFreeMemoryIndicator = DrawCurrentFreeMemoryIndicator,
                            .redrawWholeWindow = RedrawWholeWindow,
                            .resetUndoRedo = ResetUndoRedo,
                            .endProgram = EndProgram});
}

WindowPtr UpdatingWindow() {
  std::int16_t slot = static_cast<std::int16_t>(gWindowInUpdate);
  // Slot 0 counts as no window here, and the table may not exist yet when an alert asks.
  return slot > 0 && gWindowRecords && slot < gWindowSlotCount ? gWindowRecords[slot].window : nullptr;
}

void DrawCurrentFreeMemoryIndicator() {
  if (gCurrentWindow >= 0) DrawFreeMemoryIndicator(gCurrentWindow);
}

// The slot is not checked, so it must name an open window. The background is painted at once and
// the contents follow with the update event the invalidation causes; the port stays on this
// window.
void RedrawWholeWindow(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  SetPort(w.window);
  EraseRect(&w.drawingRect);
  DrawWindowBackground(slot);
  InvalRect(&w.drawingRect);
}

win32::INT_PTR MessagesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      SetUpMessagesDialog(dialog);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      // Commands that arrive while the dialog is still being set up are swallowed.
      if (gDialogOpening) return win32::TRUE;
      std::int16_t item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      switch (item) {
        case ok:
        case cancel:
        // Item -2 closes the dialog as cancel does.
        case -2:
          EndMessagesDialog(dialog, item == -2 ? cancel : item);
          break;
        case kMessagesSave:
          SaveMessages();
          break;
        case kMessagesClear:
          ClearLog(dialog);
          break;
        default:
          break;
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns 1 for an event dealt with here, with the item set to -1 because no dialog item was hit;
// 0 leaves the event to the caller.
std::int16_t MessagesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == updateEvt) {
    WindowPtr window = EventWindow(*event);
    if (window != dialog) {
      // Windows behind the dialog still need repainting while it runs, so their updates are passed
      // on.
      DoUpdateEvent(window);
      return 0;
    }
    // Drawing the dialog paints it again at once: that nested update only validates.
    static bool drawing = false;
    if (drawing) {
      win32::ValidateRect(dialog, nullptr);
      if (item) *item = -1;
      return 1;
    }
    drawing = true;
    BeginUpdate(dialog);
    DrawDialog(dialog);
    DrawLogFrame(dialog);
    drawing = false;
    if (gMessageLog) TEUpdate(&gLogFrame, gMessageLog);
    EndUpdate(dialog);
    if (item) *item = -1;
    return 1;
  }
  if (event->what == mouseDown) {
    ControlHandle bar = MessagesScrollBar(MessagesLevel(dialog));
    if (!bar) return 0;
    // A copy, because GlobalToLocal rewrites the point; it converts by the current port, which is
    // why the dialog is made the port first.
    Point where = event->where;
    GrafPtr port = CurrentPort();
    SetPort(dialog);
    GlobalToLocal(&where);
    Rect barRect{};
    GetControlBounds(bar, &barRect);
    std::int16_t handled = 0;
    if (where.h >= barRect.left && where.h < barRect.right && where.v >= barRect.top && where.v < barRect.bottom) {
      std::int16_t before = GetControlValue(bar);
      std::int16_t part = TrackControl(bar, where, MessagesScrollAction);
      if (part == inThumb) {
        std::int16_t after = GetControlValue(bar);
        // Dragging the thumb moves the bar alone, so the text catches up after the release: from
        // 90 to 60 it scrolls 30 lines towards the start.
        TEScroll(0, (before - after) * TEGetLineHeight(gMessageLog), gMessageLog);
      }
      handled = 1;
      if (item) *item = -1;
    }
    SetPort(port);
    return handled;
  }
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  return 0;
}

// Called while the button is held on an arrow or page area; the thumb falls to the default and is
// handled after tracking.
void MessagesScrollAction(ControlHandle bar, std::int16_t part) {
  if (!bar || !gMessageLog) return;
  std::int32_t v = GetControlValue(bar);
  std::int32_t lines = TEGetLineCount(gMessageLog);
  std::int32_t visible = VisibleLogLines();
  switch (part) {
    case inUpButton:
      if (v != 0) ScrollLogLines(bar, 1);
      break;
    case inDownButton:
      if (v + visible < lines) ScrollLogLines(bar, -1);
      break;
    case inPageUp:
      // Less than a page from the start, only the lines left are scrolled: at value 5 with 30
      // visible it is 5, not 30.
      ScrollLogLines(bar, v - visible <= 0 ? v : visible);
      break;
    case inPageDown:
      // A full page is taken only if another page remains below it. With 100 lines and 30 visible,
      // value 30 moves to 60, while value 50 moves by the remaining 20 to 70.
      if (v + visible < lines - visible)
        ScrollLogLines(bar, -visible);
      else if (lines - visible - v > 0)
        ScrollLogLines(bar, -(lines - visible - v));
      break;
    default:
      break;
  }
}
