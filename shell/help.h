// The help system's palette state, in its least form until the help lands: the help
// dialogs never show the palettes, so the mode stays 0.
#pragma once

#include <cstdint>

// 1 or 2 while the Help dialog shows the palettes: every entry takes a cell, removed
// entries greyed, strip groups in small cells.
extern std::uint8_t gPaletteHelpMode;
