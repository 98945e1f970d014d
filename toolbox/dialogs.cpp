/*
 * Runs the application's dialogs on a stack of levels and feeds their filter procedures with event
 * records. While the platform's modal loop runs, DialogMessageHook turns its messages into events
 * and picks the level whose filter sees them; ModalDialog reads the queue itself and translates in
 * much the same way. A filter's answer returns to the dialog as a posted WM_COMMAND. DialogSelect
 * serves callers that already hold an event, and RunAlert pushes a level of its own for a message
 * box. The depth, window and level globals must change together, and the hook may go only when the
 * stack is empty.
 */
#include "toolbox/dialogs.h"

#include <cctype>
#include <cstring>

#include "platform/checkedcasts.h"
#include "platform/win32/controls.h"
#include "platform/win32/rect.h"
#include "platform/win32/resources.h"
#include "platform/win32/strings.h"
#include "platform/win32/system.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "toolbox/winprocs.h"

using namespace win32;

// Index of the top level in the two arrays below, -1 when no dialog is open. A level's window
// stays null from the push until the window is recorded, so a valid depth does not promise a
// window.
std::int16_t gDialogDepth = -1;
WindowPtr gDialogWindows[kDialogLevels] = {};
DialogLevel gDialogLevels[kDialogLevels] = {};
// Set when DialogSelect has itself reported a button click. The hook clears it before calling a
// filter and, finding it set afterwards, posts no second command for the same click.
std::int16_t gClickAnswered = 0;
std::int16_t gDialogOpening = 0;
// Filled by HookEvent when a dialog's loop receives the end of scroll-bar tracking; TrackControl
// clears the flag, waits for it and then reads the part.
std::int16_t gTrackingEnded = 0;
std::int16_t gTrackingEndPart = 0;

namespace {

// Pascal strings, the length in byte 0. They stay until the next ParamText, so dialogs and alerts
// opened later see the same texts.
unsigned char gParamTexts[4][256] = {};
HHOOK gDialogHook = nullptr;
WNDPROC gPlatformEditProc = nullptr;

constexpr const char* kAlertBlockProperty = "kelvQ_AlertBlock";

// The block an alert's message-box procedure is given.
struct AlertBlock {
  DialogFilterProc filter;
  std::int16_t iconType;
  HICON icon;
};

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

bool IsClass(HWND window, const char* name) { return lstrcmpiA(ClassOf(window).c_str(), name) == 0; }

// The limit must not exceed 255, since the length has to fit in one byte; out needs room for limit
// + 1 bytes.
void CopyPascal(StringPtr out, const char* text, std::size_t length, std::size_t limit) {
  if (length > limit) length = limit;
  out[0] = static_cast<unsigned char>(length);
  std::memcpy(out + 1, text, length);
}

void WarningBeep() { Beep(static_cast<DWORD>(gBeepFrequency), ClampToInteger<DWORD>(2 * gBeepLength)); }

bool PrimaryIsRight() { return ButtonsSwapped(); }

// Bits 16 to 23 of a key message's lParam. Key events put the scan code above the character: scan
// code 0x1E with 'a' (0x61) gives 0x1E61.
std::int32_t ScanCode(LPARAM lParam) { return static_cast<std::int32_t>((lParam >> 16) & 0xFF); }

// The platform maps letter keys to capitals, so the result is lowered: Ctrl with the A key yields
// 'a'.
std::int32_t LowerKeyCharacter(WPARAM vk) {
  UINT c = MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0xFF;
  return std::tolower(static_cast<int>(c)) & 0xFF;
}

std::int32_t KeyCharacter(WPARAM vk) { return static_cast<std::int32_t>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_CHAR) & 0xFF); }

bool CtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

std::int32_t HitTestAt(HWND window, POINT screen) {
  return static_cast<std::int32_t>(
      SendMessageA(window, WM_NCHITTEST, 0, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)))));
}

POINT ClientMessagePoint(const MSG& msg) {
  // Signed halves, because a window that has captured the mouse can receive points left of or
  // above its client area.
  POINT p{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
  ClientToScreen(msg.hwnd, &p);
  return p;
}

bool IsScrollBarWindow(HWND window) {
  std::int32_t kind = GetWindowKind(window);
  return kind == kKindHScrollBar || kind == kKindVScrollBar;
}

// The edit items' procedure: every typed character also reaches the dialog procedure
// as a command of the item.
LRESULT EditItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The platform's procedure runs first, so the typed character is already in the text when the
  // posted message is handled.
  LRESULT r = gPlatformEditProc ? CallWindowProcA(gPlatformEditProc, window, message, wParam, lParam)
                                : DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_CHAR)
    PostMessageA(GetParent(window), kMsgEditChanged, static_cast<WPARAM>(GetDlgCtrlID(window)),
                 reinterpret_cast<LPARAM>(window));
  return r;
}

