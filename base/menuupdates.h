// The menu items that follow the program's state, brought up to date by whatever changes
// it in any layer, through hooks the start-up sets to the menu bar's routines.
#pragma once

#include <cstdint>

extern void (*gUpdatePalettesMenuChecksHook)();
extern void (*gRebuildHeightsMenuHook)();
extern void (*gUpdateDisplayScaleItemsHook)(std::int16_t window);
extern void (*gUpdateRenderMenuItemsHook)();
extern void (*gUpdateSelectionMenuItemsHook)();
extern void (*gUpdateViewMenuItemsHook)();
extern void (*gUpdatePlaneMenusHook)(std::int16_t window);
