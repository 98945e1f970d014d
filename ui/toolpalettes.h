// Tool palettes and the window strip, in their least form until the tool palettes
// land: no palette is read or drawn; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct EventRecord;

// The tool palette drawn as every window's icon strip.
extern std::int16_t gWindowStripPaletteIndex;

void LoadIconsMenuFile();
// entry -1 draws all; rect holds four 32-bit values.
void DrawToolPalette(std::int16_t palette, const Rect* rect, std::int16_t entry, std::int16_t flag);
void SaveWindowStripState(std::int16_t slot);
void LoadWindowStripState(std::int16_t slot);
void InitWindowStripState(std::int16_t slot);
void SetActiveToolsFromPalette(std::int16_t kind);
void SwitchToolPaletteWindows(std::int16_t hide, std::int16_t show);
void InvalidateToolPalettes();
// The strip icon under the global point, -1 none.
std::int16_t HitWindowStripIcon(WindowPtr window, const Rect* strip, Point where, std::int16_t palette);
void SelectPaletteTool(WindowPtr palette, const Rect* rect, std::int16_t index, std::int16_t id, std::int16_t layout);
// The strip code of a view or zoom key, 0 when the key is none of them.
std::int16_t MapKeyToViewCommand(std::int16_t character, std::int16_t shift);
// Nonzero when the key chose a tool.
std::int16_t ToolShortcutKey(std::int16_t window, std::int16_t key, std::int16_t modifiers);
void SetToolPaletteName(std::int16_t palette, const unsigned char* name);
// Adds the step (1 dim, 255 undim) to the dim count of the tool (-1 every tool).
void DimPaletteTool(std::int16_t palette, std::int16_t id, std::int16_t step, std::int16_t flag);
// 1 when the ids are equal or lie in one pop-out group of the palette.
std::int16_t ToolsShareSlot(std::int16_t palette, std::int16_t first, std::int16_t second);
