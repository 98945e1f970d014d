/*
 * Runs mouse drags that draw in exclusive-or and hands back what was marked, and copies a marked
 * part of a window to the clipboard. Each tracker holds a DragFeedback for the length of its loop,
 * which turns off cursor preview and, for some, object snapping, and restores them at the end of
 * the block. Inside the loop the shape at the last position is drawn again to erase it before the
 * new one is drawn, so the remembered position must match the screen.
 */
#include "input/screendrag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "input/toolinput.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/gdi.h"
#include "platform/win32/memory.h"
#include "render/renderscene.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/drawhelpers.h"
#include "views/extcursor.h"
#include "views/feedback.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

std::uint8_t gScreenDragActive = 0;

namespace {

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

void Frame(const Rect& r) {
  HookMoveTo(r.left, r.top);
  HookLineTo(r.right, r.top);
  HookLineTo(r.right, r.bottom);
  HookLineTo(r.left, r.bottom);
  HookLineTo(r.left, r.top);
}

void XorPen() {
  PenMode(2);
  PmForeColor(1);
}

void SmallX(std::int32_t x, std::int32_t y) {
  HookMoveTo(x + 4, y + 4);
  HookLineTo(x - 4, y - 4);
  HookMoveTo(x - 4, y + 4);
  HookLineTo(x + 4, y - 4);
}

// The right and bottom edges are outside: a rectangle from 0 to 100 takes 99 but not 100.
bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// The part of the current window's drawing area no floating palette covers.
bool InUncoveredDrawingArea(const WindowRecord& w, Point p) {
  UpdatePaletteClipRegion();
  // Without a usable region the whole drawing rectangle counts, parts under palettes included.
  if (gDrawingAreaRegion && !EmptyRgn(gDrawingAreaRegion)) return win32::PtInRegion(gDrawingAreaRegion, p.h, p.v) != 0;
  return InRect(w.drawingRect, p);
}

// Switches off the cursor feedback and object snapping of a window for a drag, and back.
struct DragFeedback {
  std::int16_t window;
  std::int16_t objectSnap;
  std::int16_t axisFlags;
  std::uint8_t cursorFlags;
  bool snapOff;

  // Must live as long as the drag. gScreenDragActive is a flag and not a count, so two of these
  // must not overlap: the end of one would clear it for the other.
  DragFeedback(std::int16_t slot, bool snap) : window(slot), snapOff(snap) {
    WindowRecord& w = gWindowRecords[slot];
    objectSnap = w.objectSnap;
    axisFlags = w.viewWords[kAxisFlagsWord];
    cursorFlags = gExtendedCursorFlags;
    if (snapOff) w.objectSnap = 0;
    w.viewWords[kAxisFlagsWord] = static_cast<std::int16_t>(axisFlags & ~kShowCursorPreview);
    ShowExtendedCursor(1);
    gScreenDragActive = 1;
  }
  ~DragFeedback() {
    WindowRecord& w = gWindowRecords[window];
    if (snapOff) w.objectSnap = objectSnap;
    w.viewWords[kAxisFlagsWord] = axisFlags;
    gExtendedCursorFlags = cursorFlags;
    ShowExtendedCursor(0);
    gScreenDragActive = 0;
  }
};

}  // namespace

