// Offscreen graphics worlds: ports whose drawing surface is a pixel map in memory.
//
// A world is a hidden window of the class "OffscreenWindow" with a record of kind
// 1025. Its local coordinates are those of the bounds given to NewGWorld: the bounds'
// top-left is the first pixel. Two kinds of pixel map:
//   - device format (depth 0, or no colour table and the screen's depth): the
//     display's format; the pixels are reached only through a copy (GetPixBaseAddr);
//   - DIB section (every other request): rows top-down, each a multiple of 4 bytes;
//     16 bits 0 RRRRR GGGGG BBBBB, 24 bits blue, green, red, 32 bits blue, green, red,
//     reserved; up to 8 bits indices into the world's colour table.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/devices.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"

// UpdateGWorld's answer bits; clipPix in its flags asks to keep the old pixels 1:1.
constexpr std::int32_t mapPix = 0x10000;
constexpr std::int32_t newDepth = 0x20000;
constexpr std::int32_t clipPix = 0x10000000;
constexpr std::int32_t stretchPix = 0x20000000;
// NewGWorld's flags: noErase leaves the new pixels as they come (zero) instead of white,
// for a world its maker covers whole straight away.
constexpr std::int32_t noErase = 0x40000000;

// Depths round up to 1, 4, 8, 16, 24 or 32 bits.
std::int16_t RoundPixelDepth(std::int32_t depth);

// 0 and the world in *out, or 1 with *out null.
std::int16_t NewGWorld(GWorldPtr* out, std::int16_t depth, const Rect* bounds, CTabHandle table, GDHandle device,
                       std::int32_t flags);
std::int32_t UpdateGWorld(GWorldPtr* world, std::int16_t depth, const Rect* bounds, CTabHandle table,
                          GDHandle device, std::int32_t flags);
// Pixels never move.
bool LockPixels(PixMapHandle map);
void UnlockPixels(PixMapHandle map);
void GetGWorld(CGrafPtr* port, win32::HDC* dc);
void SetGWorld(CGrafPtr port, GDHandle device);
PixMapHandle GetGWorldPixMap(GWorldPtr world);
// The world's first pixel (row 0, column 0, rows top-down): a DIB-section world's own
// pixels, else a snapshot copy of them that is locked once more by every call.
Ptr GetPixBaseAddr(PixMapHandle map, GWorldPtr world);
// Bytes per pixel row; rounded up to a multiple of 4 for a DIB-section world.
// The full value is answered: it is never to be masked to 13 or 15 bits, so that worlds
// 2048 pixels wide and wider keep their true row length.
std::int32_t GetPixRowBytes(PixMapHandle map);
// Bits per pixel; the screen's for none.
std::int16_t GetPixDepth(PixMapHandle map);
win32::HBITMAP NewScreenBitmap(std::int32_t width, std::int32_t height, std::int16_t depth);
win32::HBITMAP NewWorldDIBSection(GWorldPtr world, std::int32_t width, std::int32_t height, std::int16_t depth,
                                  CTabHandle table);
// Whether the world's pixel map is a DIB section (its pixels directly addressable).
bool IsDIBSectionWorld(GWorldPtr world);
// The world's row bytes and pixels after flushing pending drawing; false for a
// world without a DIB section.
bool DIBSectionWorldPixels(GWorldPtr world, std::uint8_t** pixels, std::int32_t* rowBytes);
// Whether pixels copied 1:1 into the current port land as horizontal lines of their
// colours would: the port is an offscreen world of 24 or 32 bits (colours are exact there),
// lines go to the drawing routines (nothing records them), the pen is solid, one pixel wide
// and copies, and a local unit is a pixel. Clipping is the same for both.
bool RowCopiesMatchLines();
// Undoes every lock of the world's pixel copy.
void UnlockPixelCopy(GWorldPtr world);
// Writes the world's pixel copy back into its pixel map.
void WriteBackPixelCopy(GWorldPtr world);
