// Palettes and colour tables: the ordered colour lists that give palette indices, 8-bit
// worlds and 8-bit images their colours, the Macintosh ColorTable form, and the
// conversions between palettes, colour tables and DIB colour tables.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"

using PaletteHandle = win32::HPALETTE;

struct ColorSpec {
  std::int16_t value;  // the entry's index
  RGBColor rgb;
};

struct ColorTable {
  std::int32_t ctSeed;   // not set by the layer
  std::int16_t ctFlags;  // not set by the layer
  std::int16_t ctSize;   // entries - 1
  ColorSpec ctTable[1];
};
using CTabPtr = ColorTable*;
using CTabHandle = ColorTable**;

// The entries of a colour table.
inline ColorSpec* CTabEntries(ColorTable* table) {
  return reinterpret_cast<ColorSpec*>(reinterpret_cast<char*>(table) + 8);
}
// Bytes a colour table of n entries takes.
constexpr std::int32_t CTabBytes(std::int32_t entries) { return 8 + 8 * entries; }

// Usage and tolerance are ignored; entries are black without a table.
PaletteHandle NewPalette(std::int16_t entries, CTabHandle table, std::int16_t usage, std::int16_t tolerance);
// Every window using the palette gets the default palette first.
void DisposePalette(PaletteHandle palette);
void SetPalette(WindowPtr window, PaletteHandle palette, std::int16_t update);
void ActivatePalette(WindowPtr window);
PaletteHandle GetPalette(WindowPtr window);
void PmForeColor(std::int16_t index);
void PmBackColor(std::int16_t index);
void SetEntryColor(PaletteHandle palette, std::int16_t index, const RGBColor* color);
RGBColor GetEntryColor(PaletteHandle palette, std::int16_t index);
void Palette2CTab(PaletteHandle palette, CTabHandle table);
// New colour tables the caller disposes of; null when there is nothing to describe.
CTabHandle GetPaletteCTab(WindowPtr port);
CTabHandle GetGWorldCTab(WindowPtr port);
// entries: 4-byte blue, green, red, 0 entries.
std::int32_t RGBQuadsToCTab(const win32::RGBQUAD* entries, std::int32_t count, CTabHandle table);
std::int32_t FillDIBColors(win32::RGBQUAD* entries, std::int32_t count, CTabHandle table, PaletteHandle palette);
bool CTabToWorldPalette(win32::HDC dc, WindowPtr world, CTabHandle table);
void SetGWorldColors(WindowPtr world, CTabHandle table);
// 0 done, 1 no table or no colours, 2 no bitmap, 3 unreadable, 4 more than 8 bits, 5 no memory.
std::int32_t BitmapToCTab(win32::HBITMAP bitmap, PaletteHandle palette, CTabHandle table);
// 0, or 1 when no table is given or the DIB has no colours.
std::int32_t DIBToCTab(const win32::BITMAPINFOHEADER* dib, CTabHandle table);
// Grows the table's block to hold n entries when it is smaller; false without memory.
bool GrowCTab(CTabHandle table, std::int32_t entries);
