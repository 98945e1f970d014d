// Menu Manager over the platform's native menus on the frame window, with the key
// equivalents of each menu's accelerator resource. Every choice reaches the
// application as a command id (menu id << 6 | item) posted to the frame window,
// which the event layer turns into message 2050; MenuSelect and MenuKey answer 0.
//
// A menu never holds more than 63 items: command ids carry the item in 6 bits, so
// AppendMenu stops there rather than give items ids of the next menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/userext.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

// A menu made from a menu resource: a native menu whose first pop-up is the menu
// (its caption the title, its entries the items).
using MenuHandle = win32::HMENU;

constexpr std::int16_t kMaxMenuItems = 63;
constexpr std::uint32_t kMenuTextKind = 0x4D454E55;  // 'MENU'

// Marks.
constexpr std::int16_t noMark = 0;
constexpr std::int16_t checkMark = 18;
constexpr std::int16_t diamondMark = 19;
constexpr std::int16_t hollowDiamondMark = 215;
constexpr std::int16_t hMenuCmd = 27;  // the command character of a hierarchical item

void InitMenus();
void ShutdownMenus();
// Frees the installed-menu records of the frame window's data.
void FreeInstalledMenus(void* installedMenus);
// Turns a key equivalent into a menu command; true when it did.
bool TranslateMenuKey(const win32::MSG* msg);
// 1 usable; 0 or -1 blocked (0 beeps on a click); title: the one to highlight (1-based).
void SetMenuBarState(std::int16_t state, std::int16_t title);
std::int16_t GetMenuBarState();
void EnableMenuKeys(std::int16_t enabled);
// What the menu keys ask of the main loop above (TextFieldKeepsKey, shell/mainloop.h),
// installed at start-up (InstallTextFieldKeys).
struct TextFieldKeys {
  // Asked with the character of a Ctrl key: true when a text field being typed into takes
  // the key itself (Ctrl+A, C, V, X), so that no menu command is made of it.
  bool (*keepsKey)(std::uint8_t character);
};
extern UpwardInterface<TextFieldKeys> gTextFieldKeys;

// One item of a pop-up menu that the frame window draws.
struct PopUpDrawEntry {
  win32::HFONT font;
  std::int32_t tabStop;
  char text[51];
  std::int16_t mark;  // as GetItemMark gives it, taken when the menu comes up
};
// The bitmap of a mark: 19 the filled diamond, 215 the hollow one, any other the check mark.
win32::HBITMAP GetMarkBitmap(std::int16_t mark);

// Text conversion from the Macintosh character set; kind kMenuTextKind doubles
// ampersands. The destination always ends in a zero.
void ConvertMacText(char* destination, const char* source, int destinationSize, std::uint32_t kind);
// Converts a zero-terminated string of at most 256 bytes in place (no kind).
void ConvertMacTextInPlace(char* text);

MenuHandle GetMenu(std::int16_t menuId);
MenuHandle GetMenuHandle(std::int16_t menuId);
// The id the menu was loaded with, 0 when it is not listed.
std::int16_t GetMenuIDOfHandle(MenuHandle menu);
void DisposeMenu(MenuHandle menu);
void AppendMenu(MenuHandle menu, ConstStr255Param text);
// 0; memFullErr when its record could not be made (the menu is then not installed).
std::int16_t InsertMenu(MenuHandle menu, std::int16_t beforeId);
// 0 when no installed menu has that id.
std::int16_t DeleteMenu(std::int16_t menuId);
// (menu id << 16) | item, or 0 when nothing was chosen.
std::int32_t PopUpMenuSelect(MenuHandle menu, std::int16_t top, std::int16_t left, std::int16_t item);
void CheckItem(MenuHandle menu, std::int16_t item, bool checked);
void SetItemMark(MenuHandle menu, std::int16_t item, std::int16_t mark);
void GetItemMark(MenuHandle menu, std::int16_t item, std::int16_t* mark);
void SetItemCmd(MenuHandle menu, std::int16_t item, std::int16_t character);
void EnableItem(MenuHandle menu, std::int16_t item);
void DisableItem(MenuHandle menu, std::int16_t item);
bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item);
std::int16_t CountMItems(MenuHandle menu);
void DeleteMenuItem(MenuHandle menu, std::int16_t item);
void SetMenuItemText(MenuHandle menu, std::int16_t item, ConstStr255Param text);
void GetMenuItemText(MenuHandle menu, std::int16_t item, StringPtr text);
void GetItemStyle(MenuHandle menu, std::int16_t item, std::int16_t* style);
void HiliteMenu(std::int16_t menuId);
std::int32_t MenuSelect(Point where);
std::int32_t MenuKey(std::int16_t character);
void DrawItemMark(std::int16_t mark);

// The menu's item list (its pop-up), none for no menu.
win32::HMENU MenuItemList(MenuHandle menu);


