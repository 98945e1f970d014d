// Redraw buffers and view invalidation, in their least form until the views
// land: a buffer only gathers its dirty rectangle, and erasing and
// invalidation are recorded so that tests can see them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

struct RedrawBuffer {
  win32::RECT dirty;
  bool hasDirty;
};

struct WindowRecord;

void AddRedrawBufferDirtyRect(RedrawBuffer* buffer, const win32::RECT* rect);

// The buffers stay closed in this form: drawing is never redirected, an update is
// never taken over and a buffer is never complete (the calls are recorded,
// shell/leastcalls.h).
std::int16_t OpenRedrawBuffer(WindowRecord* window, RedrawBuffer* buffer);
void CheckRedrawBufferDepth(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t BeginRedrawBufferDrawing(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t EndRedrawBufferDrawing(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t BeginRedrawBufferUpdate(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t EndRedrawBufferUpdate(WindowRecord* window, RedrawBuffer* buffer);
bool IsRedrawBufferComplete(WindowRecord* window, RedrawBuffer* buffer);
std::int16_t FlushRedrawBuffer(win32::HWND port, RedrawBuffer* buffer, std::int16_t mode);
void InvalidateViewRect(RedrawBuffer* buffer, const win32::RECT* rect);
void EraseObjectArea(std::int16_t slot, std::int32_t object);

struct ViewCall {
  std::int16_t slot;  // -1 for the buffer calls
  std::int32_t object;
  win32::RECT rect;
};
std::vector<ViewCall>& RecordedInvalidations();
std::vector<ViewCall>& RecordedObjectErasures();