// Makes an event from a message the dialog modal loop is about to process; false
// when the message gives none. *swallow is set for messages that must go no further.
bool HookEvent(const MSG& msg, EventRecord* e, bool* swallow) {
  *swallow = false;
  UINT primaryDown = PrimaryIsRight() ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  // In the platform's numbering each button-up message directly follows its button-down, for the
  // left and the right button alike.
  UINT primaryUp = primaryDown + 1;
  UINT ncPrimaryDown = PrimaryIsRight() ? WM_NCRBUTTONDOWN : WM_NCLBUTTONDOWN;
  switch (msg.message) {
    case WM_ACTIVATE:
      e->what = activateEvt;
      e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
      return true;
    case WM_PAINT:
    case kMsgUpdateWindow:
      e->what = updateEvt;
      e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
      return true;
    case WM_KEYDOWN:
      // Without Ctrl the key gives its event through the WM_CHAR that follows, so answering here
      // as well would report it twice.
      if (!CtrlDown()) return false;
      e->what = keyDown;
      e->message = (ScanCode(msg.lParam) << 8) | LowerKeyCharacter(msg.wParam);
      return true;
    case WM_KEYUP:
      e->what = keyUp;
      e->message = (ScanCode(msg.lParam) << 8) | LowerKeyCharacter(msg.wParam);
      return true;
    case WM_CHAR:
      // With Ctrl held, WM_KEYDOWN has already given the event; the control character that follows
      // is dropped.
      if (CtrlDown()) {
        *swallow = true;
        return false;
      }
      e->what = keyDown;
      e->message = (ScanCode(msg.lParam) << 8) | static_cast<std::int32_t>(msg.wParam & 0xFF);
      return true;
    case WM_MOUSEMOVE:
      // Mouse moves become null events, which gives the filter regular turns while the pointer
      // moves.
      e->what = nullEvent;
      return true;
    case kMsgScrollEnded:
      // TrackControl may be waiting in an outer loop while this one receives the message, so the
      // end is left in globals. The message itself still goes on.
      if (gControlTracking) {
        gTrackingEnded = 1;
        gTrackingEndPart = static_cast<std::int16_t>(msg.wParam);
      }
      return false;
    case kMsgSyntheticClick:
      e->what = mouseDown;
      e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
      e->primaryFlag = 1;
      gLastHitCode = static_cast<std::int32_t>(msg.wParam);
      return true;
    default:
      break;
  }
  if (msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN) {
    if (msg.message != ncPrimaryDown) return false;
    std::int32_t hit = static_cast<std::int32_t>(msg.wParam);
    if (hit >= HTLEFT && hit <= HTBOTTOMLEFT) {
      *swallow = true;
      return false;
    }
    if (hit == HTSYSMENU || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTREDUCE) return false;
    if (hit == HTCAPTION)
      PostMessageA(msg.hwnd, msg.message == WM_NCLBUTTONDOWN ? kMsgFrameLeftDown : kMsgFrameRightDown, msg.wParam,
                   msg.lParam);
    gLastHitCode = hit;
    e->what = mouseDown;
    e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
    e->primaryFlag = 1;
    return true;
  }
  if (msg.message == primaryDown || msg.message == primaryUp) {
    // This release belongs to the bar that is being tracked. A filter that took it would leave the
    // bar waiting for the end of the drag.
    if (msg.message == primaryUp && gControlTracking && IsScrollBarWindow(msg.hwnd)) return false;
    gLastHitCode = HitTestAt(msg.hwnd, ClientMessagePoint(msg));
    e->what = msg.message == primaryDown ? mouseDown : mouseUp;
    e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
    e->primaryFlag = 1;
    return true;
  }
  return false;
}

// The copy of a message an event carries, with the cursor position the event layer
// expects for it.
MSG EventMessage(const MSG& msg) {
  MSG copy = msg;
  UINT primaryDown = PrimaryIsRight() ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  // The position is worked out from lParam because a click can be posted with a mapped point, as
  // the scroll-bar wrapper does; pt would then not describe that point.
  if (msg.message == primaryDown || msg.message == primaryDown + 1) copy.pt = ClientMessagePoint(msg);
  if (msg.message == kMsgSyntheticClick || msg.message == kMsgButtonClick)
    copy.pt = POINT{LOWORD(msg.lParam), HIWORD(msg.lParam)};
  return copy;
}

