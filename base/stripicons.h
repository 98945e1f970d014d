// The document windows' icon strip as palettes and views reach it: the view key tool in
// progress, and the icons' actions and states through hooks the start-up sets to the
// strip's routines (shell/windowstrip.cpp).
#pragma once

#include <cstdint>

// The view key tool in progress ('n', 'o', 'r', 'x', 'y'), -1 none.
extern std::int16_t gViewKeyTool;
// An icon clicked while a view key tool runs, -1 none.
extern std::int16_t gRequestedStripIcon;

// Runs an icon's action; shows an icon pressed or released.
extern void (*gDoWindowStripIconHook)(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey);
extern void (*gSetStripIconStateHook)(std::int16_t slot, std::int16_t code, std::int16_t pressed);
