/*
 * Maintains window state that outlasts a single drawing step: the shared modified flag, the
 * repaint area held back during long work, and the bounds with their view rectangle. Holding back
 * runs in a fixed order: a begin call raises the slot's count, deferring moves pending update
 * areas into the slot's region, and the end call that finds the count at one posts that region
 * again. The bounds code derives the drawing area first, then fits the view to it.
 */
#include "model/windowupdates.h"

#include "base/windowservices.h"
#include "model/paletterefreshes.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/windows.h"

namespace {

bool UpdatableSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

void UpdateSaveRevertItems() {
  if (auto f = gModelPaletteRefreshes->updateSaveRevertItems) f();
}

}  // namespace

void SetProjectModified(WindowRecord* window) {
  // The flag sits in a cell shared by the project's windows, so a second call through a sibling
  // window returns here and the menu items are not refreshed again.
  if (!window || !window->modified || *window->modified) return;
  *window->modified = 1;
  UpdateSaveRevertItems();
}

void ClearProjectModified(WindowRecord* window) {
  if (!window || !window->modified || !*window->modified) return;
  *window->modified = 0;
  UpdateSaveRevertItems();
}

void BeginDeferredUpdates(std::int16_t slot) {
  if (!UpdatableSlot(slot)) return;
  std::int16_t& count = gWindowRecords[slot].deferredCount;
  // A negative count restarts at 1 instead of climbing towards zero, so the matching end call
  // still finds the outermost level.
  count = count < 0 ? 1 : static_cast<std::int16_t>(count + 1);
}

void DeferWindowUpdate(std::int16_t slot) {
  if (!UpdatableSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  if (w.slotState != kSlotShown || !w.window) return;
  win32::HRGN pending = GetWindowUpdateRgn(w.window);
  if (!EmptyRgn(pending)) {
    if (!w.deferredRegion) w.deferredRegion = win32::CreateRectRgn(0, 0, 0, 0);
    auto region = static_cast<win32::HRGN>(w.deferredRegion);
    if (region) win32::CombineRgn(region, region, pending, win32::RGN_OR);
  }
  // An update begun and ended without drawing empties the window's update region; from here on the
  // area is remembered only in deferredRegion, so the union above must come first.
  BeginUpdate(w.window);
  EndUpdate(w.window);
}

void EndDeferredUpdates(std::int16_t slot) {
  if (!UpdatableSlot(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  // With two nested begins the count is 2: the first end only lowers it to 1, and the second posts
  // the region.
  if (w.slotState == kSlotShown && w.window && w.deferredCount == 1 && w.deferredRegion) {
    auto region = static_cast<win32::HRGN>(w.deferredRegion);
    win32::RECT content{};
    win32::GetRgnBox(GetWindowContentRgn(w.window), &content);
    // InvalRgn takes coordinates local to the port. With the content box at (100, 80), an area
    // starting at (110, 95) moves to (10, 15).
    win32::OffsetRgn(region, -content.left, -content.top);
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    InvalRgn(region);
    SetPort(saved);
    win32::DeleteObject(region);
    w.deferredRegion = nullptr;
  }
  if (w.deferredCount > 0) --w.deferredCount;
}

void BeginDeferredUpdatesAll() {
  for (std::int16_t s = kFirstDocumentSlot; gWindowRecords && s <= gHighestWindowSlot && s < gWindowSlotCount; ++s)
    BeginDeferredUpdates(s);
}

void EndDeferredUpdatesAll() {
  for (std::int16_t s = kFirstDocumentSlot; gWindowRecords && s <= gHighestWindowSlot && s < gWindowSlotCount; ++s)
    EndDeferredUpdates(s);
}

void CentreViewRectOnDrawingRect(WindowRecord* window) {
  if (!window) return;
  WindowRecord& w = *window;
  const double width = w.drawingRect.right - w.drawingRect.left;
  const double height = w.drawingRect.bottom - w.drawingRect.top;
  const double ppi = w.pixelsPerInch && *w.pixelsPerInch > 0 ? *w.pixelsPerInch : 96.0;
  // Model units per pixel: at 48 units per inch and 96 pixels per inch this is 0.5, so an
  // 800-pixel width spans -200 to 200.
  const double s = w.displayScale / ppi;
  w.viewRect[0] = -width * s / 2;
  w.viewRect[1] = -height * s / 2;
  w.viewRect[2] = width * s / 2;
  w.viewRect[3] = height * s / 2;
}

void SetWindowBoundsAndViewRect(WindowRecord* window) {
  if (!window) return;
  WindowRecord& w = *window;
  bool unset = true;
  for (double v : w.viewRect)
    if (v > 1e-8 || v < -1e-8) unset = false;
  Rect desktop = DesktopBounds();
  Rect& b = w.defaultWindowRect;
  Rect before = b;
  if (desktop.right > desktop.left && b.right > desktop.right - 3) b.right = desktop.right - 3;
  if (desktop.bottom > desktop.top && b.bottom > desktop.bottom - 3) b.bottom = desktop.bottom - 3;
  if (b.right - b.left < kMinimumWindowSide || b.bottom - b.top < kMinimumWindowSide) {
    std::int32_t width = b.right - b.left;
    std::int32_t height = b.bottom - b.top;
    b = Rect{35, 40, 35 + width, 40 + height};
  }
  w.drawingRect = Rect{0, 0, b.right - b.left - kScrollBarWidth, b.bottom - b.top - kScrollBarWidth};
  double width = w.drawingRect.right;
  double height = w.drawingRect.bottom;
  if (unset) {
    CentreViewRectOnDrawingRect(&w);
    return;
  }
  // Unmoved bounds leave the view as it is, though the drawing area above has been recomputed.
  if (before.left == b.left && before.top == b.top && before.right == b.right && before.bottom == b.bottom) return;
  if (width <= 0 || height <= 0) return;
  // The view keeps its centre; the span that would distort the scale follows the window.
  double cx = (w.viewRect[0] + w.viewRect[2]) / 2;
  double cy = (w.viewRect[1] + w.viewRect[3]) / 2;
  double dx = w.viewRect[2] - w.viewRect[0];
  double dy = w.viewRect[3] - w.viewRect[1];
  // The larger units-per-pixel ratio wins, so nothing visible is cut off. A 400 by 300 view on 800
  // by 400 pixels has ratios 0.5 and 0.75; the width grows to 600 and both become 0.75.
  if (dx / width > dy / height) {
    double span = height * dx / width;
    w.viewRect[1] = cy - span / 2;
    w.viewRect[3] = cy + span / 2;
  } else {
    double span = width * dy / height;
    w.viewRect[0] = cx - span / 2;
    w.viewRect[2] = cx + span / 2;
  }
}
