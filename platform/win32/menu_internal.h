// Menu objects shared by the menu calls and the menu bar and pop-up tracking.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/menus.h"

namespace win32::menu {

struct Item {
  UINT flags = 0;  // MF_ type and state bits (MF_BYPOSITION never kept)
  UINT_PTR id = 0;
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;     // item data of owner-drawn items
  HBITMAP bitmap = nullptr;  // MF_BITMAP items
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
};

struct Menu {
  bool popup = false;
  bool system = false;  // a window's system menu
  std::vector<Item> items;
  int hot = -1;         // the bar title drawn selected while a menu of the bar is tracked
};

Menu* M(HMENU menu);
// Finds an item by command (searching pop-ups too) or by position; answers the menu holding it.
Item* FindItem(HMENU menu, UINT position, UINT flags, HMENU* holder, int* index);

// The pop-up window class and the menu bar plug-in of the non-client area.
void RegisterMenuClasses();

// Item texts: the part before the tab (with its & mnemonic) and the key text after it.
std::string LabelOf(const std::string& text);
std::string KeyTextOf(const std::string& text);
// The mnemonic character of a label (upper case), 0 when it has none.
unsigned char MnemonicOf(const std::string& text);

HFONT MenuFont();

}  // namespace win32::menu
