/*
 * Gives a window an off-screen drawing world with the same coordinates as its drawing rectangle,
 * redirects drawing into it and copies changed pixels back. Two records steer the copying: a dirty
 * rectangle that grows while drawing is redirected, and a region of out-of-date pixels that an
 * update works off. FlushRedrawBuffer does the copying to the screen, and the calls that end
 * drawing or an update go through it. Flag bits hold the state, so a Begin must be matched by its
 * End before the same Begin works again, and a call that doesn't fit the state answers -1.
 */
#include "views/redraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/windowservices.h"
#include "model/colors.h"
#include "model/windows.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/rect.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"

namespace {

constexpr std::int16_t kNoBufferAlert = 178;
constexpr std::int16_t kEightBitBuffer = 8;

// A null region counts as empty. A failed query doesn't, because GetRgnBox then answers ERROR and
// not NULLREGION.
bool RegionEmpty(RgnHandle region) {
  Rect box;
  return !region || win32::GetRgnBox(region, &box) == win32::NULLREGION;
}

// When the temporary region can't be made, the target simply keeps its old area. The temporary
// belongs to this function and is deleted here.
void UniteRect(RgnHandle region, const Rect* rect) {
  win32::HRGN r = win32::CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
  if (!r) return;
  win32::CombineRgn(region, region, r, win32::RGN_OR);
  win32::DeleteObject(r);
}

void SubtractRect(RgnHandle region, const Rect* rect) {
  win32::HRGN r = win32::CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
  if (!r) return;
  win32::CombineRgn(region, region, r, win32::RGN_DIFF);
  win32::DeleteObject(r);
}

WindowPtr PortOf(const WindowRecord* window) { return window ? window->window : nullptr; }

// Depth of the deepest screen under the window's drawing rectangle, else what the
// colour palettes recorded.
std::int16_t ScreenDepthUnderRect(WindowRecord* window) {
  Rect r = window->drawingRect;
  if (WindowPtr port = PortOf(window)) {
    GrafPtr saved;
    GetPort(&saved);
    SetPort(port);
    // LocalToGlobal converts through the current port, so the window's port must be current for
    // both corners. Without a window the rectangle is used as it stands.
    Point a{r.left, r.top}, b{r.right, r.bottom};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    SetPort(saved);
    r = Rect{a.h, a.v, b.h, b.v};
  }
  GDHandle device = GetMaxDevice(&r);
  return device ? GetDevicePixelDepth(device) : gWindowScreenDepth;
}

// The colour table's palette takes precedence; the window's own is asked for only without one. The
// result can be null, which callers have to allow for.
PaletteHandle PaletteOf(const WindowRecord* window) {
  if (window->colorTable && window->colorTable->palette) return window->colorTable->palette;
  return PortOf(window) ? GetPalette(PortOf(window)) : nullptr;
}

// The caller owns the returned handle and must dispose of it. MemError is read after the
// conversion, so a failure there also ends in null.
CTabHandle TableFromPalette(PaletteHandle palette) {
  auto table = reinterpret_cast<CTabHandle>(NewHandle(CTabBytes(256)));
  if (!table) return nullptr;
  if (palette) Palette2CTab(palette, table);
  if (MemError() != 0) {
    DisposeHandle(reinterpret_cast<Handle>(table));
    return nullptr;
  }
  return table;
}

void ShowNoBufferAlert(const WindowRecord* window) {
  Str255 title{0};
  if (WindowPtr port = PortOf(window)) GetWTitle(port, title);
  const unsigned char empty[1] = {0};
  ParamText(title, empty, empty, empty);
  ShowAlert(kNoBufferAlert, 0);
}

// The buffer's world: pixels at the buffer depth over the bounds, with the window's
// palette. False, with nothing left behind, when it cannot be made.
bool NewRedrawBufferWorld(WindowRecord* window, RedrawBuffer* buffer) {
  // On success the new world is left as the current port, which lets OpenRedrawBuffer set its
  // clip. The caller therefore has to save the port beforehand and restore it afterwards.
  PaletteHandle palette = PaletteOf(window);
  CTabHandle table = TableFromPalette(palette);
  if (!table) return false;
  GWorldPtr world = nullptr;
  bool made = NewGWorld(&world, buffer->bufferDepth, &buffer->bounds, table, nullptr, 0) == 0 && world;
  DisposeHandle(reinterpret_cast<Handle>(table));
  if (!made) return false;
  SetGWorld(world, nullptr);
  LockPixels(GetGWorldPixMap(world));
  buffer->world = world;
  if (palette) {
    SetPalette(world, palette, 0);
    ActivatePalette(world);
  }
  return true;
}

// A null buffer counts as closed, so windows without a buffer can pass through the calls below.
bool Open(const RedrawBuffer* buffer) { return buffer && (buffer->flags & kBufferOpen); }

}  // namespace

