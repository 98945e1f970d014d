// The floating palettes' records: the 44 title-strip windows above the document windows.
// Their windows are made and run by ui/palettewindows.h; the record is here because the
// list palettes (base/listpalettes.h) read a palette's window, scroll bar and flags.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/palettes.h"
#include "toolbox/types.h"

constexpr std::int16_t kFloatingPaletteCount = 44;

struct FloatingPalette {
  WindowPtr window;  // none while not created
  PaletteHandle colorPalette;
  Rect contentRect;   // local: the port rectangle below the title strip
  Rect closeBox;      // all -1000 without one
  Rect zoomBox;
  std::int32_t savedH;  // global top-left kept while the palettes are parked
  std::int32_t savedV;
  std::int16_t orientation;  // tool palettes: 1 column, 0 row; coordinates: 1 tall
  std::int16_t hasGrowBox;
  std::int16_t contentIndex;  // tool palettes: the tool palette shown (-1 none); grids: columns + rows x 256
  ControlHandle scrollBar;
  ControlHandle secondControl;
  char title[32];
  std::uint8_t flags;
  std::uint8_t shown;
  std::uint8_t collapsed;
  Rect collapseBox;
  std::int16_t expandedHeight;
};

// kFloatingPaletteCount records, made at start-up; none before.
extern FloatingPalette* gFloatingPalettes;
