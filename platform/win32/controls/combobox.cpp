// "ComboBox", shown as a drop-down list whatever its CBS_ kind: a field with the chosen item
// and an arrow button; the list drops below it (its height is the rest of the height the
// combo box was made with) and is followed with the mouse and the keyboard until a choice or
// a cancel.
#include <algorithm>
#include <cstring>

#include "platform/win32/controls/common.h"
#include "platform/win32/user_internal.h"

namespace win32::controls {
namespace {

constexpr char kDropClass[] = "ComboLBox";

// The text is owned here, while data is a value the program attaches with CB_SETITEMDATA; it
// starts at 0.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
};

// Shared by two windows: the combo box owns it, and the dropped list reaches it through the combo
// box handle stored in its window bytes. It is deleted on the combo box's WM_NCDESTROY, so code
// that has notified the parent must fetch it again before using it.
struct ComboState {
  std::vector<Item> items;
  HFONT font = nullptr;
  // Index of the chosen item, or -1 for none. Inserting and deleting adjust it so that it keeps
  // pointing to the same item.
  int cur = -1;
  int itemHeight = 16;
  int fieldHeight = 22;
  // Height the dropped list may take, including 2 pixels of border; DropRows turns it into whole
  // rows.
  int listHeight = 100;
  bool focused = false;
  bool dropped = false;
  HWND drop = nullptr;  // the dropped list while it shows
  int hot = -1;         // the row under the mouse or the keys in the dropped list
  int top = 0;          // first row shown in the dropped list
};

int Count(const ComboState& s) { return static_cast<int>(s.items.size()); }

// Measures in a borrowed DC of the window; the previous font goes back before the DC is released.
int FontHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, UsedFont(font));
  int h = LineHeight(dc);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return h;
}

RECT ButtonRect(const RECT& client) {
  int w = GetSystemMetrics(SM_CXVSCROLL);
  // The 2 pixels leave room for the sunken edge. With a field 100 wide and scroll bars of 17, the
  // button runs from 81 to 98.
  return RECT{client.right - 2 - w, client.top + 2, client.right - 2, client.bottom - 2};
}

