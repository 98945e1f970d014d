/*
 * Builds the text-field calls on the platform's multi-line edit control. A TEHandle names the
 * control's window; the control's own procedure, the font and the last press are kept in a global
 * memory block attached to that window. TEFieldProc stands in front of the control and posts
 * typing and presses to the owner, which hands back what the field should take through TEKey and
 * TEClick. The control's formatting rectangle serves as the destination rectangle and holds the
 * scroll offset, so TESetText, ReplaceFont and TESetJust put it back after their changes.
 */
#include "toolbox/textedit.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/memory.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/fonts.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

using namespace win32;

namespace {

// The staging block of TESetText and TEInsert, kept at the largest text so far.
std::vector<char> gStaging;
// 1 while a click has been handed to the owner and TEClick is awaited.
std::int16_t gClickPhase = 0;
// Set while TEClick hands its press to the field: any other press is the user's and goes
// to the owner, also when an owner let the last one go without TEClick.
bool gClickFromOwner = false;

// There is no WS_VISIBLE, so a new field stays hidden until TEActivate or TEUpdate shows it.
// ES_NOHIDESEL keeps the selection drawn without the focus, which is why TEFieldProc collapses it
// on WM_KILLFOCUS.
constexpr DWORD kFieldStyle = WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The 64-bit product cannot overflow. For positive values half the denominator is added to round
  // to the nearest: 11 * 96 / 72 becomes (1056 + 36) / 72 = 15, where 14.67 would have been cut to
  // 14.
  long long p = static_cast<long long>(number) * numerator;
  long long half = (denominator > 0 ? denominator : -denominator) / 2;
  long long r = (p >= 0) == (denominator > 0) ? (p + (p >= 0 ? half : -half)) / denominator
                                               : (p - (p >= 0 ? half : -half)) / denominator;
  return static_cast<int>(r);
}

HGLOBAL RecordOf(HWND field) {
  if (!field || !IsWindow(field)) return nullptr;
  auto h = reinterpret_cast<HGLOBAL>(GetWindowLongA(field, GWL_USERDATA));
  return h && GlobalSize(h) >= sizeof(TEFieldData) ? h : nullptr;
}

// The field's record, pinned while used.
class FieldData {
 public:
  explicit FieldData(HWND field) : h_(RecordOf(field)) {
    if (h_) d_ = static_cast<TEFieldData*>(GlobalLock(h_));
    if (d_ && d_->kind != kKindTextField) {
      GlobalUnlock(h_);
      d_ = nullptr;
    }
  }
  ~FieldData() {
    if (d_) GlobalUnlock(h_);
  }
  FieldData(const FieldData&) = delete;
  FieldData& operator=(const FieldData&) = delete;
  TEFieldData* operator->() const { return d_; }
  explicit operator bool() const { return d_ != nullptr; }

 private:
  HGLOBAL h_ = nullptr;
  TEFieldData* d_ = nullptr;
};

LRESULT CallField(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  // The saved procedure is copied out and the record unpinned before the call, since the control
  // may send further messages through TEFieldProc while it runs. A field whose record or saved
  // procedure is missing falls back to DefWindowProcA.
  WNDPROC proc = nullptr;
  {
    FieldData d(field);
    if (d) proc = d->savedProc;
  }
  return proc ? CallWindowProcA(proc, field, message, wParam, lParam) : DefWindowProcA(field, message, wParam, lParam);
}

