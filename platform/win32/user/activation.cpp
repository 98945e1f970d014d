// Activation of top-level windows and of the program, the keyboard focus, mouse capture and
// enabling.
#include "platform/win32/system.h"
#include "platform/win32/user/internal.h"

namespace win32::user {

// Each Send can run a handler that destroys windows or activates another one, so pointers are
// looked up again from their handles after it. Only a FALSE answer to the old window's
// WM_NCACTIVATE stops the change. Focus is left to SetFocus.
void ActivateWindow(Window* w, WORD how) {
  State& s = S();
  if (!w || w->isDesktop) return;
  w = TopLevelOf(w);
  if (!w || (w->style & WS_CHILD)) return;
  HWND h = w->handle;
  HWND old = s.active;
  if (old == h) return;
  if (Window* o = W(old)) {
    if (!Send(o, WM_NCACTIVATE, FALSE, 0)) return;  // the window refused to let go
    if ((o = W(old))) {
      Send(o, WM_ACTIVATE, MAKELONG(WA_INACTIVE, (o->style & WS_MINIMIZE) ? 1 : 0), reinterpret_cast<LPARAM>(h));
    }
  }
  if (!(w = W(h))) return;
  // Set before the new window gets its messages: a nested call for the same window then returns at
  // once, and one for another window shows up in the s.active != h checks, which end this outer
  // activation.
  s.active = h;
  for (Window* owner = w->owner; owner; owner = owner->owner) owner->lastActivePopup = h;
  SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (!(w = W(h)) || s.active != h) return;
  Send(w, WM_NCACTIVATE, s.appActive ? TRUE : FALSE, 0);
  if (!(w = W(h)) || s.active != h) return;
  // The low word says how, the high word whether the window is minimized: WA_ACTIVE on a minimized
  // window gives 0x00010001.
  Send(w, WM_ACTIVATE, MAKELONG(how, (w->style & WS_MINIMIZE) ? 1 : 0), reinterpret_cast<LPARAM>(old));
}

// A visible, enabled owner comes first, then the first usable top-level window in the desktop's
// child order. Windows owned by w are passed over.
void ActivateNextAfter(Window* w) {
  State& s = S();
  Window* next = nullptr;
  if (w->owner && (w->owner->style & WS_VISIBLE) && !(w->owner->style & WS_DISABLED)) next = w->owner;
  if (!next) {
    for (Window* t : Desktop()->children) {
      if (t == w || t->owner == w || (t->style & WS_CHILD) || t->destroying) continue;
      if (!(t->style & WS_VISIBLE) || (t->style & WS_DISABLED)) continue;
      next = t;
      break;
    }
  }
  if (next) {
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  HWND h = w->handle;
  if (s.active != h) return;
  Send(w, WM_NCACTIVATE, FALSE, 0);
  if ((w = W(h))) Send(w, WM_ACTIVATE, WA_INACTIVE, 0);
  // A handler may have activated another window meanwhile, and that choice must stand.
  if (s.active == h) {
    s.active = nullptr;
    if (Window* f = W(s.focus); f && w && IsAncestor(w, f)) s.focus = nullptr;
  }
}

// Clears the state without sending messages, and needs w->handle still intact.
void WindowGone(Window* w) {
  State& s = S();
  if (s.focus == w->handle) s.focus = nullptr;
  if (s.capture == w->handle) s.capture = nullptr;
  if (s.active == w->handle) s.active = nullptr;
}

// s.active survives while the program is inactive, so the same window can be activated again on
// return. WM_ACTIVATEAPP goes out after the window's deactivation but before its reactivation.
void AppActivation(bool active) {
  State& s = S();
  if (s.appActive == active) return;
  s.appActive = active;
  HWND current = s.active;
  if (!active) {
    if (Window* a = W(current)) {
      Send(a, WM_NCACTIVATE, FALSE, 0);
      if ((a = W(current))) Send(a, WM_ACTIVATE, WA_INACTIVE, 0);
    }
  }
  // Handles are copied first because a handler may create, destroy or reorder windows, which would
  // upset a loop over the live list.
  std::vector<HWND> tops;
  for (Window* t : Desktop()->children) tops.push_back(t->handle);
  for (HWND t : tops)
    if (Window* tw = W(t)) Send(tw, WM_ACTIVATEAPP, active ? TRUE : FALSE, static_cast<LPARAM>(GetCurrentThreadId()));
  if (active) {
    if (Window* a = W(current)) {
      Send(a, WM_NCACTIVATE, TRUE, 0);
      if ((a = W(current))) Send(a, WM_ACTIVATE, WA_ACTIVE, 0);
    }
  }
}

}  // namespace win32::user

namespace win32 {
using namespace user;

HWND GetActiveWindow() { return W(S().active) ? S().active : nullptr; }

// Returns the previously active window even when that window refused to give way.
HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  Window* w = W(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  ActivateWindow(w, WA_ACTIVE);
  return old;
}

HWND GetForegroundWindow() { return S().appActive ? GetActiveWindow() : nullptr; }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!W(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetFocus() { return W(S().focus) ? S().focus : nullptr; }

HWND SetFocus(HWND hwnd) {
  State& s = S();
  HWND old = GetFocus();
  if (!hwnd) {
    s.focus = nullptr;
    if (Window* o = W(old)) Send(o, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = W(hwnd);
  if (!w || w->isDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Window* top = TopLevelOf(w);
  if (top && !(top->style & WS_CHILD) && s.active != top->handle) {
    ActivateWindow(top, WA_ACTIVE);
    // Activation handlers may have moved the focus themselves, so it is read again. If they
    // already gave it to hwnd, the test below avoids a second WM_SETFOCUS.
    old = GetFocus();
    if (!W(hwnd)) return old;
  }
  if (old == hwnd) return old;
  // The focus moves before the old window hears of it, so that a window that takes it back
  // while losing it (a field that finds its text wrong) keeps it.
  s.focus = hwnd;
  if (Window* o = W(old)) {
    Send(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (!W(hwnd) || s.focus != hwnd) return old;
  }
  Send(W(hwnd), WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetCapture() { return W(S().capture) ? S().capture : nullptr; }

HWND SetCapture(HWND hwnd) {
  State& s = S();
  HWND old = GetCapture();
  if (!W(hwnd)) return old;
  s.capture = hwnd;
  if (old && old != hwnd)
    if (Window* o = W(old)) Send(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  State& s = S();
  HWND old = GetCapture();
  // Cleared before the message, so a handler that captures the mouse again keeps it.
  s.capture = nullptr;
  if (Window* o = W(old)) Send(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable) {
    if (!wasDisabled) return wasDisabled;
    w->style &= ~WS_DISABLED;
    Send(w, WM_ENABLE, TRUE, 0);
  } else {
    if (wasDisabled) return wasDisabled;
    // Sent while the window is still enabled. Its handler may destroy the window, hence the new
    // lookup.
    Send(w, WM_CANCELMODE, 0, 0);
    if (!(w = W(hwnd))) return wasDisabled;
    w->style |= WS_DISABLED;
    if (Window* f = W(S().focus); f && IsAncestor(w, f)) SetFocus(nullptr);
    if (Window* c = W(S().capture); c && IsAncestor(w, c)) ReleaseCapture();
    if ((w = W(hwnd))) Send(w, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = W(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
  Window* w = W(hwnd);
  if (!w) return FALSE;
  // The caption looks active when exactly one flag is set: an active window already flashed looks
  // inactive, giving FALSE.
  BOOL before = (w->ncActive != w->flashed) ? TRUE : FALSE;
  bool flashed = invert ? !w->flashed : false;
  if (flashed != w->flashed) {
    w->flashed = flashed;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be present; a bare border
    // would pass a plain nonzero test.
    if (VisibleChain(w) && (w->style & WS_CAPTION) == WS_CAPTION) PaintNonClient(w, nullptr);
  }
  return before;
}

}  // namespace win32
