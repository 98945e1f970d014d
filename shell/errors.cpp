#include "base/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/strings.h"
#include "base/unitsystems.h"
#include "files/filedialogs.h"
#include "base/filetypes.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "platform/win32/system.h"
#include "shell/docwindows.h"
#include "shell/drawwindow.h"
#include "shell/startup.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/stdfile.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

TERec** gMessageLog = nullptr;
std::uint8_t gShowErrorsImmediately = 1;
std::uint32_t gDiskWarningThreshold = kDiskWarningReset;
std::int32_t gLastDisplayListAlert = 0;

namespace {

// Items of dialog 2920.
constexpr std::int16_t kMessagesFreeMemoryLabel = 3;
constexpr std::int16_t kMessagesFreeMemory = 4;
constexpr std::int16_t kMessagesSave = 5;
constexpr std::int16_t kMessagesClear = 6;
constexpr std::int16_t kMessagesCountLabel = 7;
// The value-store slot that keeps the log's scroll bar.
constexpr std::int16_t kScrollBarSlot = 1;

std::int32_t Ticks() { return static_cast<std::int32_t>(static_cast<std::uint64_t>(win32::GetTickCount()) * 60 / 1000); }

void ToPascal(unsigned char* out, const std::string& text) {
  std::size_t n = text.size() < 255 ? text.size() : 255;
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void SetTexts(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
  unsigned char t[4][256];
  ToPascal(t[0], a);
  ToPascal(t[1], b);
  ToPascal(t[2], c);
  ToPascal(t[3], d);
  ParamText(t[0], t[1], t[2], t[3]);
}

// The code as alert 134 shows it: left-aligned and padded to five characters (a
// longer code is shown whole).
std::string CodeText(std::int32_t code) {
  char text[32];
  std::snprintf(text, sizeof text, "%-5ld", static_cast<long>(code));
  return text;
}

// The log keeps its newest lines: whole lines are dropped from its start until `adding`
// more characters fit in the field.
void MakeRoomInLog(std::int32_t adding) {
  std::int32_t length = TEGetTextLength(gMessageLog);
  if (length + adding <= kMessageLogLimit) return;
  Handle text = nullptr;
  TEGetText(gMessageLog, &text);
  std::int32_t cut = length;
  if (text && adding < kMessageLogLimit) {
    const char* t = *text;
    cut = length + adding - kMessageLogLimit;
    while (cut < length && t[cut - 1] != '\r' && t[cut - 1] != '\n') ++cut;
    if (cut < length && t[cut - 1] == '\r' && t[cut] == '\n') ++cut;
  }
  TEReleaseText(&text);
  TESetSelect(0, cut, gMessageLog);
  TEDelete(gMessageLog);
}

void AppendToLog(const unsigned char* text) {
  if (!gMessageLog) return;
  TESetOwnerWindow(gMessageLog, kParkField);
  std::int32_t adding = text[0] + 1;
  MakeRoomInLog(adding);
  std::int32_t end = TEGetTextLength(gMessageLog);
  TESetSelect(end, end, gMessageLog);
  // One insertion: the field keeps its selection where it was.
  char line[257];
  std::memcpy(line, text + 1, text[0]);
  line[text[0]] = '\r';
  TEInsert(line, text[0] + 1, gMessageLog);
}

// Alert 134 with the texts made; the cushion released around it for memory causes.
void ShowFileErrorAlert(const std::string& operation, const std::string& cause, std::int32_t shownCode,
                        bool memoryCause) {
  GrafPtr port = CurrentPort();
  if (memoryCause) ReleaseMemoryCushion();
  SetTexts(operation, cause, CodeText(shownCode), "");
  SysBeep(11);
  ShowAlert(kFileErrorAlert, 0);
  SetPort(port);
  if (memoryCause) TakeMemoryCushion();
}

// The value-store level of the messages dialog, -1 when it does not run.
std::int16_t MessagesLevel(DialogPtr dialog) {
  for (std::int16_t level = gDialogDepth; level >= 0; --level)
    if (gDialogLevels[level].dialogId == kMessagesDialogId && (!dialog || gDialogWindows[level] == dialog)) return level;
  return -1;
}

ControlHandle MessagesScrollBar(std::int16_t level) {
  ControlHandle bar = nullptr;
  void* slot = nullptr;
  if (level >= 0 && GetDialogValuePtr(level, kScrollBarSlot, &slot) == 0 && slot) std::memcpy(&bar, slot, sizeof bar);
  return bar;
}

std::int16_t VisibleLogLines() {
  Rect view{};
  TEGetViewRect(gMessageLog, &view);
  std::int16_t height = TEGetLineHeight(gMessageLog);
  return static_cast<std::int16_t>(height > 0 ? (view.bottom - view.top) / height : 0);
}

// Scrolls the log by lines (positive: towards its start) and moves the bar with it.
void ScrollLogLines(ControlHandle bar, std::int32_t lines) {
  if (!lines) return;
  TEScroll(0, lines * TEGetLineHeight(gMessageLog), gMessageLog);
  if (bar) SetControlValue(bar, static_cast<std::int16_t>(GetControlValue(bar) - lines));
}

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
    std::int32_t last = p.lastObject ? *p.lastObject : -1;
    for (std::int32_t i = 0; i <= last; ++i) {
      const ObjectRecord& o = p.objects[i];
      if (o.lastFace != -1 || o.text || o.symbol) ++count;
    }
  }
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, kMessagesCountLabel, &kind, &handle, &box);
  unsigned char label[256];
  GetIndString(label, 1040, 235);
  if (handle) SetIText(handle, label);
  char countText[32];
  std::snprintf(countText, sizeof countText, "%ld", static_cast<long>(count));
  InsertThousandsSeparators(countText);
  std::string memory;
  if (gShowFreeMemory) {
    std::int32_t tenths = GetFreeMemoryFigure() / 102;
    char k[32];
    std::snprintf(k, sizeof k, "%ld.%1d", static_cast<long>(tenths / 10), static_cast<int>(tenths % 10));
    InsertThousandsSeparators(k);
    memory = std::string(k) + " K";
  }
  SetTexts(memory, countText, "", "");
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
  gLogFrame = Rect{16, 24, port.right - 19, box.bottom > box.top ? box.top - 8 : port.bottom - 40};
  Rect view{gLogFrame.left + 4, gLogFrame.top + 4, gLogFrame.right - 4 - 15, gLogFrame.bottom - 4};
  if (!gMessageLog) return;
  TESetOwnerWindow(gMessageLog, dialog);
  TESetViewRect(gMessageLog, &view);
  TESetDestRect(gMessageLog, &view);
  win32::ShowWindow(TEWindow(gMessageLog), win32::SW_SHOWNA);
  TEActivate(gMessageLog);
  std::int32_t lines = TEGetLineCount(gMessageLog);
  std::int32_t visible = VisibleLogLines();
  std::int32_t hidden = lines > visible ? lines - visible : 0;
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
  if (!reply.good) return;
  std::int16_t err = SaveMessageLog(reply.vRefNum, reply.fName);
  if (err) ReportFileError(err == -1 ? 7 : 9, err == -1 ? ioErr : err);
}

