/*
 * Draws QuickDraw shapes with GDI calls on the current port's device context, and does nothing
 * when there is none. Outlines are drawn with an empty brush and fills with an empty pen, each
 * selected only for the one call. Polygons are recorded: OpenPoly redirects the line hooks so that
 * moves and lines append points to one shared polygon, ClosePoly puts the normal hooks back, and
 * KillPoly frees the result. ScrollRect moves pixels within a port and reports what needs
 * redrawing, and CopyBits transfers between two ports with a transfer mode and an optional mask.
 */
#include "toolbox/shapes.h"

#include <limits>
#include <vector>

#include "toolbox/dibs.h"
#include "toolbox/qdprivate.h"

// The polygon that the recording hooks append to, or null. OpenPoly sets it and KillPoly clears it
// when that polygon is freed.
PolyHandle gRecordingPoly = nullptr;

namespace {

using win32::HDC;
using win32::HGDIOBJ;

// A null rectangle and one with its edges reversed count as empty too, so callers need no separate
// null check.
bool IsEmpty(const Rect* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Draws with a stock object selected in place of the pen or the fill for one call.
class Swap {
 public:
  // Keeps the object that was selected before, and the destructor puts it back. The Swap must
  // therefore end before a brush it selected is deleted.
  Swap(HDC dc, int stock) : dc_(dc), old_(win32::SelectObject(dc, win32::GetStockObject(stock))) {}
  Swap(HDC dc, HGDIOBJ object) : dc_(dc), old_(win32::SelectObject(dc, object)) {}
  ~Swap() {
    // A null old_ means the selection failed and there is nothing to put back.
    if (old_) win32::SelectObject(dc_, old_);
  }
  Swap(const Swap&) = delete;
  Swap& operator=(const Swap&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Copies the 16-bit style h, v points into the x, y array GDI takes. A null, unallocated or empty
// polygon gives an empty vector, which the drawing functions treat as nothing to draw.
std::vector<win32::POINT> PolyPoints(PolyHandle poly) {
  std::vector<win32::POINT> points;
  if (!poly || !poly->points || poly->polySize <= 0) return points;
  points.reserve(static_cast<std::size_t>(poly->polySize));
  for (int i = 0; i < poly->polySize; ++i) points.push_back(win32::POINT{poly->points[i].h, poly->points[i].v});
  return points;
}

bool FitsInt16(int value) {
  return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rectangles, ovals and rounded rectangles

void FrameRect(const Rect* rect) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  // With no brush the interior keeps its pixels and only the port's pen draws.
  Swap fill(dc, win32::NULL_BRUSH);
  win32::Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
}

void PaintRect(const Rect* rect) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  PortLock port(CurrentPort());
  if (port.pen && port.pen->pnMode == patBic) {
    // The pattern's clear bits (foreground) turn the pixels to NOT foreground.
    if (!port.gdi || !port.gdi->patternBrush) return;
    Swap fill(dc, port.gdi->patternBrush);
    // PatBlt takes a width and a height, not the right and bottom edges.
    win32::PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0x00AF0229);
    return;
  }
  // A fill without an outline covers one pixel less at the right and the bottom.
  Swap pen(dc, win32::NULL_PEN);
  // A rectangle from 0 to 10 is passed with right 11 and so fills pixels 0 to 9, the same ones its
  // outline would enclose.
  win32::Rectangle(dc, rect->left, rect->top, rect->right + 1, rect->bottom + 1);
}

void EraseRect(const Rect* rect) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  PortLock port(CurrentPort());
  if (port.IsDialog()) {
    // A system colour number plus one stands for a system brush in FillRect, so nothing is created
    // or deleted for dialogs.
    win32::FillRect(dc, rect, reinterpret_cast<win32::HBRUSH>(static_cast<win32::ULONG_PTR>(win32::COLOR_WINDOW + 1)));
    return;
  }
  // Other ports are erased in their current background colour, with a brush made for this call and
  // deleted after it.
  win32::HBRUSH brush = win32::CreateSolidBrush(win32::GetBkColor(dc));
  win32::FillRect(dc, rect, brush);
  win32::DeleteObject(brush);
}

void FillRect(const Rect* rect, const Pattern* pattern) {
  HDC dc = gCurrentPortDC;
  if (!dc || !pattern || IsEmpty(rect)) return;
  // The brush is made anew on each call and belongs to this function, which deletes it after the
  // fill.
  win32::HBRUSH brush = MakePatternBrush(*pattern);
  if (!brush) return;
  win32::FillRect(dc, rect, brush);
  win32::DeleteObject(brush);
}

void FrameRoundRect(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  Swap fill(dc, win32::NULL_BRUSH);
  win32::RoundRect(dc, rect->left, rect->top, rect->right, rect->bottom, ovalWidth, ovalHeight);
}

void PaintRoundRect(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  Swap pen(dc, win32::NULL_PEN);
  win32::RoundRect(dc, rect->left, rect->top, rect->right, rect->bottom, ovalWidth, ovalHeight);
}

void FrameOval(const Rect* rect) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  Swap fill(dc, win32::NULL_BRUSH);
  win32::Ellipse(dc, rect->left, rect->top, rect->right, rect->bottom);
}

