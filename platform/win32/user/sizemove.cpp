// The move and size loops DefWindowProc runs for SC_MOVE and SC_SIZE: the window follows the
// mouse (contents shown while dragging) until the button is released; Escape puts it back.
#include <algorithm>

#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Runs the modal loop that drags or resizes a window with the mouse. MoveSizeLoop saves the
// starting rectangle, takes the capture and pulls messages itself until the button goes up, Escape
// is pressed, the capture is lost or the window is gone. A new mouse point is applied as an offset
// from the start point, and the edge helpers say which sides of the rectangle follow it. Handlers
// run while the loop is active, so the window is looked up again from its handle instead of
// trusting an old pointer.
bool EdgeHasLeft(int e) { return e == WMSZ_LEFT || e == WMSZ_TOPLEFT || e == WMSZ_BOTTOMLEFT; }
bool EdgeHasRight(int e) { return e == WMSZ_RIGHT || e == WMSZ_TOPRIGHT || e == WMSZ_BOTTOMRIGHT; }
bool EdgeHasTop(int e) { return e == WMSZ_TOP || e == WMSZ_TOPLEFT || e == WMSZ_TOPRIGHT; }
bool EdgeHasBottom(int e) { return e == WMSZ_BOTTOM || e == WMSZ_BOTTOMLEFT || e == WMSZ_BOTTOMRIGHT; }

}  // namespace

void MoveSizeLoop(Window* w, WPARAM command, POINT start) {
  HWND h = w->handle;
  if (!PrimaryButtonDown() && !InputPending()) return;  // only the mouse drives these loops
  bool moving = (command & 0xFFF0) == SC_MOVE;
  // The low four bits name the dragged edge: SC_SIZE + 8 gives WMSZ_BOTTOMRIGHT. A plain SC_SIZE
  // gives 0, which the next test turns away.
  int edge = moving ? 0 : static_cast<int>(command & 0xF);
  if (!moving && (edge < static_cast<int>(WMSZ_LEFT) || edge > static_cast<int>(WMSZ_BOTTOMRIGHT))) return;
  RECT orig = w->rect;
  MINMAXINFO mmi{};
  if (!moving) {
    MinMaxInfo(w, &mmi);
    if (!(w = W(h))) return;
  }
  RECT limit = w->parent->isDesktop ? RECT{0, 0, S().screenWidth, S().screenHeight} : ClientScreenRect(w->parent);
  // A minimised window is asked for the icon it is dragged as.
  if (moving && (w->style & WS_MINIMIZE)) {
    Send(w, WM_QUERYDRAGICON, 0, 0);
    if (!(w = W(h))) return;
  }
  Send(w, WM_ENTERSIZEMOVE, 0, 0);
  if (!(w = W(h))) return;
  SetCapture(h);

  auto apply = [&](POINT pt) {
    Window* x = W(h);
    if (!x) return;
    // Offsets count from the original rectangle, not the last one applied, so limits hit along the
    // way leave no drift.
    int dx = pt.x - start.x, dy = pt.y - start.y;
    if (moving) {
      SetWindowPosInternal(x, nullptr, orig.left + dx, orig.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    RECT r = orig;
    if (EdgeHasLeft(edge)) r.left += dx;
    if (EdgeHasRight(edge)) r.right += dx;
    if (EdgeHasTop(edge)) r.top += dy;
    if (EdgeHasBottom(edge)) r.bottom += dy;
    int width = std::clamp<int>(r.right - r.left, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
    int height = std::clamp<int>(r.bottom - r.top, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
    // The side opposite the dragged one stays put. With the left edge of 100..300 dragged 150 to
    // the right and a minimum width of 112, left becomes 250, the width of 50 is raised to 112 and
    // left ends at 188.
    if (EdgeHasLeft(edge))
      r.left = r.right - width;
    else
      r.right = r.left + width;
    if (EdgeHasTop(edge))
      r.top = r.bottom - height;
    else
      r.bottom = r.top + height;
    SetWindowPosInternal(x, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  };

  POINT last = start;
  bool cancelled = false;
  MSG msg;
  for (;;) {
    if (!PrimaryButtonDown() && !InputPending()) break;
    int r = NextModalMessage(&msg, moving ? MSGF_MOVE : MSGF_SIZE);
    if (r < 0) break;
    if (r == 0) continue;
    if (!W(h) || GetCapture() != h) break;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      // The last usable pixel is one short of the limit: on a screen 800 wide, x stops at 799.
      POINT pt{std::clamp<LONG>(msg.pt.x, limit.left, limit.right - 1), std::clamp<LONG>(msg.pt.y, limit.top, limit.bottom - 1)};
      if (pt.x != last.x || pt.y != last.y) {
        apply(pt);
        last = pt;
      }
      if (msg.message == WM_LBUTTONUP) break;
    } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      if (msg.wParam == VK_ESCAPE) {
        cancelled = true;
        break;
      }
    } else if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
               (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)) {
      // Other buttons and keys do nothing while the window follows the mouse.
    } else {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (cancelled && (w = W(h)))
    SetWindowPosInternal(w, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
  // Something else may have taken the capture during the loop; then it is left alone.
  if (GetCapture() == h) ReleaseCapture();
  if ((w = W(h))) Send(w, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win32::user