void ClearLog(DialogPtr dialog) {
  if (!gMessageLog) return;
  TESetSelect(0, TEGetTextLength(gMessageLog), gMessageLog);
  TEDelete(gMessageLog);
  win32::InvalidateRect(TEWindow(gMessageLog), nullptr, win32::TRUE);
  if (ControlHandle bar = MessagesScrollBar(MessagesLevel(dialog))) {
    SetControlMaximum(bar, 0);
    SetControlValue(bar, 0);
  }
}

std::int16_t CodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EACCES:
    case EPERM:
      return -61;
    case EROFS:
      return wPrErr;
    case ENOSPC:
      return dskFulErr;
    default:
      return ioErr;
  }
}

}  // namespace

std::vector<ErrorReport>& RecordedErrors() {
  static std::vector<ErrorReport> reports;
  return reports;
}

void ShowError(std::int16_t list, std::int16_t index) {
  std::vector<ErrorReport>& recorded = RecordedErrors();
  if (recorded.size() >= 1000) recorded.erase(recorded.begin());
  recorded.push_back({list, index});
  if (!gShowErrorsImmediately) SysBeep(2);
  unsigned char text[256];
  GetIndString(text, list, index);
  AppendToLog(text);
  if (!gShowErrorsImmediately) return;
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  std::string message;
  std::string id;
  std::size_t star = s.find('*');
  std::size_t colon = s.find(':');
  if (colon != std::string::npos) {
    std::size_t from = colon + 1;
    if (from < s.size() && s[from] == ' ') ++from;
    message = s.substr(from);
    std::size_t idStart = star == std::string::npos ? colon : star + 3;
    if (idStart < colon) id = s.substr(idStart, colon - idStart);
  }
  GrafPtr port = CurrentPort();
  SetTexts(message, id, "", "");
  ShowAlert(kErrorMessageAlert, 0);
  SetPort(port);
}

