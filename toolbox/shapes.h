// Shapes on the current port: rectangles, ovals and rounded rectangles framed, painted,
// erased and filled; scrolling; polygons recorded from the application's line calls;
// and CopyBits between ports, offscreen worlds and windows.
//
// A Rect covers the pixels left .. right - 1 and top .. bottom - 1. Outlines lie inside
// the shape's rectangle and every edge is as thick as the pen's width.
#pragma once

#include <cstdint>

#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"

// The point list OpenPoly or OpenRgn started last; cleared when that polygon is killed.
extern PolyHandle gRecordingPoly;

void FrameRect(const Rect* rect);
void PaintRect(const Rect* rect);
void EraseRect(const Rect* rect);
void FillRect(const Rect* rect, const Pattern* pattern);
void FrameRoundRect(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void PaintRoundRect(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void FrameOval(const Rect* rect);
void PaintOval(const Rect* rect);
// The uncovered part is neither erased nor invalidated; update (local coordinates) is
// set to it when given.
void ScrollRect(const Rect* rect, std::int16_t dh, std::int16_t dv, RgnHandle update);

// Polygons.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void FillCPoly(PolyHandle poly, PixPatHandle pattern);
// The recorders OpenPoly installs in the MoveTo and LineTo hooks. A point outside the
// 16-bit range, or one that finds no room, is dropped and the recorder answers 0.
win32::BOOL RecordPolyMoveTo(win32::HDC dc, int h, int v, win32::LPPOINT previous);
win32::BOOL RecordPolyLineTo(win32::HDC dc, int h, int v);
// Appends a point to the recording polygon (shared with the region recorders).
bool AppendRecordedPoint(int h, int v);
// A new empty polygon with room for four points; null without memory.
PolyHandle NewRecordingPoly();

// A port for CopyBits: a port itself (GetPortBitMap) or a world's pixel map
// (GetGWorldPixMap).
struct BitMapRef {
  BitMapRef(WindowPtr port) : handle(port) {}  // NOLINT: converts like the Macintosh BitMap*
  BitMapRef(win32::HGDIOBJ pixMap) : handle(pixMap) {}  // NOLINT
  const void* handle;
};

// Copies the source rectangle (source local coordinates) to the destination rectangle
// (destination local coordinates), scaling when the sizes differ. Modes: srcCopy,
// srcOr, srcXor, transparent (36) and ditherCopy (64, smoothed when scaled); any other
// copies. A mask region replaces the destination's clip for the copy; afterwards the
// clip is the rectangle of the clip box it had.
void CopyBits(BitMapRef source, BitMapRef destination, const Rect* sourceRect, const Rect* destRect,
              std::int16_t mode, RgnHandle mask);
