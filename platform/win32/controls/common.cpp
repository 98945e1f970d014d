/*
 * Gives the control window procedures their common groundwork: registering a class, reading a
 * window's style, id and text, finding its group, reporting to its parent and drawing with GDI.
 * The functions keep no state between calls and work from the window handle, device context or
 * text passed in. The drawing helpers build on one another: both edge functions draw two nested
 * bevels, and a bevel is four filled strips. Text comparison and prefix search share one folding
 * function, so they agree on which letters are equal.
 */
#include "platform/win32/controls/common.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace win32::controls {

void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style, LPCSTR cursor, int extraBytes) {
  WNDCLASSA wc{};
  // CS_GLOBALCLASS makes the class visible to all modules of the process, whichever one registered
  // it.
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extraBytes;
  wc.hCursor = LoadCursorA(nullptr, cursor ? cursor : IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

int IdOf(HWND hwnd) { return static_cast<int>(GetWindowLongA(hwnd, GWL_ID)); }

std::string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  if (n <= 0) return {};
  // The extra character takes the zero that GetWindowTextA writes. The reported length may exceed
  // what is copied, so the string is cut to the returned count afterwards.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  int got = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return s;
}

bool ClassIs(HWND hwnd, const char* name) {
  char cls[64];
  if (!GetClassNameA(hwnd, cls, sizeof cls)) return false;
  const char* a = cls;
  const char* b = name;
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter name, so equality here means both ended: "edit"
  // against "edits" compares zero with 's' and fails.
  return *a == *b;
}

std::vector<HWND> GroupOf(HWND control) {
  std::vector<HWND> all;
  HWND parent = GetParent(control);
  if (!parent) return {control};
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) all.push_back(h);
  std::size_t at = 0;
  while (at < all.size() && all[at] != control) ++at;
  if (at == all.size()) return {control};
  // The scan down tests the control itself first, so a control with WS_GROUP starts its own group.
  // With siblings A (WS_GROUP), B and C (WS_GROUP), B yields A and B, while C yields C.
  std::size_t start = at;
  while (start > 0 && !(StyleOf(all[start]) & WS_GROUP)) --start;
  std::size_t end = at + 1;
  while (end < all.size() && !(StyleOf(all[end]) & WS_GROUP)) ++end;
  return std::vector<HWND>(all.begin() + static_cast<std::ptrdiff_t>(start), all.begin() + static_cast<std::ptrdiff_t>(end));
}

bool EnabledChain(HWND hwnd) {
  // Climbs through all child levels and ends at the first window without WS_CHILD, where GetParent
  // could answer an owner instead of a parent.
  for (HWND h = hwnd; h; h = (StyleOf(h) & WS_CHILD) ? GetParent(h) : nullptr)
    if (!IsWindowEnabled(h)) return false;
  return true;
}

void Notify(HWND control, WORD code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  // The call returns only after the parent has handled the message, and the parent may destroy the
  // control meanwhile. Callers must check the window before using its state again.
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IdOf(control)), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ParentBrush(HWND control, HDC dc, UINT ctlColorMessage) {
  HWND parent = GetParent(control);
  LRESULT r = 0;
  if (parent) r = SendMessageA(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  // A zero answer from the parent counts as no brush, so the default procedure supplies one.
  if (!r) r = DefWindowProcA(control, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
  return reinterpret_cast<HBRUSH>(r);
}

HFONT UsedFont(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

void FillSysColor(HDC dc, const RECT& r, int colorIndex) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // FillRect accepts a system colour index plus one in place of a brush; the offset keeps index 0
  // from looking like a null handle.
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(colorIndex + 1)));
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Bevel(HDC dc, const RECT& r, int topLeft, int bottomRight) {
  // The top and left strips stop one pixel short, leaving the top-right and bottom-left corners to
  // the other colour. For 0,0,10,10 the top strip covers x 0 to 8 and the right strip owns x 9.
  FillSysColor(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  FillSysColor(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  FillSysColor(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
  FillSysColor(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT RaisedEdge(HDC dc, const RECT& r) {
  Bevel(dc, r, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW);
  RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  Bevel(dc, in, COLOR_3DLIGHT, COLOR_3DSHADOW);
  return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

RECT SunkenEdge(HDC dc, const RECT& r) {
  Bevel(dc, r, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT);
  RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  Bevel(dc, in, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  return RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

void FocusRect(HDC dc, const RECT& r) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
  // Pixels are set, not inverted, so drawing the rectangle twice does not erase it.
  for (int x = r.left; x < r.right; x += 2) {
    SetPixel(dc, x, r.top, c);
    SetPixel(dc, x, r.bottom - 1, c);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    SetPixel(dc, r.left, y, c);
    SetPixel(dc, r.right - 1, y, c);
  }
}

void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, bool enabled, COLORREF color) {
  if (text.empty()) return;
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old;
  if (enabled) {
    old = SetTextColor(dc, color);
  } else {
    old = SetTextColor(dc, GetSysColor(COLOR_3DHIGHLIGHT));
    // The highlight copy lies one pixel right and down and must come first, so that the grey text
    // covers it.
    RECT shadow{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &shadow, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, format);
  SetTextColor(dc, old);
  SetBkMode(dc, mode);
}

namespace {

unsigned char Fold(char c) {
  auto u = static_cast<unsigned char>(c);
  // In Windows-1252 these lower-case letters lie 32 above their capitals. 0xF7 is the division
  // sign, which would otherwise fold to the multiplication sign.
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<unsigned char>(u - 32);
  return u;
}

}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Fold(text[i]) != Fold(prefix[i])) return false;
  return true;
}

LRESULT CopyItemText(const std::string& text, LPARAM buffer) {
  // No capacity arrives with the message, so the buffer must hold the text's length plus one for
  // the zero.
  if (buffer) std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
  return static_cast<LRESULT>(text.size());
}

int LineHeight(HDC dc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

}  // namespace win32::controls
