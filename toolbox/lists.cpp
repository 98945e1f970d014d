/*
 * Runs a list control on a Win32 list box whose window procedure is replaced by ListFieldProc. Row
 * texts, selection and scroll position live in the list box and are reached by messages; the other
 * state is a ListData record in a global block, found through the window's GWL_USERDATA and read
 * through the locking class Data. LNew makes window, handle and record and joins them with Attach,
 * and LDispose takes them apart again. SetListSelectionFlags can replace the window under a living
 * handle, so callers should ask for the window through the handle each time and not keep it.
 */
#include "toolbox/lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/memory.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

using namespace win32;

namespace {

// LBS_NOINTEGRALHEIGHT keeps the height that was asked for instead of cutting it to whole rows.
// LBS_DISABLENOSCROLL leaves a greyed scroll bar when the rows fit, so the room kept for it stays
// filled. WS_VISIBLE is left out, so a list is filled before it shows.
constexpr DWORD kListStyle = WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_DISABLENOSCROLL | LBS_NOINTEGRALHEIGHT |
                             LBS_HASSTRINGS | LBS_NOTIFY;
// Added to the width of the view, which puts the scroll bar beside the view and not over its text:
// a device rectangle 100 wide gives a window 116 wide.
constexpr int kScrollBarRoom = 16;

// The size is tested before anyone locks the block and reads its kind, so a window with no record
// or a smaller one answers null.
HGLOBAL RecordOf(HWND list) {
  if (!list || !IsWindow(list)) return nullptr;
  auto h = reinterpret_cast<HGLOBAL>(GetWindowLongA(list, GWL_USERDATA));
  return h && GlobalSize(h) >= sizeof(ListData) ? h : nullptr;
}

// Pins the record for the life of the object. Test it before using the arrow, since the pointer is
// null for a window without a list record, and keep its scope short: the pointer ends with it.
class Data {
 public:
  explicit Data(HWND list) : h_(RecordOf(list)) {
    if (h_) d_ = static_cast<ListData*>(GlobalLock(h_));
    // A large enough block may still belong to another sort of window. Clearing the pointer after
    // the unlock keeps the destructor from unlocking a second time.
    if (d_ && d_->kind != kKindList) {
      GlobalUnlock(h_);
      d_ = nullptr;
    }
  }
  ~Data() {
    if (d_) GlobalUnlock(h_);
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  ListData* operator->() const { return d_; }
  explicit operator bool() const { return d_ != nullptr; }

 private:
  HGLOBAL h_ = nullptr;
  ListData* d_ = nullptr;
};

HWND WindowOf(ListHandle list) { return list && *list ? (*list)->window : nullptr; }

// LB_GETCOUNT answers -1 on failure; turning that into 0 makes the callers' range checks refuse
// every row.
int Rows(HWND w) {
  LRESULT n = w ? SendMessageA(w, LB_GETCOUNT, 0, 0) : 0;
  return n > 0 ? static_cast<int>(n) : 0;
}

bool Active(HWND w) {
  Data d(w);
  return d && d->active;
}

// The procedure is copied out and the lock dropped before the call, because the list box can send
// messages that come back into ListFieldProc. DefWindowProcA serves the moment in Attach when the
// new procedure is set but the saved one is not yet stored.
LRESULT CallList(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    Data d(w);
    if (d) proc = d->savedProc;
  }
  return proc ? CallWindowProcA(proc, w, message, wParam, lParam) : DefWindowProcA(w, message, wParam, lParam);
}

// GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is the
// right.
bool PrimaryDown() { return (GetAsyncKeyState(ButtonsSwapped() ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0; }

LRESULT ListFieldProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Asks the dialog keyboard handling to leave Tab, Enter and the arrows to this window, where the
  // key branch below takes them.
  if (message == WM_GETDLGCODE) return CallList(w, message, wParam, lParam) | DLGC_WANTALLKEYS;
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
    // The list box never handles keys; an active list hands them on.
    if (!Active(w)) return 0;
    HWND owner = GetParent(w);
    // The press itself is not posted. What goes to the parent is the key messages already waiting
    // for the list, such as the WM_CHAR that TranslateMessage queued before the press was
    // dispatched.
    if (message == WM_KEYDOWN) {
      MSG pending;
      while (PeekMessageA(&pending, w, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
        PostMessageA(owner, pending.message, pending.wParam, pending.lParam);
    } else {
      PostMessageA(owner, message, wParam, lParam);
    }
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    if (!Active(w)) return 0;
    CallList(w, message, wParam, lParam);
    // Mouse messages keep coming while the pointer is outside the list, so the loop can see the
    // release.
    SetCapture(w);
    ListClickLoopProc loop = nullptr;
    {
      // Copied out so that the record is not locked while the callback runs. The same callback
      // then serves the whole click.
      Data d(w);
      if (d) loop = d->clickLoop;
    }
    // Used when tracking ends without a release having been read: the list box still gets a
    // WM_LBUTTONUP, at the place of the press, to finish the click it began.
    MSG last{w, WM_LBUTTONUP, 0, lParam, 0, POINT{}};
    for (;;) {
      MSG m;
      if (PeekMessageA(&m, w, 0, 0, PM_REMOVE)) {
        if (m.message == WM_LBUTTONUP) {
          last = m;
          break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        if (loop && !loop()) break;
        continue;
      }
      // With the queue empty the button itself is asked, because a release that never reached this
      // queue would otherwise leave the loop waiting.
      if (!PrimaryDown()) break;
      WaitMessage();
    }
    ReleaseCapture();
    return CallList(w, last.message, last.wParam, last.lParam);
  }
  if (message == WM_SYSCOMMAND) {
    if (!Active(w)) return 0;
    // A press on the scroll bar comes as WM_SYSCOMMAND. Drawing may have been switched off by LNew
    // or LSetDrawingMode, and is switched on here so that the scrolling shows.
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  return CallList(w, message, wParam, lParam);
}

// A copy, because SetListFont later deletes the list's font while the port goes on using its own.
// The caller owns the result; null means there was no port or font to copy.
HFONT CopyPortFont() {
  LOGFONTA lf{};
  if (gCurrentPortDC && GetObjectA(GetCurrentObject(gCurrentPortDC, OBJ_FONT), sizeof lf, &lf))
    return CreateFontIndirectA(&lf);
  return nullptr;
}

// Gives the list a new font, deleting its old one.
void SetListFont(HWND w, HFONT font) {
  if (!font) return;
  HFONT old = nullptr;
  {
    Data d(w);
    if (d) {
      old = d->font;
      d->font = font;
    }
  }
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Deleted only after WM_SETFONT, since until then the list box still draws with the old font.
  if (old && old != font) DeleteObject(old);
}

HWND MakeListWindow(HWND owner, DWORD style, const Rect& view) {
  Rect device = view;
  OwnerLocalToDevice(owner, &device);
  return CreateWindowExA(0, "ListBox", "", style, device.left, device.top, device.right - device.left + kScrollBarRoom,
                         device.bottom - device.top, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The record goes in before the procedure, so ListFieldProc can find it from its first message.
// The saved procedure is written anew each time, which lets a record move to another window.
void Attach(HWND w, HGLOBAL record) {
  SetWindowLongA(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(record));
  auto platform = reinterpret_cast<WNDPROC>(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ListFieldProc)));
  Data d(w);
  if (d) d->savedProc = platform;
}

// Gives the record back without freeing it; the caller now owns it. The window gets its former
// procedure again, so destroying it no longer passes through ListFieldProc.
HGLOBAL Detach(HWND w) {
  WNDPROC saved = nullptr;
  {
    Data d(w);
    if (d) saved = d->savedProc;
  }
  if (saved) SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  return reinterpret_cast<HGLOBAL>(SetWindowLongA(w, GWL_USERDATA, 0));
}

std::string RowText(HWND w, int row) {
  LRESULT n = SendMessageA(w, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n == LB_ERR || n < 0) return {};
  // One more than LB_GETTEXTLEN reports, for the ending zero that LB_GETTEXT writes; the resize
  // below takes it off again.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  LRESULT got = SendMessageA(w, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(s.data()));
  s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return s;
}

bool Selected(HWND w, int row) { return SendMessageA(w, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0; }

bool SingleSelection(HWND w) { return !(GetWindowLongA(w, GWL_STYLE) & LBS_EXTENDEDSEL); }

// LB_SETSEL works only on multiple-selection boxes and LB_SETCURSEL only on single ones. In a
// single one, -1 clears the whole selection, so a row is deselected only if it is the selected
// one.
void Select(HWND w, int row, bool select) {
  if (SingleSelection(w)) {
    if (select)
      SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    else if (Selected(w, row))
      SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return;
  }
  SendMessageA(w, LB_SETSEL, select ? TRUE : FALSE, static_cast<LPARAM>(row));
}

// At least 1, because LClick divides by it.
int RowHeight(HWND w) {
  LRESULT h = SendMessageA(w, LB_GETITEMHEIGHT, 0, 0);
  return h > 0 ? static_cast<int>(h) : 1;
}

}  // namespace

HWND ListWindow(ListHandle list) { return WindowOf(list); }

ListHandle LNew(const Rect* view, const Rect* dataBounds, Point cellSize, std::int16_t, WindowPtr window, bool drawIt,
                bool, bool, bool) {
  if (!view || !window) return nullptr;
  HWND w = MakeListWindow(window, kListStyle | LBS_EXTENDEDSEL | (drawIt ? 0 : LBS_NOREDRAW), *view);
  if (!w) return nullptr;
  auto list = reinterpret_cast<ListHandle>(NewHandleClear(sizeof(ListRec)));
  // GHND zeroes the block, so the saved procedure, click loop and font start as null.
  HGLOBAL record = GlobalAlloc(GHND, sizeof(ListData));
  if (!list || !record) {
    if (list) DisposeHandle(reinterpret_cast<Handle>(list));
    if (record) GlobalFree(record);
    DestroyWindow(w);
    return nullptr;
  }
  (*list)->window = w;
  auto* d = static_cast<ListData*>(GlobalLock(record));
  d->kind = kKindList;
  d->lastClick = Cell{-1, -1};
  d->active = 1;
  GlobalUnlock(record);
  Attach(w, record);
  SetListFont(w, CopyPortFont());
  // Only the bottom edge counts: a bottom of 5 makes five empty rows.
  int rows = dataBounds ? dataBounds->bottom : 0;
  for (int i = 0; i < rows; ++i) SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
  int width = cellSize.h > 0 ? cellSize.h : view->right - view->left;
  SendMessageA(w, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
  int height = cellSize.v;
  // Without a cell height the row takes the height of the list's font. The font must be selected
  // first, because a fresh window DC starts with the system font.
  if (height <= 0) {
    TEXTMETRICA tm{};
    HDC dc = GetDC(w);
    HGDIOBJ old = nullptr;
    {
      Data dd(w);
      if (dd && dd->font) old = SelectObject(dc, dd->font);
    }
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    height = tm.tmHeight;
  }
  SendMessageA(w, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(height));
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
  if (drawIt) {
    ShowWindow(w, SW_SHOWNA);
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  } else {
    // An undrawn list stays hidden with drawing off; LUpdate shows it.
    SendMessageA(w, WM_SETREDRAW, FALSE, 0);
  }
  return list;
}

void LDispose(ListHandle list) {
  if (!list) return;
  HWND w = WindowOf(list);
  if (w && IsWindow(w)) {
    // Read before Detach, after which the window no longer leads to the record. The font is
    // deleted only when the window that drew with it is gone.
    HFONT font = nullptr;
    {
      Data d(w);
      if (d) font = d->font;
    }
    HGLOBAL record = Detach(w);
    DestroyWindow(w);
    if (record) GlobalFree(record);
    if (font) DeleteObject(font);
  }
  DisposeHandle(reinterpret_cast<Handle>(list));
}

// Answers the index of the first new row. A row outside the list means the end: with 5 rows,
// adding 2 at 1 fills 1 and 2 and answers 1, while adding 2 at 9 appends them and answers 5. A
// count of 0 or less adds nothing and answers the number of rows.
std::int16_t LAddRow(std::int16_t count, std::int16_t row, ListHandle list) {
  HWND w = WindowOf(list);
  int rows = Rows(w);
  if (!w || count <= 0) return static_cast<std::int16_t>(rows);
  int at = row < 0 || row >= rows ? rows : row;
  for (int i = 0; i < count; ++i)
    SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(at == rows ? -1 : at + i), reinterpret_cast<LPARAM>(""));
  return static_cast<std::int16_t>(at);
}

void LDelRow(std::int16_t count, std::int16_t row, ListHandle list) {
  HWND w = WindowOf(list);
  int rows = Rows(w);
  if (!w || count <= 0 || row < 0 || row >= rows) return;
  int n = count < rows - row ? count : rows - row;
  // The same index is deleted each time because the rows below move up. The count is cut to what
  // is there: of 5 rows, deleting 10 from row 3 removes 2.
  for (int i = 0; i < n; ++i) SendMessageA(w, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
}

void LSetCell(const void* text, std::int16_t length, Cell cell, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w || cell.v < 0 || cell.v >= Rows(w) || length < 0) return;
  std::string s(static_cast<const char*>(text ? text : ""), text ? static_cast<std::size_t>(length) : 0);
  // A list box cannot change a row's text in place, so the row is deleted and inserted again. That
  // loses its selection and may scroll the list, hence both are noted first and put back.
  bool selected = Selected(w, cell.v);
  LRESULT top = SendMessageA(w, LB_GETTOPINDEX, 0, 0);
  SendMessageA(w, LB_DELETESTRING, static_cast<WPARAM>(cell.v), 0);
  SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(cell.v), reinterpret_cast<LPARAM>(s.c_str()));
  if (selected) Select(w, cell.v, true);
  SendMessageA(w, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

// On entry length is the room in the buffer, on return the bytes written with the ending zero:
// "abc" gives 4 with room for 10, and "ab" with length 3 when there is room for 3. With a bad
// argument both stay as they were.
void LGetCell(void* buffer, std::int16_t* length, Cell cell, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w || !buffer || !length || *length <= 0 || cell.v < 0 || cell.v >= Rows(w)) return;
  std::string s = RowText(w, cell.v);
  std::size_t room = static_cast<std::size_t>(*length);
  std::size_t n = s.size() + 1 <= room ? s.size() + 1 : room;
  std::memcpy(buffer, s.c_str(), n);
  // A text cut to the buffer still ends in a zero.
  static_cast<char*>(buffer)[n - 1] = 0;
  *length = static_cast<std::int16_t>(n);
}

bool LGetSelect(bool next, Cell* cell, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w || !cell) return false;
  int rows = Rows(w);
  if (!next) return cell->h == 0 && cell->v >= 0 && cell->v < rows && Selected(w, cell->v);
  // The search begins after the given row, so passing the found cell back in walks the selection.
  // Start with v = -1 to include row 0.
  for (int row = cell->v + 1 < 0 ? 0 : cell->v + 1; row < rows; ++row) {
    if (Selected(w, row)) {
      *cell = Cell{0, row};
      return true;
    }
  }
  return false;
}

void LSetSelect(bool select, Cell cell, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w || cell.h != 0 || cell.v < 0 || cell.v >= Rows(w)) return;
  Select(w, cell.v, select);
}

bool LClick(Point point, std::int16_t modifiers, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w) return false;
  OwnerLocalToChildPoint(w, &point);
  WPARAM flags = MK_LBUTTON;
  if (modifiers & 0x0200) flags |= MK_SHIFT;
  if (modifiers & 0x0800) flags |= MK_CONTROL;
  // ListFieldProc tracks the mouse inside this call when the list is active, so the lines below
  // run after the click is over.
  SendMessageA(w, WM_LBUTTONDOWN, flags,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point.h), static_cast<WORD>(point.v))));
  int top = static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
  // Rows above the top one are added back: with rows 16 high, a point at 40 and top row 3, 40 / 16
  // + 3 gives row 5.
  int row = (point.v >= 0 ? point.v / RowHeight(w) : -1) + top;
  Data d(w);
  if (d) d->lastClick = point.v >= 0 && row < Rows(w) ? Cell{0, row} : Cell{-1, -1};
  return false;
}

