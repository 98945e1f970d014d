#include "ui/stylepalettes.h"

#include "shell/leastcalls.h"

void RefreshSurfaceStylePalette() { RecordLeastCall("RefreshSurfaceStylePalette"); }
void DrawLightsPaletteRows(WindowPtr, const Rect*, std::int16_t, ControlHandle) {
  RecordLeastCall("DrawLightsPaletteRows");
}
std::int16_t ScrollStylesPaletteToCurrent(std::int16_t, const Rect*, WindowPtr, ControlHandle) { return 0; }