bool PrimaryDown() { return (GetAsyncKeyState(ButtonsSwapped() ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0; }

// Filters what reaches the edit control: navigation keys and messages without a case pass on to
// it, while typing goes to the owner first. A press comes through here twice, once from the user,
// when it is only posted to the owner, and once from TEClick, when the control acts on it.
LRESULT TEFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KILLFOCUS: {
      // Only the start is asked for, and selecting from start to start leaves a caret without a
      // highlight. The message itself still goes to the control after the break.
      DWORD start = 0;
      SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
      CallField(field, EM_SETSEL, start, static_cast<LPARAM>(start));
      break;
    }
    case WM_GETDLGCODE:
      // Asks for Tab, Return and Escape too, which a dialog's keyboard handling would otherwise
      // keep for itself, so that the key cases below would not see them.
      return CallField(field, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN: {
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) {
        // What the key typed goes to the owner, which reads it as a key event.
        HWND owner = GetParent(field);
        MSG pending;
        if (wParam == VK_ESCAPE && IsStackedDialog(owner)) {
          // In a dialog Escape leaves the dialog, as from any other item.
          while (PeekMessageA(&pending, field, WM_CHAR, WM_CHAR, PM_REMOVE)) {
          }
          // The pending character was removed first, so the owner does not also receive an Escape
          // key while it closes.
          PostMessageA(owner, WM_SYSCOMMAND, SC_CLOSE, 0);
          return 0;
        }
        // The WM_CHAR that TranslateMessage queued for this key, and any other waiting key
        // message, moves to the owner here before the field can handle it.
        while (PeekMessageA(&pending, field, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
          PostMessageA(owner, pending.message, pending.wParam, pending.lParam);
        return 0;
      }
      // Page Up, Page Down, End, Home and the arrows have consecutive codes and move the caret in
      // the control. Other key-down messages stop here; the characters they type still arrive as
      // WM_CHAR.
      if (wParam >= VK_PRIOR && wParam <= VK_DOWN) break;
      return 0;
    }
    case WM_CHAR:
      // Typing reaches the application as key events too: it decides what a field takes
      // and types it with TEKey.
      PostMessageA(GetParent(field), message, wParam, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      // The second press of a double click goes to the owner as a press too: it counts
      // the clicks (a double click on a name being edited opens what the name names).
      const bool fromOwner = gClickFromOwner;
      gClickFromOwner = false;
      if (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK) {
        if (gClickPhase != 0) return 0;
        message = message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
      }
      // Remembers the press in the record and posts it in the owner's client coordinates: a press
      // at (5, 3) in a field whose client area starts at (100, 40) arrives as (105, 43). The
      // halves of lParam are read as signed because a position can be negative.
      if (!fromOwner) {
        gClickPhase = 1;
        {
          FieldData d(field);
          if (d) {
            d->lastWindow = field;
            d->lastMessage = message;
            d->lastWParam = wParam;
            d->lastLParam = lParam;
          }
        }
        HWND owner = GetParent(field);
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientPointToClient(field, owner, &p);
        PostMessageA(owner, message, wParam, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y))));
        return 0;
      }
      if (GetFocus() != field) {
        gClickPhase = 0;
        return 0;
      }
      CallField(field, message, wParam, lParam);
      SetCapture(field);
      UINT up = message == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP;
      // Prepared in case the button is found up without its message having been seen: the control
      // then gets a release at the press position, so it does not go on selecting.
      MSG m{field, up, 0, lParam, 0, POINT{}};
      for (;;) {
        MSG next;
        if (PeekMessageA(&next, field, 0, 0, PM_REMOVE)) {
          if (next.message == up) {
            m = next;
            break;
          }
          TranslateMessage(&next);
          DispatchMessageA(&next);
          continue;
        }
        if (!PrimaryDown()) break;
        WaitMessage();
      }
      ReleaseCapture();
      gClickPhase = 0;
      return CallField(field, m.message, m.wParam, m.lParam);
    }
    default:
      break;
  }
  return CallField(field, message, wParam, lParam);
}

HWND FieldOf(TEHandle hTE) { return hTE && *hTE ? (*hTE)->window : nullptr; }

HWND OwnerOf(HWND field) { return field ? GetParent(field) : nullptr; }