Cell LLastClick(ListHandle list) {
  Data d(WindowOf(list));
  return d ? d->lastClick : Cell{-1, -1};
}

// Goes from the list's client area to the owner's and then to the owner's local coordinates. The
// rectangle is left alone for a cell that does not exist.
void LRect(Rect* rect, Cell cell, ListHandle list) {
  HWND w = WindowOf(list);
  if (!rect || !w || cell.h != 0 || cell.v < 0 || cell.v >= Rows(w)) return;
  RECT r{0, 0, 0, 0};
  SendMessageA(w, LB_GETITEMRECT, static_cast<WPARAM>(cell.v), reinterpret_cast<LPARAM>(&r));
  HWND owner = GetParent(w);
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ClientPointToClient(w, owner, &p[0]);
  ClientPointToClient(w, owner, &p[1]);
  *rect = Rect{p[0].x, p[0].y, p[1].x, p[1].y};
  OwnerDeviceToLocal(owner, rect);
}

void LSetDrawingMode(bool drawIt, ListHandle list) {
  if (HWND w = WindowOf(list)) {
    SendMessageA(w, WM_SETREDRAW, drawIt ? TRUE : FALSE, 0);
    // Turning drawing on repaints nothing by itself, so changes made meanwhile need this to
    // appear.
    if (drawIt) InvalidateRect(w, nullptr, TRUE);
  }
}

