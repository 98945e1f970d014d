// "ListBox": one column of text rows with single, multiple (LBS_MULTIPLESEL) or extended
// (LBS_EXTENDEDSEL: Shift extends a range, Control adds rows) selection, its own vertical
// scroll bar, and notifications with LBS_NOTIFY.
#include <algorithm>
#include <cstring>

#include "platform/win32/controls/common.h"

namespace win32::controls {
namespace {

// Keeps a list of text rows in a heap-allocated ListBoxState attached to the window, and paints,
// scrolls and selects them in answer to window messages. ListBoxProc creates that state in
// WM_NCCREATE and deletes it in WM_NCDESTROY; messages arriving without it go to DefWindowProcA.
// Mouse and keyboard input goes through Choose or SelectRange, which change the state and report
// whether the selection changed, and the caller then sends LBN_SELCHANGE. LB_ messages edit the
// same state directly and send no selection notice. Scrolling goes through SetTop, which keeps the
// first row in range, and drawing is requested with Redraw and done later in WM_PAINT.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  // Read in multiple and extended lists; a single-selection list goes by ListBoxState::cur
  // instead.
  bool selected = false;
};

// Rows are referred to by index, with -1 for none, so inserting or deleting a row must also move
// caret, anchor and cur.
struct ListBoxState {
  std::vector<Item> items;
  HFONT font = nullptr;
  // Index of the first row drawn. Code that changes the row count, row height or window size has
  // to bring it back within 0..MaxTop.
  int top = 0;
  int caret = -1;   // the focus row
  int anchor = -1;  // where an extended range starts
  int cur = -1;     // the selected row of a single-selection list
  int itemHeight = 16;
  // Set once LB_SETITEMHEIGHT gives a height, after which WM_SETFONT no longer derives one from
  // the font.
  bool heightSet = false;
  int extent = 0;
  bool focused = false;
  // True from a button press until release, loss of capture or loss of focus; mouse moves are
  // ignored otherwise.
  bool tracking = false;
  // While set, nothing is painted or invalidated, and adding or deleting rows leaves the scroll
  // bar alone until WM_SETREDRAW turns drawing on again.
  bool noRedraw = false;
  bool scrolls = false;    // made with WS_VSCROLL: the bar hides while the rows fit, and comes back
  std::vector<bool> base;  // selection when an extending drag began (Control held)
};

enum class Mode { Single, Multiple, Extended };

// Reads the style on each call, so the mode is not held in the state. LBS_EXTENDEDSEL wins when
// both selection bits are set.
Mode ModeOf(HWND hwnd) {
  DWORD style = StyleOf(hwnd);
  if (style & LBS_EXTENDEDSEL) return Mode::Extended;
  if (style & LBS_MULTIPLESEL) return Mode::Multiple;
  return Mode::Single;
}

int Count(const ListBoxState& s) { return static_cast<int>(s.items.size()); }

// Counts whole rows only: a client height of 100 with 16-pixel rows gives 6, although Paint also
// draws the cut-off seventh. The result is at least 1, so page and scroll arithmetic works even in
// a tiny window.
int Visible(HWND hwnd, const ListBoxState& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>((r.bottom - r.top) / std::max(1, s.itemHeight)));
}

// Largest first row that still fills the window: 25 rows with 10 visible give 15. It is 0 when all
// rows fit.
int MaxTop(HWND hwnd, const ListBoxState& s) { return std::max(0, Count(s) - Visible(hwnd, s)); }

