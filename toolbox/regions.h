// Regions: the shapes the application clips to, tests, paints and frames, and records
// from its own line and frame drawing between OpenRgn and CloseRgn.
//
// A region is a platform region; the application also combines, tests, moves, paints
// and deletes regions with the platform's own calls. Region coordinates are those of
// the port the region is used with.
#pragma once

#include <cstdint>

#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"

// Where the region recorders collect shapes; made by the first NewRgn.
extern RgnHandle gRgnAccumulator;

RgnHandle NewRgn();
void OpenRgn();
void CloseRgn(RgnHandle region);
bool EmptyRgn(RgnHandle region);
void RectRgn(RgnHandle region, const Rect* rect);
Rect GetRegionBounds(RgnHandle region);
void EraseRgn(RgnHandle region);
void FillRgn(RgnHandle region, const Pattern* pattern);
void FillCRgn(RgnHandle region, PixPatHandle pattern);
// Draws the border with the current fill: side strokes pnSize.h wide, top and bottom
// strokes pnSize.v high.
void FrameRgn(RgnHandle region);
void DisposeDrawingObject(win32::HGDIOBJ object);

// The recorders OpenRgn installs in the drawing hooks; nothing is drawn while they are.
win32::BOOL RecordRgnMoveTo(win32::HDC dc, int h, int v, win32::LPPOINT previous);
win32::BOOL RecordRgnLineTo(win32::HDC dc, int h, int v);
void RecordRgnRect(const Rect* rect);
void RecordRgnPoly(PolyHandle poly);
void RecordRgnRoundRect(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void RecordRgnRgn(RgnHandle region);