std::int16_t OpenRedrawBuffer(WindowRecord* window, RedrawBuffer* buffer) {
  if (!window || !buffer) return 0;
  // Opening an open buffer starts over: the old world and regions are closed first, since the
  // fields are overwritten below.
  if (Open(buffer)) CloseRedrawBuffer(buffer);
  CGrafPtr savedPort;
  win32::HDC savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  buffer->bounds = window->drawingRect;
  buffer->screenDepth = ScreenDepthUnderRect(window);
  buffer->settings = window->redrawSettings;
  bool match = buffer->settings && (buffer->settings->flags & kRedrawMatchDepth);
  buffer->bufferDepth = match ? buffer->screenDepth : kEightBitBuffer;
  buffer->savedVisible = NewRgn();
  buffer->invalid = NewRgn();
  buffer->flushed = NewRgn();
  bool regions = buffer->savedVisible && buffer->invalid && buffer->flushed;
  bool opened = regions && !win32::IsRectEmpty(&buffer->bounds) && NewRedrawBufferWorld(window, buffer);
  if (opened) {
    buffer->flags = kBufferOpen;
    // Nothing has been drawn into the new world yet, so its whole area starts as out of date.
    win32::SetRectRgn(buffer->invalid, buffer->bounds.left, buffer->bounds.top, buffer->bounds.right,
                      buffer->bounds.bottom);
    ClipRect(&buffer->bounds);
  }
  SetGWorld(savedPort, nullptr);
  if (!opened) {
    // MemError tells of the latest memory call, so it is read before the clean-up makes more of
    // them.
    bool memoryFailed = !regions && MemError() != 0;
    CloseRedrawBuffer(buffer);
    buffer->flags = 0;
    if (regions || memoryFailed) ShowNoBufferAlert(window);
  }
  return 0;
}

std::int16_t ReopenRedrawBuffer(WindowRecord* window, RedrawBuffer* buffer) {
  if (!Open(buffer)) return -1;
  CloseRedrawBuffer(buffer);
  OpenRedrawBuffer(window, buffer);
  return 0;
}

// Reopening throws the pixels away, so it happens only when the depth needed really changes.
// Without depth matching the need stays at 8: a screen going from 8 to 32 bits is just recorded.
void CheckRedrawBufferDepth(WindowRecord* window, RedrawBuffer* buffer) {
  if (!Open(buffer)) return;
  std::int16_t depth = ScreenDepthUnderRect(window);
  if (depth == buffer->screenDepth) return;
  buffer->screenDepth = depth;
  bool match = buffer->settings && (buffer->settings->flags & kRedrawMatchDepth);
  std::int16_t needed = match ? depth : kEightBitBuffer;
  if (needed != buffer->bufferDepth) ReopenRedrawBuffer(window, buffer);
}

