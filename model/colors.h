// Colour tables: a project's base colours, each spread into a ramp of shades in the
// window's 256-entry palette, so that drawing picks an object's colour, a darker or
// a lighter shade of it by palette slot. Slots 0 to 15 hold fixed colours (0 white,
// 1 black, 4 the window background, 5 the selection, 15 ghosted objects); slots 16
// to 255 hold the ramps, colour c from 16 + (c - 1) x shades.
// Data the windows, the display and the materials share, so it sits in the model;
// the colour palette and its operations stay in ui (ui/colorpalette.h).
#pragma once

#include <cstdint>

#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"

struct ObjectRecord;

constexpr std::int16_t kFixedColorCount = 16;
constexpr std::int16_t kMaxColors = 240;
constexpr std::int16_t kExtendedColorMode = 240;

// Fixed slots the drawing code uses.
constexpr std::int16_t kSlotWhite = 0;
constexpr std::int16_t kSlotBlack = 1;
constexpr std::int16_t kSlotPlaneAxes = 2;
constexpr std::int16_t kSlotBackground = 4;
constexpr std::int16_t kSlotSelection = 5;
constexpr std::int16_t kSlotWorldAxes = 6;
constexpr std::int16_t kSlotPreHighlight = 8;
constexpr std::int16_t kSlotTransparent = 13;
constexpr std::int16_t kSlotSmoothFaces = 14;
constexpr std::int16_t kSlotGhosted = 15;

// One per project (its windows share it); also the default table new projects copy.
struct WindowColorTable {
  std::int16_t currentColor;  // 1-based: what new objects get
  std::int16_t colorMode;     // 4, 8, 16 or 30 base colours; 240 the extended palette
  std::int16_t colorCount;    // colours defined (the extended palette's own count)
  std::int16_t shades;        // 240 div the number of colours
  PaletteHandle palette;      // 256 entries
  RGBColor fixedColors[kFixedColorCount];
  RGBColor colors[kMaxColors];  // colour c at c - 1
  double shadeSpan;             // lightness range of a ramp on the 0..65535 scale
};

extern WindowColorTable* gDefaultColorTable;
// Bits per pixel of the deepest screen under the current window's drawing area, and
// under the desktop.
extern std::int16_t gWindowScreenDepth;
extern std::int16_t gDesktopScreenDepth;

// Slot of colour c's middle shade.
std::int16_t ColorSlotOfColor(const WindowColorTable* table, std::int16_t color);
// Slot to draw an object (face -1) or one of its faces with: 15 when ghosted.
std::int16_t ObjectColorSlot(const WindowColorTable* table, const ObjectRecord* object, std::int32_t face);
// flag when the window's background (slot 4) is dark, its inverse when light.
std::int16_t PickByBackgroundLightness(std::int16_t window, std::int16_t flag);
// Lightness 16250 or less (of 65535) counts as dark.
bool IsDarkLightness(std::uint16_t lightness);

// The default table from resource QCOL 128, made at start-up.
void NewDefaultColorTable();
void LoadDefaultColorPalette(WindowColorTable* table);
// The fixed colours into palette slots 0 to 15.
void LoadBaseColors(WindowColorTable* table);
// The ramps of every colour into slots 16 and up.
void BuildColorShades(WindowColorTable* table);
// Counts, span and colours, then the destination's own palette rebuilt; 0, or -1
// without a table or a palette.
std::int16_t CopyColorTable(const WindowColorTable* from, WindowColorTable* to);

std::int16_t NoteScreenDepth(std::int16_t window);
std::int16_t NoteDesktopDepth();

// The colours a table defines: its mode, or its count in the extended mode.
std::int16_t ColorsOfTable(const WindowColorTable* table);

// The colour among the table's others whose definition lies nearest to colour c's
// (squared distance over the full components, ties to the lower number); 1 when the
// table holds no other colour.
std::int16_t FindNearestColor(const WindowColorTable* table, std::int16_t color);
