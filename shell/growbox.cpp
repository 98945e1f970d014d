#include "shell/growbox.h"

#include <algorithm>
#include <cmath>

#include "display/imageoptions.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "ui/palettewindows.h"
#include "views/viewcontrol.h"

namespace {

bool Shown(std::int16_t slot) {
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window;
}

constexpr std::int32_t kMinGrowSide = 63;
constexpr std::int32_t kTitleBarHeight = 20;

// The port size a grow of the edges (1 right, 2 bottom, 4 left, 8 top) by (dx, dy) asks for,
// under the window's limits: at least 63 x 63, or with a fixed image size a drawing area of
// the image's proportions, 48 pixels or more on its shorter side and at most the image.
Point GrowSize(const ImageOptions& o, std::int32_t width, std::int32_t height, std::int32_t edges, std::int32_t dx,
               std::int32_t dy) {
  std::int32_t w = width + ((edges & 1) ? dx : (edges & 4) ? -dx : 0);
  std::int32_t h = height + ((edges & 2) ? dy : (edges & 8) ? -dy : 0);
  if (!(o.flags & kImageUseCustomSize) || o.width <= 0 || o.height <= 0)
    return Point{std::max(w, kMinGrowSide), std::max(h, kMinGrowSide)};
  // The scale of the side the mouse pulls further, as a share of the image.
  const double iw = o.width, ih = o.height;
  const double sx = (w - kImageFrameExtra) / iw, sy = (h - kImageFrameExtra) / ih;
  const bool byWidth = !(edges & 10) || ((edges & 5) && std::fabs(sx - (width - kImageFrameExtra) / iw) >=
                                                             std::fabs(sy - (height - kImageFrameExtra) / ih));
  double scale = byWidth ? sx : sy;
  scale = std::min(scale, 1.0);
  scale = std::max(scale, kMinImageSide / std::min(iw, ih));
  return Point{static_cast<std::int32_t>(RoundToInteger<long>(scale * iw)) + kImageFrameExtra,
               static_cast<std::int32_t>(RoundToInteger<long>(scale * ih)) + kImageFrameExtra};
}

// The window's outline for a port size on the screen: the opposite edges stay.
Rect GrowOutline(const Rect& start, Point size, std::int32_t edges) {
  Rect r = start;
  if (edges & 4)
    r.left = r.right - (size.h + 2);
  else
    r.right = r.left + size.h + 2;
  if (edges & 8)
    r.top = r.bottom - (size.v + 2 + kTitleBarHeight);
  else
    r.bottom = r.top + size.v + 2 + kTitleBarHeight;
  return r;
}

}  // namespace

std::int32_t TrackGrowBox(std::int16_t slot, Point where) {
  if (!Shown(slot)) return 0;
  WindowRecord& w = gWindowRecords[slot];
  ImageOptions options;
  LoadImageOptions(slot, &options);
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  Rect port{};
  GetPortRect(&port, w.window);
  Point topLeft{port.left, port.top}, bottomRight{port.right, port.bottom};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  SetPort(saved);
  const std::int32_t width = port.right - port.left, height = port.bottom - port.top;
  std::int32_t edges = GetGrowEdges();
  if (!edges) edges = 3;  // the grow box: right and bottom
  const Rect start{topLeft.h - 1, topLeft.v - 1 - kTitleBarHeight, bottomRight.h + 1, bottomRight.v + 1};
  // The outline is framed in exclusive-or over the whole desktop while the button is down.
  Point size{width, height};
  Rect shown = GrowOutline(start, size, edges);
  InvertScreenFrame(shown);
  Point at{};
  while (NextTrackedMouse(&at)) {
    const Point next = GrowSize(options, width, height, edges, at.h - where.h, at.v - where.v);
    if (next.h == size.h && next.v == size.v) continue;
    InvertScreenFrame(shown);
    size = next;
    shown = GrowOutline(start, size, edges);
    InvertScreenFrame(shown);
  }
  InvertScreenFrame(shown);
  TakeMouseRelease();
  if (size.h == width && size.v == height) return 0;
  const std::int32_t packedWidth = (edges & 4) ? -size.h : size.h, packedHeight = (edges & 8) ? -size.v : size.v;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(packedHeight) << 16) |
                                   static_cast<std::uint16_t>(packedWidth));
}

void GrowWindow(std::int16_t slot, Point where) {
  if (!Shown(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = EnterWholePort(w);
  const std::int32_t size = TrackGrowBox(slot, where);
  SetPort(saved);
  if (!size) return;
  ImageOptions options;
  LoadImageOptions(slot, &options);
  const Rect drawing = w.drawingRect;
  FitWindowToImage(slot, w.window, &drawing, static_cast<std::int16_t>(size & 0xFFFF),
                   static_cast<std::int16_t>(size >> 16), &options);
}
