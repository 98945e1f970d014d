// "Static": texts (left, centred, right, with or without word wrap), icons, rectangles, frames
// and etched lines. Clicks pass through to the parent unless SS_NOTIFY asks for them.
#include <cstdlib>

#include "platform/win32/controls/common.h"
#include "platform/win32/icons.h"

namespace win32::controls {
namespace {

// Paints labels, icons and simple shapes according to the window's style, with only a font and an
// icon kept per window. StaticProc creates that state at WM_NCCREATE, loading the icon named by
// the window text for SS_ICON, and frees it at WM_NCDESTROY. The text itself stays with the window
// and is read at each paint, so messages that change text, icon or enabled state just invalidate
// the window and leave the drawing to Paint.
struct StaticState {
  HFONT font = nullptr;
  HICON icon = nullptr;
};

// An icon item's text names its icon: "#123" (or "123") a number, anything else a name.
HICON IconFromText(HINSTANCE instance, const std::string& text) {
  if (text.empty()) return nullptr;
  const char* s = text.c_str();
  if (*s == '#') ++s;
  char* end = nullptr;
  long id = std::strtol(s, &end, 10);
  // The number counts only if it uses up the whole text and fits the 16 bits of a resource id.
  // "#101" loads icon 101, while "12abc" stops at the 'a' and is looked up by name.
  if (end != s && *end == '\0' && id > 0 && id < 65536) return LoadIconA(instance, MAKEINTRESOURCEA(static_cast<WORD>(id)));
  return LoadIconA(instance, text.c_str());
}

void Paint(HWND hwnd, HDC dc, const StaticState& st) {
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = StyleOf(hwnd);
  // The type bits hold one number, not separate flags, so kinds are compared for equality.
  UINT kind = style & SS_TYPEMASK;
  switch (kind) {
    case SS_BLACKRECT: FillSysColor(dc, client, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: FillSysColor(dc, client, COLOR_3DSHADOW); return;
    case SS_WHITERECT: FillSysColor(dc, client, COLOR_3DHIGHLIGHT); return;
    case SS_BLACKFRAME: Bevel(dc, client, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME); return;
    case SS_GRAYFRAME: Bevel(dc, client, COLOR_3DSHADOW, COLOR_3DSHADOW); return;
    case SS_WHITEFRAME: Bevel(dc, client, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT); return;
    case SS_ETCHEDHORZ:
      FillSysColor(dc, RECT{client.left, client.top, client.right, client.top + 1}, COLOR_3DSHADOW);
      FillSysColor(dc, RECT{client.left, client.top + 1, client.right, client.top + 2}, COLOR_3DHIGHLIGHT);
      return;
    case SS_ETCHEDVERT:
      FillSysColor(dc, RECT{client.left, client.top, client.left + 1, client.bottom}, COLOR_3DSHADOW);
      FillSysColor(dc, RECT{client.left + 1, client.top, client.left + 2, client.bottom}, COLOR_3DHIGHLIGHT);
      return;
    case SS_ETCHEDFRAME:
      Bevel(dc, client, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
      // The inner bevel swaps the two colours of the outer one, which makes the frame look like a
      // groove.
      Bevel(dc, RECT{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
      return;
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(IdOf(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = client;
      // The parent draws during this call; dis and the device context are valid only until it
      // returns.
      if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    case SS_USERITEM:
      return;
    default:
      break;
  }
  // Asking for the brush also lets the parent set text colours in dc, so it has to come before
  // GetTextColor reads the colour below.
  HBRUSH bk = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, bk);
  RECT inner = client;
  if (style & SS_SUNKEN) {
    Bevel(dc, client, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    InflateRect(&inner, -1, -1);
  }
  if (kind == SS_ICON) {
    if (st.icon) DrawIcon(dc, inner.left, inner.top, st.icon);
    return;
  }
  std::string text = TextOf(hwnd);
  if (text.empty()) return;
  // The device context gets its former font back at the end, so that it does not leave with this
  // control's font selected.
  HGDIOBJ oldFont = SelectObject(dc, UsedFont(st.font));
  UINT format = DT_EXPANDTABS;
  switch (kind) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so word wrap is dropped: a centred label
  // stays on one line even if it is too long.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  COLORREF color = GetTextColor(dc);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  DrawLabel(dc, text, inner, format, enabled, color);
  if (oldFont) SelectObject(dc, oldFont);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* st = StateOf<StaticState>(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = new StaticState;
      SetStateOf(hwnd, s);
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // A name that is really a resource ordinal is no string pointer and must not be read as
      // text, so such a control starts without an icon.
      if (cs && (static_cast<DWORD>(cs->style) & SS_TYPEMASK) == SS_ICON && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
        s->icon = IconFromText(cs->hInstance, cs->lpszName);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      // This frees just the record; the font and icon handles in it are not destroyed here.
      delete st;
      SetStateOf(hwnd, nullptr);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!st) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, *st);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills the background itself for the text and icon kinds, so no separate erase is
      // done.
      return 1;
    case WM_NCHITTEST:
      // HTTRANSPARENT makes the system go on to the window underneath, which is how clicks reach
      // the parent.
      if (!(StyleOf(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETFONT:
      st->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(st->font);
    case WM_SETTEXT: {
      // The default procedure stores the new text first; the repaint then reads it through TextOf.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case STM_SETICON: {
      HICON old = st->icon;
      st->icon = reinterpret_cast<HICON>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      // The caller gets the previous icon back, since nothing here destroys it.
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(st->icon);
    case WM_LBUTTONDOWN:
      // The style is tested again because a button message can also be sent straight to the
      // control, without a hit test.
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() { RegisterControlClass("Static", StaticProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win32::controls
