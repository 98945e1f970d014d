// The whole text a menu item shows, key suffix included, as the platform's menu holds it:
// the mnemonic's '&' dropped and a doubled '&' read as one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/menus.h"
#include "toolbox/menus.h"

inline std::string ShownMenuItemText(std::int16_t menuId, std::int16_t item) {
  char buffer[256] = {};
  win32::GetMenuStringA(MenuItemList(GetMenuHandle(menuId)), static_cast<win32::UINT>(item - 1), buffer, sizeof buffer,
                        win32::MF_BYPOSITION);
  std::string text;
  for (const char* c = buffer; *c; ++c) {
    if (*c == '&') ++c;
    if (!*c) break;
    text += *c;
  }
  return text;
}