// ModalDialog's translation of the next message; false when the queue holds none
// that becomes an event (messages without a translation are dispatched).
bool GetDialogEvent(EventRecord* e, MSG* out) {
  UINT primaryDown = PrimaryIsRight() ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  UINT primaryUp = primaryDown + 1;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    std::memset(e, 0, sizeof *e);
    bool made = false;
    switch (msg.message) {
      case WM_ACTIVATE:
      case kMsgActivateRequest: {
        HWND w = msg.message == WM_ACTIVATE ? msg.hwnd : reinterpret_cast<HWND>(msg.wParam);
        // The activation of a window that does not qualify makes no event and is dispatched to its
        // procedure below.
        if (QualifiesForDialogEvents(w)) {
          e->what = activateEvt;
          e->message = reinterpret_cast<std::intptr_t>(w);
          made = true;
        }
        break;
      }
      case WM_PAINT:
        // With an update callback installed, WM_PAINT goes to the window's own procedure instead
        // of becoming an event.
        if (!GetUpdateCallback() && QualifiesForDialogEvents(msg.hwnd)) {
          e->what = updateEvt;
          e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
          made = true;
        }
        break;
      case kMsgUpdateWindow:
        e->what = updateEvt;
        e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
        made = true;
        break;
      case WM_KEYDOWN:
        // Ctrl with a key that has a character becomes an event at once. Other keys are
        // translated, which queues a WM_CHAR that makes the event on a later turn.
        if (CtrlDown() && KeyCharacter(msg.wParam)) {
          e->what = keyDown;
          e->message = (ScanCode(msg.lParam) << 8) | LowerKeyCharacter(msg.wParam);
          made = true;
        } else {
          TranslateMessage(&msg);
        }
        break;
      case WM_KEYUP:
        if (msg.wParam != VK_CLEAR && msg.wParam != VK_CONTROL) {
          e->what = keyUp;
          e->message = (ScanCode(msg.lParam) << 8) | KeyCharacter(msg.wParam);
          made = true;
        }
        break;
      case WM_CHAR:
        // Bit 30 tells that the key was already down before this message, so the character comes
        // from auto-repeat.
        e->what = (msg.lParam & (1 << 30)) ? autoKey : keyDown;
        e->message = (ScanCode(msg.lParam) << 8) | static_cast<std::int32_t>(msg.wParam & 0xFF);
        made = true;
        break;
      case WM_COMMAND:
        e->what = platformEvt;
        made = true;
        break;
      case kMsgEditFocus:
        e->what = platformEvt;
        // The message is redirected to the window named in lParam, so ModalDialog's test for the
        // top dialog and its items looks at that window.
        msg.hwnd = reinterpret_cast<HWND>(msg.lParam);
        made = true;
        break;
      case kMsgButtonClick:
        gLastHitCode = 1;
        e->what = mouseDown;
        e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
        e->primaryFlag = 1;
        made = true;
        break;
      case WM_MOUSEMOVE:
        // The move has been taken from the queue and is dropped; ModalDialog then returns to its
        // caller with no new item.
        return false;
      default:
        if (msg.message == primaryDown || msg.message == primaryUp) {
          gLastHitCode = HitTestAt(msg.hwnd, ClientMessagePoint(msg));
          e->what = msg.message == primaryDown ? mouseDown : mouseUp;
          e->message = reinterpret_cast<std::intptr_t>(msg.hwnd);
          e->primaryFlag = 1;
          made = true;
        }
        break;
    }
    if (made) {
      // The event gets the copy with the adjusted position, while the caller receives the message
      // as it came, for dispatching.
      MSG copy = EventMessage(msg);
      FillEventFields(e, copy);
      e->platformMessage = copy;
      *out = msg;
      return true;
    }
    // WM_KEYDOWN was already translated in its case above; a second translation would queue the
    // character twice.
    if (msg.message != WM_KEYDOWN) TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return false;
}

}  // namespace

bool IsSystemDialogId(std::int32_t id) {
  switch (id) {
    case -16004:
    case -16002:
    case kFolderDialogId:
    case kColorDialogId:
    case -15380:
    case kSaveDialogId:
    case kOpenDialogId:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Placeholders

void ParamText(ConstStr255Param text0, ConstStr255Param text1, ConstStr255Param text2, ConstStr255Param text3) {
  ConstStr255Param texts[4] = {text0, text1, text2, text3};
  for (int i = 0; i < 4; ++i) {
    // A null argument empties its text rather than keeping the earlier one.
    gParamTexts[i][0] = 0;
    if (texts[i]) std::memcpy(gParamTexts[i], texts[i], static_cast<std::size_t>(texts[i][0]) + 1);
  }
}

// Replaces ^0 to ^3 by the texts of ParamText and returns the length written. With text 0 set to
// "Plan", "Save ^0?" becomes "Save Plan?", 10 characters; "^4" stays as it is. Inserted text is
// not searched again, so a '^' inside it is harmless.
int ExpandPlaceholders(const char* text, char* out, int size) {
  if (!out || size <= 0) return 0;
  int n = 0;
  auto put = [&](char c) {
    // One byte is kept for the closing zero; what does not fit is cut off silently.
    if (n < size - 1) out[n++] = c;
  };
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '^' && p[1] >= '0' && p[1] <= '3') {
      const unsigned char* t = gParamTexts[p[1] - '0'];
      for (int i = 1; i <= t[0]; ++i) put(static_cast<char>(t[i]));
      ++p;
      continue;
    }
    put(*p);
  }
  out[n] = 0;
  return n;
}

void ReplacePlaceholders(DialogPtr dialog) {
  // Item numbers must run from 1 without a gap, since the first missing number ends the loop.
  // ClearItemSlots and SubclassEditItems rely on the same rule.
  for (int id = 1;; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) break;
    if (!IsClass(item, "Static")) continue;
    char text[kStaticTextLimit + 1] = {};
    GetWindowTextA(item, text, sizeof text);
    // Once expanded, the placeholder is gone from the window, so ParamText has to be called before
    // this; a later call does not change the item.
    if (!std::strchr(text, '^')) continue;
    char rebuilt[kStaticTextLimit + 1];
    ExpandPlaceholders(text, rebuilt, sizeof rebuilt);
    SetWindowTextA(item, rebuilt);
  }
}

// ---------------------------------------------------------------------------------------------
// Items

HRSRC FindDialogTemplate(std::int32_t id) {
  return FindResourceA(nullptr, MAKEINTRESOURCEA(MapResourceId(static_cast<std::int16_t>(id))), RT_DIALOG);
}

void DisposeDialog(DialogPtr) {}

