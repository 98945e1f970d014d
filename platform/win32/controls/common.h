// What the control classes share: their state behind the first extra bytes of the window, the
// parent's colours and notifications, and the 3-D look they draw with.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/rect.h"
#include "platform/win32/user.h"

namespace win32::controls {

// Every control class keeps a pointer to its state in its first extra bytes.
constexpr int kStateBytes = static_cast<int>(sizeof(void*));

template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}
inline void SetStateOf(HWND hwnd, void* state) { SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state)); }

// Registers a class of the stand-in (global, double-click aware unless said otherwise).
void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT style, LPCSTR cursor, int extraBytes = kStateBytes);

DWORD StyleOf(HWND hwnd);
int IdOf(HWND hwnd);
std::string TextOf(HWND hwnd);
bool ClassIs(HWND hwnd, const char* name);  // ignoring case
// The siblings in the control's group: from the nearest WS_GROUP sibling at or before it up to
// the next one, in sibling order.
std::vector<HWND> GroupOf(HWND control);
bool EnabledChain(HWND hwnd);  // the control and its parent both enabled
// WM_COMMAND to the parent: the control's id and the code, the control in lParam.
void Notify(HWND control, WORD code);
// Asks the parent for the control's colours (WM_CTLCOLORxxx); the default answers when it has
// none. Sets the context's text and background colours.
HBRUSH ParentBrush(HWND control, HDC dc, UINT ctlColorMessage);
// The font the control draws with: the one set by WM_SETFONT, else the system font.
HFONT UsedFont(HFONT font);

void FillSysColor(HDC dc, const RECT& r, int colorIndex);
void FillColor(HDC dc, const RECT& r, COLORREF color);
// One-pixel frame with a top-left and a bottom-right colour (system colour indexes).
void Bevel(HDC dc, const RECT& r, int topLeft, int bottomRight);
// Two-pixel raised (button) or sunken (field) edges; answers the rectangle inside them.
RECT RaisedEdge(HDC dc, const RECT& r);
RECT SunkenEdge(HDC dc, const RECT& r);
// Dotted rectangle of the keyboard focus.
void FocusRect(HDC dc, const RECT& r);
// Text with & mnemonics (unless DT_NOPREFIX in format); disabled text is etched grey.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, bool enabled, COLORREF color);
// Height of one line of the font.
int LineHeight(HDC dc);

// Ordering and prefix matching of item texts, ignoring case (Windows-1252 letters included).
int CompareNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);

// The list and combo boxes keep items with a `text`. Searches them from the one after start,
// wrapping, by prefix or whole text; -1 when none matches.
template <class Item>
int FindItem(const std::vector<Item>& items, int start, const std::string& text, bool exact) {
  int n = static_cast<int>(items.size());
  int from = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (from + k) % n;
    const std::string& t = items[static_cast<std::size_t>(i)].text;
    if (exact ? CompareNoCase(t, text) == 0 : StartsWithNoCase(t, text)) return i;
  }
  return -1;
}
// The item a message's wParam indexes, null when out of range.
template <class Item>
Item* ItemAt(std::vector<Item>& items, WPARAM wParam) {
  int i = static_cast<int>(static_cast<INT_PTR>(wParam));
  return (i < 0 || i >= static_cast<int>(items.size())) ? nullptr : &items[static_cast<std::size_t>(i)];
}
// Copies an item's text with its zero into the caller's buffer (when given); answers the length.
LRESULT CopyItemText(const std::string& text, LPARAM buffer);

// The item messages both boxes answer alike (LB_GETTEXT and CB_GETLBTEXT, ...); an index out of
// range answers the error both share.
enum class ItemQuery { kText, kTextLength, kData, kSetData };
static_assert(LB_ERR == CB_ERR && LB_OKAY == CB_OKAY);
template <class Item>
LRESULT AnswerItem(std::vector<Item>& items, ItemQuery query, WPARAM wParam, LPARAM lParam) {
  Item* it = ItemAt(items, wParam);
  if (!it) return LB_ERR;
  switch (query) {
    case ItemQuery::kText:
      return CopyItemText(it->text, lParam);
    case ItemQuery::kTextLength:
      return static_cast<LRESULT>(it->text.size());
    case ItemQuery::kData:
      return static_cast<LRESULT>(it->data);
    case ItemQuery::kSetData:
      it->data = static_cast<ULONG_PTR>(lParam);
      return LB_OKAY;
  }
  return LB_ERR;
}

// Class registration, one per control file.
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterScrollBarClass();

}  // namespace win32::controls
