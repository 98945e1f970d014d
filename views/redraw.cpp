#include "views/redraw.h"

#include <algorithm>

#include "shell/leastcalls.h"

std::vector<ViewCall>& RecordedInvalidations() {
  static std::vector<ViewCall> calls;
  return calls;
}

std::vector<ViewCall>& RecordedObjectErasures() {
  static std::vector<ViewCall> calls;
  return calls;
}

void AddRedrawBufferDirtyRect(RedrawBuffer* buffer, const win32::RECT* rect) {
  if (!buffer || !rect) return;
  if (!buffer->hasDirty) {
    buffer->dirty = *rect;
    buffer->hasDirty = true;
    return;
  }
  buffer->dirty.left = std::min(buffer->dirty.left, rect->left);
  buffer->dirty.top = std::min(buffer->dirty.top, rect->top);
  buffer->dirty.right = std::max(buffer->dirty.right, rect->right);
  buffer->dirty.bottom = std::max(buffer->dirty.bottom, rect->bottom);
}

void InvalidateViewRect(RedrawBuffer*, const win32::RECT* rect) {
  RecordedInvalidations().push_back({-1, -1, rect ? *rect : win32::RECT{}});
}

void EraseObjectArea(std::int16_t slot, std::int32_t object) {
  RecordedObjectErasures().push_back({slot, object, {}});
}

std::int16_t OpenRedrawBuffer(WindowRecord*, RedrawBuffer*) {
  RecordLeastCall("OpenRedrawBuffer");
  return 0;
}
void CheckRedrawBufferDepth(WindowRecord*, RedrawBuffer*) { RecordLeastCall("CheckRedrawBufferDepth"); }
std::int16_t BeginRedrawBufferDrawing(WindowRecord*, RedrawBuffer*) {
  RecordLeastCall("BeginRedrawBufferDrawing");
  return -1;
}
std::int16_t EndRedrawBufferDrawing(WindowRecord*, RedrawBuffer*) {
  RecordLeastCall("EndRedrawBufferDrawing");
  return -1;
}
std::int16_t BeginRedrawBufferUpdate(WindowRecord*, RedrawBuffer*) {
  RecordLeastCall("BeginRedrawBufferUpdate");
  return -1;
}
std::int16_t EndRedrawBufferUpdate(WindowRecord*, RedrawBuffer*) {
  RecordLeastCall("EndRedrawBufferUpdate");
  return -1;
}
bool IsRedrawBufferComplete(WindowRecord*, RedrawBuffer*) { return false; }
std::int16_t FlushRedrawBuffer(win32::HWND, RedrawBuffer*, std::int16_t) {
  RecordLeastCall("FlushRedrawBuffer");
  return -1;
}
