/*
 * Copies a window's loaded underlay image to the screen and answers whether a candidate zoom would
 * still let it be copied. The destination is the image's extent carried through the view transform
 * in a projection view, or the whole drawing rectangle otherwise. DrawUnderlay writes to the
 * window's own port, DrawWindowUnderlay to whichever port is current. These two and
 * UnderlayFitsView share ExtentInWindow and DrawableRect, so the zoom test and the drawing agree
 * on what is out of range.
 */
#include "views/underlaydraw.h"

#include <cstring>

#include "files/underlay.h"
#include "model/windows.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/viewstate.h"

namespace {

// Two coordinates within this limit are at most 32766 apart, so widths and heights still fit a
// signed 16-bit number.
constexpr std::int32_t kPixelLimit = 16383;

bool ValidWindow(std::int16_t slot) {
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window;
}

bool IsProjectionView(const WindowRecord& w) { return w.standardView >= 0; }

// The extent's corners in window pixels: (left, top) and (right, bottom).
Rect ExtentInWindow(std::int16_t slot, const UnderlayRecord& u) {
  ModelPoint a{u.extent[0], u.extent[3], 0};
  ModelPoint b{u.extent[2], u.extent[1], 0};
  Point pa{}, pb{};
  ViewToWindowPoint(slot, &a, &pa);
  ViewToWindowPoint(slot, &b, &pb);
  return Rect{pa.h, pa.v, pb.h, pb.v};
}

// Refuses empty and mirrored rectangles as well as far-away ones; an edge at exactly 16383 still
// passes.
bool DrawableRect(const Rect& r) {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  for (std::int32_t c : {r.left, r.top, r.right, r.bottom})
    if (c < -kPixelLimit || c > kPixelLimit) return false;
  return true;
}

}  // namespace

void DrawUnderlay(std::int16_t slot, std::int16_t pass) {
  if (!ValidWindow(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const UnderlayRecord* u = WindowUnderlay(w.underlay);
  if (!u || !u->show || u->onTop != pass || u->state != kUnderlayLoaded || !u->image) return;
  const bool inProjection = u->views == kUnderlayInProjection;
  if (inProjection != IsProjectionView(w)) return;
  const Rect destination = inProjection ? ExtentInWindow(slot, *u) : w.drawingRect;
  if (!DrawableRect(destination)) return;
  Rect source{};
  GetPortRect(&source, u->image);
  // CopyBits tints its result with the port's colours; black on white leaves the image's own
  // colours unchanged.
  ForeColor(blackColor);
  BackColor(whiteColor);
  CopyBits(GetPortBitMap(u->image), GetPortBitMap(w.window), &source, &destination, srcCopy, nullptr);
}

std::int16_t DrawWindowUnderlay(std::int16_t slot) {
  if (!ValidWindow(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  const UnderlayRecord* u = WindowUnderlay(w.underlay);
  if (!u || !u->show || u->state != kUnderlayLoaded || !u->image) return 0;
  if ((u->views == kUnderlayInProjection) != IsProjectionView(w)) return 0;
  const bool inProjection = u->views == kUnderlayInProjection;
  if (inProjection) {
    PmBackColor(4);
    EraseRect(&w.drawingRect);
  }
  const Rect destination = inProjection ? ExtentInWindow(slot, *u) : w.drawingRect;
  // The erase above has already painted the background, so the answer is 1 even when the image
  // itself cannot be copied.
  if (!DrawableRect(destination)) return 1;
  // Into the current port: drawing may go to the window's redraw buffer.
  CGrafPtr port = nullptr;
  win32::HDC device = nullptr;
  GetGWorld(&port, &device);
  Rect source{};
  GetPortRect(&source, u->image);
  ForeColor(blackColor);
  BackColor(whiteColor);
  CopyBits(GetPortBitMap(u->image), GetPortBitMap(port), &source, &destination, srcCopy, nullptr);
  return 1;
}

std::int16_t UnderlayFitsView(std::int16_t slot, const double viewRect[4]) {
  if (!ValidWindow(slot) || !viewRect) return 1;
  WindowRecord& w = gWindowRecords[slot];
  const UnderlayRecord* u = WindowUnderlay(w.underlay);
  // The extent is the loaded image's: without one there is nothing to keep in view.
  if (!u || !u->show || u->state != kUnderlayLoaded || u->views != kUnderlayInProjection || !IsProjectionView(w))
    return 1;
  double saved[4];
  std::memcpy(saved, w.viewRect, sizeof saved);
  // The candidate is swapped into the live record because ExtentInWindow works from the window's
  // own view. The scale is derived from that rectangle, so it has to be updated after the swap and
  // again after the restore.
  std::memcpy(w.viewRect, viewRect, sizeof saved);
  UpdateViewScale(&w);
  const Rect r = ExtentInWindow(slot, *u);
  std::memcpy(w.viewRect, saved, sizeof saved);
  UpdateViewScale(&w);
  return DrawableRect(r) ? 1 : 0;
}