void PaintOval(const Rect* rect) {
  HDC dc = gCurrentPortDC;
  if (!dc || IsEmpty(rect)) return;
  Swap pen(dc, win32::NULL_PEN);
  win32::Ellipse(dc, rect->left, rect->top, rect->right, rect->bottom);
}

// Shifts the visible part of rect by dh, dv and leaves in update, an existing region of the
// caller's, the area that must be redrawn, in local coordinates. Without a context or a rectangle,
// update is left untouched.
void ScrollRect(const Rect* rect, std::int16_t dh, std::int16_t dv, RgnHandle update) {
  HDC dc = gCurrentPortDC;
  if (!dc || !rect) return;
  Rect clip{0, 0, 0, 0};
  win32::GetClipBox(dc, &clip);
  Rect area;
  if (!win32::IntersectRect(&area, rect, &clip)) {
    // Nothing of the rectangle is visible, so nothing needs redrawing.
    if (update) win32::SetRectRgn(update, 0, 0, 0, 0);
    return;
  }
  // Only pixels that are the port's own move: what the clip leaves out and the windows in
  // front of it (floating palettes over a document) are not, and where they would land is
  // left for the update instead. Regions in device coordinates, as the clip is.
  const Rect device = LocalToDeviceRect(dc, area);
  // The distance from device back to local coordinates, used at the end to return update in the
  // caller's terms.
  const int ox = area.left - device.left, oy = area.top - device.top;
  RgnHandle visible = win32::CreateRectRgn(device.left, device.top, device.right, device.bottom);
  RgnHandle scratch = win32::CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn answers 1 only when the context has a clip region; otherwise scratch holds nothing
  // useful and the whole rectangle stays.
  if (visible && scratch && win32::GetClipRgn(dc, scratch) == 1)
    win32::CombineRgn(visible, visible, scratch, win32::RGN_AND);
  win32::HWND port = CurrentPort();
  if (visible && scratch && port && win32::IsWindow(port)) {
    // GW_HWNDPREV steps to the next window in front, so the loop visits those that can cover the
    // port. Hidden ones cover nothing and are skipped.
    for (win32::HWND above = win32::GetWindow(port, win32::GW_HWNDPREV); above;
         above = win32::GetWindow(above, win32::GW_HWNDPREV)) {
      if (!win32::IsWindowVisible(above)) continue;
      win32::RECT r{};
      win32::GetWindowRect(above, &r);
      win32::POINT a{r.left, r.top}, b{r.right, r.bottom};
      // Window rectangles are in screen coordinates and have to be brought to the port's client
      // area before they can be subtracted from visible.
      win32::ScreenToClient(port, &a);
      win32::ScreenToClient(port, &b);
      win32::SetRectRgn(scratch, a.x, a.y, b.x, b.y);
      win32::CombineRgn(visible, visible, scratch, win32::RGN_DIFF);
    }
  }
  // Moved: the pixels whose source and destination are both the port's own.
  RgnHandle moved = visible ? win32::CreateRectRgn(0, 0, 0, 0) : nullptr;
  if (moved) {
    // The visible region is shifted and cut with itself. If it spans 0 to 100 and dh is 10, the
    // shifted copy spans 10 to 110 and moved is 10 to 100; the strip from 0 to 10 is left for
    // update.
    win32::CombineRgn(moved, visible, nullptr, win32::RGN_COPY);
    win32::OffsetRgn(moved, dh, dv);
    win32::CombineRgn(moved, moved, visible, win32::RGN_AND);
    // The saved state brings back the port's clip after the copy. BitBlt is given the whole area,
    // and the clip alone limits which pixels are written.
    int saved = win32::SaveDC(dc);
    win32::SelectClipRgn(dc, moved);
    win32::BitBlt(dc, area.left + dh, area.top + dv, area.right - area.left, area.bottom - area.top, dc, area.left,
                  area.top, win32::SRCCOPY);
    win32::RestoreDC(dc, saved);
  }
  if (update) {
    // Starts from the whole area and takes away what was moved. If the moved region could not be
    // made, no pixels were copied and the whole area is reported.
    win32::SetRectRgn(update, device.left, device.top, device.right, device.bottom);
    if (moved) win32::CombineRgn(update, update, moved, win32::RGN_DIFF);
    win32::OffsetRgn(update, ox, oy);
  }
  for (RgnHandle r : {visible, scratch, moved})
    if (r) win32::DeleteObject(r);
}