// For the platform's own classes the handle is the item's window; for other classes it is the
// value in the window's user data, where SetDItem puts it. If the item does not exist, only handle
// is written, as null, so callers should preset kind and box.
void GetDItem(DialogPtr dialog, std::int16_t item, std::int16_t* kind, ItemHandle* handle, Rect* box) {
  HWND w = dialog ? GetDlgItem(dialog, item) : nullptr;
  if (handle) *handle = nullptr;
  if (!w) return;
  std::int16_t k = userItem;
  ItemHandle h = w;
  if (IsClass(w, "Button")) {
    LONG_PTR style = GetWindowLongA(w, GWL_STYLE);
    if (style & 2)
      k = chkCtrl;
    else if (style & 4)
      k = radCtrl;
    else
      k = btnCtrl;
  } else if (IsClass(w, "ScrollBar")) {
    k = btnCtrl;
  } else if (IsClass(w, "Static")) {
    k = statText;
  } else if (IsClass(w, "Edit")) {
    k = editText;
  } else {
    h = reinterpret_cast<ItemHandle>(GetWindowLongA(w, GWL_USERDATA));
  }
  // A disabled item adds itemDisable to its kind, which a caller must strip before comparing
  // kinds, as SetDItem does.
  if (!IsWindowEnabled(w)) k = static_cast<std::int16_t>(k + itemDisable);
  if (kind) *kind = k;
  if (handle) *handle = h;
  if (box) {
    RECT r;
    GetWindowRect(w, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    *box = Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
}

void SetDItem(DialogPtr dialog, std::int16_t item, std::int16_t kind, ItemHandle handle, const Rect* box) {
  HWND w = dialog ? GetDlgItem(dialog, item) : nullptr;
  if (!w) return;
  if (box)
    SetWindowPos(w, nullptr, box->left, box->top, box->right - box->left, box->bottom - box->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  std::int16_t plain = static_cast<std::int16_t>(kind & ~itemDisable);
  // The handle is stored before the redraw, so the item already finds it when it draws itself.
  if (plain == userItem && handle) {
    SetWindowLongA(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(handle));
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  } else if (IsClass(w, "Edit")) {
    // An edit field turned into static text keeps its class: it only loses its selection and its
    // ability to take input, and GetDItem then reports it as a disabled edit item.
    if (plain == statText) {
      SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(-1), 0);
      EnableWindow(w, FALSE);
    } else if (plain == editText) {
      EnableWindow(w, TRUE);
    }
  }
}

void GetIText(ItemHandle item, StringPtr text) {
  if (!text) return;
  text[0] = 0;
  if (!item) return;
  char buffer[256] = {};
  int n = GetWindowTextA(static_cast<HWND>(item), buffer, 255);
  CopyPascal(text, buffer, n > 0 ? static_cast<std::size_t>(n) : 0, 254);
}

void SetIText(ItemHandle item, ConstStr255Param text) {
  if (!item || !text) return;
  char buffer[256];
  std::memcpy(buffer, text + 1, text[0]);
  buffer[text[0]] = 0;
  auto w = static_cast<HWND>(item);
  // A field shown again (after the check of another one) keeps what the user selected in
  // it: an unchanged text is left alone, and a field wholly selected stays so.
  bool selectAll = false;
  if (IsClass(w, "Edit")) {
    char current[256] = {};
    GetWindowTextA(w, current, sizeof current);
    if (std::strcmp(current, buffer) == 0) return;
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // An empty field with the focus also counts as wholly selected, since 0 to 0 covers its length
    // of 0; a text set there comes up selected.
    selectAll = GetFocus() == w && start == 0 && end == std::strlen(current);
  }
  SetWindowTextA(w, buffer);
  if (selectAll) SendMessageA(w, EM_SETSEL, 0, -1);
}

void SelIText(DialogPtr dialog, std::int16_t item, std::int16_t start, std::int16_t end) {
  HWND w = dialog ? GetDlgItem(dialog, item) : nullptr;
  if (!w) return;
  // Both -1 and 32767 stand for the end of the text, which EM_SETSEL expects as -1.
  LPARAM last = (end == -1 || end == 32767) ? -1 : end;
  SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(start), last);
  SetFocus(w);
}

// Cut, copy and paste act on whatever window has the focus; the dialog argument plays no part.
void DlgCut(DialogPtr) {
  if (HWND focus = GetFocus()) SendMessageA(focus, WM_CUT, 0, 0);
}
void DlgCopy(DialogPtr) {
  if (HWND focus = GetFocus()) SendMessageA(focus, WM_COPY, 0, 0);
}
void DlgPaste(DialogPtr) {
  if (HWND focus = GetFocus()) SendMessageA(focus, WM_PASTE, 0, 0);
}
std::int16_t DlgSelectAll(DialogPtr dialog) {
  HWND focus = GetFocus();
  // DLGC_HASSETSEL is how a control says that it understands EM_SETSEL. With the focus outside the
  // dialog or on a button, 0 tells the caller that nothing was selected.
  if (!focus || !dialog || !IsChild(dialog, focus) || !(SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    return 0;
  SendMessageA(focus, EM_SETSEL, 0, -1);
  return 1;
}

void DrawDialog(DialogPtr dialog) {
  if (!dialog) return;
  Rect box{};
  GetWindowUpdateBox(dialog, &box);
  // Erasing needs the dialog as the current port, so the caller's port is put back straight
  // afterwards.
  if (box.right > box.left && box.bottom > box.top) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    EraseRect(&box);
    if (saved) SetPort(saved);
  }
  // Inside an update only its area is drawn again: items drawn through the dialog's port
  // are clipped to that area, so erasing beyond it would leave them blank.
  const bool partial = box.right > box.left && box.bottom > box.top;
  const RECT area{box.left, box.top, box.right, box.bottom};
  // Children are left out here because the loop below redraws them one by one and can pass over
  // some of them.
  RedrawWindow(dialog, partial ? &area : nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowKind(child) == kKindList) continue;
    if (partial) {
      RECT r{}, common{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      // Only items touching the update area are redrawn: with an area from 0 to 100 across, an
      // item starting at 120 is skipped.
      if (!IntersectRect(&common, &r, &area)) continue;
    }
    RedrawWindow(child, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
  }
}

void AddComboItem(DialogPtr dialog, std::int16_t item, const char* text) {
  HWND w = dialog ? GetDlgItem(dialog, item) : nullptr;
  if (w && text) SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void CenterOverFrame(WindowPtr window) {
  if (!window || !gFrameWindow) return;
  RECT frame;
  RECT r;
  GetWindowRect(gFrameWindow, &frame);
  GetWindowRect(window, &r);
  // Half of the spare width goes to each side: for a frame from 100 to 900 and a window 300 wide,
  // x is 100 + (800 - 300) / 2 = 350. A window larger than the frame sticks out on both sides.
  int x = frame.left + ((frame.right - frame.left) - (r.right - r.left)) / 2;
  int y = frame.top + ((frame.bottom - frame.top) - (r.bottom - r.top)) / 2;
  // Dialogs are children of the frame: place them in its client coordinates.
  POINT at{x, y};
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(window), &at);
  SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FocusDefaultItem(DialogPtr dialog) {
  if (!dialog) return;
  HWND focus = GetFocus();
  // A focus already on one of the dialog's items is respected, so calling this again does not
  // disturb the user.
  if (focus && focus != dialog && IsChild(dialog, focus)) return;
  LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  // The low word is an item number only when the high word says DC_HASDEFID; otherwise the OK item
  // is taken.
  int id = HIWORD(static_cast<DWORD_PTR>(answer)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(answer)) : ok;
  if (HWND item = GetDlgItem(dialog, id)) SetFocus(item);
}

void SetDialogOpening() { gDialogOpening = 1; }
void ClearDialogOpening() { gDialogOpening = 0; }

// Item user data is later read as a handle or a record, so every slot has to start at zero.
void ClearItemSlots(DialogPtr dialog) {
  if (!dialog) return;
  for (int id = 1;; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) break;
    SetWindowLongA(item, GWL_USERDATA, 0);
  }
}

void SubclassEditItems(DialogPtr dialog) {
  if (!dialog) return;
  for (int id = 1;; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) break;
    if (!IsClass(item, "Edit")) continue;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongA(item, GWL_WNDPROC));
    // An item already wrapped is passed over. Taking its current procedure as the platform's would
    // make EditItemProc call itself without end.
    if (current == EditItemProc) continue;
    // One saved procedure serves every edit item, taken from the first one met.
    if (!gPlatformEditProc) gPlatformEditProc = current;
    SetWindowLongA(item, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(EditItemProc));
    SetWindowLongA(item, GWL_USERDATA, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The dialog stack

std::int16_t GetDialogLevel(WindowPtr window) {
  if (!window) return -1;
  for (std::int16_t level = 0; level <= gDialogDepth && level < kDialogLevels; ++level)
    if (gDialogWindows[level] == window) return level;
  return -1;
}

std::int16_t IsStackedDialog(WindowPtr window) { return GetDialogLevel(window) >= 0 ? 1 : 0; }

std::int16_t IsDialogItemWindow(WindowPtr window) {
  // Only direct children of a dialog count as items; a window nested deeper does not.
  return window && !IsStackedDialog(window) && IsStackedDialog(GetParent(window)) ? 1 : 0;
}

// Decides whether updates and activations of a window become events. Dialogs qualify unless their
// number is one of the system's; items, the frame window and windows of a child kind do not.
std::int16_t QualifiesForDialogEvents(WindowPtr window) {
  if (!window || window == gFrameWindow) return 0;
  std::int16_t level = GetDialogLevel(window);
  if (level >= 0) return IsSystemDialogId(gDialogLevels[level].dialogId) ? 0 : 1;
  if (IsDialogItemWindow(window)) return 0;
  std::int32_t kind = GetWindowKind(window);
  if (kind < 0 || kind >= kFirstChildKind) return 0;
  // Items of the system's own dialogs never take the application's events.
  HWND parent = GetParent(window);
  std::int16_t parentLevel = GetDialogLevel(parent);
  if (parentLevel >= 0 && IsSystemDialogId(gDialogLevels[parentLevel].dialogId)) return 0;
  return 1;
}

// Chooses the level whose filter sees a window's updates and activations. own is the highest level
// showing the window, topFilter the highest level that has a filter.
std::int16_t FindFilterLevel(WindowPtr window) {
  std::int16_t own = -1;
  std::int16_t topFilter = -1;
  for (std::int16_t level = gDialogDepth; level >= 0; --level) {
    if (level >= kDialogLevels) continue;
    if (own < 0 && gDialogWindows[level] == window) own = level;
    if (topFilter < 0 && gDialogLevels[level].filterProc) topFilter = level;
  }
  // A window off the stack goes to the top filter; a level marked defaultFilter keeps its own
  // events; otherwise a filter above the window comes first, then its own. With a filter only at
  // level 0, a window at level 1 gets -1, while one at level 0 gets 0.
  if (own < 0) return topFilter;
  if (gDialogLevels[own].defaultFilter) return own;
  if (topFilter > own) return topFilter;
  if (gDialogLevels[own].filterProc) return own;
  return -1;
}

void InstallDialogHook() {
  // One hook serves the whole stack, so pushing further levels leaves it in place.
  if (gDialogHook) return;
  gDialogHook = SetWindowsHookExA(WH_MSGFILTER, DialogMessageHook, nullptr, GetCurrentThreadId());
}

void RemoveDialogHook() {
  // Does nothing while a level remains, so callers must lower gDialogDepth before calling this.
  if (gDialogDepth >= 0 || !gDialogHook) return;
  UnhookWindowsHookEx(gDialogHook);
  gDialogHook = nullptr;
}

bool DialogHookInstalled() { return gDialogHook != nullptr; }

LRESULT DialogMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  // What the dialogs leave goes on to the hooks installed before this one.
  const auto passOn = [&] { return CallNextHookEx(gDialogHook, code, wParam, lParam); };
  // Only messages from a dialog's modal loop are treated; negative codes must be passed on by the
  // platform's rules, and those of menus and scroll bars are none of this hook's business.
  if (code < 0 || code != MSGF_DIALOGBOX || !lParam) return passOn();
  const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
  gClickAnswered = 0;
  EventRecord event{};
  bool swallow = false;
  if (!HookEvent(msg, &event, &swallow)) return swallow ? 1 : passOn();
  std::int16_t level = -1;
  // Updates and activations can concern any window, so their level is searched for. Other events
  // go only to the top dialog, and only if it has a filter.
  if (event.what == updateEvt || event.what == activateEvt) {
    if (QualifiesForDialogEvents(msg.hwnd)) level = FindFilterLevel(msg.hwnd);
  } else if (gDialogDepth >= 0 && gDialogDepth < kDialogLevels && gDialogLevels[gDialogDepth].filterProc) {
    level = gDialogDepth;
  }
  if (level < 0 || !gDialogLevels[level].filterProc) return passOn();
  MSG copy = EventMessage(msg);
  FillEventFields(&event, copy);
  event.platformMessage = copy;
  std::int16_t item = -1;
  HWND dialog = gDialogWindows[level];
  // Read before the filter runs, since the filter may itself begin an update of the window.
  const std::uint32_t begun = UpdatesBegun(msg.hwnd);
  std::int16_t handled = gDialogLevels[level].filterProc(dialog, &event, &item);
  // An update taken by a filter never reaches the window's procedure: the filter's drawing
  // must leave the window valid, or the same WM_PAINT comes back for ever.
  if (handled && event.what == updateEvt) ValidateUnpaintedUpdate(msg.hwnd, begun);
  // -1 is the preset "no item"; -2, the close box, is an item like the others.
  if (handled && item != -1 && !gClickAnswered && dialog)
    PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(static_cast<std::uint16_t>(item)),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, item)));
  // A nonzero result tells the platform's dialog loop that the message is finished and must not be
  // processed further.
  return handled ? 1 : passOn();
}

