// The menu bar in the non-client area and the pop-up menus: their layout and look, and the
// modal loop that follows the mouse and the keyboard through the bar and the pop-ups until a
// choice or a cancel.
#include <algorithm>
#include <memory>

#include "platform/win32/controls.h"
#include "platform/win32/controls/common.h"
#include "platform/win32/menu_internal.h"
#include "platform/win32/user/internal.h"

namespace win32::menu {
namespace {

constexpr char kPopupClass[] = "#32768";
// Answers to WM_MENUCHAR, in the high word of the result; Character acts on them.
constexpr WORD MNC_CLOSE = 1;
constexpr WORD MNC_EXECUTE = 2;
constexpr WORD MNC_SELECT = 3;

using controls::Bevel;
using controls::FillSysColor;

// A context on the desktop with the menu font, for measuring.
struct MeasureDC {
  // Members are initialised in the order declared, so `dc` can use `desk` and `old` can use `dc`.
  // The destructor puts the old font back before it releases the context.
  HWND desk = GetDesktopWindow();
  HDC dc = GetDC(desk);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  ~MeasureDC() {
    SelectObject(dc, old);
    ReleaseDC(desk, dc);
  }
};

// With `prefix` the & of a mnemonic is not counted in the width, as it is not drawn.
int TextWidth(HDC dc, const std::string& s, bool prefix = true) {
  if (s.empty()) return 0;
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, s.data(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT | (prefix ? 0 : DT_NOPREFIX));
  return r.right - r.left;
}

// Answers 0 by 0 for a null handle or one that is no bitmap, which DrawBitmap takes as nothing to
// draw.
SIZE BitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (!b || !GetObjectA(b, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

void DrawBitmap(HDC dc, HBITMAP b, int x, int y, DWORD rop) {
  SIZE sz = BitmapSize(b);
  if (!sz.cx) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, rop);
  // The bitmap is selected out before the context is deleted, so that it can be selected again
  // next time.
  SelectObject(mem, old);
  DeleteDC(mem);
}

// ---------------------------------------------------------------------------------------------
// The menu bar

int BarRowHeight() { return GetSystemMetrics(SM_CYMENU); }

// Rectangles of the bar's titles relative to the bar's top-left; answers the bar's height.
int BarLayout(HMENU h, int width, std::vector<RECT>* rects) {
  Menu* m = M(h);
  int rowH = BarRowHeight();
  if (rects) rects->clear();
  if (!m) return rowH;
  MeasureDC md;
  int x = 0, y = 0;
  std::size_t rowStart = 0;
  // The number of items stands for "no right-justified title yet".
  std::size_t help = m->items.size();
  std::vector<RECT> out;
  auto finishRow = [&](std::size_t end) {
    // Titles from a right-justified one to the end of the row go to the right edge.
    if (help >= rowStart && help < end) {
      // For a bar 300 wide whose row ends at 180, the titles from `help` on move 120 to the right.
      // A row that already fills the bar is left alone.
      int shift = width - out[end - 1].right;
      if (shift > 0)
        for (std::size_t j = help; j < end; ++j) OffsetRect(&out[j], shift, 0);
    }
  };
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    int w;
    if (it.flags & MF_BITMAP)
      w = BitmapSize(it.bitmap).cx + 8;
    else if (it.flags & MF_SEPARATOR)
      w = 8;
    else
      w = TextWidth(md.dc, LabelOf(it.text)) + 16;
    // Wraps when the title would pass the right edge, as 150 + 60 in a bar 200 wide, or has a
    // break flag. The test i > rowStart keeps a title that is wider than the bar from leaving an
    // empty row above it.
    if (((x > 0 && x + w > width) || (it.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) && i > rowStart) {
      finishRow(i);
      rowStart = i;
      x = 0;
      y += rowH;
    }
    // Only the first such title counts; the ones after it in its row move along with it.
    if ((it.flags & MF_HELP) && help == m->items.size()) help = i;
    out.push_back(RECT{x, y, x + w, y + rowH});
    x += w;
  }
  // The loop closes a row when the next one starts, so the last row is closed here.
  if (!out.empty()) finishRow(out.size());
  if (rects) *rects = out;
  return y + rowH;
}

void DrawBarTitle(HDC dc, const Item& it, RECT r, bool hot) {
  if (hot) {
    FillSysColor(dc, r, COLOR_HIGHLIGHT);
  }
  if (it.flags & MF_BITMAP) {
    SIZE sz = BitmapSize(it.bitmap);
    // The 4 pixels are half of the 8 that BarLayout adds to a bitmap's width.
    DrawBitmap(dc, it.bitmap, r.left + 4, (r.top + r.bottom - sz.cy) / 2, SRCCOPY);
    return;
  }
  if (it.flags & MF_SEPARATOR) return;
  bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
  std::string label = LabelOf(it.text);
  COLORREF color = GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (grey && !hot) {
    controls::DrawLabel(dc, label, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER, false, color);
  } else {
    // On the highlight a disabled title is drawn as normal text in the grey colour.
    if (grey) color = GetSysColor(COLOR_GRAYTEXT);
    controls::DrawLabel(dc, label, r, DT_SINGLELINE | DT_CENTER | DT_VCENTER, true, color);
  }
}

void DrawBar(HWND, HMENU h, HDC dc, const RECT* bar) {
  if (!bar) return;
  FillSysColor(dc, *bar, COLOR_MENU);
  Menu* m = M(h);
  if (!m) return;
  std::vector<RECT> rects;
  // Layout is computed anew from the width at each draw, by the same function that BarHeight uses,
  // so that rows and height agree.
  BarLayout(h, bar->right - bar->left, &rects);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    OffsetRect(&r, bar->left, bar->top);
    // A title is highlighted either by tracking (`hot`, set in SelectBar) or by HiliteMenuItem.
    bool hot = static_cast<int>(i) == m->hot || (m->items[i].flags & MF_HILITE);
    DrawBarTitle(dc, m->items[i], r, hot);
  }
  SelectObject(dc, old);
}

int BarHeight(HWND, HMENU h, int width) { return BarLayout(h, width, nullptr); }

// The bar of a window in screen coordinates (empty when it has none).
RECT BarScreenRect(HWND hwnd) {
  user::Window* w = user::W(hwnd);
  if (!w) return RECT{0, 0, 0, 0};
  RECT bar = user::MenuBarRect(w);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // MenuBarRect is relative to the window's corner; this makes it a screen rectangle.
  OffsetRect(&bar, wr.left, wr.top);
  return bar;
}

void RepaintBar(HWND hwnd) {
  HMENU h = GetMenu(hwnd);
  RECT screen = BarScreenRect(hwnd);
  if (IsRectEmpty(&screen) || !IsWindowVisible(hwnd)) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT bar = screen;
  // Back to window coordinates, since the context of GetWindowDC has its origin at the window's
  // corner. Drawing at once, without invalidating, lets the highlight follow the selection
  // immediately.
  OffsetRect(&bar, -wr.left, -wr.top);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  DrawBar(hwnd, h, dc, &bar);
  ReleaseDC(hwnd, dc);
}

// ---------------------------------------------------------------------------------------------
// Pop-up menus

struct Popup {
  // Kept as a handle and looked up through M at each use, because the owner may destroy the menu
  // while it handles a message.
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  // Receives WM_MEASUREITEM and WM_DRAWITEM for owner-drawn items; may be null.
  HWND owner = nullptr;
  // The highlighted item, -1 for none.
  int sel = -1;
  int parentIndex = -1;  // the item of the level above that opened it
  std::vector<RECT> rects;  // items, client coordinates
  std::vector<int> keyX;    // where each item's key text starts
  // Width of the column for check marks; LayoutPopup sets it from the system metric.
  int checkW = 17;
  SIZE size{0, 0};
  bool notify = true;
};

int ItemHeight(HDC dc) { return std::max(controls::LineHeight(dc) + 5, 17); }

// Works in three passes: measures each item, cuts the list into columns, then places the columns
// side by side. Fills `rects`, `keyX`, `checkW` and `size`, and needs `menu` and `owner` set
// before. It may send messages to the owner.
void LayoutPopup(Popup& p) {
  Menu* m = M(p.menu);
  p.rects.clear();
  p.keyX.clear();
  if (!m) return;
  MeasureDC md;
  const int border = 3;
  p.checkW = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  int itemH = ItemHeight(md.dc);
  int maxH = GetSystemMetrics(SM_CYSCREEN) - 2 * border;
  // Text items fill `label` and `key`, whose maxima are taken separately so that the key texts
  // line up. Bitmaps and owner-drawn items fill `w`, their whole width.
  struct Measure {
    int label = 0, key = 0, h = 0, w = 0;
  };
  std::vector<Measure> ms(m->items.size());
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    Measure& me = ms[i];
    if (it.flags & MF_SEPARATOR) {
      me.h = 8;
    } else if (it.flags & MF_OWNERDRAW) {
      // The height goes in as the normal item height, so an owner that does not answer gets a line
      // of usual size. The width starts at 0.
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(it.id), 0, static_cast<UINT>(itemH), it.data};
      if (p.owner) SendMessageA(p.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      me.w = static_cast<int>(mis.itemWidth) + p.checkW;
      me.h = static_cast<int>(mis.itemHeight);
    } else if (it.flags & MF_BITMAP) {
      SIZE sz = BitmapSize(it.bitmap);
      me.w = sz.cx + p.checkW + 4;
      me.h = std::max<int>(sz.cy + 2, itemH);
    } else {
      me.label = TextWidth(md.dc, LabelOf(it.text));
      me.key = TextWidth(md.dc, KeyTextOf(it.text));
      me.h = itemH;
    }
  }
  // Columns: a break starts one, and so does running out of screen.
  std::vector<std::pair<std::size_t, std::size_t>> columns;
  std::size_t start = 0;
  int y = 0;
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    // On a screen 600 high maxH is 594: 34 items of 17 take 578, and the 35th would reach 595 and
    // starts a new column.
    bool brk = (m->items[i].flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || y + ms[i].h > maxH;
    // A column needs at least one item, so a break on the first item, or one taller than the
    // screen, makes no empty column.
    if (brk && i > start) {
      // Columns are half-open ranges: the item at the second index belongs to the next column.
      columns.push_back({start, i});
      start = i;
      y = 0;
    }
    y += ms[i].h;
  }
  columns.push_back({start, m->items.size()});
  p.rects.resize(m->items.size());
  p.keyX.resize(m->items.size());
  int x = border, height = 0;
  for (auto [a, b] : columns) {
    int label = 0, key = 0, other = 0;
    for (std::size_t i = a; i < b; ++i) {
      label = std::max(label, ms[i].label);
      key = std::max(key, ms[i].key);
      other = std::max(other, ms[i].w);
    }
    // With checkW 17, widest label 60 and widest key text 40, key texts start at 97 and the column
    // is 157 wide. The last 20 pixels leave room for the submenu arrow.
    int keyCol = p.checkW + label + (key ? 20 : 0);
    int width = std::max(keyCol + key + 20, other);
    int yy = border;
    for (std::size_t i = a; i < b; ++i) {
      p.rects[i] = RECT{x, yy, x + width, yy + ms[i].h};
      p.keyX[i] = x + keyCol;
      yy += ms[i].h;
    }
    height = std::max(height, yy);
    x += width;
  }
  // An empty menu still gets a small box, 46 by 14 with the borders.
  if (m->items.empty()) {
    x = border + 40;
    height = border + 8;
  }
  p.size = SIZE{x + border, height + border};
}

// Draws a 7 by 7 tick from its top-left corner, one pixel for each '#'.
void DrawCheck(HDC dc, int x, int y, COLORREF c) {
  static const char* shape[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col)
      if (shape[row][col] == '#') SetPixel(dc, x + col, y + row, c);
}

void PaintItem(HDC dc, const Popup& p, std::size_t i) {
  Menu* m = M(p.menu);
  // The menu may have changed since it was laid out, so the index is checked against both the
  // items and the rectangles.
  if (!m || i >= m->items.size() || i >= p.rects.size()) return;
  const Item& it = m->items[i];
  RECT r = p.rects[i];
  bool selected = static_cast<int>(i) == p.sel && !(it.flags & MF_SEPARATOR);
  bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
  bool checked = (it.flags & MF_CHECKED) != 0;
  if (it.flags & MF_SEPARATOR) {
    FillSysColor(dc, r, COLOR_MENU);
    // The groove is two rows, shadow above highlight: a separator from 20 to 28 draws them at 23
    // and 24.
    int mid = (r.top + r.bottom) / 2 - 1;
    FillSysColor(dc, RECT{r.left + 1, mid, r.right - 1, mid + 1}, COLOR_3DSHADOW);
    FillSysColor(dc, RECT{r.left + 1, mid + 1, r.right - 1, mid + 2}, COLOR_3DHIGHLIGHT);
    return;
  }
  if (it.flags & MF_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = static_cast<UINT>(it.id);
    dis.itemAction = ODA_DRAWENTIRE;
    if (selected) dis.itemState |= ODS_SELECTED;
    if (it.flags & MF_GRAYED) dis.itemState |= ODS_GRAYED;
    if (it.flags & MF_DISABLED) dis.itemState |= ODS_DISABLED;
    if (checked) dis.itemState |= ODS_CHECKED;
    // For a menu item this field carries the menu handle instead of a window.
    dis.hwndItem = reinterpret_cast<HWND>(p.menu);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = it.data;
    FillSysColor(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (p.owner) {
      // The owner may change font, colours or clipping; restoring the context keeps that from
      // reaching the items painted after this one.
      int saved = SaveDC(dc);
      SendMessageA(p.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      RestoreDC(dc, saved);
    }
    return;
  }
  FillSysColor(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
  COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (grey && selected) text = GetSysColor(COLOR_GRAYTEXT);
  int midY = (r.top + r.bottom) / 2;
  // An unchecked item can have a mark of its own as well. Without a bitmap, a checked item gets
  // the built-in tick and an unchecked one nothing.
  HBITMAP mark = checked ? it.checked : it.unchecked;
  if (mark) {
    SIZE sz = BitmapSize(mark);
    // Black text on white makes a monochrome mark come out as black on white; SRCAND then keeps
    // the background under white and draws the black.
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    DrawBitmap(dc, mark, r.left + (p.checkW - sz.cx) / 2, midY - sz.cy / 2, SRCAND);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
  } else if (checked) {
    DrawCheck(dc, r.left + (p.checkW - 7) / 2, midY - 3, grey ? GetSysColor(COLOR_GRAYTEXT) : text);
  }
  if (it.flags & MF_BITMAP) {
    SIZE sz = BitmapSize(it.bitmap);
    DrawBitmap(dc, it.bitmap, r.left + p.checkW, midY - sz.cy / 2, SRCCOPY);
  } else {
    RECT lr{r.left + p.checkW, r.top, r.right, r.bottom};
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    // A disabled item looks different on the highlight: there it is drawn as normal text in grey.
    bool etched = grey && !selected;
    controls::DrawLabel(dc, LabelOf(it.text), lr, fmt, !etched, text);
    std::string key = KeyTextOf(it.text);
    if (!key.empty()) {
      // Key texts start at the column computed by LayoutPopup, and an & in them is drawn as it is.
      RECT kr{p.keyX[i], r.top, r.right, r.bottom};
      controls::DrawLabel(dc, key, kr, fmt | DT_NOPREFIX, !etched, text);
    }
  }
  if (it.sub) {
    int cx = r.right - 10, cy = midY;
    COLORREF c = grey && !selected ? GetSysColor(COLOR_GRAYTEXT) : text;
    // Four pixel columns of 7, 5, 3 and 1 form a triangle that points right.
    for (int k = 0; k < 4; ++k)
      for (int yy = cy - 3 + k; yy <= cy + 3 - k; ++yy) SetPixel(dc, cx + k, yy, c);
  }
}

void PaintPopup(HWND hwnd, HDC dc, const Popup& p) {
  RECT client;
  GetClientRect(hwnd, &client);
  FillSysColor(dc, client, COLOR_MENU);
  controls::RaisedEdge(dc, client);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  // Text must not paint its own background over the highlight already filled in.
  SetBkMode(dc, TRANSPARENT);
  Menu* m = M(p.menu);
  for (std::size_t i = 0; m && i < m->items.size(); ++i) PaintItem(dc, p, i);
  SelectObject(dc, old);
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The window's extra bytes hold its Popup. They are zero until Open stores the address and again
  // once CloseFrom clears it, so messages in between find null.
  auto* p = reinterpret_cast<Popup*>(GetWindowLongPtrA(hwnd, 0));
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && p) PaintPopup(hwnd, dc, *p);
      // Called even when nothing was drawn, to mark the window as painted; otherwise WM_PAINT
      // would keep coming.
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // PaintPopup fills the whole client area, so erasing first would only add flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // Clicking a menu leaves the activation with the window that had it.
      return MA_NOACTIVATE;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void RepaintItem(Popup& p, int i) {
  // Accepts -1, which Select passes when there was no selection before or is none now.
  if (!p.wnd || i < 0 || i >= static_cast<int>(p.rects.size())) return;
  InvalidateRect(p.wnd, &p.rects[static_cast<std::size_t>(i)], FALSE);
  UpdateWindow(p.wnd);
}

// ---------------------------------------------------------------------------------------------
// Tracking

class Tracker {
 public:
  // Gets the notifications and holds the mouse capture during Run. Its handlers may destroy it,
  // hence the repeated IsWindow tests.
  HWND owner = nullptr;
  HMENU bar = nullptr;  // the bar being tracked, or none
  // The selected title, -1 for none; the bar's `hot` field repeats it for drawing.
  int barSel = -1;
  bool notify = true;
  bool popupOnly = false;  // TrackPopupMenu
  // The flags of TrackPopupMenu; 0 for the bar and the system menu.
  UINT tpm = 0;
  // Ends the loop in Run. It is set by a choice and by a cancel alike; `chose` tells them apart.
  bool done = false;
  bool chose = false;
  UINT chosen = 0;
  bool chosenSystem = false;
  bool pressed = false;  // a mouse button is held
  bool byMouse = false;  // the bar was entered by a press on a title
  POINT last{-32768, -32768};  // where the cursor was last seen
  // The open pop-ups, outermost first. They are held by pointer because each window keeps the
  // address of its Popup, which must not move when the vector grows.
  std::vector<std::unique_ptr<Popup>> stack;

  ~Tracker() { CloseFrom(0); }

  // Closes pop-ups from the deepest down until `level` of them are left; 0 closes them all.
  void CloseFrom(std::size_t level) {
    while (stack.size() > level) {
      std::unique_ptr<Popup> p = std::move(stack.back());
      stack.pop_back();
      if (p->wnd && IsWindow(p->wnd)) {
        // Cleared before the window is destroyed, so that a late message cannot reach the Popup,
        // which is freed at the end of this pass.
        SetWindowLongPtrA(p->wnd, 0, 0);
        DestroyWindow(p->wnd);
      }
    }
  }

  void SendSelect(HMENU menu, int index) {
    if (!notify || !IsWindow(owner)) return;
    Menu* m = M(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[static_cast<std::size_t>(index)];
    UINT flags = (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) | MF_HILITE;
    if (pressed) flags |= MF_MOUSESELECT;
    if (m->system) flags |= MF_SYSMENU;
    // WM_MENUSELECT names a pop-up item by its position and other items by their command id.
    WORD item = it.sub ? static_cast<WORD>(index) : static_cast<WORD>(it.id);
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(item, static_cast<WORD>(flags)), reinterpret_cast<LPARAM>(menu));
  }

  // Opens a pop-up with its top-left at `at` (screen); `avoid` is the item or title it belongs
  // to, which it is moved off when it must be shifted to stay on the screen.
  Popup* Open(HMENU menu, POINT at, const RECT& avoid, bool beside, int parentIndex) {
    Menu* m = M(menu);
    if (!m) return nullptr;
    if (notify && IsWindow(owner))
      SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                   MAKELPARAM(static_cast<WORD>(std::max(0, parentIndex)), m->system ? 1 : 0));
    // The owner has just handled WM_INITMENUPOPUP, where it may change items, destroy the menu or
    // end the tracking. For the same reason the layout is done only after it.
    if (!M(menu) || done) return nullptr;
    auto p = std::make_unique<Popup>();
    p->menu = menu;
    p->owner = owner;
    p->parentIndex = parentIndex;
    LayoutPopup(*p);
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x, y = at.y;
    // A submenu that does not fit flips to the left of its parent, with an overlap of 3: on a
    // screen 800 wide, beside a parent starting at 600, one 100 wide goes to 503. Other pop-ups
    // slide left to the edge.
    if (x + p->size.cx > sw) x = beside ? avoid.left - p->size.cx + 3 : sw - p->size.cx;
    // A submenu slides up until it fits, while a pop-up under a title opens above the title
    // instead.
    if (y + p->size.cy > sh) y = beside ? sh - p->size.cy : avoid.top - p->size.cy;
    // The clamp comes last, so a pop-up larger than the screen still shows its top-left part.
    x = std::max(0, x);
    y = std::max(0, y);
    HWND parent = IsWindow(owner) ? owner : nullptr;
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP | WS_CLIPSIBLINGS, x, y,
                               p->size.cx, p->size.cy, parent, nullptr, nullptr, nullptr);
    if (!wnd) return nullptr;
    p->wnd = wnd;
    // Must precede showing the window, since its first paint reads this pointer.
    SetWindowLongPtrA(wnd, 0, reinterpret_cast<LONG_PTR>(p.get()));
    Popup* raw = p.get();
    stack.push_back(std::move(p));
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(wnd);
    // Valid until CloseFrom removes this level.
    return raw;
  }

  RECT ItemScreenRect(const Popup& p, int i) const {
    // `i` must be a valid index of the laid-out items; it is not checked here.
    RECT r = p.rects[static_cast<std::size_t>(i)];
    POINT o{0, 0};
    ClientToScreen(p.wnd, &o);
    OffsetRect(&r, o.x, o.y);
    return r;
  }

  void Select(std::size_t level, int index) {
    if (level >= stack.size()) return;
    Popup& p = *stack[level];
    // Repeated moves over the same item neither repaint nor send another WM_MENUSELECT. Going to
    // -1 clears the highlight without a message.
    if (p.sel == index) return;
    int old = p.sel;
    p.sel = index;
    RepaintItem(p, old);
    RepaintItem(p, index);
    if (index >= 0) SendSelect(p.menu, index);
  }

  int FirstSelectable(HMENU menu, int from, int step) const {
    Menu* m = M(menu);
    if (!m || m->items.empty()) return -1;
    int n = static_cast<int>(m->items.size());
    for (int k = 0; k < n; ++k) {
      // Wraps in both directions: with 5 items, from -1 gives 4 and from 5 gives 0. Separators are
      // passed over, disabled items are not; -1 comes back when there is nothing but separators.
      int i = ((from + step * k) % n + n) % n;
      if (!(m->items[static_cast<std::size_t>(i)].flags & MF_SEPARATOR)) return i;
    }
    return -1;
  }

  // Opens the submenu of the selected item of a level, if it has one.
  void OpenSubmenu(std::size_t level, bool selectFirst) {
    if (level >= stack.size()) return;
    Popup& p = *stack[level];
    Menu* m = M(p.menu);
    if (!m || p.sel < 0 || p.sel >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[static_cast<std::size_t>(p.sel)];
    if (!it.sub || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    // Hovering calls this on every move, so a submenu already open is left alone.
    if (stack.size() > level + 1 && stack[level + 1]->menu == it.sub) return;
    CloseFrom(level + 1);
    RECT r = ItemScreenRect(p, p.sel);
    RECT wr;
    GetWindowRect(p.wnd, &wr);
    // The submenu overlaps its parent by 3 pixels and starts 3 higher, so that its first item,
    // below the 3-pixel border, lines up with the parent item.
    Popup* sub = Open(it.sub, POINT{wr.right - 3, r.top - 3}, RECT{wr.left, r.top, wr.right, r.bottom}, true, p.sel);
    if (sub && selectFirst) Select(stack.size() - 1, FirstSelectable(sub->menu, 0, 1));
  }

  void SelectBar(int index, bool open, bool selectFirst) {
    Menu* m = M(bar);
    if (!m) return;
    // Changing titles always starts from closed pop-ups. The highlight and its message come before
    // the new pop-up, and a disabled title gets those but never opens.
    CloseFrom(0);
    barSel = index;
    m->hot = index;
    RepaintBar(owner);
    if (index < 0 || index >= static_cast<int>(m->items.size())) return;
    SendSelect(bar, index);
    const Item& it = m->items[static_cast<std::size_t>(index)];
    if (!open || !it.sub || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    RECT r = BarTitleScreenRect(index);
    Popup* p = Open(it.sub, POINT{r.left, r.bottom}, r, false, index);
    if (p && selectFirst) Select(stack.size() - 1, FirstSelectable(p->menu, 0, 1));
  }

  RECT BarTitleScreenRect(int index) const {
    RECT screen = BarScreenRect(owner);
    std::vector<RECT> rects;
    // Laid out anew at each call, so the result fits the window's present place and width.
    BarLayout(bar, screen.right - screen.left, &rects);
    if (index < 0 || index >= static_cast<int>(rects.size())) return RECT{0, 0, 0, 0};
    RECT r = rects[static_cast<std::size_t>(index)];
    OffsetRect(&r, screen.left, screen.top);
    return r;
  }

  // Only records the choice and ends the loop; Finish delivers it once the pop-ups are closed. A
  // separator or a disabled item changes nothing, so the menu stays open.
  void Choose(HMENU menu, int index) {
    Menu* m = M(menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[static_cast<std::size_t>(index)];
    if (it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) return;
    chose = true;
    chosen = static_cast<UINT>(it.id);
    chosenSystem = m->system;
    done = true;
  }

  // What lies under a screen point: a pop-up item (level, index; index -1 on the pop-up but
  // no item), a bar title (level -1, index), or nothing (level -2).
  std::pair<int, int> Hit(POINT pt) const {
    // Deepest first, because a submenu lies over the edge of its parent. The bar is tried after
    // the pop-ups.
    for (int level = static_cast<int>(stack.size()) - 1; level >= 0; --level) {
      const Popup& p = *stack[static_cast<std::size_t>(level)];
      RECT wr;
      GetWindowRect(p.wnd, &wr);
      if (!PtInRect(&wr, pt)) continue;
      POINT c = pt;
      ScreenToClient(p.wnd, &c);
      for (std::size_t i = 0; i < p.rects.size(); ++i)
        if (PtInRect(&p.rects[i], c)) return {level, static_cast<int>(i)};
      return {level, -1};
    }
    if (bar) {
      RECT screen = BarScreenRect(owner);
      if (PtInRect(&screen, pt)) {
        std::vector<RECT> rects;
        BarLayout(bar, screen.right - screen.left, &rects);
        for (std::size_t i = 0; i < rects.size(); ++i) {
          RECT r = rects[i];
          OffsetRect(&r, screen.left, screen.top);
          if (PtInRect(&r, pt)) return {-1, static_cast<int>(i)};
        }
        return {-1, -1};
      }
    }
    return {-2, -1};
  }

  // A move to where the cursor already was (the one that comes with the click that opened the
  // menu) selects nothing, so that releasing that click leaves the menu open.
  void MouseMove(POINT pt) {
    if (pt.x == last.x && pt.y == last.y) return;
    last = pt;
    Hover(pt);
  }

  void Hover(POINT pt) {
    auto [level, index] = Hit(pt);
    if (level >= 0) {
      std::size_t l = static_cast<std::size_t>(level);
      Popup& p = *stack[l];
      Menu* m = M(p.menu);
      bool separator = index >= 0 && m && (m->items[static_cast<std::size_t>(index)].flags & MF_SEPARATOR);
      // Over a border or a separator the present selection and its submenu stay.
      if (index < 0 || separator) return;
      if (p.sel != index) {
        // The submenu of the item being left closes before the new item is highlighted.
        CloseFrom(l + 1);
        Select(l, index);
      }
      OpenSubmenu(l, false);
      return;
    }
    // The bar follows the mouse only while a button is held or a pop-up is open; a bar that just
    // waits for keys does not.
    if (level == -1 && index >= 0 && index != barSel && (pressed || !stack.empty())) {
      SelectBar(index, true, false);
      return;
    }
    if (level == -2 && !stack.empty()) {
      // Off the menus: the deepest pop-up loses its selection unless it opened a submenu.
      Popup& deepest = *stack.back();
      if (deepest.sel >= 0) {
        Menu* m = M(deepest.menu);
        bool opened = m && m->items[static_cast<std::size_t>(deepest.sel)].sub;
        if (!opened) Select(stack.size() - 1, -1);
      }
    }
  }

  void ButtonDown(POINT pt, int button) {
    pressed = true;
    auto [level, index] = Hit(pt);
    if (level >= 0) {
      // A press selects the item and opens its submenu; the choice itself waits for the release.
      if (index >= 0) Hover(pt);
      return;
    }
    if (level == -1 && index >= 0) {
      if (index == barSel && !stack.empty()) {
        done = true;  // a click on the open title closes the menu
        return;
      }
      SelectBar(index, true, false);
      return;
    }
    // A press on the bar beside its titles is ignored.
    if (level == -1) return;
    done = true;  // a click elsewhere cancels
    // A bar that only waited for keys (no pop-up open) lets the press go on to where it
    // was made, once the capture is released.
    if (bar && stack.empty()) {
      // The release will go to another window, so it must not be awaited here.
      pressed = false;
      user::ReturnPressToInput(pt, button);
    }
  }

  void ButtonUp(POINT pt, bool right) {
    pressed = false;
    auto [level, index] = Hit(pt);
    // In a TrackPopupMenu pop-up the right button chooses only when the caller asked for it; on
    // the bar it works like the left.
    if (right && popupOnly && !(tpm & TPM_RIGHTBUTTON)) return;
    if (level >= 0 && index >= 0) {
      Popup& p = *stack[static_cast<std::size_t>(level)];
      Menu* m = M(p.menu);
      if (!m) return;
      const Item& it = m->items[static_cast<std::size_t>(index)];
      if (it.sub) {
        OpenSubmenu(static_cast<std::size_t>(level), false);
        return;
      }
      // Only the item the mouse has highlighted is chosen.
      if (p.sel == index) Choose(p.menu, index);
      return;
    }
    // Releasing over a title with a pop-up leaves that open. A title without one is a command and
    // is chosen here.
    if (level == -1 && index >= 0 && index == barSel) {
      Menu* m = M(bar);
      if (m && !m->items[static_cast<std::size_t>(index)].sub) Choose(bar, index);
    }
  }

  HMENU CurrentMenu() const {
    if (!stack.empty()) return stack.back()->menu;
    return bar;
  }

  void Key(WPARAM vk, MSG* msg) {
    switch (vk) {
      case VK_ESCAPE:
        // A menu the mouse opened closes with its bar: a bar left waiting for keys would
        // take the next command key or press.
        if (stack.size() > 1 || (stack.size() == 1 && bar && !byMouse)) {
          // Closes one level per key press. From the first pop-up of a bar opened by keyboard this
          // leaves the title selected and the bar waiting.
          CloseFrom(stack.size() - 1);
        } else {
          done = true;
        }
        return;
      case VK_MENU:
      case VK_F10:
        done = true;
        return;
      case VK_LEFT:
        if (stack.size() > 1) {
          CloseFrom(stack.size() - 1);
        } else if (bar) {
          int n = GetMenuItemCount(bar);
          // From title 0 of 4 this goes to 3. Whether a pop-up is open is read before SelectBar
          // closes it, so an open menu stays open on the next title.
          if (n > 0) SelectBar((barSel - 1 + n) % n, !stack.empty(), true);
        }
        return;
      case VK_RIGHT: {
        if (!stack.empty()) {
          Popup& p = *stack.back();
          Menu* m = M(p.menu);
          // An item with a submenu keeps the key to itself, even when it is disabled and nothing
          // opens. Otherwise the key moves on to the next title.
          if (m && p.sel >= 0 && m->items[static_cast<std::size_t>(p.sel)].sub) {
            OpenSubmenu(stack.size() - 1, true);
            return;
          }
        }
        if (bar) {
          int n = GetMenuItemCount(bar);
          if (n > 0) SelectBar((barSel + 1) % n, !stack.empty(), true);
        }
        return;
      }
      case VK_UP:
      case VK_DOWN: {
        int step = vk == VK_DOWN ? 1 : -1;
        if (stack.empty()) {
          if (bar && barSel >= 0) SelectBar(barSel, true, true);
          // Up on a closed bar opens the pop-up like Down, then moves the selection from the first
          // item to the last.
          if (!stack.empty() && step < 0) {
            Popup& p = *stack.back();
            Select(stack.size() - 1, FirstSelectable(p.menu, GetMenuItemCount(p.menu) - 1, -1));
          }
          return;
        }
        Popup& p = *stack.back();
        // Without a selection Down starts at the first item and Up at the last. Going past either
        // end is left to FirstSelectable, which wraps.
        int from = p.sel < 0 ? (step > 0 ? 0 : GetMenuItemCount(p.menu) - 1) : p.sel + step;
        Select(stack.size() - 1, FirstSelectable(p.menu, from, step));
        return;
      }
      case VK_RETURN: {
        if (stack.empty()) {
          if (!bar || barSel < 0) return;
          Menu* m = M(bar);
          if (m && !m->items[static_cast<std::size_t>(barSel)].sub)
            Choose(bar, barSel);
          else
            SelectBar(barSel, true, true);
          return;
        }
        Popup& p = *stack.back();
        if (p.sel < 0) return;
        Menu* m = M(p.menu);
        if (m && m->items[static_cast<std::size_t>(p.sel)].sub)
          OpenSubmenu(stack.size() - 1, true);
        else
          Choose(p.menu, p.sel);
        return;
      }
      default:
        // Turns the key into a character message, which Run passes to Character as a possible
        // mnemonic.
        TranslateMessage(msg);
        return;
    }
  }

  void Character(BYTE ch) {
    HMENU menu = CurrentMenu();
    Menu* m = M(menu);
    if (!m) return;
    unsigned char want = ch;
    // The same folding as in MnemonicOf, so that both sides compare in upper case.
    if ((want >= 'a' && want <= 'z') || (want >= 0xE0 && want <= 0xFE && want != 0xF7)) want = static_cast<unsigned char>(want - 32);
    // `found` is the first match and `count` the number of matches; a mnemonic shared by several
    // items highlights the first and runs nothing.
    int found = -1, count = 0;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
      const Item& it = m->items[i];
      if (it.flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)) continue;
      if (MnemonicOf(it.text) == want) {
        if (found < 0) found = static_cast<int>(i);
        ++count;
      }
    }
    // No mnemonic fits, so the owner may name an item itself, as owner-drawn and bitmap items
    // need, having no text to search.
    if (found < 0 && IsWindow(owner)) {
      UINT flags = (m->popup ? MF_POPUP : 0) | (m->system ? MF_SYSMENU : 0);
      LRESULT r = SendMessageA(owner, WM_MENUCHAR, MAKEWPARAM(ch, static_cast<WORD>(flags)), reinterpret_cast<LPARAM>(menu));
      WORD action = HIWORD(static_cast<DWORD>(r));
      if (action == MNC_CLOSE) {
        done = true;
        return;
      }
      if (action == MNC_EXECUTE || action == MNC_SELECT) {
        found = LOWORD(static_cast<DWORD>(r));
        // A count of 1 makes the code below carry the item out, 2 makes it stop at the highlight.
        count = action == MNC_EXECUTE ? 1 : 2;
      }
      if (found < 0 || found >= static_cast<int>(m->items.size())) {
        MessageBeep(0);
        return;
      }
    }
    if (stack.empty()) {
      SelectBar(found, true, true);
      // No pop-up opened, so the title is a command, or a disabled one that Choose turns down.
      if (count == 1 && stack.empty()) Choose(bar, found);
      return;
    }
    std::size_t level = stack.size() - 1;
    Select(level, found);
    if (count != 1) return;
    if (m->items[static_cast<std::size_t>(found)].sub)
      OpenSubmenu(level, true);
    else
      Choose(menu, found);
  }

  // The modal loop: the capture sends mouse input to the owner wherever the cursor is, and
  // messages are turned into calls on the tracker until one sets `done`. The first pop-up or title
  // is opened before by the caller.
  void Run() {
    HWND capture = owner;
    SetCapture(capture);
    MSG msg;
    while (!done) {
      // Losing the owner or the capture ends the tracking without a choice.
      if (!IsWindow(owner) || GetCapture() != capture) break;
      int r = user::NextModalMessage(&msg, MSGF_MENU);
      if (r < 0) break;
      if (r == 0) continue;
      switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
          // msg.pt is in screen coordinates, so client and non-client messages can share these
          // handlers.
          MouseMove(msg.pt);
          break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
          ButtonDown(msg.pt, 0);
          break;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_NCRBUTTONDOWN:
          ButtonDown(msg.pt, 1);
          break;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
          ButtonUp(msg.pt, false);
          break;
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
          ButtonUp(msg.pt, true);
          break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          Key(msg.wParam, &msg);
          break;
        case WM_CHAR:
        case WM_SYSCHAR:
          Character(static_cast<BYTE>(msg.wParam));
          break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MOUSEWHEEL:
          // Swallowed, so that no window reacts to them while a menu is up.
          break;
        default:
          // The rest, such as painting and timers, goes on to its window, so the program stays
          // alive behind the menu.
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
          break;
      }
    }
    // Released only if still held, or a window that took the capture meanwhile would lose it.
    if (GetCapture() == capture) ReleaseCapture();
  }
};

// The tracker now running, null when there is none. It keeps a second one from starting and lets
// GetMenuItemRect see the open pop-ups. It points to a local variable of the caller, so it must be
// cleared before that returns.
Tracker* gActive = nullptr;

// Runs a tracker and delivers its choice; answers the command chosen (0 for none).
UINT Finish(Tracker& t) {
  // The order matters: pop-ups close and the bar loses its highlight first, then the owner hears
  // that the menu has ended, and the command comes last.
  t.CloseFrom(0);
  if (t.bar) {
    if (Menu* m = M(t.bar)) m->hot = -1;
    if (IsWindow(t.owner)) DrawMenuBar(t.owner);
  }
  if (IsWindow(t.owner)) {
    // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
    if (t.notify) SendMessageA(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    if (IsWindow(t.owner)) SendMessageA(t.owner, WM_EXITMENULOOP, t.popupOnly ? TRUE : FALSE, 0);
  }
  if (!t.chose) return 0;
  // With TPM_RETURNCMD the caller gets the command as the result and no message is posted.
  if ((t.tpm & TPM_RETURNCMD) || !IsWindow(t.owner)) return t.chosen;
  if (t.chosenSystem) {
    POINT pt;
    GetCursorPos(&pt);
    PostMessageA(t.owner, WM_SYSCOMMAND, t.chosen, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
  } else {
    // Posted, not sent, so the command runs after this call has returned and the menu is gone.
    PostMessageA(t.owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(t.chosen), 0), 0);
  }
  return t.chosen;
}

void Begin(Tracker& t, HMENU initMenu) {
  // Set before the first message, so that a handler trying to open another menu is refused.
  gActive = &t;
  // The starting point for MouseMove, which ignores a move that stays there.
  GetCursorPos(&t.last);
  SendMessageA(t.owner, WM_ENTERMENULOOP, t.popupOnly ? TRUE : FALSE, 0);
  if (t.notify && IsWindow(t.owner)) SendMessageA(t.owner, WM_INITMENU, reinterpret_cast<WPARAM>(initMenu), 0);
}

// Enables the system menu's entries as the window's state allows, before the owner sees it.
void PrepareSystemMenu(HWND hwnd, HMENU sys) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  bool minimized = (style & WS_MINIMIZE) != 0, maximized = (style & WS_MAXIMIZE) != 0;
  // For a maximized window this enables Restore and greys Move, Size and Maximize.
  auto set = [&](UINT id, bool on) { EnableMenuItem(sys, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, (style & WS_THICKFRAME) && !minimized && !maximized);
  set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized);
  set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized);
  set(SC_CLOSE, true);
}

void TrackSystemMenu(HWND hwnd, bool byMouse) {
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  if (!sys || gActive) return;
  PrepareSystemMenu(hwnd, sys);
  Tracker t;
  t.owner = hwnd;
  t.pressed = byMouse;
  Begin(t, sys);
  RECT wr;
  GetWindowRect(hwnd, &wr);
  RECT box{wr.left, wr.top, wr.left, wr.top};
  if (user::Window* w = user::W(hwnd)) {
    // The pop-up hangs below the system menu button, or below the caption when there is no such
    // button. The corner of the window set above is the last resort.
    box = user::CaptionButtonRect(w, HTSYSMENU);
    if (IsRectEmpty(&box)) box = user::CaptionRect(w);
    OffsetRect(&box, wr.left, wr.top);
  }
  Popup* p = t.Open(sys, POINT{box.left, box.bottom}, box, false, 0);
  // Opened by keyboard, the first item is selected at once; the mouse makes its own selection.
  if (p && !byMouse) t.Select(0, t.FirstSelectable(sys, 0, 1));
  if (p) t.Run();
  // Cleared before Finish, so that the owner can open another menu from the messages sent there.
  gActive = nullptr;
  Finish(t);
}

void TrackBar(HWND hwnd, bool byMouse, POINT pt, BYTE ch) {
  // For a child window GetMenu answers its control id, not a menu.
  HMENU bar = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? nullptr : GetMenu(hwnd);
  if (!M(bar) || gActive) return;
  Tracker t;
  t.owner = hwnd;
  t.bar = bar;
  t.pressed = byMouse;
  t.byMouse = byMouse;
  if (byMouse) {
    Begin(t, bar);
    auto [level, index] = t.Hit(pt);
    if (level != -1 || index < 0) {
      gActive = nullptr;
      // Begin has already announced the menu loop, so even a press that hits no title must go
      // through Finish to announce its end.
      Finish(t);
      return;
    }
    t.SelectBar(index, true, false);
  } else if (ch) {
    Menu* m = M(bar);
    unsigned char want = ch;
    if ((want >= 'a' && want <= 'z') || (want >= 0xE0 && want <= 0xFE && want != 0xF7)) want = static_cast<unsigned char>(want - 32);
    int found = -1;
    for (std::size_t i = 0; i < m->items.size(); ++i)
      if (!(m->items[i].flags & MF_SEPARATOR) && MnemonicOf(m->items[i].text) == want) {
        found = static_cast<int>(i);
        break;
      }
    if (found < 0) {
      MessageBeep(0);
      // Begin has not run yet, so the owner hears nothing of a character that fits no title.
      return;
    }
    Begin(t, bar);
    if (!M(bar)->items[static_cast<std::size_t>(found)].sub) {
      // A title without a pop-up is carried out directly; `done` is then set and the loop below is
      // skipped.
      t.Choose(bar, found);
    } else {
      t.SelectBar(found, true, true);
    }
  } else {
    Begin(t, bar);
    // Alt or F10 alone selects the first title and opens nothing.
    t.SelectBar(0, false, false);
  }
  if (!t.done) t.Run();
  gActive = nullptr;
  Finish(t);
}

void TrackFromSysCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  if (!IsWindow(hwnd)) return;
  // The low four bits of the command carry the hit-test code, so they are masked off before the
  // comparison and read separately below.
  if ((command & 0xFFF0) == SC_MOUSEMENU) {
    // Signed, as a point left of or above the main screen is negative: 0xFFF0 means -16.
    POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    if ((command & 0x000F) == HTSYSMENU)
      TrackSystemMenu(hwnd, true);
    else
      TrackBar(hwnd, true, pt, 0);
    return;
  }
  BYTE ch = static_cast<BYTE>(lParam);
  // Alt+Space opens the system menu, whether or not the window has a bar.
  if (ch == ' ') {
    TrackSystemMenu(hwnd, false);
    return;
  }
  HMENU bar = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? nullptr : GetMenu(hwnd);
  if (M(bar)) {
    TrackBar(hwnd, false, POINT{0, 0}, ch);
  } else if (ch) {
    // A typed character without a bar beeps; Alt or F10 alone, which gives 0, stays silent.
    MessageBeep(0);
  }
}

// The way the non-client code reaches the bar: to size it, to draw it and to start tracking.
const user::MenuBarHooks kHooks{BarHeight, DrawBar, TrackFromSysCommand};

}  // namespace