// ---------------------------------------------------------------------------------------------
// Polygons

PolyHandle NewRecordingPoly() {
  // Begins with zero points and room for four, the capacity that AppendRecordedPoint's growth step
  // counts on. If the point array cannot be had, the polygon is freed as well.
  auto* poly = reinterpret_cast<PolyHandle>(NewPtrClear(sizeof(Polygon)));
  if (!poly) return nullptr;
  poly->points = reinterpret_cast<Point*>(NewPtrClear(4 * sizeof(Point)));
  if (!poly->points) {
    DisposePtr(reinterpret_cast<Ptr>(poly));
    return nullptr;
  }
  return poly;
}

bool AppendRecordedPoint(int h, int v) {
  PolyHandle poly = gRecordingPoly;
  // Points beyond the 16-bit range are refused rather than wrapped.
  if (!poly || !FitsInt16(h) || !FitsInt16(v) || poly->polySize >= std::numeric_limits<std::int16_t>::max())
    return false;
  int size = poly->polySize;
  // Grows before the last free slot is used. With room for 4, writing index 3 first makes room for
  // 8, and index 7 makes room for 12, so there is always a slot for the point stored below.
  if ((size + 1) % 4 == 0) {
    Ptr points = reinterpret_cast<Ptr>(poly->points);
    // When this fails, points and polySize have not been changed and the point is dropped.
    if (ResizePtr(&points, static_cast<std::int32_t>((size + 1 + 4) * sizeof(Point))) != noErr) return false;
    // Resizing may move the block, so the address has to be stored back.
    poly->points = reinterpret_cast<Point*>(points);
  }
  poly->points[size] = Point{h, v};
  poly->polySize = static_cast<std::int16_t>(size + 1);
  return true;
}

win32::BOOL RecordPolyMoveTo(HDC dc, int h, int v, win32::LPPOINT previous) {
  // The context's position still follows the recording. The result tells whether the point was
  // recorded, not whether the move worked.
  if (dc) win32::MoveToEx(dc, h, v, previous);
  return AppendRecordedPoint(h, v) ? win32::TRUE : win32::FALSE;
}

win32::BOOL RecordPolyLineTo(HDC dc, int h, int v) {
  bool appended = AppendRecordedPoint(h, v);
  // Moves instead of drawing, so that lines recorded into a polygon leave no mark on the port.
  if (dc) win32::MoveToEx(dc, h, v, nullptr);
  return appended ? win32::TRUE : win32::FALSE;
}

PolyHandle OpenPoly() {
  // One recording at a time: a polygon still held in gRecordingPoly is freed, and pointers to it
  // become invalid.
  if (gRecordingPoly) KillPoly(gRecordingPoly);
  PolyHandle poly = NewRecordingPoly();
  if (!poly) return nullptr;
  // Set before the hooks, which need it. If no polygon could be made, the function has already
  // returned with the hooks unchanged.
  gRecordingPoly = poly;
  DrawingHooks.MoveTo = RecordPolyMoveTo;
  DrawingHooks.LineTo = RecordPolyLineTo;
  return poly;
}

