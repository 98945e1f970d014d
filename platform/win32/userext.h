// USER32 and SHELL32 services that belong with the controls, dialogs, menus and message
// boxes of the stand-in, in the least form the toolbox's window procedures need until
// that work lands: dialog items, the system menu, owner-drawn menu items, message
// boxes, icons and dropped files.
#pragma once

#include "platform/win32/user.h"

namespace win32 {

// Dialog items.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
constexpr UINT EM_SETSEL = 0x00B1;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;

// Menus.
constexpr UINT MF_BYCOMMAND = 0x0000;
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text);
// Width in the low word, height in the high word.
LONG GetMenuCheckMarkDimensions();

// Owner-drawn items.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};

// Message boxes: nothing is shown yet; the answer is OK.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Icons: the program's RT_ICON resources and the system's icons.
inline LPCSTR const IDI_APPLICATION = MAKEINTRESOURCEA(32512);
inline LPCSTR const IDI_HAND = MAKEINTRESOURCEA(32513);
inline LPCSTR const IDI_QUESTION = MAKEINTRESOURCEA(32514);
inline LPCSTR const IDI_EXCLAMATION = MAKEINTRESOURCEA(32515);
inline LPCSTR const IDI_ASTERISK = MAKEINTRESOURCEA(32516);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Dropped files. An HDROP is a global block in the DROPFILES layout: the offset of the
// names, the drop point, two flags, then the names, each zero-terminated, and a zero.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
void DragAcceptFiles(HWND hwnd, BOOL accept);
// Index 0xFFFFFFFF answers the count; a null buffer answers the name's length.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
void DragFinish(HDROP drop);

}  // namespace win32