std::int16_t TrackScreenRectangle(std::int16_t window, Rect* rectOut, std::int16_t insideOnly) {
  if (!ValidSlot(window) || !gWindowRecords[window].window) return 0;
  DimPaletteTool(5, -1, 1, 1);
  DimPaletteTool(0, -1, 1, 1);
  bool cancelled = false;
  int clicks = 0;
  Rect rect{0, 0, 0, 0};
  Point first{0, 0}, last{-32768, -32768};
  {
    DragFeedback feedback(window, true);
    GrafPtr saved = CurrentPort();
    while (clicks < 2 && !cancelled) {
      Point where{};
      const std::int16_t r = TrackToolInput(window, 0, 1, gToolInputKind, &where, nullptr, nullptr);
      // Escape only beeps: the rectangle is given by two clicks; a changed view ends it.
      if (r == kInputCancelled) {
        SysBeep(1);
        continue;
      }
      if (r == kInputViewChanged) {
        SysBeep(1);
        cancelled = true;
        break;
      }
      if (r != kInputPoint && r != kInputOtherShape) continue;
      WindowRecord& w = gWindowRecords[window];
      bool clicked = gClickCount != 0;
      // With insideOnly a first click outside the uncovered area cancels, while a second one
      // outside the drawing area is taken as a plain move and the drag goes on.
      if (clicked && insideOnly) {
        if (clicks == 0 && !InUncoveredDrawingArea(w, where)) {
          cancelled = true;
          break;
        }
        if (clicks == 1 && !InRect(w.drawingRect, where)) clicked = false;
      }
      if (!clicked && clicks == 0) continue;
      // An unmoved mouse needs no new frame, but a click must still pass in order to be counted.
      if (!clicked && where.h == last.h && where.v == last.v) continue;
      SetPort(w.window);
      XorPen();
      if (clicked && clicks == 0) {
        first = where;
        // A frame of no size is drawn at once, so that the erase at the next event has something
        // to cancel.
        rect = Rect{where.h, where.v, where.h, where.v};
        Frame(rect);
      } else {
        Frame(rect);
        // The corners are put in order: a first click at (50, 40) and the mouse at (20, 90) give
        // left 20, top 40, right 50, bottom 90.
        rect = Rect{std::min(first.h, where.h), std::min(first.v, where.v), std::max(first.h, where.h),
                    std::max(first.v, where.v)};
        Frame(rect);
      }
      PenNormal();
      last = where;
      if (clicked) ++clicks;
    }
    // Once a first click was made, the last frame is still on the screen, after a cancel too.
    if (clicks > 0) {
      SetPort(gWindowRecords[window].window);
      XorPen();
      Frame(rect);
      PenNormal();
    }
    if (saved) SetPort(saved);
  }
  DimPaletteTool(5, -1, -1, 1);
  DimPaletteTool(0, -1, -1, 1);
  // Also written on a cancel, so the caller must go by the result and not by the rectangle.
  if (rectOut) *rectOut = rect;
  return cancelled || clicks < 2 ? 0 : 1;
}