// ---------------------------------------------------------------------------------------------
// Events of dialogs

void ModalDialog(DialogFilterProc filter, std::int16_t* itemHit) {
  for (;;) {
    EventRecord e;
    MSG msg;
    if (!GetDialogEvent(&e, &msg)) return;
    HWND top = gDialogDepth >= 0 && gDialogDepth < kDialogLevels ? gDialogWindows[gDialogDepth] : nullptr;
    // Events for other windows are dropped here, neither filtered nor dispatched, which keeps the
    // windows behind the dialog from answering.
    if (!top || (msg.hwnd != top && GetParent(msg.hwnd) != top)) continue;
    if (e.what == platformEvt) {
      if (itemHit) *itemHit = static_cast<std::int16_t>(LOWORD(e.platformMessage.wParam));
      return;
    }
    if (filter) {
      // The filter starts from the caller's present item, and what it leaves there is handed back
      // even if it did not handle the event.
      std::int16_t item = itemHit ? *itemHit : 0;
      std::int16_t handled = filter(top, &e, &item);
      if (itemHit) *itemHit = item;
      if (handled) return;
    }
    DispatchMessageA(&msg);
  }
}

std::int16_t IsDialogEvent(const EventRecord* event) {
  if (!event) return 0;
  HWND w = EventWindow(*event);
  // A key event's message holds its character: the key went to the window of its message.
  const bool key = event->what == keyDown || event->what == autoKey || event->what == keyUp;
  if (event->what == platformEvt || key) w = event->platformMessage.hwnd;
  // Tests the window and then its parent, so an event for an item counts as one for its dialog.
  for (HWND candidate : {w, w ? GetParent(w) : nullptr}) {
    std::int32_t kind = candidate ? GetWindowKind(candidate) : -1;
    if (kind < 0 || kind >= kFirstChildKind) continue;
    WindowData* d = LockWindowData(candidate);
    bool dialog = d && (d->flags & kWindowDataDialog) && d->kind < kFirstChildKind;
    // The flags are read while the data is locked, and the lock is released before either way out.
    if (d) UnlockWindowData(candidate);
    if (dialog) return 1;
  }
  return 0;
}

