// The Display, Heights, View and Options menus with their submenus, and the
// Windows menu's toggle items, in their least form until those commands land: the
// display-mode items set the window's mode and redraw it, the others are recorded
// (shell/leastcalls.h).
#pragma once

#include <cstdint>

void DoDisplayMenu(std::int16_t item);
void DoHeightsMenu(std::int16_t item);
void DoViewMenu(std::int16_t item);
void DoProjectionsMenu(std::int16_t item);
void DoOptionsMenu(std::int16_t item);
void DoModelingOptionsMenu(std::int16_t item);
void DoSymbolsMenu(std::int16_t item);
void DoAttributesMenu(std::int16_t item);
// 0 when it handled the item, -1 or -2 for an item that is not a toggle, -3 without a window.
std::int16_t DoWindowsToggleItem(std::int16_t window, std::int16_t menu, std::int16_t base, std::int16_t item);
void SetStandardProjection(std::int16_t n);
void UpdateViewMenuItems();
void UpdatePlaneMenus(std::int16_t window);
// The Palettes menu's palette items follow gPalettesHidden, and so does its last item's text.
void UpdatePalettesMenuEnable();
