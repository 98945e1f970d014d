// The menu items that follow the program's state, brought up to date by whatever changes
// it in any layer: the menu bar's routines (shell/menubar.h), which InstallMenuUpdates
// installs at start-up.
#pragma once

#include <cstdint>

#include "toolbox/upward.h"

struct MenuUpdates {
  void (*updatePalettesMenuChecks)();
  void (*rebuildHeightsMenu)();
  void (*updateDisplayScaleItems)(std::int16_t window);
  void (*updateRenderMenuItems)();
  void (*updateSelectionMenuItems)();
  void (*updateViewMenuItems)();
  void (*updatePlaneMenus)(std::int16_t window);
};
extern UpwardInterface<MenuUpdates> gMenuUpdates;
