/*
 * Works out screen rectangles from the desktop region and the device list, and defines the window
 * state shared between layers.
 */
#include "base/windowservices.h"

#include <algorithm>

#include "platform/win32/gdi.h"
#include "toolbox/devices.h"
#include "toolbox/windows.h"

std::int16_t gCurrentWindowKind = -1;

Rect DesktopBounds() {
  Rect r{};
  win32::GetRgnBox(GetGrayRgn(), &r);
  return r;
}

void GetMainScreenRect(Rect* out) {
  if (!out) return;
  GetDeviceRect(out, GetMainDevice());
}

// A screen must beat the best area so far, so a tie keeps the earlier device, and a null or
// off-screen rectangle gets the main one.
void FindScreenForRect(const Rect* rect, Rect* screen, std::int16_t* isMain) {
  // The device whose bounds share the most area with the rectangle; none: the main one.
  GDHandle best = GetMainDevice();
  std::int64_t bestArea = 0;
  for (GDHandle d = GetDeviceList(); d && rect; d = GetNextDevice(d)) {
    Rect bounds{};
    GetDeviceRect(&bounds, d);
    const std::int64_t w = std::int64_t{std::min(rect->right, bounds.right)} - std::max(rect->left, bounds.left);
    const std::int64_t h = std::int64_t{std::min(rect->bottom, bounds.bottom)} - std::max(rect->top, bounds.top);
    // Both sides are tested because two negative ones would multiply to a positive area.
    if (w > 0 && h > 0 && w * h > bestArea) best = d, bestArea = w * h;
  }
  if (screen) GetDeviceRect(screen, best);
  if (isMain) *isMain = best == GetMainDevice() ? 1 : 0;
}

RgnHandle gDrawingAreaRegion = nullptr;
UpwardInterface<WindowServices> gWindowServices("WindowServices");
