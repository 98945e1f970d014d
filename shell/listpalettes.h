// List palettes, in their least form until they land: refreshes are counted; the
// Objects and Layers palettes draw nothing and take no clicks.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"
#include "toolbox/types.h"

constexpr std::int16_t kGroupsListPalette = 4;
constexpr std::int16_t kLightsListPalette = 11;

void RefreshListPalette(std::int16_t palette);

extern std::int32_t gListPaletteRefreshes;

// The in-place name fields of the list palettes; none while no edit runs.
struct TERec;
extern TERec** gListNameField;
// Ctrl+C, V, X in the active name field; nonzero when handled.
std::int16_t NameFieldEditKey(std::int16_t character);
void DeletePaletteEditItem(std::int16_t window);
// Nonzero when the name field took the key.
std::int16_t HandleListNameFieldKey(std::int16_t character);
void CommitPaletteNameEdit(std::int16_t palette, std::int16_t which);

// The Objects (4) and Layers (6) palettes in their palette windows: drawing with the
// port rectangle and scroll bar, a click at a global point (the work area unused here),
// and the scroll range of a list with 12-pixel rows after a resize.
void DrawGroupsPalette(WindowPtr palette, const Rect* port, std::int16_t flag, ControlHandle scrollBar);
void ClickObjectsPalette(WindowPtr palette, const Rect* port, Point where, ControlHandle scrollBar, void* work);
void DrawLayersPalette(WindowPtr palette, const Rect* port, std::int16_t flag, ControlHandle scrollBar);
void ClickLayersPalette(WindowPtr palette, const Rect* port, Point where, ControlHandle scrollBar, void* work);
void UpdateListPaletteScroll(std::int16_t palette, const Rect* rect, ControlHandle scrollBar);
