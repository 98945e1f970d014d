// The Symbols palette's drawing, clicks and relayout, which live with the symbol tools:
// the palette windows and the library code below them reach them here. Set by InstallSymbolsPaletteHooks.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

// Unset (the program not started) there is no palette window to draw or lay out.
struct SymbolsPaletteHooks {
  void (*draw)(WindowPtr port, const Rect* rect, std::int16_t full, ControlHandle scrollBar) = nullptr;
  std::int16_t (*click)(WindowPtr port, const Rect* rect, Point where, ControlHandle scrollBar,
                        std::int16_t* change) = nullptr;
  void (*redraw)() = nullptr;
  // The palette's view mode (0 list, 1 large, 2 small cells), which sizes its grid.
  std::uint8_t (*viewMode)() = nullptr;
};
extern SymbolsPaletteHooks gSymbolsPaletteHooks;
