// Position, size, z-order and visibility: SetWindowPos and what it uncovers, ShowWindow with
// minimising, maximising and restoring.
#include <algorithm>

#include "platform/win32/gdi_internal.h"
#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// These two bits are not read anywhere in this code; SetWindowPosInternal only adds them to the
// flags sent with WM_WINDOWPOSCHANGED, when the client area kept its size or its place on the
// screen.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Position in a sibling list, where index 0 is the topmost window; -1 when the window is not in
// the list.
int Index(const std::vector<Window*>& list, const Window* w) {
  auto it = std::find(list.begin(), list.end(), w);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Owned windows stay above their owners.
void KeepOwnedAbove(Window* w) {
  // Only owned windows below w are collected, and each is reinserted at w's index, directly above
  // it. The index is looked up again each time because every insertion pushes w down, which also
  // keeps the owned windows in their order: [w, a, b] becomes [a, w, b], then [a, b, w].
  if (!w->IsTopLevel()) return;
  auto& list = w->parent->children;
  std::vector<Window*> owned;
  for (Window* o : list)
    if (o->owner == w && Index(list, o) > Index(list, w)) owned.push_back(o);
  for (Window* o : owned) {
    list.erase(std::find(list.begin(), list.end(), o));
    int at = Index(list, w);
    list.insert(list.begin() + at, o);
  }
  // An owned window that moved up may have left its own owned windows behind, so the rule is
  // applied down the chain. The loop runs over a copy because the recursion reorders the list.
  for (Window* o : std::vector<Window*>(list))
    if (o->owner == w) KeepOwnedAbove(o);
}

// Lets SetWindowPosInternal drop requests that would leave the order as it is, which spares the
// relinking and also the activation that a z-order change brings.
bool ZOrderWouldChange(Window* w, HWND insertAfter) {
  auto& list = w->parent->children;
  int at = Index(list, w);
  // HWND_TOP is the null handle, so a null insertAfter asks for the top here.
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) return at != 0;
  if (insertAfter == HWND_BOTTOM) return at != static_cast<int>(list.size()) - 1;
  if (insertAfter == HWND_NOTOPMOST) return (w->exStyle & WS_EX_TOPMOST) != 0;
  Window* after = W(insertAfter);
  // An unknown handle, a window with another parent or w itself cannot serve as the place to
  // insert after, so the z-order part of the request is dropped.
  if (!after || after->parent != w->parent || after == w) return false;
  // Already in place when `after` is directly above: with w at index 3 and `after` at 2, nothing
  // changes.
  return Index(list, after) != at - 1;
}

// The part of the window (window coordinates) whose pixels stay right through the change.
Region KeptPixels(const Window* w, const RECT& oldRect, const RECT& oldClient, bool sized, bool frameChanged) {
  // Must be called after w has its new rectangles; the old ones come in as arguments.
  int width = w->Width(), height = w->Height();
  if (!sized && !frameChanged) return Region(RECT{0, 0, width, height});
  UINT cs = w->cls ? w->cls->style : 0;
  bool widthChanged = (oldRect.right - oldRect.left) != width;
  bool heightChanged = (oldRect.bottom - oldRect.top) != height;
  // CS_HREDRAW and CS_VREDRAW ask for a full repaint when that dimension changes, so nothing is
  // kept.
  if (((cs & CS_HREDRAW) && widthChanged) || ((cs & CS_VREDRAW) && heightChanged)) return Region();
  // The kept pixels are copied by the window's own movement alone, so a client area that shifted
  // inside the window cannot reuse them.
  if (oldClient.left != w->client.left || oldClient.top != w->client.top) return Region();
  // Only the client overlap survives, never the frame: a client area going from 200x100 to 150x120
  // keeps 150x100.
  return Region(Intersect(oldClient, w->client));
}

// A position remembered from an earlier minimise wins. Otherwise slots are tried from the parent's
// bottom left corner, rightwards and then upwards, until one is free. With cx 160 and a parent 640
// wide, spacing is 164 and a row holds 3, so slot 4 lies at x = 2 + 1 * 164 = 166 in the second
// row from the bottom.
RECT MinimizedRect(Window* w) {
  int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
  if (w->hasIconPos) return RECT{w->iconPos.x, w->iconPos.y, w->iconPos.x + cx, w->iconPos.y + cy};
  Window* p = w->parent;
  int pw = p->client.right - p->client.left, ph = p->client.bottom - p->client.top;
  int spacing = cx + 4;
  for (int slot = 0; slot < 1000; ++slot) {
    // At least one per row, so that a parent narrower than one slot does not cause a division by
    // zero below.
    int perRow = std::max(1, pw / spacing);
    int x = 2 + (slot % perRow) * spacing;
    int y = ph - (slot / perRow + 1) * (cy + 4);
    RECT r{x, y, x + cx, y + cy};
    bool taken = false;
    for (Window* s : p->children) {
      // Only minimised siblings occupy slots; ordinary windows may lie over them.
      if (s == w || !(s->style & WS_MINIMIZE)) continue;
      if (!RectEmpty(Intersect(s->rect, r))) taken = true;
    }
    if (!taken) return r;
  }
  return RECT{0, 0, cx, cy};
}

}  // namespace

