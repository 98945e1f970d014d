// The help system, in its least form until the help lands: opening the help dialogs is
// recorded (shell/leastcalls.h) and they never show the palettes, so the mode stays 0.
#pragma once

#include <cstdint>

void ShowHelp();

// 1 or 2 while the Help dialog shows the palettes: every entry takes a cell, removed
// entries greyed, strip groups in small cells.
extern std::uint8_t gPaletteHelpMode;
