// What the symbols ask of the layers above them, each installed at start-up by the
// symbol tools (tools/symbols/symbolspalette.h). Uninstalled, or a routine absent (no
// program started), there is nothing to draw, lay out or refresh.
#pragma once

#include <cstdint>
#include <functional>

#include "model/points.h"
#include "toolbox/controls.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

struct ObjectRecord;

// The Symbols palette's drawing, clicks and relayout, which live with the symbol tools:
// the palette windows and the library code below them reach them here
// (InstallSymbolsPaletteRoutines).
struct SymbolsPaletteRoutines {
  void (*draw)(WindowPtr port, const Rect* rect, std::int16_t full, ControlHandle scrollBar) = nullptr;
  std::int16_t (*click)(WindowPtr port, const Rect* rect, Point where, ControlHandle scrollBar,
                        std::int16_t* change) = nullptr;
  void (*redraw)() = nullptr;
  // The palette's view mode (0 list, 1 large, 2 small cells), which sizes its grid.
  std::uint8_t (*viewMode)() = nullptr;
};
extern UpwardInterface<SymbolsPaletteRoutines> gSymbolsPaletteRoutines;

// What showing a definition's level asks of the palettes and the views
// (InstallSymbolLevelDisplay).
struct SymbolLevelDisplay {
  // The Colors and Surface Styles palettes laid out again for the colours and styles a
  // definition brought into the project.
  void (*updateColorsPalette)() = nullptr;
  void (*refreshSurfaceStylePalette)() = nullptr;
  // Lays a plain text out and hands its outline to the sink in world coordinates (each
  // point, and whether a stroke leads to it): the views know the fonts' outlines.
  // Without it a plain text is not drawn in a thumbnail.
  void (*thumbnailPlainText)(std::int16_t window, ObjectRecord* object,
                             const std::function<void(const ModelPoint&, bool)>& sink) = nullptr;
};
extern UpwardInterface<SymbolLevelDisplay> gSymbolLevelDisplay;
