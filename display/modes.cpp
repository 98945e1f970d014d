#include "display/modes.h"

#include "display/imageoptions.h"
#include "model/objects.h"
#include "model/windows.h"
#include "views/objectdraw.h"
#include "shell/leastcalls.h"

std::int32_t gShadowPolygonFrees = 0;

void FreeShadowPolygons() { ++gShadowPolygonFrees; }

std::int16_t ComposeHiddenScene(std::int16_t) {
  RecordLeastCall("ComposeHiddenScene");
  return 1;
}
void ComposeQuickPaintScene(std::int16_t) { RecordLeastCall("ComposeQuickPaintScene"); }
void DrawQuickPaint(std::int16_t) { RecordLeastCall("DrawQuickPaint"); }
void DrawHiddenDisplay(std::int16_t) { RecordLeastCall("DrawHiddenDisplay"); }
void FreeQuickPaintScene(std::int16_t) { RecordLeastCall("FreeQuickPaintScene"); }
void InitImageDefaults(WindowRecord* window) { InitImageOptions(window); }
void AllocateLightSymbols() { RecordLeastCall("AllocateLightSymbols"); }

void ToggleDoubleSidedSurfaces(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  std::int32_t* flags = gWindowRecords[slot].project.projectFlags;
  if (!flags) return;
  *flags ^= 0x10;
  InvalidateProjectWindows(slot, 1, 0, kModelWindowKind);
}

std::vector<std::int16_t>& RecordedRenderingClears() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void ClearRenderingMemory(std::int16_t window, std::int16_t, std::int16_t) {
  RecordLeastCall("ClearRenderingMemory");
  RecordedRenderingClears().push_back(window);
}