void UpdateScroll(HWND hwnd, ListBoxState& s) {
  // Tests the flag saved at creation, not the live style, because hiding a scroll bar can clear
  // WS_VSCROLL from the window.
  if (!s.scrolls) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (StyleOf(hwnd) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // The range ends at the last row index, and Windows limits the position to nMax - nPage + 1.
  // With 25 rows and 10 visible that is 24 - 10 + 1 = 15, the same as MaxTop.
  si.nMax = std::max(0, Count(s) - 1);
  si.nPage = static_cast<UINT>(Visible(hwnd, s));
  si.nPos = s.top;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  if (StyleOf(hwnd) & LBS_DISABLENOSCROLL)
    EnableScrollBar(hwnd, SB_VERT, Count(s) > Visible(hwnd, s) ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void Redraw(HWND hwnd, ListBoxState& s) {
  if (s.noRedraw) return;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Callers may pass any row, even a negative one, since it is clamped here. An unchanged position
// returns early and so costs no repaint.
void SetTop(HWND hwnd, ListBoxState& s, int top) {
  top = std::clamp(top, 0, MaxTop(hwnd, s));
  if (top == s.top) return;
  s.top = top;
  if (!s.noRedraw) UpdateScroll(hwnd, s);
  Redraw(hwnd, s);
}

// Scrolls as little as possible. With top 0 and 6 visible rows, row 8 sets top to 8 - 6 + 1 = 3,
// which makes it the last whole row; a row above the view becomes the first.
void EnsureVisible(HWND hwnd, ListBoxState& s, int index) {
  if (index < 0) return;
  int visible = Visible(hwnd, s);
  if (index < s.top)
    SetTop(hwnd, s, index);
  else if (index >= s.top + visible)
    SetTop(hwnd, s, index - visible + 1);
}

// Hides the two ways selection is stored: cur in a single-selection list, a flag on each row
// otherwise. An index out of range counts as not selected.
bool IsSelected(HWND hwnd, const ListBoxState& s, int i) {
  if (i < 0 || i >= Count(s)) return false;
  if (ModeOf(hwnd) == Mode::Single) return i == s.cur;
  return s.items[static_cast<std::size_t>(i)].selected;
}

void NotifySel(HWND hwnd) {
  if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
}

void Paint(HWND hwnd, HDC dc, ListBoxState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH bk = ParentBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &client, bk);
  // Read after ParentBrush, because a parent answering WM_CTLCOLORLISTBOX may have set its own
  // text colour on the DC.
  COLORREF text = GetTextColor(dc);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  HGDIOBJ oldFont = SelectObject(dc, UsedFont(s.font));
  SetBkMode(dc, TRANSPARENT);
  int h = std::max(1, s.itemHeight);
  for (int i = s.top; i < Count(s); ++i) {
    int y = (i - s.top) * h;
    // Stops at the first row that starts below the client area, so a partly visible last row is
    // still drawn.
    if (y >= client.bottom) break;
    RECT r{client.left, y, client.right, y + h};
    const Item& it = s.items[static_cast<std::size_t>(i)];
    bool sel = IsSelected(hwnd, s, i);
    if (sel) FillSysColor(dc, r, COLOR_HIGHLIGHT);
    SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    RECT tr{r.left + 2 - 0, r.top, r.right, r.bottom};
    DrawTextA(dc, it.text.data(), static_cast<int>(it.text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
  }
  if (s.focused) {
    // With no caret yet, the focus frame goes on row 0, so a focused list shows its focus even
    // when empty.
    int at = s.caret >= 0 ? s.caret : 0;
    if (at >= s.top) {
      int y = (at - s.top) * h;
      if (y < client.bottom) FocusRect(dc, RECT{client.left, y, client.right, y + h});
    }
  }
  // Puts the previous font back so that the DC no longer holds the list's font when painting ends.
  if (oldFont) SelectObject(dc, oldFont);
}

int ItemHeightFromFont(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, UsedFont(font));
  int h = LineHeight(dc);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return h;
}

// Without LBS_NOINTEGRALHEIGHT the list shrinks to show whole rows only.
void FitToRows(HWND hwnd, const ListBoxState& s) {
  if (StyleOf(hwnd) & LBS_NOINTEGRALHEIGHT) return;
  RECT client, window;
  GetClientRect(hwnd, &client);
  GetWindowRect(hwnd, &window);
  int h = std::max(1, s.itemHeight);
  // Height left over below the last whole row. A client height of 100 with 16-pixel rows leaves 4,
  // so the window becomes 4 pixels shorter. Taking it from the window height leaves the borders as
  // they were.
  int extra = client.bottom % h;
  // A window lower than one row is left alone, as trimming it would leave no client height at all.
  if (extra == 0 || client.bottom < h) return;
  SetWindowPos(hwnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top - extra,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Adds a row and returns its index. Unsorted, an index outside 0..Count appends, which is how
// LB_ADDSTRING passes -1.
int Insert(HWND hwnd, ListBoxState& s, int index, const std::string& text, bool sorted) {
  if (sorted) {
    // Walks past rows that compare less or equal, so equal texts keep their order of arrival:
    // adding "pear" to "apple", "Pear" gives index 2. This relies on the rows already being in
    // order.
    index = 0;
    while (index < Count(s) && CompareNoCase(s.items[static_cast<std::size_t>(index)].text, text) <= 0) ++index;
  } else if (index < 0 || index > Count(s)) {
    index = Count(s);
  }
  s.items.insert(s.items.begin() + index, Item{text, 0, false});
  // Indices at or after the new row move down with their rows: inserting at 2 turns a caret of 2
  // into 3. A value of -1 is never moved, because index is at least 0 here.
  if (ModeOf(hwnd) == Mode::Single && s.cur >= index) ++s.cur;
  if (s.caret >= index) ++s.caret;
  if (s.anchor >= index) ++s.anchor;
  if (!s.noRedraw) UpdateScroll(hwnd, s);
  Redraw(hwnd, s);
  return index;
}

int Find(const ListBoxState& s, int start, const std::string& prefix, bool exact) {
  int i = FindItem(s.items, start, prefix, exact);
  return i < 0 ? static_cast<int>(LB_ERR) : i;
}

// Turns a client point into a row. Without clamp, a point on no row gives -1. With clamp, a point
// above or below the window gives the row just outside the view, so a drag that passes it to
// EnsureVisible scrolls one row at a time.
int IndexAt(HWND hwnd, const ListBoxState& s, POINT p, bool clamp) {
  int h = std::max(1, s.itemHeight);
  RECT client;
  GetClientRect(hwnd, &client);
  if (clamp) {
    // With top 5 this gives row 4, and EnsureVisible then makes 4 the new top.
    if (p.y < 0) return std::max(0, s.top - 1);
    if (p.y >= client.bottom) return std::min(Count(s) - 1, s.top + Visible(hwnd, s));
  }
  int i = s.top + (p.y >= 0 ? p.y / h : -1);
  if (i < 0 || i >= Count(s)) return clamp ? std::clamp(i, 0, Count(s) - 1) : -1;
  return i;
}

// Selects the range anchor..i (extended lists), keeping the rows of `base` when given.
bool SelectRange(ListBoxState& s, int from, int to, const std::vector<bool>* base) {
  bool changed = false;
  int a = std::min(from, to), b = std::max(from, to);
  for (int i = 0; i < Count(s); ++i) {
    // Each row is decided afresh, so rows that left the range are deselected unless base holds
    // them. With base holding row 1 and a range from 5 to 3, rows 1, 3, 4 and 5 end up selected.
    // Rows beyond the end of base count as not selected in it.
    bool want = (i >= a && i <= b) || (base && static_cast<std::size_t>(i) < base->size() && (*base)[static_cast<std::size_t>(i)]);
    if (s.items[static_cast<std::size_t>(i)].selected != want) {
      s.items[static_cast<std::size_t>(i)].selected = want;
      changed = true;
    }
  }
  return changed;
}

// A click or a key moving to row i; answers whether the selection changed.
bool Choose(HWND hwnd, ListBoxState& s, int i, bool shift, bool ctrl, bool toggle) {
  if (i < 0 || i >= Count(s)) return false;
  bool changed = false;
  switch (ModeOf(hwnd)) {
    case Mode::Single:
      changed = s.cur != i;
      s.cur = i;
      break;
    case Mode::Multiple:
      // Without toggle, only the caret moves in a multiple-selection list.
      if (toggle) {
        s.items[static_cast<std::size_t>(i)].selected = !s.items[static_cast<std::size_t>(i)].selected;
        changed = true;
      }
      break;
    case Mode::Extended:
      // Shift leaves the anchor where it is, so later Shift moves pivot on the same row: from
      // anchor 4, going to 7 selects 4..7, and then going to 2 selects 2..4.
      if (shift) {
        if (s.anchor < 0) s.anchor = i;
        changed = SelectRange(s, s.anchor, i, ctrl ? &s.base : nullptr);
      } else if (ctrl) {
        if (toggle) {
          s.items[static_cast<std::size_t>(i)].selected = !s.items[static_cast<std::size_t>(i)].selected;
          changed = true;
        }
        s.anchor = i;
      } else {
        // A plain click or key move selects this row alone and makes it the start of the next
        // Shift range.
        s.anchor = i;
        changed = SelectRange(s, i, i, nullptr);
      }
      break;
  }
  s.caret = i;
  EnsureVisible(hwnd, s, i);
  Redraw(hwnd, s);
  return changed;
}

std::vector<bool> Selection(const ListBoxState& s) {
  std::vector<bool> v(s.items.size());
  for (std::size_t i = 0; i < s.items.size(); ++i) v[i] = s.items[i].selected;
  return v;
}

// Works out a target row, then either moves just the caret or hands the row to Choose.
// Single-selection lists count from the selected row and fall back on the caret.
void KeyDown(HWND hwnd, ListBoxState& s, WPARAM vk) {
  int n = Count(s);
  if (n == 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int at = ModeOf(hwnd) == Mode::Single ? (s.cur >= 0 ? s.cur : s.caret) : s.caret;
  int target;
  switch (vk) {
    case VK_UP: target = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: target = at < 0 ? 0 : at + 1; break;
    // Paging keeps one row in common: from row 4 with 10 rows visible, Page Down goes to 4 + 10 -
    // 1 = 13. The clamp below handles overshoot at either end.
    case VK_PRIOR: target = at - Visible(hwnd, s) + 1; break;
    case VK_NEXT: target = at + Visible(hwnd, s) - 1; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_SPACE:
      if (ModeOf(hwnd) == Mode::Single || s.caret < 0) return;
      // Passing ctrl as true makes an extended list toggle the caret row instead of replacing the
      // whole selection with it.
      if (Choose(hwnd, s, s.caret, shift && ModeOf(hwnd) == Mode::Extended, true, true)) NotifySel(hwnd);
      return;
    default:
      return;
  }
  target = std::clamp(target, 0, n - 1);
  // In these cases the arrow keys move the focus without touching the selection, so the user can
  // reach a row and toggle it with Space.
  if (ModeOf(hwnd) == Mode::Multiple || (ModeOf(hwnd) == Mode::Extended && ctrl && !shift)) {
    s.caret = target;
    EnsureVisible(hwnd, s, target);
    Redraw(hwnd, s);
    return;
  }
  // Drops rows remembered from an earlier Control click, so that a keyboard range, even with
  // Control held, selects the range alone.
  if (ModeOf(hwnd) == Mode::Extended && shift) s.base.clear();
  if (Choose(hwnd, s, target, shift, false, false)) NotifySel(hwnd);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* sp = StateOf<ListBoxState>(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* st = new ListBoxState;
      SetStateOf(hwnd, st);
      st->itemHeight = ItemHeightFromFont(hwnd, nullptr);
      st->noRedraw = (StyleOf(hwnd) & LBS_NOREDRAW) != 0;
      st->scrolls = (StyleOf(hwnd) & WS_VSCROLL) != 0;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      delete sp;
      // Clears the window's pointer so that a later StateOf cannot return the deleted state.
      SetStateOf(hwnd, nullptr);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!sp) return DefWindowProcA(hwnd, msg, wParam, lParam);
  ListBoxState& s = *sp;
  Mode mode = ModeOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      FitToRows(hwnd, s);
      UpdateScroll(hwnd, s);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // BeginPaint and EndPaint run even with drawing off, because they validate the update
      // region; otherwise WM_PAINT would keep coming back. WM_SETREDRAW invalidates everything
      // when drawing resumes.
      if (dc && !s.noRedraw) Paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_SIZE:
      // A taller window lowers MaxTop. With 25 rows and top 15, growing from 10 to 20 visible rows
      // brings top to 5, so no blank space is left under the last row.
      s.top = std::clamp(s.top, 0, MaxTop(hwnd, s));
      UpdateScroll(hwnd, s);
      return 0;
    case WM_SETREDRAW:
      s.noRedraw = wParam == 0;
      // Catches up with scroll bar updates and repaints that were skipped while drawing was off.
      if (!s.noRedraw) {
        UpdateScroll(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_GETDLGCODE:
      // Makes a dialog pass arrow keys and characters to the list instead of using them to move
      // between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      // Only the handle is stored; the list never deletes the font, so it must stay valid while
      // set here.
      s.font = reinterpret_cast<HFONT>(wParam);
      if (!s.heightSet) s.itemHeight = ItemHeightFromFont(hwnd, s.font);
      FitToRows(hwnd, s);
      UpdateScroll(hwnd, s);
      if (lParam) Redraw(hwnd, s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_ENABLE:
      Redraw(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Redraw(hwnd, s);
      if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      if (s.tracking) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure.
        s.tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      Redraw(hwnd, s);
      if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus sends messages that can reach the parent, which may destroy this window. The
      // state is fetched again, and from here on sp is used instead of s.
      if (!(sp = StateOf<ListBoxState>(hwnd))) return 0;
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int i = IndexAt(hwnd, *sp, p, false);
      bool shift = (wParam & MK_SHIFT) != 0, ctrl = (wParam & MK_CONTROL) != 0;
      // Must come before Choose, which reads base for a Control+Shift click to keep the rows
      // selected earlier. Without Control it is emptied, so a drag replaces the old selection.
      if (mode == Mode::Extended) sp->base = ctrl ? Selection(*sp) : std::vector<bool>{};
      if (i >= 0 && Choose(hwnd, *sp, i, shift, ctrl, true)) NotifySel(hwnd);
      // The parent may have destroyed the window while handling LBN_SELCHANGE, so the state is
      // checked again before tracking starts.
      if (!IsWindow(hwnd) || !(sp = StateOf<ListBoxState>(hwnd))) return 0;
      if (mode == Mode::Extended && ctrl && i >= 0) {
        // A Control drag adds or removes rows as the clicked one went.
        sp->base = Selection(*sp);
      }
      sp->tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!s.tracking || !(wParam & MK_LBUTTON) || Count(s) == 0) return 0;
      // With the mouse captured, coordinates can be negative, so the words are read as signed;
      // unsigned, -3 would become 65533.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int i = IndexAt(hwnd, s, p, true);
      // The caret holds the row handled last, so moves within one row do no work and send no
      // repeated notices.
      if (i == s.caret) return 0;
      bool changed = false;
      if (mode == Mode::Single) {
        changed = Choose(hwnd, s, i, false, false, false);
      } else if (mode == Mode::Extended) {
        if (s.anchor < 0) s.anchor = i;
        // An empty base means the drag began without Control, and then only the range from the
        // anchor to the pointer stays selected.
        changed = SelectRange(s, s.anchor, i, s.base.empty() ? nullptr : &s.base);
        s.caret = i;
        EnsureVisible(hwnd, s, i);
        Redraw(hwnd, s);
      } else {
        // Dragging in a multiple-selection list moves the caret but toggles no rows.
        s.caret = i;
        EnsureVisible(hwnd, s, i);
        Redraw(hwnd, s);
      }
      if (changed) NotifySel(hwnd);
      return 0;
    }
    case WM_LBUTTONUP:
      if (s.tracking) {
        s.tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The message names the window gaining the capture; a drag ends only when that is some other
      // window or none.
      if (reinterpret_cast<HWND>(lParam) != hwnd) s.tracking = false;
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      KeyDown(hwnd, s, wParam);
      return 0;
    case WM_CHAR: {
      BYTE ch = static_cast<BYTE>(wParam);
      // Control characters are ignored, and so is the space, which KeyDown handles as VK_SPACE.
      if (ch <= ' ') return 0;
      int start = mode == Mode::Single ? s.cur : s.caret;
      int i = Find(s, start, std::string(1, static_cast<char>(ch)), false);
      if (i >= 0 && Choose(hwnd, s, i, false, false, false)) NotifySel(hwnd);
      return 0;
    }
    case WM_VSCROLL: {
      int visible = Visible(hwnd, s);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(hwnd, s, s.top - 1); break;
        case SB_LINEDOWN: SetTop(hwnd, s, s.top + 1); break;
        // Pages by one row less than fits, keeping a row of context, but by at least 1 so that a
        // one-row window still scrolls.
        case SB_PAGEUP: SetTop(hwnd, s, s.top - std::max(1, visible - 1)); break;
        case SB_PAGEDOWN: SetTop(hwnd, s, s.top + std::max(1, visible - 1)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(hwnd, s, static_cast<SHORT>(HIWORD(wParam))); break;
        case SB_TOP: SetTop(hwnd, s, 0); break;
        case SB_BOTTOM: SetTop(hwnd, s, MaxTop(hwnd, s)); break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int delta = static_cast<SHORT>(HIWORD(wParam));
      // One wheel notch moves three rows, and turning it away from the user scrolls up: a delta of
      // 240 takes top from 10 to 4.
      SetTop(hwnd, s, s.top - delta / WHEEL_DELTA * 3);
      return 0;
    }
    case LB_ADDSTRING: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      return Insert(hwnd, s, -1, t ? t : "", (StyleOf(hwnd) & LBS_SORT) != 0);
    }
    // Places the row exactly where asked, even in a list with LBS_SORT. A negative index appends,
    // while one beyond the end is refused.
    case LB_INSERTSTRING: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (index > Count(s)) return LB_ERR;
      return Insert(hwnd, s, index, t ? t : "", false);
    }
    case LB_DELETESTRING: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i < 0 || i >= Count(s)) return LB_ERR;
      s.items.erase(s.items.begin() + i);
      // Deleting row 2 turns an index of 2 into -1 and 5 into 4, and leaves 1 unchanged, so each
      // index still names the same row or none.
      auto shift = [i](int& v) {
        if (v == i) v = -1;
        else if (v > i) --v;
      };
      shift(s.cur);
      shift(s.caret);
      shift(s.anchor);
      // Done before UpdateScroll, which passes top on to the scroll bar.
      s.top = std::clamp(s.top, 0, MaxTop(hwnd, s));
      if (!s.noRedraw) UpdateScroll(hwnd, s);
      Redraw(hwnd, s);
      return Count(s);
    }
    case LB_RESETCONTENT:
      s.items.clear();
      s.cur = s.caret = s.anchor = -1;
      s.top = 0;
      if (!s.noRedraw) UpdateScroll(hwnd, s);
      Redraw(hwnd, s);
      return 0;
    case LB_GETCOUNT:
      return Count(s);
    case LB_GETTEXT:
      return AnswerItem(s.items, ItemQuery::kText, wParam, lParam);
    case LB_GETTEXTLEN:
      return AnswerItem(s.items, ItemQuery::kTextLength, wParam, lParam);
    case LB_GETITEMDATA:
      return AnswerItem(s.items, ItemQuery::kData, wParam, lParam);
    case LB_SETITEMDATA:
      return AnswerItem(s.items, ItemQuery::kSetData, wParam, lParam);
    case LB_GETSEL: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i < 0 || i >= Count(s)) return LB_ERR;
      return IsSelected(hwnd, s, i) ? 1 : 0;
    }
    case LB_SETSEL: {
      if (mode == Mode::Single) return LB_ERR;
      // Here the row is in lParam and the new state in wParam. A negative row applies the state to
      // every row and leaves the caret and anchor alone.
      int i = static_cast<int>(lParam);
      if (i >= Count(s)) return LB_ERR;
      if (i < 0) {
        for (Item& it : s.items) it.selected = wParam != 0;
      } else {
        s.items[static_cast<std::size_t>(i)].selected = wParam != 0;
        if (wParam) {
          s.caret = i;
          s.anchor = i;
        }
      }
      Redraw(hwnd, s);
      return 0;
    }
    case LB_SELITEMRANGE: {
      if (mode == Mode::Single) return LB_ERR;
      int a = LOWORD(lParam), b = HIWORD(lParam);
      // The ends may come in either order, and rows past the end are skipped: ends 7 and 3 in a
      // list of 5 rows affect rows 3 and 4.
      for (int i = std::min(a, b); i <= std::max(a, b) && i < Count(s); ++i) s.items[static_cast<std::size_t>(i)].selected = wParam != 0;
      Redraw(hwnd, s);
      return 0;
    }
    case LB_SETCURSEL: {
      if (mode != Mode::Single) return LB_ERR;
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index outside the list, -1 included, clears the selection but leaves the caret in
      // place.
      if (i < 0 || i >= Count(s)) {
        s.cur = -1;
        Redraw(hwnd, s);
        return i == -1 ? 0 : LB_ERR;
      }
      s.cur = i;
      s.caret = i;
      EnsureVisible(hwnd, s, i);
      Redraw(hwnd, s);
      return i;
    }
    case LB_GETCURSEL:
      if (mode == Mode::Single) return s.cur;
      return s.caret;
    case LB_GETSELCOUNT: {
      if (mode == Mode::Single) return LB_ERR;
      int n = 0;
      for (const Item& it : s.items) n += it.selected ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      if (mode == Mode::Single) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int max = static_cast<int>(wParam), n = 0;
      // Writes ascending row indices and stops at max, so the caller's buffer needs room for no
      // more than wParam entries.
      for (int i = 0; i < Count(s) && n < max; ++i)
        if (s.items[static_cast<std::size_t>(i)].selected) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      return Find(s, static_cast<int>(static_cast<INT_PTR>(wParam)), t ? t : "", msg == LB_FINDSTRINGEXACT);
    }
    case LB_SELECTSTRING: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      int i = Find(s, static_cast<int>(static_cast<INT_PTR>(wParam)), t ? t : "", false);
      if (i < 0) return LB_ERR;
      if (mode == Mode::Single) {
        s.cur = s.caret = i;
      } else {
        // Adds the found row to the selection; rows already selected stay so.
        s.items[static_cast<std::size_t>(i)].selected = true;
        s.caret = i;
      }
      EnsureVisible(hwnd, s, i);
      Redraw(hwnd, s);
      return i;
    }
    case LB_GETTOPINDEX:
      return s.top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i < 0 || (i >= Count(s) && Count(s) > 0)) return LB_ERR;
      // SetTop clamps the request, so asking for the last row of a long list shows the last full
      // page rather than that row alone at the top.
      SetTop(hwnd, s, i);
      return 0;
    }
    case LB_GETITEMRECT: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Row 0 of an empty list is accepted, which lets a caller learn where the first row would
      // be.
      if (i < 0 || (i >= Count(s) && !(i == 0 && Count(s) == 0)) || !r) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      // Rows scrolled out above get negative positions: row 3 with top 5 and 16-pixel rows starts
      // at -32.
      int y = (i - s.top) * s.itemHeight;
      *r = RECT{client.left, y, client.right, y + s.itemHeight};
      return 1;
    }
    case LB_GETITEMHEIGHT:
      return s.itemHeight;
    case LB_SETITEMHEIGHT: {
      int h = static_cast<int>(lParam & 0xFFFF);
      if (h <= 0 || h > 255) return LB_ERR;
      s.itemHeight = h;
      s.heightSet = true;
      // Lower rows mean more of them fit, so MaxTop may have dropped below the current top.
      s.top = std::clamp(s.top, 0, MaxTop(hwnd, s));
      UpdateScroll(hwnd, s);
      Redraw(hwnd, s);
      return 0;
    }
    case LB_GETHORIZONTALEXTENT:
      return s.extent;
    case LB_SETHORIZONTALEXTENT:
      s.extent = static_cast<int>(wParam);
      return 0;
    case LB_GETCARETINDEX:
      return s.caret;
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i < 0 || i >= Count(s)) return LB_ERR;
      s.caret = i;
      EnsureVisible(hwnd, s, i);
      Redraw(hwnd, s);
      return 0;
    }
    case LB_GETANCHORINDEX:
      return s.anchor;
    case LB_SETANCHORINDEX: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i < -1 || i >= Count(s)) return LB_ERR;
      s.anchor = i;
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT client;
      GetClientRect(hwnd, &client);
      int i = IndexAt(hwnd, s, p, true);
      // The low word of the answer is the nearest row and the high word tells whether the point
      // missed the rows. With 3 rows of 16 pixels from top 0 in a 96-pixel client, y = 70 computes
      // row 4, which clamps to 2 and is flagged as outside.
      bool outside = !PtInRect(&client, p) || IndexAt(hwnd, s, p, false) < 0;
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::max(0, i)), outside ? 1 : 0));
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS makes the second press of a double click arrive as WM_LBUTTONDBLCLK, so it sends
// LBN_DBLCLK rather than going through Choose again.
void RegisterListBoxClass() { RegisterControlClass("ListBox", ListBoxProc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace win32::controls