void ReportMemoryError(std::int32_t a, std::int32_t b) {
  ReleaseMemoryCushion();
  SysBeep(2);
  GrafPtr port = CurrentPort();
  SetCursorKind(0);
  std::int16_t updating = static_cast<std::int16_t>(gWindowInUpdate);
  WindowPtr updated = nullptr;
  if (updating > 0 && gWindowRecords && updating < gWindowSlotCount) {
    updated = gWindowRecords[updating].window;
    if (updated) EndUpdate(updated);
  }
  if (gCurrentWindow >= 0) DrawFreeMemoryIndicator(gCurrentWindow);
  char text[64];
  unsigned char format[256];
  GetIndString(format, 1040, 130);
  std::string f(reinterpret_cast<const char*>(format + 1), format[0]);
  if (f.empty()) f = "ID = %ld : %ld";
  std::snprintf(text, sizeof text, f.c_str(), static_cast<long>(a), static_cast<long>(b));
  if (a == -100) {
    SetTexts(text, "", "", "");
    ShowAlert(kTooManyWindowsAlert, 0);
  } else {
    SetTexts(text, gInternalLimitFlag ? ListText(1040, 131) : "", "", "");
    ShowAlert(gStartupComplete ? kMemoryAlert : kLaunchMemoryAlert, 0);
  }
  SetPort(port);
  gInternalLimitFlag = 0;
  if (updated) BeginUpdate(updated);
  TakeMemoryCushion();
}

void ReportFileError(std::int16_t operation, std::int32_t code) {
  std::int32_t n = (code < 0 ? -code : code) - 32;
  std::string cause = " ";
  if (n >= 1 && n <= 30)
    cause = ListText(131, static_cast<std::int16_t>(n));
  else if (n > 30)
    cause = ListText(1040, 132);
  ShowFileErrorAlert(ListText(134, operation), cause, code, code == -41);
}

void ReportFileErrorForFile(std::int16_t fileType, std::int16_t operation, std::int32_t code) {
  ReportFileErrorNamed(fileType, nullptr, operation, code);
}

void ReportFileErrorNamed(std::int16_t fileType, const char* kind, std::int16_t operation, std::int32_t code) {
  std::int32_t shown = code == -1 ? -41 : code;
  const FileTypeRow* row = GetFileTypeRow(-1, fileType);
  std::string format = ListText(134, static_cast<std::int16_t>(operation + 38));
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), kind ? kind : row ? row->label : "");
  std::string cause;
  if (code <= -33 && code >= -62)
    cause = ListText(131, static_cast<std::int16_t>(-code - 32));
  else if (row && row->errorList && code < 0 && code >= -32767)
    cause = ListText(row->errorList, static_cast<std::int16_t>(-code));
  else
    cause = ListText(1040, 132);
  ShowFileErrorAlert(text, cause, shown, shown == -41);
}

