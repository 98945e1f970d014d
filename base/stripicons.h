// The document windows' icon strip as palettes and views reach it: the view key tool in
// progress and the icons' actions and states. Built in shell/windowstrip.cpp.
#pragma once

#include <cstdint>

// The view key tool in progress ('n', 'o', 'r', 'x', 'y'), -1 none.
extern std::int16_t gViewKeyTool;
// An icon clicked while a view key tool runs, -1 none.
extern std::int16_t gRequestedStripIcon;

// Runs an icon's action for the current window; h, v the click (global), fromKey
// non-zero when the code comes from a key.
void DoWindowStripIcon(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey);
// Shows a strip icon ('F', 'G', 'H' the standard planes, 'O' the arbitrary one) pressed
// or released, when it is not so already.
void SetStripIconState(std::int16_t slot, std::int16_t code, std::int16_t pressed);
