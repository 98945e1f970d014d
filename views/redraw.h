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

void AddRedrawBufferDirtyRect(RedrawBuffer* buffer, const win32::RECT* rect);
void InvalidateViewRect(RedrawBuffer* buffer, const win32::RECT* rect);
void EraseObjectArea(std::int16_t slot, std::int32_t object);

struct ViewCall {
  std::int16_t slot;  // -1 for the buffer calls
  std::int32_t object;
  win32::RECT rect;
};
std::vector<ViewCall>& RecordedInvalidations();
std::vector<ViewCall>& RecordedObjectErasures();