// Settles the request, lets the window change it through messages, applies geometry, z-order and
// visibility together, then repairs the screen and reports the result. Each message can destroy
// the window, so w is looked up again from its handle after every Send and the work stops if it is
// gone.
void SetWindowPosInternal(Window* w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!w || w->isDesktop) return;
  HWND h = w->handle;
  // After these two lines a show or hide flag stands for a real change of WS_VISIBLE, which the
  // activation and hiding steps at the end rely on.
  if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) flags &= ~SWP_SHOWWINDOW;
  if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) flags &= ~SWP_HIDEWINDOW;
  // The handler of WM_WINDOWPOSCHANGING sees the actual position and size even where the caller's
  // values are to be ignored.
  if (flags & SWP_NOMOVE) {
    x = w->rect.left;
    y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = w->Width();
    cy = w->Height();
  }
  if (!(flags & SWP_NOZORDER) && !ZOrderWouldChange(w, insertAfter)) flags |= SWP_NOZORDER;
  WINDOWPOS wp{h, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags};
  if (!(flags & SWP_NOSENDCHANGING)) {
    Send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(w = W(h))) return;
    // The handler may have edited the structure, so the flags are taken back from it and the
    // z-order request is tested again.
    flags = wp.flags;
    if (!(flags & SWP_NOZORDER) && !ZOrderWouldChange(w, wp.hwndInsertAfter)) flags |= SWP_NOZORDER;
  }
  RECT oldRect = w->rect;
  RECT oldClient = w->client;
  RECT newRect = oldRect;
  if (!(flags & SWP_NOMOVE)) newRect = Offset(oldRect, wp.x - oldRect.left, wp.y - oldRect.top);
  if (!(flags & SWP_NOSIZE)) {
    // Clamped again, since the handler may have written a negative size.
    newRect.right = newRect.left + std::max(wp.cx, 0);
    newRect.bottom = newRect.top + std::max(wp.cy, 0);
  }
  bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  bool frameChanged = (flags & SWP_FRAMECHANGED) != 0;

  RECT newClient = oldClient;
  if (sized || frameChanged) {
    // The window answers its client area in rgrc[0], in the parent's coordinates like the other
    // two rectangles.
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = Offset(oldClient, oldRect.left, oldRect.top);
    // The handler gets a copy, so edits made through lppos do not reach the position being
    // applied.
    WINDOWPOS copy = wp;
    params.lppos = &copy;
    Send(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!(w = W(h))) return;
    RECT c = params.rgrc[0];
    // Stored relative to the window's corner: a window at (100, 50) with its client area at (104,
    // 73) gets a client origin of (4, 23).
    newClient = RECT{c.left - newRect.left, c.top - newRect.top, c.right - newRect.left, c.bottom - newRect.top};
    if (newClient.right < newClient.left) newClient.right = newClient.left;
    if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
  }

  // What was visible has to be captured before z-order, rectangles and style change below; the
  // repair works from the difference.
  bool wasVisible = VisibleChain(w);
  Region oldVis = wasVisible ? VisibleRegion(w, false, false, true) : Region();
  RECT oldScreen = WindowScreenRect(w);

  if (!(flags & SWP_NOZORDER)) {
    UnlinkChild(w);
    if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    HWND after = wp.hwndInsertAfter;
    // Leaving the topmost state puts the window at HWND_TOP, with the style bit already cleared
    // when LinkChild runs.
    if (after == HWND_NOTOPMOST) after = HWND_TOP;
    LinkChild(w->parent, w, after);
    if (!(flags & SWP_NOOWNERZORDER)) KeepOwnedAbove(w);
  }
  w->rect = newRect;
  w->client = newClient;
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;

  bool nowVisible = VisibleChain(w);
  Region newVis = nowVisible ? VisibleRegion(w, false, false, true) : Region();
  RECT newScreen = WindowScreenRect(w);
  int dx = newScreen.left - oldScreen.left, dy = newScreen.top - oldScreen.top;

  if (!(flags & SWP_NOREDRAW)) {
    Region valid;
    // Without a move the pixels already lie in the right place, so SWP_NOCOPYBITS matters only
    // when dx or dy is not zero.
    if (wasVisible && nowVisible && !((flags & SWP_NOCOPYBITS) && (dx || dy))) {
      Region keep = KeptPixels(w, oldRect, oldClient, sized, frameChanged);
      // From window to screen coordinates at the old place, cut to what was really showing there,
      // shifted to the new place and cut to what shows now. Parts that were covered before the
      // move therefore stay out of `valid` and get repainted.
      keep.Offset(oldScreen.left, oldScreen.top);
      keep &= oldVis;
      keep.Offset(dx, dy);
      keep &= newVis;
      valid = keep;
      if ((dx || dy) && !valid.Empty()) {
        // The area spans source and destination; only the valid destination is written.
        RECT dest = valid.Box();
        // With dx 20 and a destination from 20 to 120, the source runs from 0 to 100 and the area
        // from 0 to 120.
        RECT area = (Region(dest) | Region(Offset(dest, -dx, -dy))).Box();
        HRGN clip = ToHrgn(valid);
        gdi::ScrollSurface(gdi::ScreenSurface(), area, dx, dy, clip);
        if (clip) DeleteObject(clip);
      }
    }
    // Whatever is visible now without valid pixels is repainted, in window coordinates.
    Region self = newVis - valid;
    if (frameChanged || sized) {
      // The frame is drawn anew whatever was kept.
      w->needNcPaint = true;
    }
    if (!self.Empty()) {
      self.Offset(-newScreen.left, -newScreen.top);
      InvalidateWindowRegion(w, self, true, true, kInvalidateChildren);
    }
    // Screen area the window showed in before and no longer does is left to the parent to have
    // repainted.
    Region exposed = oldVis - newVis;
    if (!exposed.Empty()) InvalidateScreenArea(w->parent, exposed, w);
  } else if (sized || frameChanged) {
    w->needNcPaint = nowVisible;
  }
  RefreshDCs();

  // WM_WINDOWPOSCHANGED reports the values applied, not those requested.
  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = newRect.right - newRect.left;
  wp.cy = newRect.bottom - newRect.top;
  wp.flags = flags;
  if (!(sized || frameChanged) || (newClient.right - newClient.left == oldClient.right - oldClient.left &&
                                   newClient.bottom - newClient.top == oldClient.bottom - oldClient.top))
    wp.flags |= kNoClientSize;
  // Compared on the screen, so a window moved from x 100 to 96 whose client offset grows from 4 to
  // 8 counts as not having moved its client area.
  if (newScreen.left + newClient.left == oldScreen.left + oldClient.left &&
      newScreen.top + newClient.top == oldScreen.top + oldClient.top)
    wp.flags |= kNoClientMove;
  Send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (!(w = W(h))) return;

  if (flags & SWP_HIDEWINDOW) {
    State& s = S();
    // A hidden window must not go on holding capture, activation or focus, whether directly or,
    // for capture and focus, through a descendant.
    if (Window* c = W(s.capture); c && IsAncestor(w, c)) ReleaseCapture();
    if (s.active == h) ActivateNextAfter(w);
    // Activating another window can run handlers that destroy this one.
    if (!(w = W(h))) return;
    if (Window* f = W(s.focus); f && IsAncestor(w, f) && w->IsTopLevel()) s.focus = nullptr;
  } else if (w->IsTopLevel() && !(w->style & WS_CHILD) && !(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) &&
             ((flags & SWP_SHOWWINDOW) || !(flags & SWP_NOZORDER))) {
    ActivateWindow(w, WA_ACTIVE);
  }
}

}  // namespace win32::user

