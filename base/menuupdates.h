// The menu items that follow the program's state, brought up to date by whatever changed
// it in any layer. Built in shell/menubar.cpp and shell/viewcommands.cpp.
#pragma once

#include <cstdint>

void UpdatePalettesMenuChecks();
void RebuildHeightsMenu();
void UpdateDisplayScaleItems(std::int16_t window);
void UpdateRenderMenuItems();
void UpdatePasteItems();
void UpdateSaveRevertItems();
void UpdateEditMenuForObjects();
void UpdateSelectionMenuItems();
void UpdateViewMenuItems();
// The Projections submenu and View > Plane Projection follow the active plane.
void UpdatePlaneMenus(std::int16_t window);
