#include "ui/stylepalettes.h"

#include "shell/leastcalls.h"

void RefreshSurfaceStylePalette() { RecordLeastCall("RefreshSurfaceStylePalette"); }
void DrawLightsPaletteRows(WindowPtr, const Rect*, std::int16_t, ControlHandle) {
  RecordLeastCall("DrawLightsPaletteRows");
}
std::int16_t ScrollStylesPaletteToCurrent(std::int16_t, const Rect*, WindowPtr, ControlHandle) { return 0; }

NamedList* gDefaultLightList = nullptr;
void InitDefaultLights() { RecordLeastCall("InitDefaultLights"); }
std::int16_t CopyLightList(const NamedList*, NamedList*) {
  RecordLeastCall("CopyLightList");
  return 0;
}

NamedList* gDefaultSurfaceStyleList = nullptr;
void LoadDefaultSurfaceStyles() { RecordLeastCall("LoadDefaultSurfaceStyles"); }
void ShowSurfaceStylesDialog(const Rect*) { RecordLeastCall("ShowSurfaceStylesDialog"); }
