// The menu bar: built once at start-up from the menu resources and kept in step
// with the program's state (enabled and checked items, and the texts that depend on
// the current window: display scales, heights, the window list, the palettes).
#pragma once

#include <cstdint>

#include "base/menuupdates.h"
#include "toolbox/menus.h"

// Menu ids.
constexpr std::int16_t kFileMenu = 129;
constexpr std::int16_t kEditMenuId = 130;
constexpr std::int16_t kDisplayMenu = 131;
constexpr std::int16_t kWindowsMenu = 133;
constexpr std::int16_t kHeightsMenu = 134;
constexpr std::int16_t kViewMenu = 135;
constexpr std::int16_t kOptionsMenu = 139;
constexpr std::int16_t kPalettesMenu = 184;
constexpr std::int16_t kModelingOptionsMenu = 185;
constexpr std::int16_t kProjectionsMenu = 186;
constexpr std::int16_t kTileWindowsMenu = 188;
constexpr std::int16_t kSymbolsMenu = 189;
constexpr std::int16_t kAttributesMenu = 190;

// Entries of gMenuHandles.
constexpr int kFileMenuIndex = 0;
constexpr int kEditMenuIndex = 1;
constexpr int kWindowsMenuIndex = 2;
constexpr int kHeightsMenuIndex = 3;
constexpr int kViewMenuIndex = 4;
constexpr int kDisplayMenuIndex = 5;
constexpr int kOptionsMenuIndex = 6;
constexpr int kPalettesMenuIndex = 7;
constexpr int kProjectionsMenuIndex = 9;
constexpr int kModelingOptionsMenuIndex = 10;
constexpr int kTileWindowsMenuIndex = 12;
constexpr int kSymbolsMenuIndex = 13;
constexpr int kAttributesMenuIndex = 14;
constexpr int kMenuHandleCount = 15;

// The first item of the Windows menu that names a window.
constexpr std::int16_t kFirstWindowItem = 17;
constexpr int kWindowsMenuSlotsSize = kMaxMenuItems - kFirstWindowItem + 1;
// Six items around the heights: at most this many fit a menu.
constexpr std::int16_t kMaxHeightsInMenu = 57;

extern MenuHandle gMenuHandles[kMenuHandleCount];
extern std::int16_t gPalettesMenuCount;
extern std::int16_t gPalettesMenuPalettes[kMaxMenuItems];
extern std::int16_t gWindowsMenuCount;
extern std::int16_t gWindowsMenuSlots[kWindowsMenuSlotsSize];
extern std::uint8_t gPalettesHidden;

void SetUpMenuBar();
void FreeMenuBar();
void SetMenusForWindowState(std::int16_t windowOpen);
void SetMenusForOtherWindowKind();
void SetModelingMenuItems();
void RebuildPalettesMenu(std::int16_t kind);
void RebuildWindowsMenu();
void UpdateTileWindowsItems();
void UpdateWindowsToggleItems(std::int16_t window, MenuHandle menu, std::int16_t base);
void SetDisplayModeCheck(std::int16_t mode);
void ClearMenuMarks(MenuHandle menu);
void UpdatePasteItems();
void UpdateSaveRevertItems();
void UpdateEditMenuForObjects();
// Installs the menu updates the layers below call (base/menuupdates.h).
void InstallMenuUpdates();
void UpdatePalettesMenuChecks();
void RebuildHeightsMenu();
// The last index of the list's heights the Heights menu shows (at most kMaxHeightsInMenu).
struct HeightList;
std::int16_t ShownHeightsLast(const HeightList& list);
void UpdateDisplayScaleItems(std::int16_t window);
void UpdateRenderMenuItems();
void UpdateSelectionMenuItems();
void UpdateViewMenuItems();
// The Projections submenu and View > Plane Projection follow the active plane.
void UpdatePlaneMenus(std::int16_t window);
