/*
 * Allocates, resets and frees redraw settings and redraw buffers. Both kinds start zeroed and then
 * get their initial values; a buffer's closed state comes from ClearRedrawBuffer, at creation and
 * again after closing.
 */
#include "model/redrawbuffer.h"

#include <cstring>

#include "platform/win32/gdi.h"
#include "toolbox/memory.h"

RedrawSettings gRedrawDefaults = kBuiltInRedrawDefaults;

namespace {

void DisposeRegion(RgnHandle* region) {
  if (*region) win32::DeleteObject(*region);
  *region = nullptr;
}

}  // namespace

void InitRedrawSettings(RedrawSettings* settings) { *settings = gRedrawDefaults; }

std::int16_t NewRedrawSettings(RedrawSettings** settings) {
  auto* s = reinterpret_cast<RedrawSettings*>(NewPtrClear(sizeof(RedrawSettings)));
  std::int16_t err = MemError();
  // A null result never returns 0, even if MemError reports none.
  if (!s) return err ? err : memFullErr;
  InitRedrawSettings(s);
  *settings = s;
  return 0;
}

void DisposeRedrawSettings(RedrawSettings** settings) {
  if (!settings || !*settings) return;
  DisposePtr(reinterpret_cast<Ptr>(*settings));
  *settings = nullptr;
}

// Forgets handles without freeing them, so an open buffer must go through CloseRedrawBuffer. The
// screen depth alone survives.
void ClearRedrawBuffer(RedrawBuffer* buffer) {
  std::int16_t screenDepth = buffer->screenDepth;
  std::memset(buffer, 0, sizeof *buffer);
  buffer->screenDepth = screenDepth;
  buffer->bufferDepth = -1;
  buffer->dirtyRect = kEmptyDirty;
}

std::int16_t NewRedrawBuffer(RedrawBuffer** buffer) {
  auto* b = reinterpret_cast<RedrawBuffer*>(NewPtrClear(sizeof(RedrawBuffer)));
  std::int16_t err = MemError();
  if (!b) return err ? err : memFullErr;
  ClearRedrawBuffer(b);
  *buffer = b;
  return 0;
}

std::int16_t DisposeRedrawBuffer(RedrawBuffer** buffer) {
  if (!buffer || !*buffer) return 0;
  CloseRedrawBuffer(*buffer);
  DisposePtr(reinterpret_cast<Ptr>(*buffer));
  *buffer = nullptr;
  return 0;
}

// Pixels are unlocked before their world is disposed. The settings are not freed here, only the
// buffer's pointer to them is dropped.
void CloseRedrawBuffer(RedrawBuffer* buffer) {
  if (!buffer) return;
  if (buffer->world) {
    UnlockPixels(GetGWorldPixMap(buffer->world));
    DisposeGWorld(buffer->world);
  }
  DisposeRegion(&buffer->savedVisible);
  DisposeRegion(&buffer->invalid);
  DisposeRegion(&buffer->flushed);
  ClearRedrawBuffer(buffer);
}