void WarnIfDiskLow(std::int16_t folder, std::int32_t freeBytes) {
  if (freeBytes >= 0 && static_cast<std::uint32_t>(freeBytes) >= kDiskWarningReset) {
    gDiskWarningThreshold = kDiskWarningReset;
    return;
  }
  std::uint32_t bytes = freeBytes < 0 ? 0 : static_cast<std::uint32_t>(freeBytes);
  if (bytes >= gDiskWarningThreshold) return;
  GrafPtr port = CurrentPort();
  SetCursorKind(0);
  char volume[kFullPathLimit + 1] = {};
  if (GetWorkingDirPath(volume, folder) != noErr) volume[0] = 0;
  char space[32];
  if (bytes < 1024)
    std::snprintf(space, sizeof space, "%ld", static_cast<long>(bytes));
  else
    std::snprintf(space, sizeof space, "%ld K", static_cast<long>(bytes / 1024));
  SetTexts(volume, space, "", "");
  std::int16_t item = ShowAlert(kDiskLowAlert, 0);
  if (item == 2 && ResetUndoRedo())
    gDiskWarningThreshold = kDiskWarningReset;
  else
    gDiskWarningThreshold = bytes / 2;
  SetTexts("", "", "", "");
  SetPort(port);
}

void ReportDisplayListMemory(std::int32_t id) {
  std::int32_t now = Ticks();
  if (now - gLastDisplayListAlert > 3) {
    GrafPtr port = CurrentPort();
    SetCursorKind(0);
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(id));
    SetTexts(text, "", "", "");
    std::int16_t slot = static_cast<std::int16_t>(gWindowInUpdate);
    WindowPtr window = slot > 0 && gWindowRecords && slot < gWindowSlotCount ? gWindowRecords[slot].window : nullptr;
    if (window) EndUpdate(window);
    ShowAlert(kDisplayListAlert, 0);
    if (window) {
      WindowRecord& w = gWindowRecords[slot];
      SetPort(window);
      EraseRect(&w.drawingRect);
      DrawWindowBackground(slot);
      InvalRect(&w.drawingRect);
      BeginUpdate(window);
    }
    SetPort(port);
  }
  gLastDisplayListAlert = Ticks();
}

std::int16_t IsFileSystemError(std::int32_t code) {
  if (code == -5000 || code == -400 || code == -360 || code == -61 || code == -54) return 1;
  if (code <= -33 && code >= -46) return 1;
  if (code <= -27 && code >= -30) return 1;
  return 0;
}

std::int16_t SaveMessageLog(std::int16_t folder, const unsigned char* name) {
  if (!name || !name[0]) return bdNamErr;
  char folderPath[kFullPathLimit + 1];
  if (GetWorkingDirPath(folderPath, folder) != noErr) return nsvErr;
  std::string target =
      win32::HostPath(std::string(folderPath) + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  std::string temporary = target + ".saving";
  std::string text;
  if (gMessageLog) {
    Handle h = nullptr;
    TEGetText(gMessageLog, &h);
    if (h) text = *h;
    TEReleaseText(&h);
  }
  // Lines end in LF as plain text does here; the log ends its lines in CR.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  errno = 0;
  std::FILE* f = std::fopen(temporary.c_str(), "w");
  if (!f) return -1;  // could not be created
  bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  int error = errno;
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) error = errno;
    std::remove(temporary.c_str());
    return CodeOfErrno(error);
  }
  return noErr;
}

win32::INT_PTR MessagesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      SetUpMessagesDialog(dialog);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      if (gDialogOpening) return win32::TRUE;
      std::int16_t item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      switch (item) {
        case ok:
        case cancel:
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

std::int16_t MessagesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == updateEvt) {
    WindowPtr window = EventWindow(*event);
    if (window != dialog) {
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
      ScrollLogLines(bar, v - visible <= 0 ? v : visible);
      break;
    case inPageDown:
      if (v + visible < lines - visible)
        ScrollLogLines(bar, -visible);
      else if (lines - visible - v > 0)
        ScrollLogLines(bar, -(lines - visible - v));
      break;
    default:
      break;
  }
}