void RegisterMenuClasses() {
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = PopupProc;
  // Room for the Popup address that Open stores and PopupProc reads.
  wc.cbWndExtra = static_cast<int>(sizeof(void*));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kPopupClass;
  RegisterClassA(&wc);
  user::SetMenuBarHooks(&kHooks);
  gActive = nullptr;
}

}  // namespace win32::menu

namespace win32 {

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!menu::M(h) || !IsWindow(owner) || menu::gActive) return FALSE;
  menu::Tracker t;
  t.owner = owner;
  t.popupOnly = true;
  t.tpm = flags;
  t.notify = !(flags & TPM_NONOTIFY);
  // A negative key state means the button is down, as when the menu is opened on a press; its
  // release can then choose an item.
  t.pressed = GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0;
  menu::Begin(t, h);
  // Laid out only to learn the size for the alignment: right-aligned at 500, a menu 120 wide
  // starts at 380. Open lays the menu out again, so owner-drawn items are measured twice.
  menu::Popup probe;
  probe.menu = h;
  probe.owner = owner;
  menu::LayoutPopup(probe);
  if (flags & TPM_CENTERALIGN)
    x -= probe.size.cx / 2;
  else if (flags & TPM_RIGHTALIGN)
    x -= probe.size.cx;
  if (flags & TPM_VCENTERALIGN)
    y -= probe.size.cy / 2;
  else if (flags & TPM_BOTTOMALIGN)
    y -= probe.size.cy;
  // The area to avoid is just the point, so a menu that would pass the bottom of the screen opens
  // above it.
  menu::Popup* p = t.Open(h, POINT{x, y}, RECT{x, y, x, y}, false, 0);
  if (p) t.Run();
  menu::gActive = nullptr;
  UINT chosen = menu::Finish(t);
  // Here 0 means that nothing was chosen. Without the flag the answer is TRUE even after a cancel.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  return TRUE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU h, UINT position, LPRECT rect) {
  if (!rect) return FALSE;
  if (hwnd && h && GetMenu(hwnd) == h) {
    // A title of the window's menu bar.
    RECT screen = menu::BarScreenRect(hwnd);
    std::vector<RECT> rects;
    menu::BarLayout(h, screen.right - screen.left, &rects);
    if (position >= rects.size()) return FALSE;
    *rect = rects[position];
    OffsetRect(rect, screen.left, screen.top);
    return TRUE;
  }
  // Apart from a bar's titles, an item has a place on the screen only while its menu is being
  // tracked.
  if (!menu::gActive) return FALSE;
  for (const auto& p : menu::gActive->stack) {
    if (p->menu != h || !p->wnd || position >= p->rects.size()) continue;
    *rect = menu::gActive->ItemScreenRect(*p, static_cast<int>(position));
    return TRUE;
  }
  return FALSE;
}

}  // namespace win32