void ClosePoly() { InstallNormalLineHooks(); }

void KillPoly(PolyHandle poly) {
  if (!poly) return;
  if (poly->points) DisposePtr(reinterpret_cast<Ptr>(poly->points));
  DisposePtr(reinterpret_cast<Ptr>(poly));
  // With null here AppendRecordedPoint refuses points instead of writing to freed memory.
  if (gRecordingPoly == poly) gRecordingPoly = nullptr;
}

void FramePoly(PolyHandle poly) {
  HDC dc = gCurrentPortDC;
  std::vector<win32::POINT> points = PolyPoints(poly);
  if (!dc || points.empty()) return;
  // The outline is always closed.
  Swap fill(dc, win32::NULL_BRUSH);
  win32::Polygon(dc, points.data(), static_cast<int>(points.size()));
}

void PaintPoly(PolyHandle poly) {
  HDC dc = gCurrentPortDC;
  std::vector<win32::POINT> points = PolyPoints(poly);
  if (!dc || points.empty()) return;
  // In ALTERNATE mode, areas enclosed an even number of times stay empty, such as the centre of a
  // five-pointed star. The port's own mode is put back afterwards.
  int mode = win32::SetPolyFillMode(dc, win32::ALTERNATE);
  {
    Swap pen(dc, win32::NULL_PEN);
    win32::Polygon(dc, points.data(), static_cast<int>(points.size()));
  }
  win32::SetPolyFillMode(dc, mode);
}

void FillCPoly(PolyHandle poly, PixPatHandle pattern) {
  HDC dc = gCurrentPortDC;
  std::vector<win32::POINT> points = PolyPoints(poly);
  if (!dc || points.empty()) return;
  win32::HBRUSH brush = MakePixPatBrush(pattern);
  if (!brush) return;
  int mode = win32::SetPolyFillMode(dc, win32::ALTERNATE);
  {
    Swap pen(dc, win32::NULL_PEN);
    // The braces end this selection before the brush is deleted below; GDI does not delete a brush
    // that is still selected.
    Swap fill(dc, brush);
    win32::Polygon(dc, points.data(), static_cast<int>(points.size()));
  }
  win32::SetPolyFillMode(dc, mode);
  win32::DeleteObject(brush);
}

// ---------------------------------------------------------------------------------------------
// CopyBits

namespace {

// A world on a DIB section deeper than 8 bits is read as a DIB of the source rectangle's
// rows only, taken from its pixels while the map is out of its context. False when the
// source is no such world or the DIB cannot be made: the caller copies directly.
bool CopyDeepWorldRows(WindowPtr port, HDC src, HDC dst, const Rect& sourceRect, const Rect& destRect,
                       win32::DWORD rop) {
  using namespace win32;
  HBITMAP map = nullptr, saved = nullptr;
  HPALETTE palette = nullptr;
  {
    // The lock covers only the reading of the handles and is released before the drawing calls.
    PortLock lock(port);
    if (!lock.IsWorld() || !(lock.data->flags & kWorldDibSection)) return false;
    map = lock.data->bitmap;
    saved = lock.data->savedBitmap;
    palette = lock.data->palette;
  }
  BITMAP bm{};
  // Maps of 8 bits or less are left to the direct copy. The saved bitmap is needed because
  // selecting it is what takes the map out of its context.
  if (!map || !saved || GetObjectA(map, sizeof bm, &bm) < static_cast<int>(sizeof bm) || bm.bmBitsPixel <= 8)
    return false;
  // Local coordinates to the map's pixels.
  POINT origin{0, 0};
  // The window origin is the local coordinate of the map's first pixel: with origin (100, 50), a
  // source left edge of 120 is pixel column 20.
  GetWindowOrgEx(src, &origin);
  Rect pixels = sourceRect;
  OffsetRect(&pixels, -origin.x, -origin.y);
  // GDI may still hold batched drawing for the section; it has to be finished before the pixels
  // are read.
  GdiFlush();
  SelectObject(src, saved);
  HGLOBAL dib = BitmapRowsToDIB(map, palette, true, pixels.top, pixels.bottom - pixels.top, 0);
  // The map goes back before the result is checked, so the world is whole again on failure too.
  SelectObject(src, map);
  if (!dib) return false;
  DrawDIB(dst, &destRect, dib, &pixels, palette, rop);
  GlobalFree(dib);
  return true;
}

}  // namespace

