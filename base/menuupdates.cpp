#include "base/menuupdates.h"
void (*gUpdatePalettesMenuChecksHook)() = nullptr;
void (*gRebuildHeightsMenuHook)() = nullptr;
void (*gUpdateDisplayScaleItemsHook)(std::int16_t window) = nullptr;
void (*gUpdateRenderMenuItemsHook)() = nullptr;
void (*gUpdateSelectionMenuItemsHook)() = nullptr;
void (*gUpdateViewMenuItemsHook)() = nullptr;
void (*gUpdatePlaneMenusHook)(std::int16_t window) = nullptr;
