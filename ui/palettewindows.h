// Floating palette windows, in their least form until the palettes land: the
// records exist, but no palette window is made, so every palette stays hidden;
// the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct EventRecord;
struct TERec;

constexpr std::int16_t kFloatingPaletteCount = 44;
constexpr std::int16_t kFixedPaletteCount = 15;
constexpr std::int16_t kColorsPalette = 3;
constexpr std::int32_t kPaletteRefBase = 4000;

struct FloatingPalette {
  WindowPtr window;  // none while the palette has no window
  ControlHandle scrollBar;
  std::int16_t flags;  // 32: only an empty body is drawn
  std::int16_t toolPalette;  // -1 none
  std::int16_t alternateSize;
};

extern FloatingPalette* gFloatingPalettes;
// The current window's drawing area less the shown floating palettes.
extern RgnHandle gDrawingRegion;

void CreateFloatingPalettes();
void PlaceFloatingPalettes();
void MarkTornOffPalettesShown();
void ShowPalettesForWindowKind();
void ShowPalettesForKind(std::int16_t newKind, std::int16_t oldKind, std::int16_t flag);
void UpdatePaletteClipRegion();
// The first floating palette window in front of the document windows, -1 none.
std::int16_t FrontmostPalette();
void DoPaletteClick(std::int16_t palette, const EventRecord* event);
void DrawPaletteWindow(std::int16_t palette);
void ShowFloatingPalette(std::int16_t palette, std::int16_t show, std::int16_t clip);
// The remembered shown setting of palettes 1-4 and 6-12, none for others.
std::int16_t* PaletteShownSetting(std::int16_t palette);
// The palette's title (length-prefixed).
void GetFloatingPaletteName(std::int16_t palette, unsigned char* name);
void RefreshPaletteWindowsForWindow(std::int16_t oldWindow, std::int16_t newWindow);
void UpdateColorsPalette();
void ApplyColorsToPaletteWindows(std::int16_t slot);
void RefreshSurfaceStylePalette();
void RefreshAllListPalettes();
// Redraws the Coordinates palette and sets its check boxes from the coordinate format.
void RefreshCoordinatesPalette();
// Selects the next comma-separated part of the field's text, after the last the first.
void SelectNextCommaField(TERec** field);
