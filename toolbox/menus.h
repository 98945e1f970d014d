// Menu Manager, in its least form until the menus land: menus are found by id
// (made empty on first use), keep item texts and enabled flags, and record
// every text set so that tests can read the full text with its key suffix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MenuRecord;
using MenuHandle = MenuRecord*;

MenuHandle GetMenuHandle(std::int16_t menuId);
// Items are 1-based; texts are length-prefixed.
void SetMenuItemText(MenuHandle menu, std::int16_t item, const unsigned char* text);
// The text cut at its first tab.
void GetMenuItemText(MenuHandle menu, std::int16_t item, unsigned char* text);
// Item 0 stands for every item.
void EnableItem(MenuHandle menu, std::int16_t item);
void DisableItem(MenuHandle menu, std::int16_t item);
bool IsMenuItemEnabled(MenuHandle menu, std::int16_t item);

struct MenuTextCall {
  std::int16_t menuId;
  std::int16_t item;
  std::string text;  // as set, key suffix included
};
std::vector<MenuTextCall>& RecordedMenuTexts();
// The full text last set for the item ("" when none).
std::string StandInMenuItemText(std::int16_t menuId, std::int16_t item);
