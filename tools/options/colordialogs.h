// Color Palette (2939) and System Colors (3021): the palette mode of the current
// project's colour table (the default table with no window open) and the fixed colours
// the program draws with. Both keep the whole table for Cancel.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "model/clipboard.h"
#include "toolbox/types.h"

struct WindowColorTable;
struct EventRecord;

// When Pasting Between Projects: gPasteColorChoice (model/clipboard.h).

// Base-colour count of a palette-mode radio item (4 to 8) and back.
std::int16_t PaletteModeCount(std::int16_t item);
std::int16_t PaletteModeItem(std::int16_t count);

// System colour 0 to 8: its fixed palette entry and its colour-picker prompt; either
// output may be null. False for another number.
bool SystemColorSlot(std::int16_t number, std::int16_t* entry, const char** prompt);
// The swatch of system colour number in the dialog, left of its label.
Rect SystemColorSwatch(DialogPtr dialog, std::int16_t number);
// Draws the nine swatches (draw set) and answers the number whose label or swatch holds
// the dialog-local point, or -1.
std::int16_t DrawSystemColorSwatches(DialogPtr dialog, bool draw, Point point);
// Runs the colour picker for one system colour; true when it was changed.
bool EditSystemColor(WindowColorTable* table, DialogPtr dialog, std::int16_t number);

win32::INT_PTR ColorPaletteDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::INT_PTR SystemColorsDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
std::int16_t SystemColorsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
