// Colour-table operations beyond the tables themselves (model/colors.h): the nearest
// colour, finding or adding a colour, colours in use and their replacement when colours
// go, shading a colour for drawing, the questions about removed colours and low screen
// depth; and the Colors floating palette, a grid of colour cells in which the user picks
// the current colour, edits a colour (double click), adds one (the grey cell after the
// last) and deletes one (Ctrl+Alt click) in the extended palette.
#pragma once

#include <cstdint>

#include "materials/stylecolors.h"
#include "model/colors.h"
#include "model/coloruses.h"
#include "toolbox/controls.h"
#include "toolbox/quickdraw.h"

struct EventRecord;
struct WindowColorTable;

// The mode the Colors palette is laid out for: 0 until start-up lays it out, then 4, 8,
// 16, 30 or 240.
extern std::int16_t gColorsPaletteMode;

constexpr std::int16_t kColorCellPitch = 20;

// The table the palette and new objects use: the current window's, else the default.
WindowColorTable* CurrentColorTable();
// Mode 1, colour c deleted: its uses get newColor (-1 the nearest, renumbered) and the
// colours above move down one. Mode 0, the colours above c removed: their uses get
// newColor (-1 the nearest of what is left). Changed objects are marked for redisplay.
void ReplaceColorUses(std::int16_t window, std::int16_t mode, std::int16_t newColor, std::int16_t color);
// Drops every colour of the extended palette that nothing uses, renumbering the uses of
// the later ones; at least one colour stays.
void RemoveUnusedColors(std::int16_t window);
// Colour c at a lightness fraction from 0 (dark) to 1 (light); pure black comes back
// with blue 1.
void ShadeColor(std::int16_t window, double fraction, std::int16_t color, RGBColor* out);
// Asks what becomes of the uses of deleted colours (kind 1 one colour, 2 the colours
// cut off by a smaller palette): 1 the closest colour, 2 cancel, 3 the default colour.
std::int16_t ColorPrompt(std::int16_t kind);
// 1 to go on, 2 cancelled; only asks on screens of 8 bits or fewer.
std::int16_t WarnLowColorDepth(const char* optionName);

// The Colors palette. The palette's window must be the current port for drawing.
void DrawColorsPalette(const WindowColorTable* table, std::int16_t scrolled, std::int16_t pitch);
void ClickColorsPalette(const EventRecord* event);
// Columns and rows from the content size, stored in the palette; the scroll bar's
// maximum (the rows that do not fit) is returned.
std::int16_t LayoutColorsGrid(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                              ControlHandle scrollBar);
void ScrollColorsPalette(ControlHandle scrollBar, std::int16_t part);
// Lays the Colors palette out again when the current window's colour mode changed.
void UpdateColorsPalette();
void SetExtendedColorsPalette(std::int16_t atStartup);
void SetFixedColorsPalette();
// The colour number of a point in the palette's port, 0 when it is on no cell.
std::int16_t ColorCellAt(Point local);