// Returns 1 only when an item was hit, with *dialog and *itemHit filled in. Updates and
// activations of a stacked dialog are carried out here and return 0, as there is no item to
// report.
std::int16_t DialogSelect(const EventRecord* event, DialogPtr* dialog, std::int16_t* itemHit) {
  if (!event) return 0;
  HWND w = event->what == platformEvt ? event->platformMessage.hwnd : EventWindow(*event);
  if (IsStackedDialog(w)) {
    if (event->what == updateEvt) {
      RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
      return 0;
    }
    if (event->what == activateEvt) {
      MSG m = event->platformMessage;
      DispatchMessageA(&m);
      return 0;
    }
    if (event->what == platformEvt && event->platformMessage.message == WM_COMMAND) {
      if (dialog) *dialog = w;
      if (itemHit) *itemHit = static_cast<std::int16_t>(LOWORD(event->platformMessage.wParam));
      return 1;
    }
    return 0;
  }
  if (IsDialogItemWindow(w) && event->what == mouseDown && IsClass(w, "Button")) {
    UINT primaryUp = PrimaryIsRight() ? WM_RBUTTONUP : WM_LBUTTONUP;
    // The capture brings the release to the button even when the pointer has left it; without it
    // the loop could miss the end of the click.
    SetCapture(w);
    MSG m = event->platformMessage;
    // The press is dispatched first so that the button shows itself pushed while the loop waits.
    DispatchMessageA(&m);
    MSG up{};
    bool released = false;
    while (!released) {
      if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // The button is already up and no release is queued, so waiting would not end; the click
        // counts as none.
        if (!(GetAsyncKeyState(PrimaryIsRight() ? VK_RBUTTON : VK_LBUTTON) & 0x8000)) break;
        WaitMessage();
        continue;
      }
      if (m.message == primaryUp) {
        up = m;
        released = true;
        break;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    bool inside = false;
    if (released) {
      POINT p{static_cast<SHORT>(LOWORD(up.lParam)), static_cast<SHORT>(HIWORD(up.lParam))};
      ClientToScreen(up.hwnd, &p);
      RECT r;
      GetWindowRect(w, &r);
      // Right and bottom edges lie outside: in a box from 10 to 30, 29 is a hit and 30 is not.
      inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
      if (inside) {
        if (itemHit) *itemHit = static_cast<std::int16_t>(GetDlgCtrlID(w));
        if (dialog) *dialog = GetParent(w);
        gClickAnswered = 1;
      }
      // The loop took the release from the queue, so it is posted back for the button to finish
      // its own press.
      PostMessageA(up.hwnd, up.message, up.wParam, up.lParam);
    }
    ReleaseCapture();
    return inside ? 1 : 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Alerts

INT_PTR MessageBoxDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* block = reinterpret_cast<AlertBlock*>(lParam);
      if (block) {
        LPCSTR names[] = {IDI_HAND, IDI_QUESTION, IDI_ASTERISK};
        // Icon types 0, 1 and 2 give the hand, the question mark and the asterisk; other values
        // give no icon.
        block->icon = block->iconType >= 0 && block->iconType <= 2 ? LoadIconA(nullptr, names[block->iconType]) : nullptr;
        // The block lives on RunAlert's stack. That holds because DialogBoxParamA returns only
        // after the box has closed.
        SetPropA(dialog, kAlertBlockProperty, block);
      }
      return TRUE;
    }
    case WM_PAINT: {
      auto* block = static_cast<AlertBlock*>(GetPropA(dialog, kAlertBlockProperty));
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(dialog, &ps);
      if (block && block->icon) DrawIcon(dc, 10, 10, block->icon);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_COMMAND:
      // The number of the chosen item becomes the result of DialogBoxParamA and so of RunAlert.
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      // A window's properties have to be removed before it is gone; the block itself is not freed
      // here, as RunAlert owns it.
      RemovePropA(dialog, kAlertBlockProperty);
      return FALSE;
    default:
      return FALSE;
  }
}

namespace {
bool gAlertScript = false;
}  // namespace

namespace {
AlertCallbackProc gAlertCallback = nullptr;
}  // namespace

void SetAlertCallback(AlertCallbackProc callback) { gAlertCallback = callback; }
AlertCallbackProc GetAlertCallback() { return gAlertCallback; }

void ShowLayerMessage(HWND owner, const char* text, bool warning) {
  constexpr std::int16_t kMessageAlert = 2000;
  // A callback takes the place of the message box entirely, so nothing appears on the screen and
  // the call does not wait for the user.
  if (gAlertCallback) {
    gAlertCallback(kMessageAlert, warning ? 2 : 0, text ? text : "");
    return;
  }
  MessageBoxA(owner, text, nullptr, MB_OK | (warning ? MB_ICONEXCLAMATION : 0));
}

void SetAlertScript(bool on) { gAlertScript = on; }

std::vector<AlertCall>& RecordedAlerts() {
  // Created on first use, so it can be called from other static initialisers whatever their order.
  static std::vector<AlertCall> calls;
  return calls;
}

std::deque<std::int16_t>& ScriptedAlertItems() {
  static std::deque<std::int16_t> items;
  return items;
}

std::function<void(const AlertCall&)>& ScriptedAlertObserver() {
  static std::function<void(const AlertCall&)> observer;
  return observer;
}

std::int16_t RunAlert(std::int16_t alertId, DialogFilterProc filter, std::int16_t iconType) {
  if (gAlertScript) {
    AlertCall call{alertId, {}};
    for (int i = 0; i < 4; ++i)
      call.texts[i].assign(reinterpret_cast<const char*>(gParamTexts[i] + 1), gParamTexts[i][0]);
    RecordedAlerts().push_back(call);
    // The observer runs after the call is recorded but before the answer is taken, so it can still
    // queue the item for this very alert.
    if (ScriptedAlertObserver()) ScriptedAlertObserver()(call);
    // With no scripted item left, the alert answers 1.
    std::int16_t item = 1;
    if (!ScriptedAlertItems().empty()) {
      item = ScriptedAlertItems().front();
      ScriptedAlertItems().pop_front();
    }
    return item;
  }
  // With the stack full, the alert is not shown: it beeps and answers as if cancelled.
  if (gDialogDepth >= kDialogLevels - 1) {
    WarningBeep();
    return cancel;
  }
  if (gFrameWindow && IsIconic(gFrameWindow)) {
    BringWindowToTop(gFrameWindow);
    win32::ShowWindow(gFrameWindow, SW_RESTORE);
  }
  AlertBlock block{filter, iconType, nullptr};
  ++gDialogDepth;
  DialogLevel& level = gDialogLevels[gDialogDepth];
  level.dialogProc = MessageBoxDialogProc;
  level.filterProc = filter;
  level.dialogId = alertId;
  level.defaultFilter = 0;
  level.state = kDialogCreated;
  // The window does not exist yet; null keeps a former dialog's handle from being taken for this
  // level.
  gDialogWindows[gDialogDepth] = nullptr;
  std::int32_t mapped = MapResourceId(alertId);
  INT_PTR item = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(static_cast<WORD>(mapped)),
                                 CurrentPort(), MessageBoxDialogProc, reinterpret_cast<LPARAM>(&block));
  // The level is cleared and popped before RemoveDialogHook, which looks at the depth to decide
  // whether the hook may go.
  gDialogWindows[gDialogDepth] = nullptr;
  --gDialogDepth;
  RemoveDialogHook();
  return static_cast<std::int16_t>(item);
}