void CopyBits(BitMapRef source, BitMapRef destination, const Rect* sourceRect, const Rect* destRect,
              std::int16_t mode, RgnHandle mask) {
  using namespace win32;
  if (!sourceRect || !destRect) return;
  HDC src = GetWindowDataDC(PortOfBitMap(source.handle));
  HDC dst = GetWindowDataDC(PortOfBitMap(destination.handle));
  if (!src || !dst) return;

  // Shrinking drops rows and columns instead of blending them; only ditherCopy changes this below.
  // Modes without a case copy the source as it is.
  SetStretchBltMode(dst, COLORONCOLOR);
  DWORD rop = SRCCOPY;
  switch (mode) {
    case srcOr: rop = SRCPAINT; break;
    case srcXor: rop = SRCINVERT; break;
    // Where the background colour has a 1, S AND D; where it has a 0, S OR D.
    case transparent: rop = 0x008E1D7C; break;
    case ditherCopy: SetStretchBltMode(dst, HALFTONE); break;
    default: break;
  }

  Rect oldClip{0, 0, 0, 0};
  if (mask) {
    GetClipBox(dst, &oldClip);
    // The scratch region is created once and kept for later calls. Working on a copy leaves the
    // caller's mask unmoved.
    RgnHandle clip = gScratchClipRgn ? gScratchClipRgn : (gScratchClipRgn = CreateRectRgn(0, 0, 0, 0));
    CombineRgn(clip, mask, nullptr, RGN_COPY);
    Rect box;
    GetRgnBox(clip, &box);
    POINT corner{box.left, box.top};
    LPtoDP(dst, &corner, 1);
    // Clip regions are in device coordinates and the mask is in local ones. A corner at (20, 30)
    // that maps to (5, 10) shifts the region by (-15, -20).
    OffsetRgn(clip, corner.x - box.left, corner.y - box.top);
    SelectClipRgn(dst, clip);
  }
  HBRUSH background = nullptr;
  HGDIOBJ oldFill = nullptr;
  if (mode == transparent) {
    // The transparent operation takes the background colour from the selected brush. With a white
    // background, all ones, the result is S AND D: a white source pixel leaves the destination
    // alone.
    background = CreateSolidBrush(GetBkColor(dst));
    oldFill = SelectObject(dst, background);
  } else if (mode == ditherCopy) {
    // GDI asks for the brush origin to be set again after switching to HALFTONE, or the dither
    // pattern may be misaligned.
    SetBrushOrgEx(dst, 0, 0, nullptr);
  }

  int dw = destRect->right - destRect->left, dh = destRect->bottom - destRect->top;
  int sw = sourceRect->right - sourceRect->left, sh = sourceRect->bottom - sourceRect->top;
  // The deep-world path is tried first; false means it has drawn nothing and the direct copy has
  // to do the work.
  if (!CopyDeepWorldRows(PortOfBitMap(source.handle), src, dst, *sourceRect, *destRect, rop)) {
    if (dw == sw && dh == sh)
      BitBlt(dst, destRect->left, destRect->top, dw, dh, src, sourceRect->left, sourceRect->top, rop);
    else
      StretchBlt(dst, destRect->left, destRect->top, dw, dh, src, sourceRect->left, sourceRect->top, sw, sh, rop);
  }

  if (background) {
    // The brush must be out of the context before it can be deleted.
    SelectObject(dst, oldFill);
    DeleteObject(background);
  }
  if (GetStretchBltMode(dst) == HALFTONE) SetStretchBltMode(dst, COLORONCOLOR);
  if (mask) {
    // The clip box was read in local coordinates, but SelectClipRgn takes device ones, so it is
    // converted first. The context keeps its own copy of the region, which lets the scratch one be
    // reused.
    Rect device = LocalToDeviceRect(dst, oldClip);
    RgnHandle clip = gScratchClipRgn;
    SetRectRgn(clip, device.left, device.top, device.right, device.bottom);
    SelectClipRgn(dst, clip);
  }
}