void DrawArrowButton(HDC dc, const RECT& r, bool pressed, bool enabled) {
  FillSysColor(dc, r, COLOR_3DFACE);
  if (pressed)
    Bevel(dc, r, COLOR_3DSHADOW, COLOR_3DSHADOW);
  else
    RaisedEdge(dc, r);
  int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
  int color = enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT;
  // Four bars, each one pixel high, narrow to a point: around cx = 10 they cover 7 to 14, 8 to 13,
  // 9 to 12 and 10 to 11, which are widths of 7, 5, 3 and 1.
  for (int i = 0; i < 4; ++i) FillSysColor(dc, RECT{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, color);
}

void PaintField(HWND hwnd, HDC dc, ComboState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  HBRUSH parentBk = ParentBrush(hwnd, dc, WM_CTLCOLORSTATIC);
  // The window can be higher than the field, so the whole client area gets the parent's background
  // before the field is drawn at its top.
  FillRect(dc, &client, parentBk);
  RECT field{client.left, client.top, client.right, client.top + s.fieldHeight};
  RECT inside = SunkenEdge(dc, field);
  HBRUSH bk = ParentBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &inside, bk);
  // Read after the brush has been requested, so that it is the text colour the DC holds at that
  // point; highlighting may replace it below.
  COLORREF text = GetTextColor(dc);
  RECT button = ButtonRect(field);
  DrawArrowButton(dc, button, s.dropped, enabled);
  RECT tr{inside.left + 1, inside.top + 1, button.left - 1, inside.bottom - 1};
  HGDIOBJ oldFont = SelectObject(dc, UsedFont(s.font));
  SetBkMode(dc, TRANSPARENT);
  // While the list is open, the highlight belongs to its hot row, so the field shows none.
  if (s.focused && !s.dropped) {
    FillSysColor(dc, tr, COLOR_HIGHLIGHT);
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  if (s.cur >= 0 && s.cur < Count(s)) {
    const std::string& t = s.items[static_cast<std::size_t>(s.cur)].text;
    SetTextColor(dc, enabled ? text : GetSysColor(COLOR_GRAYTEXT));
    RECT r2{tr.left + 2, tr.top, tr.right, tr.bottom};
    // DT_NOPREFIX draws an ampersand in an item as it is instead of underlining the next letter.
    DrawTextA(dc, t.data(), static_cast<int>(t.size()), &r2, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (s.focused && !s.dropped) FocusRect(dc, tr);
  if (oldFont) SelectObject(dc, oldFont);
}

// Whole rows that fit once the borders are taken off: (100 - 2) / 16 = 6. The inner max prevents a
// division by zero, and the outer one gives at least one row.
int DropRows(const ComboState& s) { return std::max(1, (s.listHeight - 2) / std::max(1, s.itemHeight)); }

void PaintDrop(HWND drop, HDC dc, ComboState& s) {
  RECT client;
  GetClientRect(drop, &client);
  FillSysColor(dc, client, COLOR_WINDOW);
  HGDIOBJ oldFont = SelectObject(dc, UsedFont(s.font));
  SetBkMode(dc, TRANSPARENT);
  // Starts at the first visible row and stops below the client area, so the cost depends on the
  // rows shown and not on the length of the list.
  for (int i = s.top; i < Count(s); ++i) {
    int y = (i - s.top) * s.itemHeight;
    if (y >= client.bottom) break;
    RECT r{client.left, y, client.right, y + s.itemHeight};
    bool hot = i == s.hot;
    if (hot) FillSysColor(dc, r, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string& t = s.items[static_cast<std::size_t>(i)].text;
    RECT tr{r.left + 2, r.top, r.right, r.bottom};
    DrawTextA(dc, t.data(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

LRESULT DropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Drop fills this slot only after CreateWindowExA has returned. Messages during the creation
  // find 0 there, so s is null and each use has to allow for that.
  HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, 0));
  auto* s = IsWindow(combo) ? StateOf<ComboState>(combo) : nullptr;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && s) PaintDrop(hwnd, dc, *s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      // A click on the list must not activate it: the combo box keeps the focus, and Drop closes
      // the list as soon as the focus is elsewhere.
      return MA_NOACTIVATE;
    case WM_VSCROLL:
      if (s) {
        // The last top row that still fills the list: 20 items with 6 rows give 14. The scroll
        // position is the index of the top row itself.
        int maxTop = std::max(0, Count(*s) - DropRows(*s));
        int top = s->top;
        switch (LOWORD(wParam)) {
          case SB_LINEUP: --top; break;
          case SB_LINEDOWN: ++top; break;
          case SB_PAGEUP: top -= DropRows(*s); break;
          case SB_PAGEDOWN: top += DropRows(*s); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: top = static_cast<SHORT>(HIWORD(wParam)); break;
          default: break;
        }
        s->top = std::clamp(top, 0, maxTop);
        SetScrollPos(hwnd, SB_VERT, s->top, TRUE);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void Repaint(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

void SetHot(ComboState& s, int hot) {
  int n = Count(s);
  if (n == 0) return;
  // Clamping here lets callers pass a row past either end, as the arrow and page keys do.
  hot = std::clamp(hot, 0, n - 1);
  s.hot = hot;
  int rows = DropRows(s);
  // Scrolls just far enough to show the row: with 6 rows and top at 0, row 8 moves top to 3, so
  // that rows 3 to 8 are visible.
  if (hot < s.top) s.top = hot;
  if (hot >= s.top + rows) s.top = hot - rows + 1;
  if (s.drop) {
    SetScrollPos(s.drop, SB_VERT, s.top, TRUE);
    InvalidateRect(s.drop, nullptr, FALSE);
    // Paints at once, so the highlight keeps up with the mouse and held keys.
    UpdateWindow(s.drop);
  }
}

// Makes row i the chosen one; answers whether it changed.
bool Select(HWND hwnd, ComboState& s, int i) {
  // Answering false for the current item keeps callers from reporting a change that did not
  // happen. The parent is not told here: keyboard and mouse paths send CBN_SELCHANGE themselves,
  // while the CB_ messages stay silent.
  if (i < -1 || i >= Count(s) || i == s.cur) return false;
  s.cur = i;
  Repaint(hwnd);
  return true;
}

void CloseDrop(HWND hwnd, ComboState& s, bool accept) {
  if (!s.dropped) return;
  // Cleared before anything else, because releasing the capture, destroying the list and notifying
  // can all lead back here, and such a nested call must return at the top.
  s.dropped = false;
  HWND drop = s.drop;
  s.drop = nullptr;
  if (GetCapture() == drop) ReleaseCapture();
  if (drop) DestroyWindow(drop);
  int chosen = s.hot;
  if (!IsWindow(hwnd)) return;
  Repaint(hwnd);
  Notify(hwnd, CBN_CLOSEUP);
  if (!IsWindow(hwnd)) return;
  if (accept && chosen >= 0) {
    // Fetched again because the parent has just handled CBN_CLOSEUP and may have changed or
    // destroyed things. If it removed items, Select rejects a row that no longer exists.
    auto* st = StateOf<ComboState>(hwnd);
    if (st && Select(hwnd, *st, chosen)) Notify(hwnd, CBN_SELCHANGE);
    if (IsWindow(hwnd)) Notify(hwnd, CBN_SELENDOK);
  } else {
    Notify(hwnd, CBN_SELENDCANCEL);
  }
}

int RowAt(HWND drop, const ComboState& s, POINT screen) {
  RECT r;
  GetWindowRect(drop, &r);
  POINT p = screen;
  ScreenToClient(drop, &p);
  RECT client;
  GetClientRect(drop, &client);
  // The window rectangle includes the scroll bar and the client area does not, so a point over the
  // bar gives -1.
  if (!PtInRect(&r, screen) || p.x < 0 || p.x >= client.right) return -1;
  // With top at 3 and rows of 16, a point 40 pixels down is in row 3 + 2 = 5. The space below the
  // last item gives -1.
  int i = s.top + p.y / std::max(1, s.itemHeight);
  return (i >= 0 && i < Count(s)) ? i : -1;
}

// Shows the list and follows the mouse and keys until it closes.
void Drop(HWND hwnd) {
  // Runs its own message loop and returns only when the list has closed. Anything called on the
  // way may destroy the combo box, so the state is fetched again after each such step.
  auto* s = StateOf<ComboState>(hwnd);
  if (!s || s->dropped || !IsWindowEnabled(hwnd)) return;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (!(s = StateOf<ComboState>(hwnd))) return;
  // Sent before the items are counted, so a parent that fills the list in answer to CBN_DROPDOWN
  // gets a list of the right size.
  Notify(hwnd, CBN_DROPDOWN);
  if (!(s = StateOf<ComboState>(hwnd))) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // A short list shrinks to its items: 3 of them at 16 pixels make a height of 50, while 20 are
  // cut to 6 rows, a height of 98, and get a scroll bar.
  int rows = std::min(std::max(1, Count(*s)), DropRows(*s));
  int height = rows * s->itemHeight + 2;
  bool scroll = Count(*s) > rows;
  HWND drop = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kDropClass, "", WS_POPUP | WS_BORDER | (scroll ? WS_VSCROLL : 0),
                              wr.left, wr.top + s->fieldHeight, wr.right - wr.left, height, hwnd, nullptr, nullptr, nullptr);
  if (!drop) return;
  SetWindowLongPtrA(drop, 0, reinterpret_cast<LONG_PTR>(hwnd));
  s->drop = drop;
  s->dropped = true;
  s->top = 0;
  // Opens on the chosen item, or on the first one if there is none, and scrolls it into view.
  SetHot(*s, s->cur >= 0 ? s->cur : 0);
  if (scroll) {
    SetScrollRange(drop, SB_VERT, 0, Count(*s) - rows, FALSE);
    SetScrollPos(drop, SB_VERT, s->top, FALSE);
  }
  // Shown without being activated, so the focus stays on the combo box.
  SetWindowPos(drop, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Repaint(hwnd);
  UpdateWindow(drop);
  // With the capture, presses outside the list reach this loop too and can close it.
  SetCapture(drop);
  MSG msg;
  for (;;) {
    s = StateOf<ComboState>(hwnd);
    if (!s || !s->dropped || !IsWindow(drop)) break;
    // Losing the capture or the focus, for example to another window, counts as a cancel.
    if (GetCapture() != drop || GetFocus() != hwnd) {
      CloseDrop(hwnd, *s, false);
      break;
    }
    int r = user::NextModalMessage(&msg, -1);
    // A negative result closes the list as a cancel; 0 carries no message and only repeats the
    // tests at the top of the loop.
    if (r < 0) {
      CloseDrop(hwnd, *s, false);
      break;
    }
    if (r == 0) continue;
    if (!(s = StateOf<ComboState>(hwnd))) break;
    // In this switch continue keeps the list open, while a break that leaves it reaches the break
    // behind it and ends the loop. A new case has to choose deliberately between the two.
    switch (msg.message) {
      case WM_MOUSEMOVE: {
        int i = RowAt(drop, *s, msg.pt);
        // Off the rows the last hot one stays highlighted, so the keys go on from there.
        if (i >= 0 && i != s->hot) SetHot(*s, i);
        continue;
      }
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        RECT dr;
        GetWindowRect(drop, &dr);
        if (PtInRect(&dr, msg.pt)) {
          POINT p = msg.pt;
          ScreenToClient(drop, &p);
          RECT client;
          GetClientRect(drop, &client);
          if (p.x >= client.right) {
            // The list's scroll bar.
            SendMessageA(drop, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y)));
            // Working the scroll bar takes the capture away. It has to be taken back, or the test
            // at the top of the loop would close the list.
            if (IsWindow(drop)) SetCapture(drop);
            continue;
          }
          int i = RowAt(drop, *s, msg.pt);
          if (i >= 0) SetHot(*s, i);
          continue;
        }
        // A press outside only closes the list. It is not dispatched, so the window under the
        // mouse does not see it.
        CloseDrop(hwnd, *s, false);
        break;
      }
      case WM_LBUTTONUP: {
        int i = RowAt(drop, *s, msg.pt);
        if (i >= 0) {
          SetHot(*s, i);
          CloseDrop(hwnd, *s, true);
          break;
        }
        // The release of the click that opened the list keeps it open.
        continue;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        switch (msg.wParam) {
          case VK_UP:
            // Alt with an arrow closes the list and takes the hot row; the arrow alone moves by
            // one row.
            if (msg.message == WM_SYSKEYDOWN) {
              CloseDrop(hwnd, *s, true);
              break;
            }
            SetHot(*s, s->hot - 1);
            continue;
          case VK_DOWN:
            if (msg.message == WM_SYSKEYDOWN) {
              CloseDrop(hwnd, *s, true);
              break;
            }
            SetHot(*s, s->hot + 1);
            continue;
          // A page moves one row less than the list shows, so one row stays in view as a
          // reference: from row 10 with 6 rows it goes to 5.
          case VK_PRIOR: SetHot(*s, s->hot - DropRows(*s) + 1); continue;
          case VK_NEXT: SetHot(*s, s->hot + DropRows(*s) - 1); continue;
          case VK_HOME: SetHot(*s, 0); continue;
          case VK_END: SetHot(*s, Count(*s) - 1); continue;
          case VK_RETURN:
          case VK_F4:
          case VK_TAB:
            CloseDrop(hwnd, *s, true);
            break;
          case VK_ESCAPE:
            CloseDrop(hwnd, *s, false);
            break;
          default:
            // Turns the key press into the WM_CHAR that the search below handles.
            TranslateMessage(&msg);
            continue;
        }
        break;
      case WM_CHAR: {
        BYTE ch = static_cast<BYTE>(msg.wParam);
        if (ch > ' ') {
          int n = Count(*s);
          for (int k = 1; k <= n; ++k) {
            // Begins behind the hot row and wraps round, so repeating a letter steps through its
            // matches: with 5 items and row 2 hot the order is 3, 4, 0, 1, 2. Adding n keeps the
            // sum from going negative.
            int i = (s->hot + k + n) % n;
            if (StartsWithNoCase(s->items[static_cast<std::size_t>(i)].text, std::string(1, static_cast<char>(ch)))) {
              SetHot(*s, i);
              break;
            }
          }
        }
        continue;
      }
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_SYSCHAR:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        // Swallowed, so that nothing else reacts to these while the list is open.
        continue;
      default:
        TranslateMessage(&msg);
        // Painting, timers and the like still go to their windows, so the rest of the program
        // keeps running while the list is open.
        DispatchMessageA(&msg);
        continue;
    }
    break;
  }
  if ((s = StateOf<ComboState>(hwnd)) && s->dropped) CloseDrop(hwnd, *s, false);
}

int Insert(ComboState& s, int index, const std::string& text, bool sorted) {
  // A sorted insert goes behind equal items, so these stay in the order they were added. It relies
  // on the items already being in order.
  if (sorted) {
    index = 0;
    while (index < Count(s) && CompareNoCase(s.items[static_cast<std::size_t>(index)].text, text) <= 0) ++index;
  } else if (index < 0 || index > Count(s)) {
    index = Count(s);
  }
  s.items.insert(s.items.begin() + index, Item{text, 0});
  // Keeps the same item chosen: with item 2 chosen, an insert at 1 makes it item 3.
  if (s.cur >= index) ++s.cur;
  return index;
}

int Find(const ComboState& s, int start, const std::string& text, bool exact) {
  int i = FindItem(s.items, start, text, exact);
  // Turns every "not found" into CB_ERR, which callers can return directly as the answer to a
  // message.
  return i < 0 ? static_cast<int>(CB_ERR) : i;
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* sp = StateOf<ComboState>(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* st = new ComboState;
      SetStateOf(hwnd, st);
      // Sizes for the time until a WM_SETFONT arrives; 6 pixels are added around the text for the
      // field.
      st->itemHeight = FontHeight(hwnd, nullptr);
      st->fieldHeight = st->itemHeight + 6;
      // Scroll-bar styles are meant for the dropped list, not for the field.
      DWORD style = StyleOf(hwnd);
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      // The list has to go first, since its window procedure uses the state deleted in the next
      // step.
      if (sp && sp->drop && IsWindow(sp->drop)) DestroyWindow(sp->drop);
      delete sp;
      SetStateOf(hwnd, nullptr);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!sp) return DefWindowProcA(hwnd, msg, wParam, lParam);
  ComboState& s = *sp;
  switch (msg) {
    case WM_CREATE: {
      // The height asked for holds the field and the dropped list.
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // Of a requested height of 150, a field of 22 leaves 128 for the list. The window itself
      // then shrinks to the field, so the requested height survives only in listHeight.
      int total = cs ? cs->cy : 0;
      s.listHeight = std::max(s.itemHeight + 2, total - s.fieldHeight);
      RECT r;
      GetClientRect(hwnd, &r);
      SetWindowPos(hwnd, nullptr, 0, 0, cs ? cs->cx : r.right, s.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintField(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrows to move the focus, so they reach the combo box and
      // change the choice.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT: {
      s.font = reinterpret_cast<HFONT>(wParam);
      s.itemHeight = FontHeight(hwnd, s.font);
      int old = s.fieldHeight;
      s.fieldHeight = s.itemHeight + 6;
      if (old != s.fieldHeight) {
        RECT r;
        GetWindowRect(hwnd, &r);
        // Field and list share one total: if the field grows from 22 to 26, a list of 100 becomes
        // 96. At least one row always remains.
        s.listHeight = std::max(s.itemHeight + 2, s.listHeight + old - s.fieldHeight);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, s.fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (lParam) Repaint(hwnd);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s.font);
    case WM_ENABLE:
      Repaint(hwnd);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      Repaint(hwnd);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      if (s.dropped) CloseDrop(hwnd, s, false);
      // Closing the list notifies the parent, which may have destroyed the combo box, so this is
      // tested before going on.
      if (!IsWindow(hwnd)) return 0;
      Repaint(hwnd);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Drop(hwnd);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      bool alt = msg == WM_SYSKEYDOWN;
      // F4 and Alt with an up or down arrow open the list. Other Alt combinations go to the
      // default procedure below, which handles menu keys.
      if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
        Drop(hwnd);
        return 0;
      }
      if (alt) return DefWindowProcA(hwnd, msg, wParam, lParam);
      int n = Count(s), target;
      if (n == 0) return 0;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT: target = s.cur - 1; break;
        case VK_DOWN:
        case VK_RIGHT: target = s.cur + 1; break;
        case VK_PRIOR: target = s.cur - DropRows(s) + 1; break;
        case VK_NEXT: target = s.cur + DropRows(s) - 1; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = n - 1; break;
        default: return 0;
      }
      // With nothing chosen, cur is -1: down gives 0, and up gives -2, which is brought to 0 as
      // well. At either end the target equals cur and no change is reported.
      target = std::clamp(target, 0, n - 1);
      if (Select(hwnd, s, target)) Notify(hwnd, CBN_SELCHANGE);
      return 0;
    }
    case WM_CHAR: {
      BYTE ch = static_cast<BYTE>(wParam);
      // Space and control characters do not search.
      if (ch <= ' ') return 0;
      int i = Find(s, s.cur, std::string(1, static_cast<char>(ch)), false);
      if (i >= 0 && Select(hwnd, s, i)) Notify(hwnd, CBN_SELCHANGE);
      return 0;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPSTR>(lParam);
      if (!out || wParam == 0) return 0;
      std::string t = s.cur >= 0 ? s.items[static_cast<std::size_t>(s.cur)].text : std::string();
      // One byte is kept for the terminator: "Orange" into a buffer of 5 copies "Oran" and answers
      // 4.
      std::size_t n = std::min<std::size_t>(t.size(), wParam - 1);
      std::memcpy(out, t.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return s.cur >= 0 ? static_cast<LRESULT>(s.items[static_cast<std::size_t>(s.cur)].text.size()) : 0;
    case WM_SETTEXT: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      // Setting the text chooses the item that matches it exactly; text that is not in the list is
      // refused and changes nothing.
      int i = Find(s, -1, t ? t : "", true);
      if (i < 0) return CB_ERR;
      Select(hwnd, s, i);
      return TRUE;
    }
    case CB_ADDSTRING: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      // CBS_SORT is respected only here; CB_INSERTSTRING puts the item where it is told to.
      int i = Insert(s, -1, t ? t : "", (StyleOf(hwnd) & CBS_SORT) != 0);
      Repaint(hwnd);
      return i;
    }
    case CB_INSERTSTRING: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      int index = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Only an index past the end is refused; a negative one such as -1 makes Insert append.
      if (index > Count(s)) return CB_ERR;
      int i = Insert(s, index, t ? t : "", false);
      Repaint(hwnd);
      return i;
    }
    case CB_DELETESTRING: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      if (i < 0 || i >= Count(s)) return CB_ERR;
      s.items.erase(s.items.begin() + i);
      // Deleting the chosen item leaves none chosen; deleting one before it moves the index down,
      // so 4 becomes 3. The parent is not notified in either case.
      if (s.cur == i)
        s.cur = -1;
      else if (s.cur > i)
        --s.cur;
      Repaint(hwnd);
      return Count(s);
    }
    case CB_RESETCONTENT:
      s.items.clear();
      s.cur = -1;
      Repaint(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT:
      return Count(s);
    case CB_GETCURSEL:
      return s.cur;
    case CB_SETCURSEL: {
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // An index out of range also clears the choice. Passing -1 is the regular way to clear it
      // and answers CB_ERR too.
      if (i < -1 || i >= Count(s)) {
        Select(hwnd, s, -1);
        return CB_ERR;
      }
      Select(hwnd, s, i);
      return i < 0 ? CB_ERR : i;
    }
    case CB_GETLBTEXT:
      return AnswerItem(s.items, ItemQuery::kText, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return AnswerItem(s.items, ItemQuery::kTextLength, wParam, lParam);
    case CB_GETITEMDATA:
      return AnswerItem(s.items, ItemQuery::kData, wParam, lParam);
    case CB_SETITEMDATA:
      return AnswerItem(s.items, ItemQuery::kSetData, wParam, lParam);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      return Find(s, static_cast<int>(static_cast<INT_PTR>(wParam)), t ? t : "", msg == CB_FINDSTRINGEXACT);
    }
    case CB_SELECTSTRING: {
      auto* t = reinterpret_cast<LPCSTR>(lParam);
      int i = Find(s, static_cast<int>(static_cast<INT_PTR>(wParam)), t ? t : "", false);
      if (i < 0) return CB_ERR;
      Select(hwnd, s, i);
      return i;
    }
    case CB_SHOWDROPDOWN:
      // Opening is posted because Drop does not return until the list closes, which would hold up
      // the sender for that long. Closing happens at once and counts as a cancel.
      if (wParam && !s.dropped)
        PostMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
      else if (!wParam && s.dropped)
        CloseDrop(hwnd, s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      // Covers the field and the full list height, whether the list is open or not and however few
      // rows it would show.
      r->bottom = r->top + s.fieldHeight + s.listHeight;
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      // A wParam of -1 asks for the field; any other value gives the one height that all rows
      // share.
      return static_cast<INT_PTR>(wParam) == -1 ? s.fieldHeight : s.itemHeight;
    case CB_SETITEMHEIGHT: {
      int h = static_cast<int>(lParam);
      if (h <= 0 || h > 255) return CB_ERR;
      if (static_cast<INT_PTR>(wParam) == -1) {
        s.fieldHeight = h;
        RECT r;
        GetWindowRect(hwnd, &r);
        SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        // Changes how many rows fit but not listHeight: a list of 100 shows 6 rows of 16, or 4 of
        // 24.
        s.itemHeight = h;
      }
      Repaint(hwnd);
      return CB_OKAY;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterComboBoxClass() {
  RegisterControlClass("ComboBox", ComboProc, CS_DBLCLKS, IDC_ARROW);
  // The extra window bytes hold one pointer, the combo box handle that Drop stores and DropProc
  // reads at offset 0.
  RegisterControlClass(kDropClass, DropProc, CS_SAVEBITS, IDC_ARROW, static_cast<int>(sizeof(void*)));
}

}  // namespace win32::controls
