#include "materials/styles.h"

#include "shell/leastcalls.h"

NamedList* gDefaultSurfaceStyleList = nullptr;

void LoadDefaultSurfaceStyles() { RecordLeastCall("LoadDefaultSurfaceStyles"); }
void ResetTextureDrawPointers() { RecordLeastCall("ResetTextureDrawPointers"); }
void ShowSurfaceStylesDialog(const Rect*) { RecordLeastCall("ShowSurfaceStylesDialog"); }

void UpgradeSurfaceStyle(void*, std::int16_t) {}
void UpgradeShaderLayer(void*) {}

std::int16_t CreatePaletteSurfaceStyles(WindowColorTable*, NamedList*) {
  RecordLeastCall("CreatePaletteSurfaceStyles");
  return 0;
}

std::int16_t AddSurfaceStyle(WindowColorTable*, NamedList*) {
  RecordLeastCall("AddSurfaceStyle");
  return -1;
}
void SetStyleColorFromRGB(const RGBColor*, void*) { RecordLeastCall("SetStyleColorFromRGB"); }
void NameSurfaceStyle(void*, const char*, std::int16_t) { RecordLeastCall("NameSurfaceStyle"); }

void SyncPaletteWithSurfaceStyles(std::int16_t, WindowColorTable*, std::int16_t) {
  RecordLeastCall("SyncPaletteWithSurfaceStyles");
}

void LocateImportedStyleTextures(std::int16_t, std::int16_t, std::int16_t) {
  RecordLeastCall("LocateImportedStyleTextures");
}