void DrawZoomBox(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t mouseX, std::int32_t mouseY,
                 double aspectX, double aspectY, std::int16_t cornerMode, Rect* rectOut) {
  if (!ValidSlot(window)) return;
  // The frame follows from the arguments alone, so a second call with the same ones erases it.
  const std::int32_t dx = mouseX - x, dy = mouseY - y;
  Rect r{};
  if (cornerMode) {
    // From x = 100, the mouse at 130 gives left 100 and right 131; the mouse at 70 gives left 70
    // and right 100.
    const std::int32_t width = dx > 0 ? dx + 1 : std::abs(dx), height = dy > 0 ? dy + 1 : std::abs(dy);
    r.left = dx >= 0 ? x : mouseX;
    r.top = dy >= 0 ? y : mouseY;
    r.right = r.left + width;
    r.bottom = r.top + height;
    Frame(r);
    SmallX(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
  } else {
    // The larger mouse distance sets the size and the aspects the shape: 40 across and 10 down
    // with aspects 1 and 0.5 give half sizes of 40 and 20.
    const double s = std::max(std::abs(dx), std::abs(dy));
    const std::int32_t hw = ClampToInteger<std::int32_t>(std::floor(s * aspectX + 0.5));
    const std::int32_t hh = ClampToInteger<std::int32_t>(std::floor(s * aspectY + 0.5));
    r = Rect{x - hw, y - hh, x + hw, y + hh};
    Frame(r);
  }
  if (rectOut) *rectOut = r;
}

std::int16_t TrackZoomBox(std::int16_t window, std::int32_t x, std::int32_t y, ModelPoint* centreOut,
                          double* scaleOut, std::int16_t cornerMode, std::int16_t showPrompt) {
  if (!ValidSlot(window) || !gWindowRecords[window].window) return 0;
  GrafPtr saved = CurrentPort();
  WindowRecord& w = gWindowRecords[window];
  SetPort(w.window);
  Point release{x, y};
  Rect box{x, y, x, y};
  {
    DragFeedback feedback(window, false);
    XorPen();
    if (showPrompt) ShowToolPrompt(-1, -1);
    SetPort(w.window);
    XorPen();
    if (!cornerMode) SmallX(x, y);
    const double vw = w.viewRect[2] - w.viewRect[0], vh = w.viewRect[3] - w.viewRect[1];
    // The longer side of the view gets 1 and the other its share: a view 200 wide and 100 high
    // gives 1 and 0.5. An empty view falls back to 1 and 1.
    const double aspectX = vh > vw && vh > 0 ? vw / vh : 1, aspectY = vh > vw || vw <= 0 ? 1 : vh / vw;
    ModelPoint press{0, 0, 0};
    WindowToViewPoint(window, x, y, &press);
    // The box stands where the cursor would.
    SetCursorVisible(0);
    bool shown = false;
    Point lastMouse{x, y};
    while (StillDown()) {
      Point m{};
      GetMouse(&m);
      if (shown && m.h == lastMouse.h && m.v == lastMouse.v) {
        // Nothing to draw until the mouse moves or is let go.
        IdleWait();
        continue;
      }
      // Erases at the old mouse position; box is filled by the second call, so it matches the
      // frame now shown.
      if (shown) DrawZoomBox(window, x, y, lastMouse.h, lastMouse.v, aspectX, aspectY, cornerMode, nullptr);
      DrawZoomBox(window, x, y, m.h, m.v, aspectX, aspectY, cornerMode, &box);
      shown = true;
      lastMouse = m;
    }
    GetMouse(&release);
    if (shown) DrawZoomBox(window, x, y, lastMouse.h, lastMouse.v, aspectX, aspectY, cornerMode, nullptr);
    // At least 1, because both are divisors below.
    const double drawW = std::max<double>(1, w.drawingRect.right - w.drawingRect.left);
    const double drawH = std::max<double>(1, w.drawingRect.bottom - w.drawingRect.top);
    ModelPoint centre = press;
    double scale = 0;
    if (cornerMode) {
      // The larger ratio is taken so that the whole box fits: 200 by 50 in an area of 800 by 400
      // gives max(0.25, 0.125) = 0.25.
      scale = std::max((box.right - box.left) / drawW, (box.bottom - box.top) / drawH);
      WindowToViewPoint(window, (box.left + box.right) / 2, (box.top + box.bottom) / 2, &centre);
    } else {
      scale = (box.right - box.left) / drawW;
    }
    centre.z = 0;
    if (centreOut) *centreOut = centre;
    if (scaleOut) *scaleOut = scale;
    if (!cornerMode) SmallX(x, y);
    SetCursorVisible(1);
    PenNormal();
    gLastClickPoint = gPreviousClickPoint;
  }
  if (saved) SetPort(saved);
  // A release within 2 pixels of the press in both directions counts as a click. centreOut and
  // scaleOut are filled in even then.
  return std::abs(release.h - x) <= 2 && std::abs(release.v - y) <= 2 ? 0 : 1;
}

std::int16_t TrackPanLine(std::int16_t window, std::int32_t x, std::int32_t y, Point* pointOut,
                          std::int16_t showPrompt) {
  if (!ValidSlot(window) || !gWindowRecords[window].window) return 0;
  GrafPtr saved = CurrentPort();
  WindowRecord& w = gWindowRecords[window];
  bool cancelled = false;
  Point last{x, y};
  {
    DragFeedback feedback(window, true);
    SetPort(w.window);
    XorPen();
    DrawWindowCross(window, x, y, 5, 2);
    if (showPrompt) ShowToolPrompt(-1, -1);
    bool shown = false;
    while (StillDown()) {
      Point where{};
      const std::int16_t r = TrackToolInput(window, 0, 0, gToolInputKind, &where, nullptr, nullptr);
      SetPort(w.window);
      XorPen();
      // cancelled reflects just the latest answer: a point that arrives before the release clears
      // it again.
      if (r != kInputPoint) {
        SysBeep(1);
        cancelled = true;
        continue;
      }
      cancelled = false;
      if (shown && where.h == last.h && where.v == last.v) {
        // Nothing to draw until the mouse moves or is let go.
        IdleWait();
        continue;
      }
      if (shown) {
        HookMoveTo(x, y);
        HookLineTo(last.h, last.v);
      }
      HookMoveTo(x, y);
      HookLineTo(where.h, where.v);
      shown = true;
      last = where;
    }
    SetPort(w.window);
    XorPen();
    if (shown) {
      HookMoveTo(x, y);
      HookLineTo(last.h, last.v);
    }
    DrawWindowCross(window, x, y, 5, 2);
    PenNormal();
  }
  // A press released at once gives the press point and still returns 1, unlike TrackZoomBox. A
  // cancel writes the point too.
  if (pointOut) *pointOut = last;
  if (saved) SetPort(saved);
  if (cancelled) return 0;
  gLastClickPoint = gPreviousClickPoint;
  InvalidateRulers(window, 2);
  return 1;
}

void RubberBandImageInput(std::int16_t window, Rect* rect, std::int16_t) {
  Rect r{};
  // The tracker erases its frame before it returns, so the frame is not in the copied pixels.
  if (!TrackScreenRectangle(window, &r, 1)) return;
  if (rect) *rect = r;
  const std::int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return;
  WindowRecord& w = gWindowRecords[window];
  win32::HDC source = win32::GetDC(w.window);
  if (!source) return;
  win32::HDC memory = win32::CreateCompatibleDC(source);
  win32::HBITMAP bitmap = win32::CreateCompatibleBitmap(source, width, height);
  // If one of the two could not be made, the other is still released at the end.
  if (memory && bitmap) {
    win32::HGDIOBJ old = win32::SelectObject(memory, bitmap);
    win32::BitBlt(memory, 0, 0, width, height, source, r.left, r.top, win32::SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context.
    win32::SelectObject(memory, old);
    // A 32-bit DIB: the header and the rows, bottom row first.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Rows of 4-byte pixels need no padding: 100 by 50 gives 40 + 400 * 50 = 20040 bytes.
    const std::size_t bytes = sizeof(win32::BITMAPINFOHEADER) + rowBytes * static_cast<std::size_t>(height);
    // The clipboard requires movable global memory.
    win32::HGLOBAL block = win32::GlobalAlloc(win32::GMEM_MOVEABLE, bytes);
    if (block) {
      auto* base = static_cast<unsigned char*>(win32::GlobalLock(block));
      win32::BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(win32::BITMAPINFOHEADER);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = 0;
      info.bmiHeader.biSizeImage = static_cast<win32::DWORD>(rowBytes * height);
      // The pixels go straight behind the header's place. The header is copied after the call
      // because GetDIBits may fill in fields of info.
      win32::GetDIBits(memory, bitmap, 0, height, base + sizeof(win32::BITMAPINFOHEADER), &info, 0);
      std::memcpy(base, &info.bmiHeader, sizeof info.bmiHeader);
      win32::GlobalUnlock(block);
      if (win32::OpenClipboard(w.window)) {
        win32::EmptyClipboard();
        // On success the system owns the block and it must not be freed here; on failure it still
        // belongs to this function.
        if (!win32::SetClipboardData(win32::CF_DIB, block)) win32::GlobalFree(block);
        win32::CloseClipboard();
      } else {
        win32::GlobalFree(block);
      }
    }
  }
  if (bitmap) win32::DeleteObject(bitmap);
  if (memory) win32::DeleteDC(memory);
  win32::ReleaseDC(w.window, source);
}

void InstallRenderRegionTracking() {
  gRenderRegionTracking.Install({.trackScreenRectangle = TrackScreenRectangle});
}
