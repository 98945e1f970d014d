#include "ui/palettewindows.h"

#include <cstring>

#include "shell/leastcalls.h"

FloatingPalette* gFloatingPalettes = nullptr;
RgnHandle gDrawingRegion = nullptr;

namespace {

std::int16_t gShownSettings[kFixedPaletteCount] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0};

constexpr const char* kPaletteNames[kFixedPaletteCount] = {
    "Modeling Tools", "Coordinates", "Prompts", "Colors", "Objects", "", "Layers", "Planes",
    "Views", "Profiles", "Symbols", "Lights", "Surface Styles", "", ""};

}  // namespace

void CreateFloatingPalettes() { RecordLeastCall("CreateFloatingPalettes"); }
void PlaceFloatingPalettes() { RecordLeastCall("PlaceFloatingPalettes"); }
void MarkTornOffPalettesShown() { RecordLeastCall("MarkTornOffPalettesShown"); }
void ShowPalettesForWindowKind() { RecordLeastCall("ShowPalettesForWindowKind"); }
void ShowPalettesForKind(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("ShowPalettesForKind"); }
void UpdatePaletteClipRegion() { RecordLeastCall("UpdatePaletteClipRegion"); }
std::int16_t FrontmostPalette() { return -1; }
void DoPaletteClick(std::int16_t, const EventRecord*) { RecordLeastCall("DoPaletteClick"); }
void DrawPaletteWindow(std::int16_t) { RecordLeastCall("DrawPaletteWindow"); }
void ShowFloatingPalette(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("ShowFloatingPalette"); }

std::int16_t* PaletteShownSetting(std::int16_t palette) {
  if (palette < 1 || palette > 12 || palette == 5) return nullptr;
  return &gShownSettings[palette];
}

void GetFloatingPaletteName(std::int16_t palette, unsigned char* name) {
  const char* text = palette >= 0 && palette < kFixedPaletteCount ? kPaletteNames[palette] : "";
  std::size_t n = std::strlen(text);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, text, n);
}

void RefreshPaletteWindowsForWindow(std::int16_t, std::int16_t) { RecordLeastCall("RefreshPaletteWindowsForWindow"); }
void UpdateColorsPalette() { RecordLeastCall("UpdateColorsPalette"); }
void ApplyColorsToPaletteWindows(std::int16_t) { RecordLeastCall("ApplyColorsToPaletteWindows"); }
void RefreshSurfaceStylePalette() { RecordLeastCall("RefreshSurfaceStylePalette"); }
void RefreshAllListPalettes() { RecordLeastCall("RefreshAllListPalettes"); }
void RefreshCoordinatesPalette() { RecordLeastCall("RefreshCoordinatesPalette"); }
void SelectNextCommaField(TERec**) { RecordLeastCall("SelectNextCommaField"); }