std::int16_t UpdateRedrawBufferColors(WindowRecord* window, RedrawBuffer* buffer) {
  if (!Open(buffer)) return -1;
  PaletteHandle palette = PaletteOf(window);
  if (CTabHandle table = TableFromPalette(palette)) {
    CGrafPtr savedPort;
    win32::HDC savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    // UpdateGWorld may move or replace the pixels and even the world, hence the unlock before, the
    // lock after and the world passed by address.
    UnlockPixels(GetGWorldPixMap(buffer->world));
    UpdateGWorld(&buffer->world, buffer->bufferDepth, &buffer->bounds, table, nullptr, clipPix);
    LockPixels(GetGWorldPixMap(buffer->world));
    SetGWorld(savedPort, nullptr);
    DisposeHandle(reinterpret_cast<Handle>(table));
  }
  if (palette) {
    SetPalette(buffer->world, palette, 0);
    ActivatePalette(buffer->world);
  }
  return 0;
}

std::int16_t BeginRedrawBufferDrawing(WindowRecord* window, RedrawBuffer* buffer) {
  // A second redirect is refused because it would overwrite savedPort with the buffer's own world,
  // and the way back to the window would be lost.
  if (!Open(buffer) || (buffer->flags & kBufferRedirected) || !window || window->displayMode != 0) return -1;
  GetGWorld(&buffer->savedPort, &buffer->savedDevice);
  buffer->flags = static_cast<std::int16_t>(buffer->flags | kBufferRedirected);
  LockPixels(GetGWorldPixMap(buffer->world));
  SetGWorld(buffer->world, nullptr);
  return 0;
}

std::int16_t EndRedrawBufferDrawing(WindowRecord*, RedrawBuffer* buffer) {
  if (!Open(buffer) || !(buffer->flags & kBufferRedirected)) return -1;
  // savedPort is the port that was current at the begin call, so that one has to be the window for
  // the pixels to arrive there.
  if (buffer->dirty) FlushRedrawBuffer(buffer->savedPort, buffer, 1);
  buffer->flags = static_cast<std::int16_t>(buffer->flags & ~kBufferRedirected);
  SetGWorld(buffer->savedPort, buffer->savedDevice);
  return 0;
}

std::int16_t AddRedrawBufferDirtyRect(RedrawBuffer* buffer, const Rect* rect) {
  if (!Open(buffer) || !(buffer->flags & kBufferRedirected) || !rect) return -1;
  // One bounding rectangle is kept, not a list: 10,10,20,20 joined with 50,50,60,60 becomes
  // 10,10,60,60, and the area between is copied too.
  Rect& d = buffer->dirtyRect;
  d.left = std::min(d.left, rect->left);
  d.top = std::min(d.top, rect->top);
  d.right = std::max(d.right, rect->right);
  d.bottom = std::max(d.bottom, rect->bottom);
  buffer->dirty = 1;
  return 0;
}

std::int16_t AddRedrawBufferDirtyLine(RedrawBuffer* buffer, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                      std::int32_t y2) {
  // The margin gives level and upright lines an area: from (10,5) to (40,5) the rectangle is
  // 9,4,41,6. Without it the height would be 0 and the flush would skip the line.
  Rect r{std::min(x1, x2) - 1, std::min(y1, y2) - 1, std::max(x1, x2) + 1, std::max(y1, y2) + 1};
  return AddRedrawBufferDirtyRect(buffer, &r);
}

std::int16_t AddRedrawBufferInvalidRect(RedrawBuffer* buffer, const Rect* rect) {
  // Refused during an update, because EndRedrawBufferUpdate empties the region and the addition
  // would be lost.
  if (!Open(buffer) || (buffer->flags & kBufferUpdating) || !rect) return -1;
  UniteRect(buffer->invalid, rect);
  return 0;
}

std::int16_t InvalidateViewRect(RedrawBuffer* buffer, const Rect* rect) {
  // The window is invalidated even when the buffer is closed and the result is -1.
  if (rect) InvalRect(rect);
  return AddRedrawBufferInvalidRect(buffer, rect);
}

std::int16_t BeginRedrawBufferUpdate(WindowRecord*, RedrawBuffer* buffer) {
  if (!Open(buffer) || (buffer->flags & kBufferUpdating)) return -1;
  // With the invalid region as the world's visible region, drawing touches only out-of-date
  // pixels. It is a copy, so flushes can shrink the invalid region meanwhile without narrowing the
  // drawing.
  win32::CombineRgn(buffer->savedVisible, GetPortVisRgn(buffer->world), nullptr, win32::RGN_COPY);
  win32::CombineRgn(GetPortVisRgn(buffer->world), buffer->invalid, nullptr, win32::RGN_COPY);
  win32::SetRectRgn(buffer->flushed, 0, 0, 0, 0);
  buffer->flags = static_cast<std::int16_t>(buffer->flags | kBufferUpdating);
  return 0;
}

