#include "base/windowservices.h"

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

void FindScreenForRect(const Rect* rect, Rect* screen, std::int16_t* isMain) {
  // One display: the main screen shows every window.
  (void)rect;
  if (screen) GetMainScreenRect(screen);
  if (isMain) *isMain = 1;
}

RgnHandle gDrawingAreaRegion = nullptr;
void (*gUpdatePaletteClipRegionHook)() = nullptr;
void (*gDoUpdateEventHook)(WindowPtr window) = nullptr;
void (*gSetWindowZoomRectHook)(WindowPtr window) = nullptr;
void (*gComputeStandardWindowRectHook)(WindowPtr window, Rect* out) = nullptr;
void (*gCheckWindowScreenDepthHook)(std::int16_t slot) = nullptr;
void (*gDragWindowOutlineHook)(WindowPtr window, std::int32_t h, std::int32_t v, std::int16_t front) = nullptr;
