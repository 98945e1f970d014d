#include "shell/docwindows.h"

#include <cmath>

#include "model/windows.h"
#include "toolbox/devices.h"
#include "toolbox/windows.h"

namespace {

constexpr std::int32_t kSmallestWindow = 63;

bool Unset(const double r[4]) {
  for (int i = 0; i < 4; ++i)
    if (std::fabs(r[i]) > 1e-8) return false;
  return true;
}

Rect Desktop() {
  Rect r{0, 0, 1024, 768};
  if (GDHandle device = GetMainDevice()) GetDeviceRect(&r, device);
  return r;
}

}  // namespace

void SetWindowBoundsAndViewRect(WindowRecord* window) {
  WindowRecord& w = *window;
  bool unset = Unset(w.viewRect);
  Rect old = w.defaultWindowRect;
  Rect& b = w.defaultWindowRect;
  Rect desktop = Desktop();
  if (b.right > desktop.right - 3) b.right = desktop.right - 3;
  if (b.bottom > desktop.bottom - 3) b.bottom = desktop.bottom - 3;
  if (b.right - b.left < kSmallestWindow || b.bottom - b.top < kSmallestWindow) {
    std::int32_t width = old.right - old.left, height = old.bottom - old.top;
    b = Rect{35, 40, 35 + width, 40 + height};
  }
  w.drawingRect = Rect{0, 0, b.right - b.left - 15, b.bottom - b.top - 15};
  double pixelsAcross = w.drawingRect.right, pixelsDown = w.drawingRect.bottom;
  if (unset) {
    double ppi = w.pixelsPerInch && *w.pixelsPerInch > 0 ? *w.pixelsPerInch : 96;
    double s = w.displayScale / ppi;
    w.viewRect[0] = -pixelsAcross * s / 2;
    w.viewRect[1] = -pixelsDown * s / 2;
    w.viewRect[2] = pixelsAcross * s / 2;
    w.viewRect[3] = pixelsDown * s / 2;
    return;
  }
  if (b.left == old.left && b.top == old.top && b.right == old.right && b.bottom == old.bottom) return;
  double cx = (w.viewRect[0] + w.viewRect[2]) / 2, cy = (w.viewRect[1] + w.viewRect[3]) / 2;
  double dx = w.viewRect[2] - w.viewRect[0], dy = w.viewRect[3] - w.viewRect[1];
  if (pixelsAcross <= 0 || pixelsDown <= 0) return;
  if (dx / pixelsAcross > dy / pixelsDown) {
    double span = pixelsDown * dx / pixelsAcross;
    w.viewRect[1] = cy - span / 2, w.viewRect[3] = cy + span / 2;
  } else {
    double span = pixelsAcross * dy / pixelsDown;
    w.viewRect[0] = cx - span / 2, w.viewRect[2] = cx + span / 2;
  }
}

void SetProjectModified(WindowRecord* window) {
  if (window && window->modified && *window->modified == 0) *window->modified = 1;
}

void DoUpdateEvent(WindowPtr window) {
  if (!window) return;
  BeginUpdate(window);
  EndUpdate(window);
}