std::int16_t EndRedrawBufferUpdate(WindowRecord* window, RedrawBuffer* buffer) {
  if (!Open(buffer) || !(buffer->flags & kBufferUpdating)) return -1;
  WindowPtr port = PortOf(window);
  if (port) {
    // What remains to be copied is the window's visible part less what flushes have shown during
    // the update, cut to the drawing rectangle. The region then serves as the mask of the mode 3
    // copy.
    win32::CombineRgn(buffer->invalid, GetPortVisRgn(port), buffer->flushed, win32::RGN_DIFF);
    win32::HRGN drawing = win32::CreateRectRgn(window->drawingRect.left, window->drawingRect.top,
                                               window->drawingRect.right, window->drawingRect.bottom);
    if (drawing) {
      win32::CombineRgn(buffer->invalid, buffer->invalid, drawing, win32::RGN_AND);
      win32::DeleteObject(drawing);
    }
    if (!RegionEmpty(buffer->invalid)) FlushRedrawBuffer(port, buffer, 3);
  }
  buffer->flags = static_cast<std::int16_t>(buffer->flags & ~kBufferUpdating);
  win32::SetRectRgn(buffer->invalid, 0, 0, 0, 0);
  win32::CombineRgn(GetPortVisRgn(buffer->world), buffer->savedVisible, nullptr, win32::RGN_COPY);
  return 0;
}

bool IsRedrawBufferComplete(WindowRecord*, RedrawBuffer* buffer) {
  return Open(buffer) && buffer->dirty == 0 && RegionEmpty(buffer->invalid);
}

std::int16_t FlushRedrawBuffer(GrafPtr port, RedrawBuffer* buffer, std::int16_t mode) {
  if (!Open(buffer)) return -1;
  std::int64_t now = TickCount64();
  if (mode == 0) {
    if (!buffer->settings || !(buffer->settings->flags & kRedrawUpdateScreen)) return -1;
    // Too early means -1 with the dirty rectangle kept, so skipped flushes add up and the next one
    // shows them together.
    if (now <= buffer->nextFlush) return -1;
  }
  Rect r = buffer->bounds;
  if (mode == 0 || mode == 1) {
    const Rect& d = buffer->dirtyRect;
    r = Rect{std::max(d.left, r.left), std::max(d.top, r.top), std::min(d.right, r.right),
             std::min(d.bottom, r.bottom)};
  }
  if (port && r.left < r.right && r.top < r.bottom) {
    CGrafPtr savedPort;
    win32::HDC savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    SetBlackOnWhite();
    // Source and destination rectangles are the same because the world was made with the window's
    // coordinates. CopyBits tints with the port's colours, so black on white is set first.
    CopyBits(buffer->world, port, &r, &r, srcCopy, mode == 3 ? buffer->invalid : nullptr);
    SetGWorld(savedPort, savedDevice);
    if (buffer->flags & kBufferUpdating) {
      SubtractRect(buffer->invalid, &r);
      UniteRect(buffer->flushed, &r);
    }
  }
  // The dirty record is cleared even when nothing was copied, as with a null port or a rectangle
  // outside the bounds.
  buffer->dirtyRect = kEmptyDirty;
  buffer->dirty = 0;
  std::int32_t interval = buffer->settings ? buffer->settings->interval : gRedrawDefaults.interval;
  // The wait is at least 1: with interval 0 and a flush at 1000, a mode 0 call at 1001 is still
  // refused and one at 1002 goes through.
  buffer->nextFlush = now + std::max<std::int32_t>(interval, 1);
  return 0;
}

void InvalidateWindowDrawing(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[slot];
  if (!w.window) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  SetPort(saved);
}
