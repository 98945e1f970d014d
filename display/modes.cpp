#include "display/modes.h"

#include "model/windows.h"
#include "views/objectdraw.h"
#include "shell/leastcalls.h"

std::int32_t gShadowPolygonFrees = 0;

void FreeShadowPolygons() { ++gShadowPolygonFrees; }

std::int16_t ComposeHiddenScene(std::int16_t) {
  RecordLeastCall("ComposeHiddenScene");
  return 1;
}
std::int16_t AskRegenerateDisplay(std::int16_t) {
  RecordLeastCall("AskRegenerateDisplay");
  return 0;
}
void ComposeQuickPaintScene(std::int16_t) { RecordLeastCall("ComposeQuickPaintScene"); }
void DrawQuickPaint(std::int16_t) { RecordLeastCall("DrawQuickPaint"); }
void DrawHiddenDisplay(std::int16_t) { RecordLeastCall("DrawHiddenDisplay"); }
void FreeQuickPaintScene(std::int16_t) { RecordLeastCall("FreeQuickPaintScene"); }
void InitImageDefaults(WindowRecord*) { RecordLeastCall("InitImageDefaults"); }
void AllocateLightSymbols() { RecordLeastCall("AllocateLightSymbols"); }

void ToggleDoubleSidedSurfaces(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  std::int32_t* flags = gWindowRecords[slot].project.projectFlags;
  if (!flags) return;
  *flags ^= 0x10;
  InvalidateProjectWindows(slot, 1, 0, kModelWindowKind);
}

std::int16_t CheckDisplayAfterViewChange(std::int16_t) {
  RecordLeastCall("CheckDisplayAfterViewChange");
  return 0;
}
