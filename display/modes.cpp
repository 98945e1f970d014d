#include "display/modes.h"

#include "shell/leastcalls.h"

void ClearRenderingMemory(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("ClearRenderingMemory"); }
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