void LScroll(std::int16_t, std::int16_t rows, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w) return;
  int count = Rows(w);
  int top = static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0)) + rows;
  // The lower limit comes second, so that an empty list, whose last row works out as -1, ends at
  // 0. With 10 rows, top 8 and 5 more asked for, 13 is cut to 9.
  if (top > count - 1) top = count - 1;
  if (top < 0) top = 0;
  SendMessageA(w, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

void LAutoScroll(ListHandle list) {
  Cell c{0, -1};
  if (LGetSelect(true, &c, list)) SendMessageA(WindowOf(list), LB_SETTOPINDEX, static_cast<WPARAM>(c.v), 0);
}

void LUpdate(HRGN, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w) return;
  if (!IsWindowVisible(w)) {
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    ShowWindow(w, SW_SHOWNA);
  }
  // The font is taken from the port again at each update, so the list follows a change of the
  // port's font.
  SetListFont(w, CopyPortFont());
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void LActivate(bool active, ListHandle list) {
  HWND w = WindowOf(list);
  if (!w) return;
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  if (active) {
    SetFocus(w);
  } else if (GetFocus() == w) {
    SetFocus(CurrentPort());
  }
  Data d(w);
  if (d) d->active = active ? 1 : 0;
}

Rect* GetListViewBounds(ListHandle list, Rect* bounds) {
  if (!bounds) return bounds;
  *bounds = Rect{0, 0, 0, 0};
  HWND w = WindowOf(list);
  if (!w) return bounds;
  RECT client;
  GetClientRect(w, &client);
  HWND owner = GetParent(w);
  POINT p[2] = {{client.left, client.top}, {client.right, client.bottom}};
  ClientPointToClient(w, owner, &p[0]);
  ClientPointToClient(w, owner, &p[1]);
  *bounds = Rect{p[0].x, p[0].y, p[1].x, p[1].y};
  OwnerDeviceToLocal(owner, bounds);
  return bounds;
}

Rect* GetListDataBounds(ListHandle list, Rect* bounds) {
  if (bounds) *bounds = Rect{0, 0, 1, Rows(WindowOf(list))};
  return bounds;
}

// A list box cannot switch between single and extended selection after creation, so a second
// window is built with the new style and takes over position, font, rows and record.
void SetListSelectionFlags(ListHandle list, std::uint32_t flags) {
  HWND w = WindowOf(list);
  if (!w) return;
  HWND owner = GetParent(w);
  bool focused = GetFocus() == w;
  LONG_PTR style = GetWindowLongA(w, GWL_STYLE);
  bool drawing = IsWindowVisible(w) != 0;
  RECT box;
  GetWindowRect(w, &box);
  // GetWindowRect answers screen coordinates, but a child is created in its parent's client
  // coordinates.
  POINT corner{box.left, box.top};
  ScreenToClient(owner, &corner);
  int width = box.right - box.left;
  int height = box.bottom - box.top;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
  LRESULT extent = SendMessageA(w, LB_GETHORIZONTALEXTENT, 0, 0);
  LRESULT rowHeight = SendMessageA(w, LB_GETITEMHEIGHT, 0, 0);
  LRESULT top = SendMessageA(w, LB_GETTOPINDEX, 0, 0);
  int rows = Rows(w);
  std::vector<std::string> texts(static_cast<std::size_t>(rows));
  std::vector<bool> selected(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    std::string t = RowText(w, i);
    if (t.size() > 255) t.resize(255);
    texts[static_cast<std::size_t>(i)] = t;
    selected[static_cast<std::size_t>(i)] = Selected(w, i);
  }
  DWORD newStyle = static_cast<DWORD>(style);
  if (flags & lOnlyOne)
    newStyle &= ~static_cast<DWORD>(LBS_EXTENDEDSEL);
  else
    newStyle |= LBS_EXTENDEDSEL;
  newStyle &= ~static_cast<DWORD>(WS_VISIBLE);
  HWND rebuilt = CreateWindowExA(0, "ListBox", "", newStyle, corner.x, corner.y, width, height, owner, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
  // Nothing has been detached yet, so on failure the old window goes on working.
  if (!rebuilt) return;
  HGLOBAL record = Detach(w);
  if (record) Attach(rebuilt, record);
  if (font) SendMessageA(rebuilt, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(rebuilt, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
  SendMessageA(rebuilt, LB_SETITEMHEIGHT, 0, rowHeight);
  for (int i = 0; i < rows; ++i) {
    SendMessageA(rebuilt, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[static_cast<std::size_t>(i)].c_str()));
    // Under single selection each call replaces the one before: if rows 1 and 4 were selected,
    // only 4 stays selected.
    if (selected[static_cast<std::size_t>(i)]) Select(rebuilt, i, true);
  }
  // Set after the selection, because selecting a row can scroll the list.
  SendMessageA(rebuilt, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  (*list)->window = rebuilt;
  if (drawing) {
    ShowWindow(rebuilt, SW_SHOWNA);
    RedrawWindow(rebuilt, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  if (focused) SetFocus(rebuilt);
  DestroyWindow(w);
}