// The field's rectangle of the owner's local coordinates, in the field's pixels.
RECT OwnerToField(HWND field, const Rect& r) {
  // Goes from local to device coordinates of the owner, then to the field's client area.
  // FieldToOwner takes the same steps in reverse, and the two must stay inverses, or reading and
  // setting a rectangle would make it drift.
  Rect device = r;
  OwnerLocalToDevice(OwnerOf(field), &device);
  POINT p[2] = {{device.left, device.top}, {device.right, device.bottom}};
  ClientPointToClient(OwnerOf(field), field, &p[0]);
  ClientPointToClient(OwnerOf(field), field, &p[1]);
  return RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

Rect FieldToOwner(HWND field, const RECT& r) {
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ClientPointToClient(field, OwnerOf(field), &p[0]);
  ClientPointToClient(field, OwnerOf(field), &p[1]);
  Rect out{p[0].x, p[0].y, p[1].x, p[1].y};
  OwnerDeviceToLocal(OwnerOf(field), &out);
  return out;
}

RECT FormatRect(HWND field) {
  RECT r{0, 0, 0, 0};
  SendMessageA(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void SetFormatRect(HWND field, const RECT& r) { SendMessageA(field, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r)); }

bool Stage(const void* text, std::int32_t length) {
  if (!text || length < 0) return false;
  try {
    // The extra byte holds the zero the edit messages need at the end. A length of 0 is allowed
    // and stages an empty text, which makes TESetText clear the field; without memory the callers
    // leave the field as it was.
    if (gStaging.size() < static_cast<std::size_t>(length) + 1) gStaging.resize(static_cast<std::size_t>(length) + 1);
  } catch (...) {
    return false;
  }
  std::memcpy(gStaging.data(), text, static_cast<std::size_t>(length));
  gStaging[static_cast<std::size_t>(length)] = 0;
  return true;
}

HFONT FieldFont(HWND field) {
  FieldData d(field);
  return d ? d->font : nullptr;
}

bool FieldLogFont(HWND field, LOGFONTA* lf) {
  HFONT font = FieldFont(field);
  if (!font) font = reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0));
  return font && GetObjectA(font, sizeof *lf, lf);
}

// Replaces the field's font, keeping its formatting rectangle.
void ReplaceFont(HWND field, const LOGFONTA& lf) {
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return;
  RECT format = FormatRect(field);
  HFONT old = nullptr;
  {
    FieldData d(field);
    if (d) {
      old = d->font;
      d->font = font;
    }
  }
  SendMessageA(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  SetFormatRect(field, format);
  // The old font goes only after WM_SETFONT, because until then the control still uses it. From
  // here on the record owns the new one, and TEDispose deletes it.
  if (old && old != font) DeleteObject(old);
}

int PixelsPerInchY() {
  HDC dc = gCurrentPortDC ? gCurrentPortDC : GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  if (!gCurrentPortDC) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

HWND MakeFieldWindow(HWND owner, DWORD style, const Rect& view) {
  Rect device = view;
  OwnerLocalToDevice(owner, &device);
  return CreateWindowExA(0, "Edit", "", style, device.left, device.top, device.right - device.left,
                         device.bottom - device.top, owner, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void Attach(HWND field, HGLOBAL record) {
  // The record has to be in place, with its kind set, before the procedure is exchanged: FieldData
  // rejects it otherwise, savedProc would stay unset, and the control's messages would end in
  // DefWindowProcA.
  SetWindowLongA(field, GWL_USERDATA, reinterpret_cast<LONG_PTR>(record));
  auto platform = reinterpret_cast<WNDPROC>(SetWindowLongA(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(TEFieldProc)));
  FieldData d(field);
  if (d) d->savedProc = platform;
}

// Takes the layer's procedure and record off a field: answers the record.
HGLOBAL Detach(HWND field) {
  WNDPROC saved = nullptr;
  {
    FieldData d(field);
    if (d) saved = d->savedProc;
  }
  // The control's own procedure goes back before the record is taken away, so TEFieldProc does not
  // run without one. The caller owns the returned block.
  if (saved) SetWindowLongA(field, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
  return reinterpret_cast<HGLOBAL>(SetWindowLongA(field, GWL_USERDATA, 0));
}

std::int32_t LineCountRaw(HWND field) { return static_cast<std::int32_t>(SendMessageA(field, EM_GETLINECOUNT, 0, 0)); }

std::int32_t LineIndex(HWND field, std::int32_t line) {
  return static_cast<std::int32_t>(SendMessageA(field, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
}

std::int32_t LineLength(HWND field, std::int32_t index) {
  return static_cast<std::int32_t>(SendMessageA(field, EM_LINELENGTH, static_cast<WPARAM>(index), 0));
}

std::string WindowTextOf(HWND field) {
  int n = GetWindowTextLengthA(field);
  if (n <= 0) return {};
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  int got = GetWindowTextA(field, s.data(), n + 1);
  s.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return s;
}

}  // namespace

void TEInit() {}

HWND TEWindow(TEHandle hTE) { return FieldOf(hTE); }

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
  GrafPtr owner = CurrentPort();
  if (!owner || !viewRect) return nullptr;
  HWND field = MakeFieldWindow(owner, kFieldStyle, *viewRect);
  if (!field) return nullptr;
  auto hTE = reinterpret_cast<TEHandle>(NewHandleClear(sizeof(TERec)));
  HGLOBAL record = GlobalAlloc(GHND, sizeof(TEFieldData));
  if (!hTE || !record) {
    if (hTE) DisposeHandle(reinterpret_cast<Handle>(hTE));
    if (record) GlobalFree(record);
    DestroyWindow(field);
    return nullptr;
  }
  (*hTE)->window = field;
  auto* d = static_cast<TEFieldData*>(GlobalLock(record));
  d->kind = kKindTextField;
  GlobalUnlock(record);
  Attach(field, record);
  // Long texts such as the message log are not cut at the edit control's default limit.
  SendMessageA(field, EM_LIMITTEXT, 0, 0);
  LOGFONTA lf{};
  if (gCurrentPortDC && GetObjectA(GetCurrentObject(gCurrentPortDC, OBJ_FONT), sizeof lf, &lf)) ReplaceFont(field, lf);
  TESetDestRect(hTE, destRect ? destRect : viewRect);
  return hTE;
}

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) { return TENew(destRect, viewRect); }

void TEDispose(TEHandle hTE) {
  if (!hTE) return;
  HWND field = FieldOf(hTE);
  if (field && IsWindow(field)) {
    // Read while the record is still attached, since the font is found through it. The window is
    // destroyed before its font, which it uses until then.
    HFONT font = FieldFont(field);
    HGLOBAL record = Detach(field);
    DestroyWindow(field);
    if (record) GlobalFree(record);
    if (font) DeleteObject(font);
  }
  DisposeHandle(reinterpret_cast<Handle>(hTE));
}

void TESetText(const void* text, std::int32_t length, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field || !Stage(text, length)) return;
  RECT format = FormatRect(field);
  SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(gStaging.data()));
  SetFormatRect(field, format);
}

namespace {

// The program's own edits leave the text where it stood: a field's text moves only with
// its destination rectangle, never because an edit carried the caret out of sight.
void KeepFirstLine(HWND field, LRESULT first) {
  const LRESULT now = SendMessageA(field, EM_GETFIRSTVISIBLELINE, 0, 0);
  if (now != first) SendMessageA(field, EM_LINESCROLL, 0, first - now);
}

}  // namespace

void TEInsert(const void* text, std::int32_t length, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field || !Stage(text, length)) return;
  std::int32_t start = TEGetSelStart(hTE);
  std::int32_t end = TEGetSelEnd(hTE);
  std::int32_t low = start < end ? start : end;
  RECT format = FormatRect(field);
  const LRESULT first = SendMessageA(field, EM_GETFIRSTVISIBLELINE, 0, 0);
  // Collapsing the selection to its lower end first makes EM_REPLACESEL insert rather than
  // replace: with 5 to 8 selected, the text goes in at 5 and nothing is lost. FALSE means the
  // insertion cannot be undone.
  SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(low), low);
  SendMessageA(field, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(gStaging.data()));
  SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(start), end);
  KeepFirstLine(field, first);
  SetFormatRect(field, format);
}