namespace win32 {
using namespace user;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // TRUE means the handle was valid on entry; a message handler may have destroyed the window by
  // now.
  SetWindowPosInternal(w, insertAfter, x, y, cx, cy, flags);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// SWP_NOACTIVATE is left out, so a visible top-level window that rises is activated too.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = W(hwnd);
  return w && VisibleChain(w);
}

BOOL IsIconic(HWND hwnd) {
  Window* w = W(hwnd);
  return w && (w->style & WS_MINIMIZE) != 0;
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = W(hwnd);
  return w && (w->style & WS_MAXIMIZE) != 0;
}

BOOL OpenIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_RESTORE);
  return TRUE;
}

// Minimises the window; nothing is destroyed.
BOOL CloseWindow(HWND hwnd) {
  if (!W(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Window* w = W(hwnd);
  if (!w || !placement) return FALSE;
  placement->flags = 0;
  // The minimised and maximised states are tested before visibility, so a hidden minimised window
  // answers SW_SHOWMINIMIZED, not SW_HIDE.
  placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                       : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                                  : SW_HIDE;
  placement->ptMinPosition = w->hasIconPos ? w->iconPos : POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // While minimised or maximised, the window's own rectangle is not the normal one, so the saved
  // one is given if there is one.
  placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && w->hasNormalRect ? w->normalRect : w->rect;
  return TRUE;
}

// Turns the command into style bits and a call to SetWindowPosInternal. The answer is whether
// WS_VISIBLE was set on entry, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = W(hwnd);
  if (!w || w->isDesktop) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  bool isFrame = S().frame == hwnd;
  bool minimize = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE;
  bool maximize = cmd == SW_MAXIMIZE;
  // SW_SHOWNOACTIVATE restores as well when the window is minimised or maximised. For a window in
  // neither state this is false, and the command falls through to the plain show at the end.
  bool restore = (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT ||
                  (cmd == SW_SHOWNOACTIVATE && (w->style & (WS_MINIMIZE | WS_MAXIMIZE)))) &&
                 (w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  if (cmd == SW_HIDE) {
    if (!wasVisible) return FALSE;
    Send(w, WM_SHOWWINDOW, FALSE, 0);
    if (!(w = W(hwnd))) return wasVisible;
    UINT flags = SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    // Hiding a window that is not active must not disturb the activation.
    if (S().active != hwnd) flags |= SWP_NOACTIVATE;
    SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags);
    return wasVisible;
  }
  if (!wasVisible) {
    Send(w, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = W(hwnd))) return wasVisible;
  }
  // Child windows are never activated and keep their place among their siblings (a dialog's
  // tab order is its z-order).
  bool child = (w->style & WS_CHILD) != 0;
  bool activate = !child && !(cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_MINIMIZE);
  // A show that does not activate also leaves the z-order alone, so the HWND_TOP passed further
  // down has no effect then.
  UINT flags = SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER);
  if (isFrame && (minimize || maximize || restore)) {
    // The frame keeps filling the screen; the host's desktop window takes the state.
    DWORD before = w->style;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    if (minimize) w->style |= WS_MINIMIZE;
    if (maximize) w->style |= WS_MAXIMIZE;
    if (!S().hostShowing) CurrentHost().ShowDesktopWindow(minimize ? SW_MINIMIZE : maximize ? SW_MAXIMIZE : SW_RESTORE);
    if (before != w->style) {
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
      if ((w = W(hwnd))) {
        WPARAM kind = minimize ? SIZE_MINIMIZED : maximize ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // The frame keeps its size, so the new state is announced with an explicit WM_SIZE.
        Send(w, WM_SIZE, kind,
             MAKELONG(static_cast<WORD>(w->client.right - w->client.left), static_cast<WORD>(w->client.bottom - w->client.top)));
      }
    } else {
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    }
    return wasVisible;
  }
  if (minimize) {
    if (!(w->style & WS_MINIMIZE)) {
      // A maximised window saved its normal rectangle when it was maximised; saving again would
      // overwrite it with the maximised one.
      if (!(w->style & WS_MAXIMIZE)) {
        w->normalRect = w->rect;
        w->hasNormalRect = true;
      }
      RECT r = MinimizedRect(w);
      // Remembered so that the next minimise returns to the same slot.
      w->iconPos = POINT{r.left, r.top};
      w->hasIconPos = true;
      // The state bits change before the call, so handlers of the position messages already see
      // the new state.
      w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
      SetWindowPosInternal(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           flags | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    } else {
      SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // SW_SHOWMINIMIZED leaves the active window as it is; the other minimising commands pass
    // activation on.
    if ((w = W(hwnd)) && S().active == hwnd && cmd != SW_SHOWMINIMIZED) ActivateNextAfter(w);
    return wasVisible;
  }
  if (maximize) {
    if (!(w->style & WS_MAXIMIZE)) {
      // Coming from the minimised state, w->rect is the icon's rectangle, so the earlier normal
      // rectangle is kept.
      if (!(w->style & WS_MINIMIZE)) {
        w->normalRect = w->rect;
        w->hasNormalRect = true;
      }
      MINMAXINFO mmi{};
      w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
      MinMaxInfo(w, &mmi);
      // The window is looked up again because it may be gone after MinMaxInfo.
      if (!(w = W(hwnd))) return wasVisible;
      SetWindowPosInternal(w, HWND_TOP, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                           flags | SWP_FRAMECHANGED);
    } else {
      SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
    }
    return wasVisible;
  }
  if (restore) {
    // A window created minimised or maximised may have no saved rectangle; it then keeps its
    // present one.
    RECT r = w->hasNormalRect ? w->normalRect : w->rect;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    SetWindowPosInternal(w, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags | SWP_FRAMECHANGED);
    return wasVisible;
  }
  // Shows the window where it is, raising it only if it is also to be activated.
  SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
  return wasVisible;
}

}  // namespace win32
