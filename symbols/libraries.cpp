#include "symbols/libraries.h"

#include "shell/leastcalls.h"

void InitSymbolTables() { RecordLeastCall("InitSymbolTables"); }
void RefreshSymbolLibraries(std::int16_t) { RecordLeastCall("RefreshSymbolLibraries"); }
void RedrawSymbolsPalette() { RecordLeastCall("RedrawSymbolsPalette"); }
void MarkInstancesShowingLayer(std::int16_t, std::int16_t, ObjectRecord*, std::int32_t, void*) {
  RecordLeastCall("MarkInstancesShowingLayer");
}
std::int16_t LayerUsedBySymbolDefinition(std::int16_t, std::int16_t) { return 0; }
std::int16_t ScrollSymbolPaletteToCurrent(std::int16_t, const Rect*, WindowPtr, ControlHandle) { return 0; }
void ShowSymbolLibrariesDialog(const Rect*) { RecordLeastCall("ShowSymbolLibrariesDialog"); }
