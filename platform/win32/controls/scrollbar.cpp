// "ScrollBar": the scroll-bar control (SBS_HORZ, SBS_VERT). It looks and tracks like the
// window's own bars and tells its parent WM_HSCROLL or WM_VSCROLL with itself in lParam.
#include <algorithm>

#include "platform/win32/controls/common.h"
#include "platform/win32/user_internal.h"

namespace win32::controls {
namespace {

// Keeps a range, page, position and arrow state per window, draws the bar from them and reports
// arrow and paging keys to the parent as scroll codes. ScrollBarProc allocates the state at
// WM_NCCREATE and frees it at WM_NCDESTROY. Mouse presses go to user::TrackScrollBarControl, which
// is handed Look to read the bar and Pressed to record the held part. The keyboard path leaves the
// position alone: the parent answers a code by sending SBM_SETPOS or SBM_SETSCROLLINFO back.
struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  UINT disabled = 0;
  // The scroll code of the part being held, or -1 for none; SB_THUMBTRACK makes trackPos count.
  int pressed = -1;
  int trackPos = 0;
};

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

// The last position is the one that shows the final page: range 0 to 100 with page 10 gives 100 -
// 10 + 1 = 91. A page larger than the range leaves only min.
int MaxPos(const ScrollBarState& s) {
  if (s.page == 0) return s.max;
  return std::max<int>(s.min, s.max - static_cast<int>(s.page) + 1);
}

void Clamp(ScrollBarState& s) {
  // An inverted range collapses first, because std::clamp needs its lower bound not above its
  // upper one: 50 to 20 becomes 50 to 50.
  if (s.max < s.min) s.max = s.min;
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
}

user::ScrollBarLook Look(HWND hwnd) {
  auto* s = StateOf<ScrollBarState>(hwnd);
  if (!s) return user::ScrollBarLook{0, 0, 0, 0, ESB_DISABLE_BOTH, false, -1};
  user::ScrollBarLook look{s->min, s->max, s->page, s->pos, s->disabled, EnabledChain(hwnd), s->pressed};
  // During a thumb drag the bar is drawn at the dragged place, while pos keeps its value until a
  // message sets it.
  if (s->pressed == SB_THUMBTRACK) look.pos = s->trackPos;
  return look;
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Pressed(HWND hwnd, int part, int trackPos) {
  auto* s = StateOf<ScrollBarState>(hwnd);
  if (!s) return;
  s->pressed = part;
  s->trackPos = trackPos;
  Redraw(hwnd);
}

void Scroll(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  UINT msg = Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
  // The high word, which carries a position for thumb codes, is 0 here since the key handler sends
  // no thumb codes.
  SendMessageA(parent, msg, MAKELONG(code, 0), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ScrollBarState>(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetStateOf(hwnd, new ScrollBarState);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete s;
      SetStateOf(hwnd, nullptr);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  // Covers messages that arrive before WM_NCCREATE or after WM_NCDESTROY, so the cases below can
  // use s unchecked.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        if (StyleOf(hwnd) & (SBS_SIZEBOX | SBS_SIZEGRIP))
          FillSysColor(dc, r, COLOR_3DFACE);
        else
          user::DrawScrollBar(dc, r, Vertical(hwnd), Look(hwnd));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // WM_PAINT covers the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      int old = s->pos;
      s->pos = static_cast<int>(wParam);
      Clamp(*s);
      // lParam is the redraw flag; the comparison uses the clamped position, so a request beyond
      // the end of a bar already there repaints nothing.
      if (lParam && s->pos != old) Redraw(hwnd);
      return old;
    }
    case SBM_GETPOS:
      return s->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s->pos;
      s->min = static_cast<int>(wParam);
      s->max = static_cast<int>(lParam);
      Clamp(*s);
      if (msg == SBM_SETRANGEREDRAW) Redraw(hwnd);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
      return 0;
    case SBM_ENABLE_ARROWS: {
      UINT old = s->disabled;
      s->disabled = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
      if (old != s->disabled) Redraw(hwnd);
      return TRUE;
    }
    case SBM_SETSCROLLINFO: {
      auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!info) return s->pos;
      if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        s->max = info->nMax;
      }
      if (info->fMask & SIF_PAGE) s->page = info->nPage;
      if (info->fMask & SIF_POS) s->pos = info->nPos;
      // Clamping waits until range, page and position are all stored, so the new position is
      // judged by the new limits: 95 with range 0 to 100 and page 10 ends as 91, which is also the
      // answer.
      Clamp(*s);
      if (wParam) Redraw(hwnd);
      return s->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return FALSE;
      if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
      }
      if (info->fMask & SIF_PAGE) info->nPage = s->page;
      if (info->fMask & SIF_POS) info->nPos = s->pos;
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->pressed == SB_THUMBTRACK ? s->trackPos : s->pos;
      return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (StyleOf(hwnd) & (SBS_SIZEBOX | SBS_SIZEGRIP)) return 0;
      if ((StyleOf(hwnd) & WS_TABSTOP) && GetFocus() != hwnd) SetFocus(hwnd);
      // The casts through SHORT keep the sign of client coordinates: 0xFFFF is -1, not 65535.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      user::ScrollBarControlCallbacks callbacks{Look, Pressed};
      user::TrackScrollBarControl(hwnd, Vertical(hwnd), p, callbacks);
      return 0;
    }
    case WM_KEYDOWN: {
      WORD code;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return DefWindowProcA(hwnd, msg, wParam, lParam);
      }
      if (!EnabledChain(hwnd)) return 0;
      Scroll(hwnd, code);
      // The parent may destroy the bar while handling the first message, so the handle is tested
      // before the closing SB_ENDSCROLL.
      if (IsWindow(hwnd)) Scroll(hwnd, SB_ENDSCROLL);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// With CS_DBLCLKS a quick second press arrives as WM_LBUTTONDBLCLK, which shares the
// WM_LBUTTONDOWN case and so tracks like a first press.
void RegisterScrollBarClass() { RegisterControlClass("ScrollBar", ScrollBarProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win32::controls
