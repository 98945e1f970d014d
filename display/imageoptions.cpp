/*
 * Converts a window's image options between a struct and their packed stored bytes, and derives
 * window sizes from them. Loading fetches the bytes from the window's render settings and replaces
 * unusable sizes, depth and resolution by defaults; storing writes the struct back as it is. The
 * two sizing paths share one rule: the frame strips are taken off first, the proportion is applied
 * to the drawing area alone, and the strips are added again at the end. FitWindowToImage resizes a
 * live window, while the zoom functions only compute a rectangle.
 */
#include "display/imageoptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "files/rendersettingsimage.h"
#include "files/underlay.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/viewcontrol.h"

namespace {

constexpr double kInchesPerCentimetre = 0.39370000000157485;
constexpr double kCentimetresPerInch = 2.54000508;

// Little-endian fields of the stored 44 bytes.
template <typename T>
T Get(const std::uint8_t* bytes, int at) {
  // Bytes are gathered lowest first, so hexadecimal 80 02 gives 0x0280 = 640. The 64-bit holder
  // takes a field of up to eight bytes; memcpy then reinterprets its low bytes, which keeps an
  // integer's sign and a double's bits but relies on a little-endian host.
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  T out;
  std::memcpy(&out, &v, sizeof(T));
  return out;
}

template <typename T>
void Put(std::uint8_t* bytes, int at, T value) {
  std::uint64_t v = 0;
  std::memcpy(&v, &value, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Without a unit format the project counts as non-metric, so lengths are taken in inches.
bool MetricProject() { return gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1; }

}  // namespace

void InitImageOptions(ImageOptions* o) {
  *o = ImageOptions{};
  o->flags = kImageMaintainProportions | kImageMaximizeWindow;
  o->width = 640;
  o->height = 480;
  o->colorDepth = 32;
  o->resolution = 72;
  // 640 pixels at 72 per inch print about 8.89 inches wide, so pixels, resolution and printed size
  // agree from the start.
  o->widthUnits = 640.0 / 72.0;
  o->heightUnits = 480.0 / 72.0;
}

void ImageOptionsFromBytes(const std::uint8_t* b, ImageOptions* o) {
  ImageOptions d;
  InitImageOptions(&d);
  // The stored fields are packed without gaps: the rectangle starts at 10 and the first double at
  // 28, where a struct's alignment would insert padding. The offsets must match those in
  // ImageOptionsToBytes.
  o->flags = Get<std::int32_t>(b, 0);
  o->width = Get<std::int16_t>(b, 4);
  o->height = Get<std::int16_t>(b, 6);
  o->colorDepth = Get<std::int16_t>(b, 8);
  o->savedDrawingRect = Rect{Get<std::int32_t>(b, 10), Get<std::int32_t>(b, 14), Get<std::int32_t>(b, 18),
                             Get<std::int32_t>(b, 22)};
  o->resolution = Get<std::int16_t>(b, 26);
  o->widthUnits = Get<double>(b, 28);
  o->heightUnits = Get<double>(b, 36);
  // A damaged or foreign project must not leave a proportion to divide by zero.
  if (o->width < kMinImageSide) o->width = d.width;
  // Width needs no upper test, since 16 bits cannot exceed its limit of 32767. Each field is
  // corrected alone: a stored 0 x 600 reads as 640 x 600.
  if (o->height < kMinImageSide || o->height > kMaxImageHeight) o->height = d.height;
  if (o->colorDepth != 8 && o->colorDepth != 16 && o->colorDepth != 24 && o->colorDepth != 32)
    o->colorDepth = d.colorDepth;
  if (o->resolution <= 0) o->resolution = d.resolution;
  // The sign test alone would let a NaN or a positive infinity through, hence isfinite.
  if (!std::isfinite(o->widthUnits) || o->widthUnits <= 0) o->widthUnits = d.widthUnits;
  if (!std::isfinite(o->heightUnits) || o->heightUnits <= 0) o->heightUnits = d.heightUnits;
}

void ImageOptionsToBytes(const ImageOptions& o, std::uint8_t* b) {
  Put<std::int32_t>(b, 0, o.flags);
  Put<std::int16_t>(b, 4, o.width);
  Put<std::int16_t>(b, 6, o.height);
  Put<std::int16_t>(b, 8, o.colorDepth);
  Put<std::int32_t>(b, 10, o.savedDrawingRect.left);
  Put<std::int32_t>(b, 14, o.savedDrawingRect.top);
  Put<std::int32_t>(b, 18, o.savedDrawingRect.right);
  Put<std::int32_t>(b, 22, o.savedDrawingRect.bottom);
  Put<std::int16_t>(b, 26, o.resolution);
  Put<double>(b, 28, o.widthUnits);
  Put<double>(b, 36, o.heightUnits);
}

bool LoadImageOptions(std::int16_t slot, ImageOptions* o) {
  RenderSettingsImage* settings = ValidSlot(slot) ? WindowRenderSettingsImage(slot) : nullptr;
  if (!settings) {
    InitImageOptions(o);
    return false;
  }
  ImageOptionsFromBytes(settings->image + kImageOptionsOffset, o);
  return true;
}

// Does nothing, without a report, when the slot is invalid or has no render settings. Range
// correction happens only on reading.
void StoreImageOptions(std::int16_t slot, const ImageOptions& o) {
  RenderSettingsImage* settings = ValidSlot(slot) ? WindowRenderSettingsImage(slot) : nullptr;
  if (settings) ImageOptionsToBytes(o, settings->image + kImageOptionsOffset);
}

void InitImageOptions(WindowRecord* window) {
  if (!window || !gWindowRecords) return;
  ImageOptions o;
  InitImageOptions(&o);
  // The slot is the record's index, so the pointer must lie inside gWindowRecords; a copy of a
  // record will not do.
  StoreImageOptions(static_cast<std::int16_t>(window - gWindowRecords), o);
}

bool UsesCustomImageSize(std::int16_t slot) {
  ImageOptions o;
  return LoadImageOptions(slot, &o) && (o.flags & kImageUseCustomSize);
}

// 24 and 32 share item 3, so a depth of 24 passed through both functions comes back as 32.
std::int16_t DepthToPopupItem(std::int16_t depth) {
  if (depth == 16) return 2;
  if (depth == 24 || depth == 32) return 3;
  return 1;
}

std::int16_t PopupItemToDepth(std::int16_t item) {
  switch (item) {
    case 1: return 8;
    case 2: return 16;
    case 3: return 32;
    default: return 0;
  }
}

double ResolutionPerUnit(const ImageOptions* o) {
  const bool perCentimetre = (o->flags & kImagePerCentimetre) != 0;
  const bool metric = MetricProject();
  // Matching unit systems need no conversion. Otherwise 72 pixels per inch in a metric project
  // become 72 x 0.3937, about 28.3 per centimetre.
  if (perCentimetre == metric) return o->resolution;
  return perCentimetre ? o->resolution * kCentimetresPerInch : o->resolution * kInchesPerCentimetre;
}

// ---------------------------------------------------------------------------------------------
// Window sizes

void FitWindowToImage(std::int16_t slot, WindowPtr port, const Rect* drawingRect, std::int16_t width,
                      std::int16_t height, const ImageOptions* o) {
  if (!ValidSlot(slot) || !port) return;
  WindowPtr window = gWindowRecords[slot].window ? gWindowRecords[slot].window : port;
  GrafPtr saved = CurrentPort();
  // LocalToGlobal works on the current port, so the window is made current for both conversions
  // and the previous port is restored afterwards.
  SetPort(window);
  Rect bounds{};
  GetPortRect(&bounds, window);
  Point topLeft{bounds.left, bounds.top};
  Point bottomRight{bounds.right, bounds.bottom};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  SetPort(saved);
  std::int32_t w = width, h = height;
  // A drag of the left or top edge: the opposite edge stays.
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  if (o && (o->flags & kImageUseCustomSize) && o->width > 0 && o->height > 0) {
    double cw = w - kImageFrameExtra, ch = h - kImageFrameExtra;
    const double q = static_cast<double>(o->width) / o->height;
    const double dw = drawingRect ? drawingRect->right - drawingRect->left : cw;
    const double dh = drawingRect ? drawingRect->bottom - drawingRect->top : ch;
    // The side that changed more against the drawing rectangle leads, and the other follows. For a
    // 640 x 480 image in a 640 x 480 drawing area, a request of 815 x 495 gives cw 800 and ch 480;
    // the width moved by 160, so ch becomes 600 and the window 815 x 615.
    if (ch <= 0 || std::fabs(cw / ch - q) > 0.00001) {
      if (std::fabs(dh - ch) < std::fabs(dw - cw))
        ch = std::trunc(cw / q);
      else
        cw = std::trunc(q * ch);
    }
    // Raising the shorter side to 48 and deriving the longer one keeps both at 48 or more, even
    // when a tiny request left them negative.
    if (q <= 1 && cw < kMinImageSide) {
      cw = kMinImageSide;
      ch = std::trunc(kMinImageSide / q);
    } else if (q > 1 && ch < kMinImageSide) {
      ch = kMinImageSide;
      cw = std::trunc(q * kMinImageSide);
    }
    w = ClampToInteger<std::int32_t>(cw) + kImageFrameExtra;
    h = ClampToInteger<std::int32_t>(ch) + kImageFrameExtra;
  }
  w = std::min<std::int32_t>(std::max<std::int32_t>(w, 1), 32767);
  h = std::min<std::int32_t>(std::max<std::int32_t>(h, 1), 32767);
  if (width < 0 || height < 0) {
    // The signs are read from the arguments because w and h are positive by now. With the right
    // edge at 900 and a new width of 655, the left edge goes to 245.
    const std::int32_t left = width < 0 ? bottomRight.h - w : topLeft.h;
    const std::int32_t top = height < 0 ? bottomRight.v - h : topLeft.v;
    MoveWindow(window, static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 0);
  }
  SizeWindow(window, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h), 1);
  if (auto fn = gWindowServices->setWindowZoomRect) fn(window);
  AdjustViewAfterResize(slot);
}

void ImageZoomRectIn(const Rect& area, const ImageOptions& o, Rect* rect) {
  if (!rect) return;
  if (!(o.flags & kImageUseCustomSize) || o.width <= 0 || o.height <= 0) {
    *rect = area;
    return;
  }
  const double aw = (area.right - area.left) - kImageFrameExtra;
  const double ah = (area.bottom - area.top) - kImageFrameExtra;
  const double q = static_cast<double>(o.width) / o.height;
  double cw, ch;
  // An image smaller than the area keeps its own size; a larger one is scaled down to fit. For
  // 1600 x 1200 in an area of 1000 x 700, 985 x 685 remain, the height limits, and cw becomes 913:
  // the rectangle is 928 x 700.
  if (o.width < aw && o.height < ah) {
    cw = o.width;
    ch = o.height;
  } else if (ah > 0 && q >= aw / ah) {
    cw = aw;
    ch = std::floor(aw / q + 0.5);
  } else {
    ch = ah;
    cw = std::floor(q * ah + 0.5);
  }
  if (cw < kMinImageSide) {
    cw = kMinImageSide;
    ch = std::trunc(kMinImageSide / q);
  }
  // A 2:1 image squeezed to 60 x 30 becomes 96 x 48. The minimum wins over the area, so the
  // rectangle may extend beyond it.
  if (ch < kMinImageSide) {
    ch = kMinImageSide;
    cw = std::trunc(q * kMinImageSide);
  }
  rect->left = area.left;
  rect->top = area.top;
  rect->right = area.left + ClampToInteger<std::int32_t>(cw) + kImageFrameExtra;
  rect->bottom = area.top + ClampToInteger<std::int32_t>(ch) + kImageFrameExtra;
}

void ImageZoomRect(std::int16_t slot, WindowPtr port, Rect* rect) {
  if (!rect) return;
  ImageOptions o;
  // The result can be ignored: the defaults left on failure lack kImageUseCustomSize, so the
  // rectangle becomes the whole area.
  LoadImageOptions(slot, &o);
  Rect area{};
  if (auto fn = gWindowServices->computeStandardWindowRect) fn(port ? port : (ValidSlot(slot) ? gWindowRecords[slot].window : nullptr), &area);
  ImageZoomRectIn(area, o, rect);
}
