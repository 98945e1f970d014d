// Redraw buffers: a wire-frame window's off-screen copy of its drawing area. While
// a buffer is open, drawing of that window goes into the buffer and reaches the
// screen as copies of rectangles: an uncovered window is repaired by a copy, a long
// redraw shows its progress at the project's interval, and what is out of date is
// kept as a region so that an update redraws only that.
//
// Drawing: make the window the current port, BeginRedrawBufferDrawing (0 when the
// drawing now goes to the buffer), draw while reporting extents with
// AddRedrawBufferDirtyRect or AddRedrawBufferDirtyLine, FlushRedrawBuffer mode 0
// after each object of a long loop, and EndRedrawBufferDrawing when the begin
// answered 0. Invalidation goes through InvalidateViewRect.
//
// Results: 0 done, -1 not applicable in the buffer's state, negative memory errors.
#pragma once

#include <cstdint>

#include "model/redrawbuffer.h"
#include "toolbox/devices.h"
#include "toolbox/dialogs.h"
#include "toolbox/gworlds.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct WindowRecord;
struct EventRecord;

// Opens for the window's drawing rectangle; a failure shows alert 178 and leaves the
// buffer closed. Always 0.
std::int16_t OpenRedrawBuffer(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t ReopenRedrawBuffer(WindowRecord* window, RedrawBuffer* buffer);
void CheckRedrawBufferDepth(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t UpdateRedrawBufferColors(WindowRecord* window, RedrawBuffer* buffer);

std::int16_t BeginRedrawBufferDrawing(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t EndRedrawBufferDrawing(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t AddRedrawBufferDirtyRect(RedrawBuffer* buffer, const Rect* rect);
std::int16_t AddRedrawBufferDirtyLine(RedrawBuffer* buffer, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                      std::int32_t y2);
// InvalRect on the current port (the window), and the buffer learns it is out of date.
std::int16_t InvalidateViewRect(RedrawBuffer* buffer, const Rect* rect);
// The window's whole drawing rectangle, with its port made current for the time.
void InvalidateWindowDrawing(std::int16_t slot);
std::int16_t AddRedrawBufferInvalidRect(RedrawBuffer* buffer, const Rect* rect);
std::int16_t BeginRedrawBufferUpdate(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t EndRedrawBufferUpdate(WindowRecord* window, RedrawBuffer* buffer);
bool IsRedrawBufferComplete(WindowRecord* window, RedrawBuffer* buffer);
// Modes: 0 the dirty rectangle when the interval has passed and the screen is to
// follow, 1 the dirty rectangle, 2 the whole buffer, 3 the whole buffer through the
// invalid region.
std::int16_t FlushRedrawBuffer(GrafPtr port, RedrawBuffer* buffer, std::int16_t mode);

// The "Window Redraw Buffers" dialog (2999).
constexpr std::int16_t kRedrawBuffersDialog = 2999;
