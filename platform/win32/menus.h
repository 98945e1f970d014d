// Menus and accelerator tables. A window's menu bar (SetMenu, user.h) is drawn in its
// non-client area and tracked with the mouse and the keyboard (Alt, F10, mnemonics, arrows,
// Escape); pop-up menus open under their titles, beside their parent items, or where
// TrackPopupMenu puts them. A choice is posted to the owner as WM_COMMAND (id in the low word,
// 0 in the high word) or, from the system menu, as WM_SYSCOMMAND.
#pragma once

#include "platform/win32/user.h"

namespace win32 {

// Item flags beyond those the menu templates carry (styles.h).
constexpr UINT MF_INSERT = 0x00000000;
constexpr UINT MF_CHANGE = 0x00000080;
constexpr UINT MF_APPEND = 0x00000100;
constexpr UINT MF_DELETE = 0x00000200;
constexpr UINT MF_REMOVE = 0x00001000;
constexpr UINT MF_BYCOMMAND = 0x00000000;
constexpr UINT MF_BYPOSITION = 0x00000400;
constexpr UINT MF_BITMAP = 0x00000004;
constexpr UINT MF_OWNERDRAW = 0x00000100;
constexpr UINT MF_USECHECKBITMAPS = 0x00000200;
constexpr UINT MF_HILITE = 0x00000080;
constexpr UINT MF_UNHILITE = 0x00000000;
constexpr UINT MF_DEFAULT = 0x00001000;
constexpr UINT MF_SYSMENU = 0x00002000;
constexpr UINT MF_RIGHTJUSTIFY = 0x00004000;
constexpr UINT MF_MOUSESELECT = 0x00008000;

// TrackPopupMenu.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every pop-up hanging under it.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// An RT_MENU resource of the program: its entries become the menu bar's titles.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);

// `item` is a command id, or with MF_POPUP the HMENU of the pop-up; `content` is the text
// (MF_STRING), the bitmap (MF_BITMAP) or the item data handed to the owner (MF_OWNERDRAW).
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR content);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR content);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR content);
// DeleteMenu destroys a pop-up under the item; RemoveMenu keeps it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// -1 for a pop-up item or a position beyond the menu.
UINT GetMenuItemID(HMENU menu, int position);
// The item's MF_ flags; a pop-up item also has its item count in the high byte. -1 when absent.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuStringA(HMENU menu, UINT id, LPSTR text, int max, UINT flags);
// Answer the state before (MF_CHECKED, or MF_GRAYED | MF_DISABLED), -1 when the item is absent.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable);
BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked);
// Width in the low word, height in the high word.
LONG GetMenuCheckMarkDimensions();
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);
// The window's copy of the system menu (made on first use); revert TRUE drops the copy.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
// The screen rectangle of an item (by position) of a pop-up being shown, or of a title of the
// window's menu bar; FALSE when it is not shown.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, LPRECT rect);

// ---------------------------------------------------------------------------------------------
// Accelerator tables

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
using LPACCEL = ACCEL*;

// An ACCELERATORS resource: entries "Ctrl with the key's character", "Shift with the key's
// character" and "Alt with the virtual key" become virtual-key entries with exactly those
// modifiers.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// A key-down (FVIRTKEY entries) or character message that matches an entry with exactly its
// modifiers becomes WM_COMMAND (command in the low word, 1 in the high word) sent to hwnd;
// nothing is sent when the command names a disabled item of the window's menu. TRUE when an
// entry matched.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);

}  // namespace win32
