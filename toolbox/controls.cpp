/*
 * Builds check boxes, buttons and scroll bars from platform child windows and lets the application
 * work them by part codes. NewControl hangs a ControlData record on the window's user data and
 * then puts a wrapper procedure in front of the platform's, which posts clicks to the parent. The
 * application looks up the part with FindControl and follows the mouse with TrackControl, which
 * hands the press back to the platform's bar. Points and bounds given in the owner's logical
 * coordinates are mapped to device pixels through the owner's device context. A control without a
 * record is still recognised by its window class.
 */
#include "toolbox/controls.h"

#include <cstring>
#include <string>

#include "platform/checkedcasts.h"
#include "platform/win32/memory.h"
#include "platform/win32/strings.h"
#include "platform/win32/system.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/windows.h"

using namespace win32;

namespace {

// Set by NewControl from the first control of each class, before that control is wrapped.
// SavedProc falls back on them when a window has no readable record.
WNDPROC gPlatformButtonProc = nullptr;
WNDPROC gPlatformScrollBarProc = nullptr;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// User data may hold something other than a ControlData, so a block smaller than the record is
// refused. ReadRecord then checks the kind as a second test.
HGLOBAL RecordOf(HWND control) {
  if (!control || !IsWindow(control)) return nullptr;
  auto h = reinterpret_cast<HGLOBAL>(GetWindowLongA(control, GWL_USERDATA));
  return h && GlobalSize(h) >= sizeof(ControlData) ? h : nullptr;
}

// The control's record, when it is one of the layer's controls.
bool ReadRecord(HWND control, ControlData* out) {
  HGLOBAL h = RecordOf(control);
  if (!h) return false;
  auto* d = static_cast<ControlData*>(GlobalLock(h));
  if (!d) return false;
  // Relies on the kinds of the layer's controls being consecutive from check box to vertical
  // scroll bar. A new kind must lie inside this range or its record is ignored.
  bool ours = d->kind >= kKindCheckBox && d->kind <= kKindVScrollBar;
  if (ours) *out = *d;
  GlobalUnlock(h);
  return ours;
}

bool IsScrollBar(std::int32_t kind) { return kind == kKindHScrollBar || kind == kKindVScrollBar; }

// The procedure under the layer's wrapper.
WNDPROC SavedProc(HWND control) {
  // During creation and disposal a control may have no record, yet messages still arrive; the
  // class then decides which platform procedure gets them.
  ControlData d{};
  if (ReadRecord(control, &d) && d.savedProc) return d.savedProc;
  return ClassOf(control) == "ScrollBar" ? gPlatformScrollBarProc : gPlatformButtonProc;
}

LRESULT CallSaved(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = SavedProc(control);
  return proc ? CallWindowProcA(proc, control, message, wParam, lParam)
              : DefWindowProcA(control, message, wParam, lParam);
}

// Check boxes, radio buttons and procID-0 push buttons: a release becomes a click
// on the control for the application (message 2052 at its centre).
LRESULT ButtonProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  // The platform's button handles the release first, so its own state is settled before the
  // application hears of the click.
  LRESULT r = CallSaved(control, message, wParam, lParam);
  if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
    RECT box;
    GetWindowRect(control, &box);
    // The centre is in screen coordinates: a box from 100 to 180 across and 40 to 60 down gives
    // (140, 50). The real release point is not passed on.
    LPARAM centre = static_cast<LPARAM>(MAKELONG(static_cast<WORD>((box.left + box.right) / 2),
                                                 static_cast<WORD>((box.top + box.bottom) / 2)));
    // Posted rather than sent, so the application acts on the click after this procedure has
    // returned.
    PostMessageA(GetParent(control), kMsgButtonClick, wParam, centre);
  }
  return r;
}

