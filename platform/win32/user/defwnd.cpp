// The default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// Gives messages a window leaves unhandled their standard effect: painting and hit-testing the
// frame, moving activation and focus, keeping the window text, and turning key and mouse input
// into system commands. One large switch does the work, with helpers for cursor choice and control
// colours. Many cases send further messages whose handlers may destroy the window, so a case that
// carries on afterwards looks the handle up again. Whether Alt or F10 opens the menu depends on
// one remembered key shared by the key cases.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// The halves are read as signed, so points left of or above the origin survive: 0xFFF6 becomes
// -10, not 65526.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
               static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

UINT gLastSysKeyDown = 0;  // Alt or F10 released with no other key between opens the menu

LRESULT SetCursorFor(Window* w, WPARAM wParam, LPARAM lParam) {
  if (w->IsChild()) {
    // The outermost parent decides first, because each child passes the message up before acting.
    // A nonzero answer means the cursor is already set.
    if (Window* p = w->parent; p && Send(p, WM_SETCURSOR, wParam, lParam)) return TRUE;
    // The parent's handler ran in between and may have destroyed the window under the cursor.
    if (!W(reinterpret_cast<HWND>(wParam))) return FALSE;
  }
  // HTERROR is negative, so without the signed cast this value would never match its case.
  LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
  UINT mouse = HIWORD(static_cast<DWORD_PTR>(lParam));
  switch (hit) {
    case HTERROR:
      SetCursor(SystemCursor(32512));
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
        MessageBeep(0);
        // A click on a window disabled by a modal pop-up brings the pop-up forward.
        Window* top = TopLevelOf(w);
        HWND popup = GetLastActivePopup(top->handle);
        if (popup && popup != top->handle) SetActiveWindow(popup);
      }
      return FALSE;
    case HTCLIENT:
      // With no class cursor the answer is FALSE and the shape stays as it is, leaving the choice
      // to the window.
      if (w->cls && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    case HTLEFT:
    case HTRIGHT:
      SetCursor(SystemCursor(32644));
      return TRUE;
    case HTTOP:
    case HTBOTTOM:
      SetCursor(SystemCursor(32645));
      return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTSIZE:
      SetCursor(SystemCursor(32642));
      return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      SetCursor(SystemCursor(32643));
      return TRUE;
    default:
      SetCursor(SystemCursor(32512));
      return TRUE;
  }
}

// Sets text and background colours on the control's DC and returns the matching brush for the
// control to fill with. Edit and list boxes use the window colour, the scroll bar has its own
// brush, and the rest use the dialog face.
LRESULT CtlColor(HDC dc, UINT msg) {
  int bk = COLOR_3DFACE;
  if (msg == WM_CTLCOLORSCROLLBAR) {
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
  }
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) bk = COLOR_WINDOW;
  SetBkColor(dc, GetSysColor(bk));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(bk));
}

}  // namespace
}  // namespace win32::user