// Opens a level for a dialog that the platform itself runs. Each call that returns true needs one
// PopSystemDialogLevel; after false nothing was pushed, so nothing may be popped.
bool PushSystemDialogLevel(std::int32_t id) {
  if (gDialogDepth >= kDialogLevels - 1) {
    WarningBeep();
    return false;
  }
  ++gDialogDepth;
  DialogLevel& level = gDialogLevels[gDialogDepth];
  // Resetting the whole level keeps the settings of an earlier dialog at the same depth from
  // carrying over.
  level = DialogLevel{};
  level.dialogId = id;
  level.savedPort = CurrentPort();
  gDialogWindows[gDialogDepth] = nullptr;
  InstallDialogHook();
  return true;
}

void PopSystemDialogLevel() {
  if (gDialogDepth < 0) return;
  gDialogWindows[gDialogDepth] = nullptr;
  --gDialogDepth;
  RemoveDialogHook();
}

// Completes a pushed level once its window exists; from then on GetDialogLevel can find the
// dialog.
void RecordTopDialogWindow(WindowPtr dialog) {
  if (gDialogDepth >= 0 && gDialogDepth < kDialogLevels) gDialogWindows[gDialogDepth] = dialog;
}

// ---------------------------------------------------------------------------------------------
// Classes

void RegisterDialogClasses() {
  struct Spec {
    const char* name;
    WNDPROC proc;
  } specs[] = {{kPrivateDialogClass, ModalDialogProc},
               {kModelessDialogClass, ModelessDialogProc},
               {kPrivateAlertClass, AlertWindowProc}};
  for (const Spec& s : specs) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC | CS_SAVEBITS;
    wc.lpfnWndProc = s.proc;
    wc.cbClsExtra = 4;
    // DefDlgProcA keeps its own state in the first DLGWINDOWEXTRA bytes of the window, so a class
    // using it must reserve them. The layer's 4 bytes come after.
    wc.cbWndExtra = DLGWINDOWEXTRA + 4;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = s.name;
    RegisterClassA(&wc);
  }
}

// The platform refuses to unregister a class that still has windows, so the dialogs must be
// destroyed first.
void UnregisterDialogClasses() {
  for (const char* name : {kPrivateDialogClass, kModelessDialogClass, kPrivateAlertClass})
    UnregisterClassA(name, GetModuleHandleA(nullptr));
}

LRESULT DefaultDialogProcessing(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Gives private classes the platform's dialog behaviour, such as keeping the default item, which
  // DefWindowProcA would not provide.
  return DefDlgProcA(window, message, wParam, lParam);
}
