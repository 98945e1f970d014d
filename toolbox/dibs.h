// Device-independent bitmaps: packed DIBs in one memory block (info header, colour
// table, pixels, rows padded to 4 bytes, bottom-up unless the height is negative), the
// routines that make, inspect, draw and convert them, and the BMP reader.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/win32/gdi.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"

// The bit count a depth rounds up to: 1, 4, 8, 16, 24 or 32.
std::int16_t RoundDIBDepth(std::int32_t depth);
// ((bits x width + 31) div 32) x 4, in 64 bits.
std::int64_t DIBRowBytes(std::int64_t width, std::int32_t bits);
// The fewest bytes of runs a run-length image of this size must hold to be read. Its
// delta and end codes skip pixels, so a few bytes can state any size: up to 16 M pixels
// nothing is asked, past them two bytes for every 255 pixels, as runs that cover the
// image take.
std::int64_t LeastRunLengthBytes(std::int64_t width, std::int64_t height);

// A zeroed DIB with room for the colour table of its depth and height x row bytes of
// pixels; none without memory.
win32::HGLOBAL NewDIB(std::int32_t width, std::int32_t height, std::int16_t depth, bool topDown);
// header: an info header, or a core header where noted.
void* DIBPixelPtr(const void* header);
std::int32_t DIBWidth(const void* header);   // info or core header
std::int32_t DIBHeight(const void* header);  // with its sign
std::int32_t DIBColorTableSize(const void* header);
std::int32_t DIBColorCount(const void* header);
std::int16_t DIBDepth(const void* header);
win32::HGLOBAL DuplicateBlock(win32::HGLOBAL block);

// Conversions; none when the bitmap is none or unreadable or memory is short.
win32::HGLOBAL BitmapToDIB(win32::HBITMAP bitmap, win32::HPALETTE palette, bool topDown, std::int16_t depth);
win32::HGLOBAL BitmapRowsToDIB(win32::HBITMAP dibSection, win32::HPALETTE palette, bool topDown,
                               std::int32_t firstRow, std::int32_t rowCount, std::int16_t depth);
win32::HGLOBAL BitmapRowsToDIBAtDepth(win32::HBITMAP bitmap, win32::HPALETTE palette, bool topDown,
                                      std::int32_t firstRow, std::int32_t rowCount, std::int16_t depth);
win32::HGLOBAL PixPatToDIB(PixPatHandle pattern, win32::HPALETTE palette, bool topDown);
// flag 1: dib is a memory block; 0: the address of its header.
win32::HPALETTE DIBToPalette(const void* dib, std::int32_t flag);

// Draws the source rectangle of the DIB (image pixels, row 0 the top row) scaled into
// the destination; answers the rows drawn.
int DrawDIB(win32::HDC dc, const Rect* dest, win32::HGLOBAL dib, const Rect* source, win32::HPALETTE palette,
            win32::DWORD rop);
void DrawBitmap(win32::HDC dc, const Rect* dest, win32::HBITMAP bitmap, const Rect* source, win32::HPALETTE palette);

// BMP reader. ReadDIBFile reads a BMP file, or a DIB without file header, from the
// stream's position and answers a packed DIB with an info header and uncompressed
// pixels (run-length and bit-field images are decoded), or none for anything it cannot
// read safely: bit counts other than 1, 4, 8, 16, 24 and 32, more colours than the bit
// count allows (or 256), a width of 0 or below, a height of 0, header sizes other than
// 12 and 40, images too large, and pixel data shorter than the image.
win32::HGLOBAL ReadDIBFile(std::FILE* stream);
// The same reading without a block the size of the image: ReadDIBFileHeader makes
// ReadDIBFile's checks and answers a block of the info header and colour table, with
// *banded set and the stream at the pixels; it answers none, with the stream back where
// it was, for anything ReadDIBFile refuses and for run-length and bit-field images
// (ReadDIBFile decodes those). DrawDIBFileRows then reads the pixels a band of rows at a time and draws them
// 1:1 into dc with the image's top-left at (left, top); false on a short read.
win32::HGLOBAL ReadDIBFileHeader(std::FILE* stream, bool* banded);
bool DrawDIBFileRows(win32::HDC dc, std::int32_t left, std::int32_t top, std::FILE* stream, win32::HGLOBAL header,
                     win32::HPALETTE palette);
bool ReadBMPFileHeader(std::FILE* stream, std::uint16_t* type, std::uint32_t rest[3], long* start);
// The info header and colour table of the stream's DIB; the stream is left at its pixels.
win32::HGLOBAL ReadDIBHeader(std::FILE* stream);
void GetDIBInfoHeader(win32::HGLOBAL dib, win32::BITMAPINFOHEADER* header);