namespace win32 {
using namespace user;

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = W(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // lpszName may hold a small number instead of a pointer, and copying that as a string would
      // read an invalid address.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The rectangle arrives as the window's outer area and is overwritten in place with the
      // client area.
      if (r) *r = DefaultClientRect(w, *r);
      return 0;
    }
    case WM_NCHITTEST:
      return HitTest(w, PointOf(lParam));
    case WM_NCPAINT:
      PaintNonClient(w, nullptr);
      return 0;
    case WM_NCACTIVATE: {
      bool active = wParam != 0;
      if (w->ncActive != active) {
        w->ncActive = active;
        // WS_CAPTION is made of two bits, so both must be set; a window with just a border has one
        // of them and must not count as captioned.
        if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_THICKFRAME)) PaintNonClient(w, nullptr);
      }
      return TRUE;
    }
    case WM_NCLBUTTONDOWN:
      NonClientButtonDown(w, static_cast<LRESULT>(wParam), PointOf(lParam));
      return 0;
    case WM_NCLBUTTONDBLCLK:
      NonClientDoubleClick(w, static_cast<LRESULT>(wParam), PointOf(lParam));
      return 0;
    case WM_NCRBUTTONDOWN:
      if ((wParam == static_cast<WPARAM>(HTCAPTION) || wParam == static_cast<WPARAM>(HTSYSMENU)) && (w->style & WS_SYSMENU))
        Send(w, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
      return 0;
    case WM_SYSCOMMAND:
      SysCommand(w, wParam, lParam);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty paint pair marks the update region as handled. Without it WM_PAINT would keep
      // coming back.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->background : nullptr;
      // Returning 0 reports that the background wasn't erased, as when the class has no brush.
      if (!brush || !wParam) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_SETCURSOR:
      return SetCursorFor(w, wParam, lParam);
    case WM_MOUSEACTIVATE:
      if (w->IsChild()) {
        // The parent may settle the question. Only if it returns 0 does the window activate by
        // default.
        if (LRESULT r = Send(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // The high word is nonzero for a minimized window, which must not take the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_SETTEXT: {
      LPCSTR text = reinterpret_cast<LPCSTR>(lParam);
      w->text = text ? text : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION) PaintNonClient(w, nullptr);
      // The frame window's text doubles as the title the host shows.
      if (S().frame == hwnd) CurrentHost().SetTitle(w->text.c_str());
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam is the buffer size with its terminator, so 5 lets through four characters. Zero was
      // turned away above, since subtracting 1 would wrap to a huge length.
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // Size limits apply to top-level windows and to children with a sizing frame. The host's
      // frame window and minimized or maximized windows are left alone, as is a change that keeps
      // the size.
      if (wp && !(wp->flags & SWP_NOSIZE) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE)) && S().frame != hwnd &&
          ((w->style & WS_THICKFRAME) || !(w->style & WS_CHILD))) {
        MINMAXINFO mmi{};
        MinMaxInfo(w, &mmi);
        // Asking for the limits can run the window's own procedure, which may destroy it.
        if (!W(hwnd)) return 0;
        wp->cx = std::min<int>(wp->cx, mmi.ptMaxTrackSize.x);
        wp->cy = std::min<int>(wp->cy, mmi.ptMaxTrackSize.y);
        if (w->style & WS_THICKFRAME) {
          // The minimum is applied after the maximum, so it wins if the two conflict.
          wp->cx = std::max<int>(wp->cx, mmi.ptMinTrackSize.x);
          wp->cy = std::max<int>(wp->cy, mmi.ptMinTrackSize.y);
        }
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      if (!(wp->flags & kNoClientMove))
        Send(w, WM_MOVE, 0,
             MAKELONG(static_cast<WORD>(w->rect.left + w->client.left), static_cast<WORD>(w->rect.top + w->client.top)));
      // The WM_MOVE handler may have destroyed the window, so it is looked up again before the
      // size is reported.
      if (!(w = W(hwnd))) return 0;
      if (!(wp->flags & kNoClientSize)) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Send(w, WM_SIZE, kind,
             MAKELONG(static_cast<WORD>(w->client.right - w->client.left), static_cast<WORD>(w->client.bottom - w->client.top)));
      }
      return 0;
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<LRESULT>(w->cls ? w->cls->icon : nullptr);
    case WM_SYSKEYDOWN:
      // Bit 29 is set while Alt is held, so this is Alt+F4. The close request goes to the
      // top-level window even when a child has the focus.
      if (wParam == VK_F4 && (static_cast<DWORD_PTR>(lParam) & (1u << 29))) {
        // Alt went with F4: letting it go afterwards opens no menu.
        gLastSysKeyDown = 0;
        Window* top = TopLevelOf(w);
        if (top) Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
      }
      // Any other system key clears the memory, so Alt, then a letter, then releasing Alt opens no
      // menu.
      gLastSysKeyDown = (wParam == VK_MENU || wParam == VK_F10) ? static_cast<UINT>(wParam) : 0;
      return 0;
    case WM_KEYDOWN:
      gLastSysKeyDown = 0;
      return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
      // The key released must be the one last remembered. Alt may come up as either message kind,
      // so both cases share this test.
      if ((wParam == VK_MENU || wParam == VK_F10) && gLastSysKeyDown == wParam) {
        gLastSysKeyDown = 0;
        Window* top = TopLevelOf(w);
        if (top) Send(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      gLastSysKeyDown = 0;
      if (wParam != VK_ESCAPE) {
        Window* top = TopLevelOf(w);
        // The character goes along as the menu letter; with 0, as in the key-up case, the menu is
        // opened without one.
        if (top) Send(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      }
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return CtlColor(reinterpret_cast<HDC>(wParam), msg);
    case WM_SETREDRAW:
      // Drawing off hides the window from painting without uncovering what lies below.
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      // Visibility affects where a window may draw, so device contexts already handed out are
      // brought up to date.
      RefreshDCs();
      return 0;
    case WM_CANCELMODE:
      if (S().capture == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs from child to parent until a window handles it or a
      // top-level window is reached.
      if (w->IsChild()) return Send(w->parent, msg, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

}  // namespace win32