// Scroll bars: a click goes to the owner as its own button-down; the tracking
// message 2049 hands it to the platform's bar, which then follows the mouse.
LRESULT ScrollBarProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      // The halves of lParam are read as signed 16-bit values; unsigned, a coordinate of -1 would
      // turn into 65535.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      HWND parent = GetParent(control);
      ClientPointToClient(control, parent, &p);
      UINT down = (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
      // The point is now in the parent's client pixels, and a double click arrives there as a
      // plain press. Returning 0 without calling the saved procedure keeps the platform's bar from
      // tracking until message 2049 comes.
      PostMessageA(parent, down, wParam, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
      return 0;
    }
    case kMsgStartScrollTracking: {
      bool swapped = ButtonsSwapped();
      // lParam passes through unchanged because TrackControl has already packed the point in the
      // bar's own client pixels.
      return CallSaved(control, swapped ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, swapped ? MK_RBUTTON : MK_LBUTTON, lParam);
    }
    default:
      return CallSaved(control, message, wParam, lParam);
  }
}

HDC OwnerDC(WindowPtr owner) { return owner ? GetWindowDataDC(owner) : nullptr; }

// The arrows and the window are switched together: FindControl skips disabled windows and
// GetControlHilite reads the window's state, so arrows alone would not be enough.
void SetBarEnabled(HWND bar, bool enabled) {
  EnableScrollBar(bar, SB_CTL, enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  EnableWindow(bar, enabled ? TRUE : FALSE);
}

// GetAsyncKeyState reports the physical buttons, whatever the user's swap setting, so the swap has
// to be applied here.
bool PrimaryDown() {
  return (GetAsyncKeyState(ButtonsSwapped() ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Point mapping

void ClientPointToClient(WindowPtr from, WindowPtr to, POINT* point) {
  // Goes by way of screen coordinates. A null source means the point is already on the screen, and
  // a null target leaves it there.
  if (!point) return;
  if (from) ClientToScreen(from, point);
  if (to) ScreenToClient(to, point);
}

void OwnerLocalToDevice(WindowPtr owner, Rect* rect) {
  // Without an owner or its device context the rectangle stays as it was, so the logical values
  // then serve as pixels.
  HDC dc = OwnerDC(owner);
  if (!dc || !rect) return;
  POINT p[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  LPtoDP(dc, p, 2);
  *rect = Rect{p[0].x, p[0].y, p[1].x, p[1].y};
}

void OwnerDeviceToLocal(WindowPtr owner, Rect* rect) {
  HDC dc = OwnerDC(owner);
  if (!dc || !rect) return;
  POINT p[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  DPtoLP(dc, p, 2);
  *rect = Rect{p[0].x, p[0].y, p[1].x, p[1].y};
}

void ChildPointToOwnerLocal(WindowPtr child, Point* point) {
  if (!child || !point) return;
  HWND owner = GetParent(child);
  POINT p{point->h, point->v};
  // The order matters: the child's pixels must become the owner's pixels before the owner's device
  // context can turn them into logical units. OwnerLocalToChildPoint takes the same two steps in
  // reverse.
  ClientPointToClient(child, owner, &p);
  if (HDC dc = OwnerDC(owner)) DPtoLP(dc, &p, 1);
  *point = Point{p.x, p.y};
}

void OwnerLocalToChildPoint(WindowPtr child, Point* point) {
  if (!child || !point) return;
  HWND owner = GetParent(child);
  POINT p{point->h, point->v};
  if (HDC dc = OwnerDC(owner)) LPtoDP(dc, &p, 1);
  ClientPointToClient(owner, child, &p);
  *point = Point{p.x, p.y};
}

// ---------------------------------------------------------------------------------------------
// Controls

std::int32_t ControlKind(ControlHandle control) {
  // The record wins because it holds what NewControl was asked for. The class and style serve
  // windows made elsewhere, such as the items of a dialog template; a window of another class
  // gives 0.
  ControlData d{};
  if (ReadRecord(control, &d)) return d.kind;
  std::string cls = ClassOf(control);
  LONG_PTR style = control ? GetWindowLongA(control, GWL_STYLE) : 0;
  if (lstrcmpiA(cls.c_str(), "ScrollBar") == 0) return (style & SBS_VERT) ? kKindVScrollBar : kKindHScrollBar;
  if (lstrcmpiA(cls.c_str(), "Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return kKindCheckBox;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return kKindRadioButton;
      default:
        return kKindPushButton;
    }
  }
  return 0;
}

// Creates the window, attaches its record, sets range and value, and installs the wrapper last.
// The caller owns the result and gives it back through DisposeControl, which also frees the
// record. Null means a missing argument, a window that could not be made or no memory for the
// record.
ControlHandle NewControl(WindowPtr window, const Rect* bounds, ConstStr255Param title, bool visible,
                         std::int16_t value, std::int16_t minimum, std::int16_t maximum, std::int16_t procID,
                         std::int32_t refCon) {
  if (!window || !bounds) return nullptr;
  Rect device = *bounds;
  OwnerLocalToDevice(window, &device);
  // A Pascal string has at most 255 characters, so 256 bytes always leave room for the closing
  // zero.
  char caption[256] = {};
  if (title) {
    std::memcpy(caption, title + 1, title[0]);
    caption[title[0]] = 0;
  }
  // True for any negative procID, since the sign bit is bit 0x8000. Such a control becomes a push
  // button that is not wrapped and whose value is only its pushed look.
  bool highlightOnly = (procID & 0x8000) != 0;
  std::int32_t kind = kKindPushButton;
  const char* cls = "Button";
  DWORD style = BS_PUSHBUTTON;
  if (!highlightOnly && procID == checkBoxProc) {
    kind = kKindCheckBox;
    style = BS_3STATE;  // a check box also holds the mixed state
  } else if (!highlightOnly && procID == radioButProc) {
    kind = kKindRadioButton;
    style = BS_RADIOBUTTON;
  } else if (!highlightOnly && procID == scrollBarProc) {
    cls = "ScrollBar";
    // The longer side decides, and a square bar counts as horizontal: 16 wide by 200 high is
    // vertical, 16 by 16 horizontal.
    bool horizontal = (bounds->right - bounds->left) >= (bounds->bottom - bounds->top);
    kind = horizontal ? kKindHScrollBar : kKindVScrollBar;
    style = horizontal ? SBS_HORZ : SBS_VERT;
  }
  HWND control = CreateWindowExA(0, cls, cls[0] == 'S' ? "" : caption,
                                 WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0) | style, device.left,
                                 device.top, device.right - device.left, device.bottom - device.top, window, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  if (!control) return nullptr;
  // A null second argument is HWND_TOP, and SWP_NOZORDER is absent, so the control goes above its
  // siblings and is hit first where they overlap.
  SetWindowPos(control, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  auto platformProc = reinterpret_cast<WNDPROC>(GetWindowLongA(control, GWL_WNDPROC));
  bool wrapped = kind != kKindPushButton || (!highlightOnly && procID == pushButProc);
  // Must be read before the wrapper goes in below. Otherwise the fallback procedure could be the
  // wrapper itself, which would call itself without end.
  if (IsScrollBar(kind)) {
    if (!gPlatformScrollBarProc) gPlatformScrollBarProc = platformProc;
  } else if (!gPlatformButtonProc) {
    gPlatformButtonProc = platformProc;
  }
  SetWindowLongA(control, GWL_USERDATA, 0);
  // A control without its record would answer for another kind with no reference: one
  // whose record finds no memory is not made.
  HGLOBAL h = GlobalAlloc(GHND, sizeof(ControlData));
  if (!h) {
    DestroyWindow(control);
    return nullptr;
  }
  auto* d = static_cast<ControlData*>(GlobalLock(h));
  d->kind = kind;
  d->refCon = refCon;
  d->savedProc = platformProc;
  GlobalUnlock(h);
  // Attached before the procedure is replaced, so the wrapper can find savedProc from its first
  // message on.
  SetWindowLongA(control, GWL_USERDATA, reinterpret_cast<LONG_PTR>(h));
  if (IsScrollBar(kind)) {
    SetScrollRange(control, SB_CTL, minimum, maximum, FALSE);
    SetScrollPos(control, SB_CTL, value, FALSE);
    // A bar with nothing to scroll starts disabled; SetControlMaximum enables it once the limits
    // differ.
    if (minimum == maximum) SetBarEnabled(control, false);
    SetWindowLongA(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ScrollBarProc));
  } else if (wrapped) {
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    SetWindowLongA(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc));
  } else {
    SendMessageA(control, BM_SETSTATE, value ? TRUE : FALSE, 0);
  }
  return control;
}

void DisposeControl(ControlHandle control) {
  if (!control || !IsWindow(control)) return;
  ControlData d{};
  // The platform's procedure goes back first, so the messages of DestroyWindow no longer pass
  // through a wrapper whose record is about to vanish.
  if (ReadRecord(control, &d) && d.savedProc) SetWindowLongA(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.savedProc));
  // Clearing the user data returns the old handle in the same step, so no lookup can reach the
  // record once it has been freed.
  auto record = reinterpret_cast<HGLOBAL>(SetWindowLongA(control, GWL_USERDATA, 0));
  if (record) GlobalFree(record);
  DestroyWindow(control);
}

void DrawControls(WindowPtr window) {
  if (!window) return;
  for (HWND child = GetWindow(window, GW_CHILD); child;) {
    HWND next = GetWindow(child, GW_HWNDNEXT);
    if (GetWindowKind(child) == kKindTextField)
      SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else
      RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN);
    child = next;
  }
}

void HiliteControl(ControlHandle control, std::int16_t state) {
  if (!control) return;
  // Only the low byte counts, and only 255 disables. Any other state, a part code such as 10
  // included, just enables the control.
  bool enable = (state & 0xFF) != 255;
  if (IsScrollBar(ControlKind(control)))
    SetBarEnabled(control, enable);
  else
    EnableWindow(control, enable ? TRUE : FALSE);
}

std::int16_t GetControlHilite(ControlHandle control) { return control && !IsWindowEnabled(control) ? 255 : 1; }

// Splits the bar along its length into arrow, page area, thumb, page area and arrow, using the
// system's metrics for arrow and thumb. The thumb therefore has a fixed length, whatever the
// range.
std::int16_t ScrollBarPartAt(bool horizontal, int width, int height, int position, int minimum, int maximum, int x,
                             int y) {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  int length = horizontal ? width : height;
  int along = horizontal ? x : y;
  int arrow = GetSystemMetrics(horizontal ? SM_CXHSCROLL : SM_CYVSCROLL);
  int thumb = GetSystemMetrics(horizontal ? SM_CXHTHUMB : SM_CYVTHUMB);
  if (along < arrow) return inUpButton;
  if (along >= length - arrow) return inDownButton;
  // An empty range puts the thumb at the start and avoids a division by zero.
  double f = maximum > minimum ? static_cast<double>(position - minimum) / (maximum - minimum) : 0.0;
  // With a length of 200, arrows and thumb of 16, range 0 to 100 and position 50, the travel is
  // 200 - 32 - 16 = 152 and the thumb starts at 16 + 76 = 92. Then 16 to 91 is page up, 92 to 107
  // thumb, 108 to 183 page down.
  int start = arrow + ClampToInteger<int>((length - 2 * arrow - thumb) * f);
  if (along >= start && along < start + thumb) return inThumb;
  return along < start ? inPageUp : inPageDown;
}

namespace {

// Uses the bar's position at the time of the call, so the same point may lie in another part after
// the bar has scrolled.
std::int16_t BarPartAtClient(HWND bar, POINT p) {
  RECT client;
  GetClientRect(bar, &client);
  int minimum = 0;
  int maximum = 0;
  GetScrollRange(bar, SB_CTL, &minimum, &maximum);
  return ScrollBarPartAt(ControlKind(bar) == kKindHScrollBar, client.right, client.bottom,
                         GetScrollPos(bar, SB_CTL), minimum, maximum, p.x, p.y);
}

}  // namespace

std::int16_t FindControl(Point point, WindowPtr window, ControlHandle* control) {
  if (control) *control = nullptr;
  if (!window) return 0;
  POINT p{point.h, point.v};
  if (HDC dc = OwnerDC(window)) LPtoDP(dc, &p, 1);
  // Returns the window itself when no child lies under the point, hence the comparison with window
  // below.
  HWND child = ChildWindowFromPointEx(window, p, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED);
  if (!child || child == window || !IsWindowVisible(child) || !IsWindowEnabled(child)) return 0;
  // Set before the part is known, so a caller can receive a control together with part 0.
  if (control) *control = child;
  std::int32_t kind = ControlKind(child);
  if (IsScrollBar(kind)) {
    ClientPointToClient(window, child, &p);
    return BarPartAtClient(child, p);
  }
  // Buttons of a stacked dialog give no part here; DialogSelect tracks and reports them.
  if (IsStackedDialog(window)) return 0;
  if (kind == kKindCheckBox || kind == kKindRadioButton) return inCheckBox;
  if (kind == kKindPushButton) return inButton;
  return 0;
}

// Returns the part where the press began if the release confirms it, otherwise 0. For a bar it
// runs a message loop of its own until the end message arrives, so other windows' messages are
// handled inside this call.
std::int16_t TrackControl(ControlHandle control, Point point, ControlActionProcPtr action) {
  if (!control) return 0;
  std::int32_t kind = ControlKind(control);
  // Anything but a bar needs no following here: the action runs once and the part is returned at
  // once.
  if (!IsScrollBar(kind)) {
    std::int16_t part = kind == kKindPushButton ? inButton : inCheckBox;
    if (action) action(control, part);
    return part;
  }
  HWND owner = GetParent(control);
  POINT p{point.h, point.v};
  if (HDC dc = OwnerDC(owner)) LPtoDP(dc, &p, 1);
  ClientPointToClient(owner, control, &p);
  std::int16_t start = BarPartAtClient(control, p);
  // The action goes to the owner before tracking starts, so it is in place for the first scroll
  // message.
  SendMessageA(owner, kMsgScrollAction, 0, reinterpret_cast<LPARAM>(action));
  PostMessageA(control, kMsgStartScrollTracking, 1,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
  gControlTracking = 1;
  gTrackingEnded = 0;
  if (!GetUpdateCallback()) gPaintSuppressed = 1;
  std::int16_t ended = 0;
  bool done = false;
  while (!done && !gTrackingEnded) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // The button is up and nothing is queued, so no end message is coming. The second peek
      // catches one that arrived after the first.
      if (!PrimaryDown() && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
      WaitMessage();
      continue;
    }
    if (msg.message == kMsgScrollEnded) {
      ended = static_cast<std::int16_t>(msg.wParam);
      done = true;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The end message may be taken by a dialog's modal loop instead of this one; HookEvent then
  // leaves the part in these globals.
  if (gTrackingEnded) {
    ended = gTrackingEndPart;
    done = true;
  }
  gControlTracking = 0;
  gTrackingEnded = 0;
  gPaintSuppressed = 0;
  if (!done || ended != start) return 0;
  // The arrows and page areas count only when the button comes up over the same part.
  if (start != inThumb) {
    // The cursor is read now, not taken from the press. The thumb is exempt because dragging is
    // meant to move it away from where it was caught.
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(control, &cursor);
    if (BarPartAtClient(control, cursor) != start) return 0;
  }
  return start;
}

void SetControlValue(ControlHandle control, std::int16_t value) {
  if (!control) return;
  std::int32_t kind = ControlKind(control);
  if (IsScrollBar(kind)) {
    SetScrollPos(control, SB_CTL, value, TRUE);
  } else if (kind == kKindCheckBox || kind == kKindRadioButton) {
    SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
  } else {
    SendMessageA(control, BM_SETSTATE, value ? TRUE : FALSE, 0);
  }
}

std::int16_t GetControlValue(ControlHandle control) {
  if (!control) return 0;
  std::int32_t kind = ControlKind(control);
  if (IsScrollBar(kind)) return static_cast<std::int16_t>(GetScrollPos(control, SB_CTL));
  if (kind == kKindCheckBox || kind == kKindRadioButton)
    return static_cast<std::int16_t>(SendMessageA(control, BM_GETCHECK, 0, 0));
  // A pushed button reads as 4, the BST_PUSHED bit, whatever nonzero value was set.
  return (SendMessageA(control, BM_GETSTATE, 0, 0) & BST_PUSHED) ? 4 : 0;
}

void SetControlMinimum(ControlHandle control, std::int16_t minimum) {
  if (!control || !IsScrollBar(ControlKind(control))) return;
  int low = 0;
  int high = 0;
  GetScrollRange(control, SB_CTL, &low, &high);
  int position = GetScrollPos(control, SB_CTL);
  SetScrollRange(control, SB_CTL, minimum, high, FALSE);
  // The position is pulled into the new range: at position 3, a new minimum of 10 moves it to 10,
  // while a position of 20 stays.
  if (position < minimum) position = minimum;
  SetScrollPos(control, SB_CTL, position, TRUE);
}

void SetControlMaximum(ControlHandle control, std::int16_t maximum) {
  if (!control || !IsScrollBar(ControlKind(control))) return;
  int low = 0;
  int high = 0;
  GetScrollRange(control, SB_CTL, &low, &high);
  int position = GetScrollPos(control, SB_CTL);
  SetScrollRange(control, SB_CTL, low, maximum, FALSE);
  if (position > maximum) position = maximum;
  SetScrollPos(control, SB_CTL, position, TRUE);
  // This also enables a bar that HiliteControl had disabled, as soon as the limits differ.
  SetBarEnabled(control, maximum != low);
}

std::int16_t GetControlMinimum(ControlHandle control) {
  if (!control || !IsScrollBar(ControlKind(control))) return 0;
  int low = 0;
  int high = 0;
  GetScrollRange(control, SB_CTL, &low, &high);
  return static_cast<std::int16_t>(low);
}

std::int16_t GetControlMaximum(ControlHandle control) {
  if (!control || !IsScrollBar(ControlKind(control))) return 0;
  int low = 0;
  int high = 0;
  GetScrollRange(control, SB_CTL, &low, &high);
  return static_cast<std::int16_t>(high);
}

void MoveControl(ControlHandle control, std::int16_t h, std::int16_t v) {
  if (!control) return;
  // The new corner travels as an empty rectangle so that the rectangle mapping can be reused; only
  // its left and top are taken.
  Rect r{h, v, h, v};
  OwnerLocalToDevice(GetParent(control), &r);
  SetWindowPos(control, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SizeControl(ControlHandle control, std::int16_t width, std::int16_t height) {
  if (!control) return;
  SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GetControlTitle(ControlHandle control, StringPtr title) {
  if (!title) return;
  title[0] = 0;
  if (!control) return;
  char buffer[256] = {};
  // The count of 255 includes the closing zero, so at most 254 characters come back, which fits
  // the length byte.
  int n = GetWindowTextA(control, buffer, 255);
  if (n < 0) n = 0;
  if (n > 254) n = 254;
  title[0] = static_cast<unsigned char>(n);
  std::memcpy(title + 1, buffer, static_cast<std::size_t>(n));
}

void SetControlTitle(ControlHandle control, ConstStr255Param title) {
  if (!control || !title) return;
  char buffer[256];
  std::memcpy(buffer, title + 1, title[0]);
  buffer[title[0]] = 0;
  SetWindowTextA(control, buffer);
}

std::int32_t GetControlReference(ControlHandle control) {
  ControlData d{};
  return ReadRecord(control, &d) ? d.refCon : 0;
}

// Undoes the mapping of NewControl: screen to the owner's client pixels, then to logical units. A
// null control gives an empty rectangle, and the argument is returned for use in an expression.
Rect* GetControlBounds(ControlHandle control, Rect* bounds) {
  if (!bounds) return bounds;
  *bounds = Rect{0, 0, 0, 0};
  if (!control) return bounds;
  HWND owner = GetParent(control);
  RECT r;
  GetWindowRect(control, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(owner, &corners[0]);
  ScreenToClient(owner, &corners[1]);
  *bounds = Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  OwnerDeviceToLocal(owner, bounds);
  return bounds;
}
