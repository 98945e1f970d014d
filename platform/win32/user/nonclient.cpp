// The non-client area the window manager draws: frames, captions with their boxes, the menu
// bar slot and the window's scroll bars; its layout, hit testing and the default handling of
// clicks in it.
#include <algorithm>
#include <cstring>

#include "platform/win32/user/internal.h"

namespace win32::user {
namespace {

// The styles are tested from the widest frame down. WS_CAPTION contains the WS_DLGFRAME bit, so a
// captioned window without WS_THICKFRAME gets the dialog frame, not the thin border.
int FrameWidth(DWORD style, DWORD exStyle) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a window with
// just one of them has no caption.
int CaptionHeight(DWORD style, DWORD exStyle) {
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// When both edge styles are set, the client edge wins.
int EdgeWidth(DWORD exStyle) {
  if (exStyle & WS_EX_CLIENTEDGE) return GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// The width is the room between the side frames, as NcSizes passes it, because a hook may answer a
// height that depends on it. Without a height hook the bar is one standard line.
int MenuHeight(const Window* w, int width) {
  if ((w->style & WS_CHILD) || !w->menu) return 0;
  const MenuBarHooks* hooks = S().menuHooks;
  if (hooks && hooks->height) return hooks->height(w->handle, w->menu, width);
  return GetSystemMetrics(SM_CYMENU);
}

bool IsFrame(const Window* w) { return S().frame == w->handle; }

// The font is made on first use and shared by later captions, so callers must select it out again
// and not delete it. The negative height asks for a character height of 11 rather than a cell
// height.
HFONT CaptionFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = ANSI_CHARSET;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

// Draws a ring one pixel thick. The top and left lines stop one pixel short, so the top-right and
// bottom-left corners take the bottomRight colour: in a 10 by 10 box the top line covers x 0 to 8
// and the right line owns x 9.
void Edge(HDC dc, RECT r, int topLeft, int bottomRight) {
  FillSys(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  FillSys(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  FillSys(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillSys(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// Nothing is clamped here: a rectangle narrower than 2 * d comes out inverted, which
// DefaultClientRect corrects at its end.
RECT Inset(RECT r, int d) { return RECT{r.left + d, r.top + d, r.right - d, r.bottom - d}; }

void Pixel(HDC dc, int x, int y, int color) { FillSys(dc, RECT{x, y, x + 1, y + 1}, color); }

enum class Glyph { Close, Minimize, Maximize, Restore, SystemMenu };

// Shapes are placed around the integer centre of the box, so moving the rectangle by one pixel
// moves the glyph with it; DrawBoxButton relies on this for the pushed and disabled looks.
void DrawGlyph(HDC dc, RECT r, Glyph g, int color) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (g) {
    case Glyph::Close:
      // Two diagonals, two pixels wide, cross over seven rows. Row 0 sets cx-3, cx-2, cx+3 and
      // cx+4; in row 3 both strokes fall on cx and cx+1.
      for (int i = 0; i < 7; ++i) {
        Pixel(dc, cx - 3 + i, cy - 3 + i, color);
        Pixel(dc, cx - 2 + i, cy - 3 + i, color);
        Pixel(dc, cx + 3 - i, cy - 3 + i, color);
        Pixel(dc, cx + 4 - i, cy - 3 + i, color);
      }
      break;
    case Glyph::Minimize:
      FillSys(dc, RECT{cx - 3, cy + 2, cx + 3, cy + 4}, color);
      break;
    case Glyph::Maximize:
      FillSys(dc, RECT{cx - 4, cy - 4, cx + 5, cy - 2}, color);
      FillSys(dc, RECT{cx - 4, cy - 2, cx - 3, cy + 4}, color);
      FillSys(dc, RECT{cx + 4, cy - 2, cx + 5, cy + 4}, color);
      FillSys(dc, RECT{cx - 4, cy + 4, cx + 5, cy + 5}, color);
      break;
    case Glyph::Restore:
      // Of the back box just the title bar and right side are drawn; the front box at the lower
      // left has its full outline.
      FillSys(dc, RECT{cx - 2, cy - 5, cx + 5, cy - 3}, color);
      FillSys(dc, RECT{cx + 4, cy - 3, cx + 5, cy + 2}, color);
      FillSys(dc, RECT{cx - 4, cy - 1, cx + 3, cy + 1}, color);
      FillSys(dc, RECT{cx - 4, cy + 1, cx - 3, cy + 5}, color);
      FillSys(dc, RECT{cx + 2, cy + 1, cx + 3, cy + 5}, color);
      FillSys(dc, RECT{cx - 4, cy + 5, cx + 3, cy + 6}, color);
      break;
    case Glyph::SystemMenu:
      FillSys(dc, RECT{cx - 5, cy - 1, cx + 5, cy + 1}, color);
      break;
  }
}

// An empty rectangle means the window lacks this box, so nothing is drawn.
void DrawBoxButton(HDC dc, RECT r, Glyph g, bool pressed, bool disabled) {
  if (RectEmpty(r)) return;
  FillSys(dc, r, COLOR_3DFACE);
  if (pressed) {
    Edge(dc, r, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT);
    Edge(dc, Inset(r, 1), COLOR_3DSHADOW, COLOR_3DLIGHT);
  } else {
    Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    Edge(dc, Inset(r, 1), COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
  }
  // The glyph moves one pixel down and right with a pushed box.
  RECT g0 = pressed ? Offset(r, 1, 1) : r;
  // The highlight copy must come first: the grey glyph then covers most of it and leaves a light
  // rim at the lower right, which gives the engraved look.
  if (disabled) DrawGlyph(dc, Offset(g0, 1, 1), g, COLOR_3DHIGHLIGHT);
  DrawGlyph(dc, g0, g, disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
}

bool CloseDisabled(const Window* w) { return w->cls && (w->cls->style & CS_NOCLOSE); }

// One value serves the captions of all windows, so it holds a hit code just while TrackCaptionBox
// redraws its own window and goes back to HTNOWHERE straight after.
LRESULT pressedBox = HTNOWHERE;  // the caption box drawn pushed while it is tracked

// CaptionButtonRect gives both the minimise and maximise boxes when either style is set, so a
// window with just WS_MINIMIZEBOX shows its maximise box greyed.
void DrawCaptionBoxes(Window* w, HDC dc) {
  RECT r;
  if (!RectEmpty(r = CaptionButtonRect(w, HTCLOSE)))
    DrawBoxButton(dc, r, Glyph::Close, pressedBox == HTCLOSE, CloseDisabled(w));
  if (!RectEmpty(r = CaptionButtonRect(w, HTMAXBUTTON)))
    DrawBoxButton(dc, r, (w->style & WS_MAXIMIZE) ? Glyph::Restore : Glyph::Maximize, pressedBox == HTMAXBUTTON,
                  !(w->style & WS_MAXIMIZEBOX));
  if (!RectEmpty(r = CaptionButtonRect(w, HTMINBUTTON)))
    DrawBoxButton(dc, r, (w->style & WS_MINIMIZE) ? Glyph::Restore : Glyph::Minimize, pressedBox == HTMINBUTTON,
                  !(w->style & WS_MINIMIZEBOX));
}

// Follows the mouse after a press on a caption box; answers whether it was released on it.
bool TrackCaptionBox(Window* w, LRESULT hit) {
  // The handle is kept because messages dispatched in the loop can destroy the window; from here
  // on it is looked up again with W(h) before use.
  HWND h = w->handle;
  RECT box = CaptionButtonRect(w, hit);
  if (RectEmpty(box)) return false;
  // With the capture, moves and the release arrive here even when the pointer has left the window.
  SetCapture(h);
  auto redraw = [&](LRESULT pressed) {
    Window* x = W(h);
    if (!x) return;
    pressedBox = pressed;
    HDC dc = AcquireDC(x, DCX_WINDOW | x->SiblingClip(), nullptr, nullptr);
    if (dc) {
      DrawCaptionBoxes(x, dc);
      ReleaseAcquiredDC(dc);
    }
    pressedBox = HTNOWHERE;
  };
  redraw(hit);
  bool inside = true;
  bool released = false;
  MSG msg;
  for (;;) {
    // Ends the loop when the button is up and no input waits, since no release would come any
    // more. While the release is still queued, InputPending keeps the loop going so that it is
    // read below.
    if (!PrimaryButtonDown() && !InputPending()) break;
    int r = NextModalMessage(&msg, -1);
    if (r < 0) break;
    if (r == 0) continue;
    // If the capture went elsewhere or the window died, tracking ends with released still false,
    // so the press does not count as a click.
    if (GetCapture() != h || !W(h)) break;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      // The box is in window coordinates and is converted for each mouse message, so it stays
      // right if the window moves meanwhile.
      RECT screenBox = Offset(box, WindowScreenRect(W(h)).left, WindowScreenRect(W(h)).top);
      bool now = Contains(screenBox, msg.pt);
      // Redraws just when the pointer crosses the edge of the box: it pops up when left and is
      // pushed again on return.
      if (now != inside) {
        inside = now;
        redraw(inside ? hit : HTNOWHERE);
      }
      if (msg.message == WM_LBUTTONUP) {
        released = true;
        break;
      }
    } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      if (msg.wParam == VK_ESCAPE) {
        inside = false;
        break;
      }
    } else if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // The capture is released just if this window still holds it, so that a new holder is not
  // disturbed.
  if (GetCapture() == h) ReleaseCapture();
  redraw(HTNOWHERE);
  // True means the window is alive, but the caller's pointer must still be looked up again.
  return released && inside && W(h);
}

}  // namespace

// The layout, painting and hit testing take their sizes from here, so they agree. A minimised
// window has zero for every size.
NcMetrics NcSizes(const Window* w, int width) {
  NcMetrics m;
  if (w->style & WS_MINIMIZE) return m;
  m.border = FrameWidth(w->style, w->exStyle);
  m.caption = CaptionHeight(w->style, w->exStyle);
  m.menu = MenuHeight(w, width - 2 * m.border);
  m.edge = EdgeWidth(w->exStyle);
  return m;
}

// Takes the parts off from the outside in. With border 4, caption 19, menu 19, edge 2 and a 16
// wide vertical bar, {0,0,200,100} becomes {4,4,196,96}, then top 42, then {6,44,194,94}, and the
// bar leaves right at 178.
RECT DefaultClientRect(const Window* w, const RECT& rect) {
  if (w->style & WS_MINIMIZE) return rect;
  NcMetrics m = NcSizes(w, rect.right - rect.left);
  RECT c = Inset(rect, m.border);
  c.top += m.caption + m.menu;
  c = Inset(c, m.edge);
  // A scroll bar takes its room just when it fits; an exact fit leaves a client area of zero
  // width.
  if ((w->style & WS_VSCROLL) && c.right - c.left >= GetSystemMetrics(SM_CXVSCROLL)) c.right -= GetSystemMetrics(SM_CXVSCROLL);
  if ((w->style & WS_HSCROLL) && c.bottom - c.top >= GetSystemMetrics(SM_CYHSCROLL)) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // In a window smaller than its frame the insets cross over; this turns the result into an empty
  // rectangle instead of an inverted one.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// One row shorter than the caption height. DrawCaption fills that last row with the face colour,
// and HitTest still counts it as caption.
RECT CaptionRect(const Window* w) {
  NcMetrics m = NcSizes(w, w->Width());
  if (!m.caption) return RECT{0, 0, 0, 0};
  return RECT{m.border, m.border, w->Width() - m.border, m.border + m.caption - 1};
}

// Boxes are laid out from the right. With caption {4,4,196,22} and SM_CXSIZE 18, close is
// {178,6,194,20}, maximise {160,6,176,20} and minimise {144,6,160,20}: a gap of two before close,
// none between the other two. Without WS_SYSMENU there are no boxes.
RECT CaptionButtonRect(const Window* w, LRESULT hit) {
  RECT cap = CaptionRect(w);
  if (RectEmpty(cap) || !(w->style & WS_SYSMENU)) return RECT{0, 0, 0, 0};
  bool tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
  int h = cap.bottom - cap.top - 4;
  int top = cap.top + 2;
  if (hit == HTSYSMENU) {
    if (tool) return RECT{0, 0, 0, 0};
    int side = cap.bottom - cap.top - 2;
    return RECT{cap.left + 1, cap.top + 1, cap.left + 1 + side, cap.top + 1 + side};
  }
  int bw = tool ? h + 2 : GetSystemMetrics(SM_CXSIZE) - 2;
  RECT close{cap.right - 2 - bw, top, cap.right - 2, top + h};
  if (hit == HTCLOSE) return close;
  if (tool || !(w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) return RECT{0, 0, 0, 0};
  RECT max{close.left - 2 - bw, top, close.left - 2, top + h};
  if (hit == HTMAXBUTTON) return max;
  if (hit == HTMINBUTTON) return RECT{max.left - bw, top, max.left, top + h};
  return RECT{0, 0, 0, 0};
}

RECT MenuBarRect(const Window* w) {
  NcMetrics m = NcSizes(w, w->Width());
  if (!m.menu) return RECT{0, 0, 0, 0};
  return RECT{m.border, m.border + m.caption, w->Width() - m.border, m.border + m.caption + m.menu};
}

// The bars lie against the stored client rectangle, just outside it, so w->client must be up to
// date before this is asked.
RECT ScrollBarRect(const Window* w, int bar) {
  if (w->style & WS_MINIMIZE) return RECT{0, 0, 0, 0};
  const RECT& c = w->client;
  if (bar == SB_VERT && (w->style & WS_VSCROLL))
    return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  if (bar == SB_HORZ && (w->style & WS_HSCROLL))
    return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return RECT{0, 0, 0, 0};
}

// The corner where the two bars meet, so it exists just when both styles are set.
RECT SizeBoxRect(const Window* w) {
  if ((w->style & (WS_VSCROLL | WS_HSCROLL)) != (WS_VSCROLL | WS_HSCROLL) || (w->style & WS_MINIMIZE))
    return RECT{0, 0, 0, 0};
  const RECT& c = w->client;
  return RECT{c.right, c.bottom, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

LRESULT HitTest(Window* w, POINT screen) {
  RECT wr = WindowScreenRect(w);
  if (!Contains(wr, screen)) return HTNOWHERE;
  // A minimised window is caption all over, so it can be dragged and double-clicked anywhere.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  POINT p{screen.x - wr.left, screen.y - wr.top};
  if (Contains(w->client, p)) return HTCLIENT;
  int width = w->Width(), height = w->Height();
  NcMetrics m = NcSizes(w, width);
  bool inBorder = p.x < m.border || p.x >= width - m.border || p.y < m.border || p.y >= height - m.border;
  if (inBorder) {
    if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE) && !IsFrame(w)) {
      // Corners reach along the edges by this much, which makes them easier to grab. With border 4
      // and caption 19 it is 23: a point at x 10, y 2 is on the top edge, and since 10 < 23 it
      // answers HTTOPLEFT.
      int corner = GetSystemMetrics(SM_CYCAPTION) + m.border;
      bool left = p.x < m.border, right = p.x >= width - m.border;
      bool top = p.y < m.border, bottom = p.y >= height - m.border;
      if (top || bottom) {
        if (p.x < corner) left = true;
        if (p.x >= width - corner) right = true;
      }
      if (left || right) {
        if (p.y < corner) top = true;
        if (p.y >= height - corner) bottom = true;
      }
      if (top && left) return HTTOPLEFT;
      if (top && right) return HTTOPRIGHT;
      if (bottom && left) return HTBOTTOMLEFT;
      if (bottom && right) return HTBOTTOMRIGHT;
      if (left) return HTLEFT;
      if (right) return HTRIGHT;
      if (top) return HTTOP;
      return HTBOTTOM;
    }
    return HTBORDER;
  }
  // The second test catches the row below CaptionRect. Greyed boxes are reported too;
  // NonClientButtonDown decides whether they react.
  if (Contains(CaptionRect(w), p) || (m.caption && p.y < m.border + m.caption)) {
    for (LRESULT box : {HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE})
      if (Contains(CaptionButtonRect(w, box), p)) return box;
    return HTCAPTION;
  }
  if (Contains(MenuBarRect(w), p)) return HTMENU;
  if (Contains(ScrollBarRect(w, SB_VERT), p)) return HTVSCROLL;
  if (Contains(ScrollBarRect(w, SB_HORZ), p)) return HTHSCROLL;
  if (Contains(SizeBoxRect(w), p))
    return (w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE) && !IsFrame(w) ? HTSIZE : HTNOWHERE;
  // What is left, such as the client edge, counts as border.
  return HTBORDER;
}

void DrawCaption(Window* w, HDC dc, bool active) {
  RECT cap = CaptionRect(w);
  if (RectEmpty(cap)) return;
  FillSys(dc, cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  FillSys(dc, RECT{cap.left, cap.bottom, cap.right, cap.bottom + 1}, COLOR_3DFACE);
  int textLeft = cap.left + 4;
  RECT sys = CaptionButtonRect(w, HTSYSMENU);
  if (!RectEmpty(sys)) {
    DrawBoxButton(dc, sys, Glyph::SystemMenu, false, false);
    textLeft = sys.right + 4;
  }
  int textRight = cap.right - 2;
  // The text ends four pixels before the leftmost box present; absent boxes are empty and skipped.
  // With the minimise box at x 144 it ends at 140.
  for (LRESULT box : {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}) {
    RECT r = CaptionButtonRect(w, box);
    if (!RectEmpty(r)) textRight = std::min<int>(textRight, r.left - 4);
  }
  DrawCaptionBoxes(w, dc);
  if (!w->text.empty() && textRight > textLeft) {
    HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT tr{textLeft, cap.top, textRight, cap.bottom};
    DrawTextA(dc, w->text.c_str(), static_cast<int>(w->text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
  }
}

void PaintNonClient(Window* w, const Region* screenClip) {
  if (!VisibleChain(w) || (w->style & WS_MINIMIZE)) return;
  int width = w->Width(), height = w->Height();
  // The client area fills the window, so there is no frame to draw.
  if (SameRect(w->client, RECT{0, 0, width, height})) return;
  // The client area is cut out of the context, so drawing the frame cannot touch the window's
  // contents.
  Region client(ClientScreenRect(w));
  HDC dc = AcquireDC(w, DCX_WINDOW | w->SiblingClip(), screenClip, &client);
  if (!dc) return;
  NcMetrics m = NcSizes(w, width);
  RECT full{0, 0, width, height};
  // Flashing inverts the look: an active window that is flashed draws as inactive, and an inactive
  // one as active.
  bool active = w->ncActive != w->flashed;
  // Two bevel rings come first and the rest is filled flat: with border 4, rings 0 and 1 are
  // bevels, and 2 and 3 take the fill colour. Thinner frames are plain lines.
  if (m.border >= 3) {
    Edge(dc, full, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    Edge(dc, Inset(full, 1), COLOR_3DHIGHLIGHT, COLOR_3DSHADOW);
    int fill = (w->style & WS_THICKFRAME) ? (active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER) : COLOR_3DFACE;
    for (int i = 2; i < m.border; ++i) Edge(dc, Inset(full, i), fill, fill);
  } else if (m.border > 0) {
    for (int i = 0; i < m.border; ++i) Edge(dc, Inset(full, i), COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  }
  DrawCaption(w, dc, active);
  RECT menu = MenuBarRect(w);
  if (!RectEmpty(menu)) {
    const MenuBarHooks* hooks = S().menuHooks;
    if (hooks && hooks->draw)
      hooks->draw(w->handle, w->menu, dc, &menu);
    else
      FillSys(dc, menu, COLOR_MENU);
  }
  if (m.edge) {
    // Follows the same steps as DefaultClientRect, so the edge lands right around the client area
    // and its scroll bars.
    RECT inner = Inset(full, m.border);
    inner.top += m.caption + m.menu;
    if (m.edge >= 2) {
      Edge(dc, inner, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
      Edge(dc, Inset(inner, 1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    } else {
      Edge(dc, inner, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
    }
  }
  DrawWindowScrollBar(w, dc, SB_HORZ);
  DrawWindowScrollBar(w, dc, SB_VERT);
  FillSys(dc, SizeBoxRect(w), COLOR_3DFACE);
  ReleaseAcquiredDC(dc);
}

// Fills in defaults, then lets the window procedure change them. The window must have a parent, so
// the desktop must not be passed.
void MinMaxInfo(Window* w, MINMAXINFO* info) {
  NcMetrics m = NcSizes(w, w->Width());
  Window* p = w->parent;
  int pw = p->client.right - p->client.left, ph = p->client.bottom - p->client.top;
  info->ptReserved = POINT{w->rect.left, w->rect.top};
  // A maximised window hangs its frame outside the parent: with a 1280 by 1024 parent and border 4
  // it is 1288 by 1032 at -4, -4.
  info->ptMaxSize = POINT{pw + 2 * m.border, ph + 2 * m.border};
  info->ptMaxPosition = POINT{-m.border, -m.border};
  info->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  Send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info));
}

void NonClientButtonDown(Window* w, LRESULT hit, POINT screen) {
  HWND h = w->handle;
  LPARAM where = MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
  if (w->IsChild() && (w->style & WS_CAPTION) == WS_CAPTION && hit != HTHSCROLL && hit != HTVSCROLL) {
    // A captioned child comes to the front of its siblings when its frame is pressed.
    SetWindowPosInternal(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!(w = W(h))) return;
  }
  switch (hit) {
    case HTCAPTION:
      // The low four bits of the command carry the hit code; SysCommand masks them off to find the
      // command.
      Send(w, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, where);
      break;
    case HTSYSMENU:
      if (w->style & WS_SYSMENU) Send(w, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, where);
      break;
    case HTMENU:
      Send(w, WM_SYSCOMMAND, SC_MOUSEMENU, where);
      break;
    case HTHSCROLL:
      Send(w, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, where);
      break;
    case HTVSCROLL:
      Send(w, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, where);
      break;
    case HTMINBUTTON:
      // The command is sent on release over the box, not on the press, and the window is looked up
      // again because tracking runs a message loop.
      if ((w->style & WS_MINIMIZEBOX) && TrackCaptionBox(w, hit) && (w = W(h)))
        Send(w, WM_SYSCOMMAND, (w->style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, where);
      break;
    case HTMAXBUTTON:
      if ((w->style & WS_MAXIMIZEBOX) && TrackCaptionBox(w, hit) && (w = W(h)))
        Send(w, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, where);
      break;
    case HTCLOSE:
      if (!CloseDisabled(w) && TrackCaptionBox(w, hit) && (w = W(h))) Send(w, WM_SYSCOMMAND, SC_CLOSE, where);
      break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // The hit codes HTLEFT to HTBOTTOMRIGHT and the WMSZ_ codes run in the same order, so a
      // shift converts them: HTBOTTOMRIGHT gives 17 - 10 + 1 = 8, which is WMSZ_BOTTOMRIGHT.
      Send(w, WM_SYSCOMMAND, SC_SIZE + static_cast<WPARAM>(hit - HTLEFT + WMSZ_LEFT), where);
      break;
    case HTSIZE:
      Send(w, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, where);
      break;
    default:
      break;
  }
}

void NonClientDoubleClick(Window* w, LRESULT hit, POINT screen) {
  LPARAM where = MAKELONG(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
  switch (hit) {
    case HTCAPTION:
      if (w->style & WS_MINIMIZE)
        Send(w, WM_SYSCOMMAND, SC_RESTORE, where);
      else if (w->style & WS_MAXIMIZEBOX)
        Send(w, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, where);
      break;
    case HTSYSMENU:
      if ((w->style & WS_SYSMENU) && !CloseDisabled(w)) Send(w, WM_SYSCOMMAND, SC_CLOSE, where);
      break;
    case HTHSCROLL:
    case HTVSCROLL:
      // The second press of quick clicks on a scroll bar must scroll like the first, so it is
      // treated as a plain press.
      NonClientButtonDown(w, hit, screen);
      break;
    default:
      break;
  }
}

void SysCommand(Window* w, WPARAM command, LPARAM lParam) {
  // The halves are sign-extended, because screen coordinates can be negative: x -5 is packed as
  // 0xFFFB and comes back as -5.
  POINT pt{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))), static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
  switch (command & 0xFFF0) {
    case SC_MOVE:
      // A minimised window may still be moved, unlike in SC_SIZE below, which refuses it.
      if (!IsFrame(w) && !(w->style & WS_MAXIMIZE)) MoveSizeLoop(w, command, pt);
      break;
    case SC_SIZE:
      if (!IsFrame(w) && (w->style & WS_THICKFRAME) && !(w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
        MoveSizeLoop(w, command, pt);
      break;
    case SC_MINIMIZE:
      ShowWindow(w->handle, SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(w->handle, SW_MAXIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(w->handle, SW_RESTORE);
      break;
    case SC_CLOSE:
      // The window is not destroyed here; its procedure decides what WM_CLOSE does.
      Send(w, WM_CLOSE, 0, 0);
      break;
    case SC_HSCROLL:
      TrackWindowScrollBar(w, SB_HORZ, pt);
      break;
    case SC_VSCROLL:
      TrackWindowScrollBar(w, SB_VERT, pt);
      break;
    case SC_MOUSEMENU:
    case SC_KEYMENU:
      // The hook gets the command unmasked, so its low bits still tell a press on the system menu
      // box from one on the bar.
      if (const MenuBarHooks* hooks = S().menuHooks; hooks && hooks->track) hooks->track(w->handle, command, lParam);
      break;
    default:
      break;
  }
}

}  // namespace win32::user

namespace win32 {
using namespace user;

// Goes from a client rectangle out to the window. With border 4, edge 2, caption 19 and menu 19,
// {0,0,100,50} becomes {-6,-44,106,56}. Scroll bars are not added, and the menu counts as one line
// however many it needs.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  int b = FrameWidth(style, exStyle);
  int e = EdgeWidth(exStyle);
  rect->left -= b + e;
  rect->right += b + e;
  rect->top -= b + e + CaptionHeight(style, exStyle) + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
  rect->bottom += b + e;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

HMENU GetMenu(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = W(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  // The previous menu is just replaced, not destroyed.
  w->menu = menu;
  // Nothing moves; SWP_FRAMECHANGED has the client area worked out again, since a bar gained or
  // lost changes its top.
  SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  Window* w = W(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  // The bar may have changed height with its contents.
  SetWindowPosInternal(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The window is looked up again after the frame change, then a pending frame paint is done now
  // instead of waiting for the next paint.
  if ((w = W(hwnd))) {
    SendNcPaintIfNeeded(w);
  }
  return TRUE;
}

}  // namespace win32