void TEDelete(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  const LRESULT first = SendMessageA(field, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
  KeepFirstLine(field, first);
}

void TEKey(std::int16_t character, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  LPARAM keyData = 1;
  {
    FieldData d(field);
    if (d && d->lastLParam) keyData = d->lastLParam;
  }
  // Goes straight to the control. SendMessageA would reach TEFieldProc, which posts WM_CHAR to the
  // owner, and an owner that answers with TEKey would go round for ever.
  CallField(field, WM_CHAR, static_cast<WPARAM>(character & 0xFF), keyData);
}

void TECut(TEHandle hTE) {
  if (HWND field = FieldOf(hTE)) SendMessageA(field, WM_CUT, 0, 0);
}
void TECopy(TEHandle hTE) {
  if (HWND field = FieldOf(hTE)) SendMessageA(field, WM_COPY, 0, 0);
}
void TEPaste(TEHandle hTE) {
  if (HWND field = FieldOf(hTE)) SendMessageA(field, WM_PASTE, 0, 0);
}
void TEStylPaste(TEHandle hTE) { TEPaste(hTE); }

void TESetSelect(std::int32_t start, std::int32_t end, TEHandle hTE) {
  if (HWND field = FieldOf(hTE)) SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(start), end);
}

namespace {
// The field's selection as {start, end}; {0, 0} without a field.
std::pair<std::int32_t, std::int32_t> Selection(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return {0, 0};
  DWORD start = 0;
  DWORD end = 0;
  SendMessageA(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)};
}
}  // namespace

