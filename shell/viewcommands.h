// The Display, Heights, View and Options menus with their submenus Projections,
// Modeling Options, Symbols and Attributes, the Windows menu's toggle items, and
// keeping the View menu in step with the current window. Items held with the option
// modifier (Ctrl and Shift) open the options dialog of what they switch to first;
// Cancel there stops the command.
#pragma once

#include <cstdint>

#include "base/menuupdates.h"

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
// Standard view n: 1 Top, 2 Bottom, 3 Right Side, 4 Left Side, 5 Back, 6 Front.
void SetStandardProjection(std::int16_t n);
// View items 1-5 get their Ctrl+number shortcut.
void AddViewKeyShortcuts();
// After a change of the view: menus, matrices, redraw and the Views palette.
void ApplyViewChange(std::int16_t window);
// Moves the view rectangle, keeping its size, onto the middle of what is picked.
void CenterViewOnSelection(std::int16_t window);
// The Palettes menu's palette items follow gPalettesHidden, and so does its last item's text.
void UpdatePalettesMenuEnable();
// The height of a Heights menu item index (item - 3) of the unit system in force;
// index becomes -1 when a dialog has set the menu itself, kHeightChoiceCancelled when
// the item's dialog was cancelled (the current height is answered).
double HeightForMenuItem(std::int16_t* index);
constexpr std::int16_t kHeightChoiceCancelled = -2;
