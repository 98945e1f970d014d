#include "ui/toolpalettes.h"

#include "shell/leastcalls.h"

std::int16_t gWindowStripPaletteIndex = 0;

void LoadIconsMenuFile() { RecordLeastCall("LoadIconsMenuFile"); }
void DrawToolPalette(std::int16_t, const Rect*, std::int16_t, std::int16_t) { RecordLeastCall("DrawToolPalette"); }
void SaveWindowStripState(std::int16_t) { RecordLeastCall("SaveWindowStripState"); }
void LoadWindowStripState(std::int16_t) { RecordLeastCall("LoadWindowStripState"); }
void InitWindowStripState(std::int16_t) { RecordLeastCall("InitWindowStripState"); }
void SetActiveToolsFromPalette(std::int16_t) { RecordLeastCall("SetActiveToolsFromPalette"); }
void SwitchToolPaletteWindows(std::int16_t, std::int16_t) { RecordLeastCall("SwitchToolPaletteWindows"); }
void InvalidateToolPalettes() { RecordLeastCall("InvalidateToolPalettes"); }
std::int16_t HitWindowStripIcon(WindowPtr, const Rect*, Point, std::int16_t) {
  RecordLeastCall("HitWindowStripIcon");
  return -1;
}
void SelectPaletteTool(WindowPtr, const Rect*, std::int16_t, std::int16_t, std::int16_t) {
  RecordLeastCall("SelectPaletteTool");
}
std::int16_t MapKeyToViewCommand(std::int16_t, std::int16_t) { return 0; }
std::int16_t ToolShortcutKey(std::int16_t, std::int16_t, std::int16_t) { return 0; }
void SetToolPaletteName(std::int16_t, const unsigned char*) { RecordLeastCall("SetToolPaletteName"); }
void DimPaletteTool(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("DimPaletteTool"); }
std::int16_t ToolsShareSlot(std::int16_t, std::int16_t first, std::int16_t second) { return first == second ? 1 : 0; }