std::int32_t TEGetSelStart(TEHandle hTE) { return Selection(hTE).first; }

std::int32_t TEGetSelEnd(TEHandle hTE) { return Selection(hTE).second; }

std::int32_t TEGetTextLength(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return 0;
  std::int32_t last = LineCountRaw(field) - 1;
  if (last < 0) return 0;
  std::int32_t start = LineIndex(field, last);
  if (start < 0) return 0;
  // Start of the last line plus its length, earlier line ends included: for "ab\r\ncd" the last
  // line starts at 4 and has 2 characters, which gives 6.
  return start + LineLength(field, start);
}

void TEGetText(TEHandle hTE, Handle* text) {
  if (!text) return;
  *text = nullptr;
  HWND field = FieldOf(hTE);
  if (!field) return;
  std::string s = WindowTextOf(field);
  if (s.empty()) return;
  // The block has one byte more than the text for the closing zero, and the caller gives it back
  // with TEReleaseText.
  Handle h = NewHandle(static_cast<std::uint32_t>(s.size() + 1));
  if (!h) return;
  std::memcpy(*h, s.c_str(), s.size() + 1);
  *text = h;
}

std::int32_t TECopyText(TEHandle hTE, char* buffer, std::int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  HWND field = FieldOf(hTE);
  if (!field) return 0;
  const int got = GetWindowTextA(field, buffer, size);
  return got > 0 ? got : 0;
}

void TEReleaseText(Handle* text) {
  if (!text || !*text) return;
  DisposeHandle(*text);
  *text = nullptr;
}

std::int32_t TEGetLineCount(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return 0;
  // The control reports one line even when it holds no text, so an empty field counts 0 here, and
  // "ab\r\n" counts 1 instead of 2.
  std::int32_t count = LineCountRaw(field);
  if (count <= 0) return 0;
  // An empty last line is not counted.
  if (LineLength(field, LineIndex(field, count - 1)) == 0) --count;
  return count;
}

std::int32_t TEGetLineStart(TEHandle hTE, std::int32_t line) {
  HWND field = FieldOf(hTE);
  if (!field || line < 0) return 0;
  // Lines count from 0. A line past the end answers the text's length, so the end of line n can be
  // read as the start of line n + 1.
  if (line >= LineCountRaw(field)) return TEGetTextLength(hTE);
  std::int32_t start = LineIndex(field, line);
  return start < 0 ? TEGetTextLength(hTE) : start;
}

std::int16_t TEGetLineHeight(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return 0;
  HDC dc = GetDC(field);
  HFONT font = FieldFont(field);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(field, dc);
  return static_cast<std::int16_t>(tm.tmHeight);
}

std::int32_t TEGetHeight(std::int32_t endLine, std::int32_t startLine, TEHandle hTE) {
  std::int32_t count = TEGetLineCount(hTE);
  std::int32_t low = startLine < endLine ? startLine : endLine;
  std::int32_t high = startLine < endLine ? endLine : startLine;
  // Line numbers count from 1 here and both ends are included, in either order: 5 and 3 in a text
  // of ten lines give 5 - 3 + 1 = 3 lines, or 48 pixels at a height of 16. Even an empty field
  // counts one line.
  if (low < 1) low = 1;
  if (high > count) high = count;
  std::int32_t lines = high - low + 1;
  if (lines < 1) lines = 1;
  return lines * TEGetLineHeight(hTE);
}

