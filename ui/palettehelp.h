// The Help dialog's palette mode, which the palette drawing follows; here, below the
// shell's help that sets it, so that the palettes can read it.
#pragma once

#include <cstdint>

// 1 or 2 while the Help dialog shows the palettes: every entry takes a cell, removed
// entries greyed, strip groups in small cells.
extern std::uint8_t gPaletteHelpMode;
