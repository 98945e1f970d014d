// Small services the views and the palettes share: the port's colours, off-screen
// worlds, the pen for rubber-band feedback drawn inverted over the model, the 2D
// clipping of a segment to a window's view rectangle, the nearest point of a
// segment to a point in a view, and disposal helpers that clear what they free.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct WindowRecord;

extern PixPatHandle gFeedbackPattern;
extern PixPatHandle gFeedbackPattern128;
extern PixPatHandle gFeedbackPattern129;
extern std::uint8_t gFeedbackUsesOpColor;
// Which end ClipSegmentToView moved.
extern std::uint8_t gClipMovedStart;
extern std::uint8_t gClipMovedEnd;

// HookMoveTo and HookLineTo, lines through the drawing hooks: toolbox/quickdraw.h.

// Black on white, as a copy of pixels needs.
void SetBlackOnWhite();
// Background palette entry 4, foreground the slot of the table's current colour.
void SetWindowColors(std::int16_t slot);
void NumberColorTableEntries(CTabHandle table);
// A world over the rectangle, cleared to the background; depth 0 or below takes the
// deepest screen's under the rectangle. 1, or 0 with the reference cleared.
std::int16_t NewOffscreenWorld(GWorldPtr* world, const Rect* rect, std::int16_t depth, std::int16_t rectIsGlobal);
void DisposeOffscreenWorld(GWorldPtr* world);
void InitCursorPreviewBuffer(std::int16_t slot);

void BeginFeedbackPen(WindowRecord* window, std::int16_t lowDepth);
void UseFeedbackPattern();
void FeedbackLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
void FeedbackLineTo(std::int32_t x, std::int32_t y);
void PenBlack();
void EndFeedbackPen();

// Clips the segment (x and y) to the view rectangle: 1 when a part is left.
std::int16_t ClipSegmentToView(std::int16_t slot, ModelPoint* p0, ModelPoint* p1);
// The point of the segment's line whose projection is the foot of the perpendicular
// from the view point; it may lie beyond the segment.
void NearestPointOnProjectedSegment(std::int16_t slot, const ModelPoint* view, const ModelPoint* a,
                                    const ModelPoint* b, ModelPoint* out);
// Whether part of the rectangle (local) is waiting to be updated.
std::int16_t RectNeedsUpdate(WindowPtr window, const Rect* rect);
void DisposeHandleAndClear(PicHandle* picture);
// Draws one of the cached pictures (views/viewstate.h) centred on the point, into the
// port given (a dialog or a palette); nothing for an index out of range or an empty slot.
void DrawCachedPicture(DialogPtr dialog, std::int16_t index, std::int16_t x, std::int16_t y);
void DeleteObjectAndClear(win32::HGDIOBJ* object);