Point TEGetPoint(std::int32_t offset, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return Point{0, 0};
  if (offset < 0) offset = 0;
  std::int32_t length = TEGetTextLength(hTE);
  if (offset > length) offset = length;
  std::int32_t line = static_cast<std::int32_t>(SendMessageA(field, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0));
  std::int32_t start = LineIndex(field, line);
  std::string text = WindowTextOf(field);
  HDC dc = GetDC(field);
  HFONT font = FieldFont(field);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  int sum = 0;
  // Adds up single-character widths from the line's start, so an offset three characters in at 7
  // pixels each gives 21 beyond the formatting rectangle's left edge. The point returned lies
  // below the line: the third line, 16 high under a top of 2, gives 3 * 16 + 2 + 2 = 52 before the
  // conversion to the owner's coordinates.
  for (std::int32_t i = start; i < offset && i < static_cast<std::int32_t>(text.size()); ++i) {
    SIZE size{0, 0};
    GetTextExtentPointA(dc, &text[static_cast<std::size_t>(i)], 1, &size);
    sum += size.cx;
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(field, dc);
  RECT format = FormatRect(field);
  RECT at{sum + format.left, (line + 1) * TEGetLineHeight(hTE) + format.top + 2, 0, 0};
  at.right = at.left;
  at.bottom = at.top;
  Rect owner = FieldToOwner(field, at);
  return Point{owner.left, owner.top};
}

void TEActivate(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  if (!IsWindowVisible(field)) ShowWindow(field, SW_SHOWNA);
  SendMessageA(field, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  SetFocus(field);
}

void TEDeactivate(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  // The focus moves only if this field has it, so deactivating one field does not take it from
  // another. Losing it also collapses the selection through WM_KILLFOCUS.
  if (field && GetFocus() == field) SetFocus(CurrentPort());
}

void TEUpdate(const Rect*, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  if (!IsWindowVisible(field)) ShowWindow(field, SW_SHOWNA);
  SendMessageA(field, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void TEIdle(TEHandle) {}
void TECalText(TEHandle) {}
void TEPinScroll(std::int16_t, std::int16_t, TEHandle) {}
void TEAutoView(bool, TEHandle) {}
void TESetLineHeight(std::int16_t, TEHandle) {}
void TESetFontAscent(std::int16_t, TEHandle) {}
void TEStylInsert(const void*, std::int32_t, Handle, TEHandle) {}
Handle TEGetStyleHandle(TEHandle) { return nullptr; }

void TEScroll(std::int32_t dh, std::int32_t dv, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  // Adding in 64 bits and holding the result to the signed 16-bit range keeps large offsets from
  // wrapping: a bottom of 32000 moved by 1000 becomes 32767.
  auto clamp = [](long long v) {
    return static_cast<LONG>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
  };
  RECT r = FormatRect(field);
  r.left = clamp(static_cast<long long>(r.left) + dh);
  r.right = clamp(static_cast<long long>(r.right) + dh);
  r.top = clamp(static_cast<long long>(r.top) + dv);
  r.bottom = clamp(static_cast<long long>(r.bottom) + dv);
  SetFormatRect(field, r);
}

void TEGetDestRect(TEHandle hTE, Rect* rect) {
  if (!rect) return;
  *rect = Rect{0, 0, 0, 0};
  HWND field = FieldOf(hTE);
  if (!field) return;
  RECT r = FormatRect(field);
  // Takes off the 2 pixels TESetDestRect adds. The bottom that comes back derives from the fixed
  // one set there, not from the caller's.
  r.top -= 2;
  *rect = FieldToOwner(field, r);
}

void TESetDestRect(TEHandle hTE, const Rect* rect) {
  HWND field = FieldOf(hTE);
  if (!field || !rect) return;
  RECT r = OwnerToField(field, *rect);
  r.top += 2;
  // The text is never cut at the bottom.
  r.bottom = 32000;
  SetFormatRect(field, r);
}

void TEGetViewRect(TEHandle hTE, Rect* rect) {
  if (!rect) return;
  *rect = Rect{0, 0, 0, 0};
  HWND field = FieldOf(hTE);
  if (!field) return;
  RECT client;
  GetClientRect(field, &client);
  *rect = FieldToOwner(field, client);
}

void TESetViewRect(TEHandle hTE, const Rect* rect) {
  HWND field = FieldOf(hTE);
  if (!field || !rect) return;
  Rect old{};
  TEGetViewRect(hTE, &old);
  Rect device = *rect;
  OwnerLocalToDevice(OwnerOf(field), &device);
  ::win32::MoveWindow(field, device.left, device.top, device.right - device.left, device.bottom - device.top, FALSE);
  RECT format = FormatRect(field);
  // The formatting rectangle is measured from the field's own corner, so it shifts against the
  // move to hold the text still in the owner: a left edge going from 10 to 30 takes 20 off. The
  // old view must therefore be read before the window moves.
  format.left += old.left - rect->left;
  format.top += old.top - rect->top;
  format.right += old.right - rect->right;
  format.bottom += old.bottom - rect->bottom;
  SetFormatRect(field, format);
  RedrawWindow(field, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void TESetJust(std::int16_t just, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  HWND owner = OwnerOf(field);
  // Justification is a style the edit control is created with, so the window is replaced. What has
  // to survive is read from the old window first, and the record is detached before that window is
  // destroyed, so font and saved data pass to the new one and the TEHandle stays valid.
  bool focused = GetFocus() == field;
  bool visible = IsWindowVisible(field) != 0;
  Rect view{};
  Rect dest{};
  TEGetViewRect(hTE, &view);
  TEGetDestRect(hTE, &dest);
  std::int32_t start = TEGetSelStart(hTE);
  std::int32_t end = TEGetSelEnd(hTE);
  std::string text = WindowTextOf(field);
  HFONT font = FieldFont(field);
  HGLOBAL record = Detach(field);
  DestroyWindow(field);

  DWORD align = just == teJustCenter ? ES_CENTER : just == teJustRight ? ES_RIGHT : ES_LEFT;
  HWND rebuilt = MakeFieldWindow(owner, WS_CHILD | WS_CLIPSIBLINGS | ES_MULTILINE | ES_NOHIDESEL | align, view);
  (*hTE)->window = rebuilt;
  // The handle now holds a null window, so FieldOf answers null from here on; the record and font
  // have no field left to belong to and are released.
  if (!rebuilt) {
    if (record) GlobalFree(record);
    if (font) DeleteObject(font);
    return;
  }
  if (record) Attach(rebuilt, record);
  SendMessageA(rebuilt, EM_LIMITTEXT, 0, 0);
  if (font) SendMessageA(rebuilt, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(rebuilt, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(rebuilt, EM_SETSEL, static_cast<WPARAM>(start), end);
  // Comes after the font and text, because a font change makes the control reset its formatting
  // rectangle.
  TESetDestRect(hTE, &dest);
  if (visible) {
    ShowWindow(rebuilt, SW_SHOWNA);
    RedrawWindow(rebuilt, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  if (focused) SetFocus(rebuilt);
}

void TESetOwnerWindow(TEHandle hTE, WindowPtr window) {
  HWND field = FieldOf(hTE);
  if (!field || !window) return;
  // kParkField is a marker, not a window, so it must be caught before SetParent. Parking under the
  // frame window keeps the field alive when its former owner is destroyed with its children; a
  // later call with a real window moves it there but leaves it hidden until TEActivate or
  // TEUpdate.
  if (window == kParkField) {
    ShowWindow(field, SW_HIDE);
    SetParent(field, gFrameWindow);
    return;
  }
  SetParent(field, window);
}

void TETextBox(const void* text, std::int32_t length, const Rect* box, std::int16_t just) {
  HDC dc = gCurrentPortDC;
  if (!dc || !text || length <= 0 || !box) return;
  const char* s = static_cast<const char*>(text);
  int width = box->right - box->left;
  // Words wider than the box get blanks where they must break.
  std::string out;
  // DT_WORDBREAK breaks only between words, so a long one is measured from its first letter and
  // split: at 10 pixels a letter in a box 50 wide, ABCDEFG becomes ABCDE FG.
  int sum = 0;
  bool inWord = false;
  for (std::int32_t i = 0; i < length; ++i) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      inWord = false;
      out += c;
      continue;
    }
    SIZE size{0, 0};
    GetTextExtentPointA(dc, &c, 1, &size);
    if (!inWord) {
      inWord = true;
      sum = 0;
    } else if (sum + size.cx > width) {
      out += ' ';
      sum = 0;
    }
    sum += size.cx;
    out += c;
  }
  UINT format = DT_WORDBREAK | (just == teJustCenter ? DT_CENTER : just == teJustRight ? DT_RIGHT : DT_LEFT);
  UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  RECT r{box->left, box->top, box->right, box->bottom};
  DrawTextA(dc, out.c_str(), static_cast<int>(out.size()), &r, format);
  SetTextAlign(dc, oldAlign);
}

void TEClick(Point point, bool extend, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return;
  // TEFieldProc drops a press when the field lacks the focus, so this comes first. With the focus
  // in place, the SendMessageA below returns only after the button is up, as TEFieldProc tracks
  // the whole drag inside it.
  SetFocus(field);
  OwnerLocalToChildPoint(field, &point);
  gClickPhase = 1;
  gClickFromOwner = true;
  WPARAM flags = MK_LBUTTON | (extend ? MK_SHIFT : 0);
  SendMessageA(field, WM_LBUTTONDOWN, flags,
               static_cast<LPARAM>(MAKELONG(static_cast<WORD>(point.h), static_cast<WORD>(point.v))));
  gClickFromOwner = false;
}

// ---------------------------------------------------------------------------------------------
// Style

std::int16_t TEGetFont(TEHandle hTE) {
  LOGFONTA lf{};
  if (!FieldLogFont(FieldOf(hTE), &lf)) return 0;
  unsigned char name[256];
  std::size_t n = strnlen(lf.lfFaceName, sizeof lf.lfFaceName);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, lf.lfFaceName, n);
  std::int16_t number = 0;
  GetFNum(name, &number);
  return number;
}

void TESetFont(TEHandle hTE, std::int16_t font) {
  HWND field = FieldOf(hTE);
  LOGFONTA lf{};
  if (!FieldLogFont(field, &lf)) return;
  Str255 name{};
  GetFontName(font, name);
  if (name[0] == 0) return;
  std::size_t n = name[0] < sizeof lf.lfFaceName - 1 ? name[0] : sizeof lf.lfFaceName - 1;
  std::memcpy(lf.lfFaceName, name + 1, n);
  lf.lfFaceName[n] = 0;
  ReplaceFont(field, lf);
}

std::uint8_t TEGetFace(TEHandle hTE) {
  LOGFONTA lf{};
  if (!FieldLogFont(FieldOf(hTE), &lf)) return 0;
  std::uint8_t face = 0;
  // Only a weight of exactly 700 reads as bold, the value TESetFace writes; other heavy weights
  // read as plain.
  if (lf.lfWeight == 700) face |= bold;
  if (lf.lfItalic) face |= italic;
  if (lf.lfUnderline) face |= underline;
  return face;
}

void TESetFace(TEHandle hTE, std::uint8_t face) {
  HWND field = FieldOf(hTE);
  LOGFONTA lf{};
  if (!FieldLogFont(field, &lf)) return;
  lf.lfWeight = (face & bold) ? 700 : 400;
  lf.lfItalic = (face & italic) ? 1 : 0;
  lf.lfUnderline = (face & underline) ? 1 : 0;
  ReplaceFont(field, lf);
}

std::int16_t TEGetSize(TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field) return 0;
  HDC dc = GetDC(field);
  HFONT font = FieldFont(field);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(field, dc);
  // The reported size is one more than the point size, matching TESetSize, which subtracts one:
  // size 10 is set as 9 points, 12 pixels at 96 per inch, and a font of that height reads back as
  // 12 * 72 / 96 + 1 = 10.
  return static_cast<std::int16_t>(MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, PixelsPerInchY()) + 1);
}

void TESetSize(TEHandle hTE, std::int16_t size) {
  HWND field = FieldOf(hTE);
  LOGFONTA lf{};
  if (!FieldLogFont(field, &lf)) return;
  int points = size == 0 ? 9 : size - 1;
  // A negative height asks for the letter height without internal leading, which is what TEGetSize
  // measures. Size 0 means 9 points and so reads back as 10.
  lf.lfHeight = -MulDiv(points, PixelsPerInchY(), 72);
  lf.lfWidth = 0;
  ReplaceFont(field, lf);
}

void TESetStyle(std::int16_t mode, const TextStyle* style, bool, TEHandle hTE) {
  HWND field = FieldOf(hTE);
  if (!field || !style) return;
  if (mode & doFont) TESetFont(hTE, style->tsFont);
  if (mode & doSize) TESetSize(hTE, style->tsSize);
  if (mode & doFace) TESetFace(hTE, style->tsFace);
  // The formatting rectangle moves to the field's top-left, keeping its width and bottom.
  RECT r = FormatRect(field);
  LONG width = r.right - r.left;
  // A rectangle from -20 to 280 becomes 0 to 300, which also drops the offset left by TEScroll.
  r.left = 0;
  r.top = 0;
  r.right = width;
  SetFormatRect(field, r);
}
