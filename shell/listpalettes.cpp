#include "shell/listpalettes.h"

std::int32_t gListPaletteRefreshes = 0;

void RefreshListPalette(std::int16_t) { ++gListPaletteRefreshes; }

TERec** gListNameField = nullptr;

std::int16_t NameFieldEditKey(std::int16_t) { return 0; }
void DeletePaletteEditItem(std::int16_t) {}
std::int16_t HandleListNameFieldKey(std::int16_t) { return 0; }
void CommitPaletteNameEdit(std::int16_t, std::int16_t) {}

void DrawGroupsPalette(WindowPtr, const Rect*, std::int16_t, ControlHandle) {}
void ClickObjectsPalette(WindowPtr, const Rect*, Point, ControlHandle, void*) {}
void DrawLayersPalette(WindowPtr, const Rect*, std::int16_t, ControlHandle) {}
void ClickLayersPalette(WindowPtr, const Rect*, Point, ControlHandle, void*) {}
void UpdateListPaletteScroll(std::int16_t, const Rect*, ControlHandle) {}
