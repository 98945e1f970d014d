#include "display/replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "display/bandcopier.h"
#include "display/imagefiles.h"
#include "display/imageoptions.h"
#include "display/modes.h"
#include "model/colors.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kRegenerateAlert = 141;
constexpr std::int16_t kModeNames = 1053;
constexpr std::int32_t kAlertBeforeRegeneration = 1;
// The hidden-line option byte of the window and its "Show Object Color" bit.
constexpr int kHiddenLineByte = 4;
constexpr std::uint8_t kShowObjectColor = 1;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

bool IsVectorMode(std::int16_t mode) { return mode == kDisplayHiddenLine || mode == kDisplaySurfaceRender; }
bool IsRasterMode(std::int16_t mode) { return mode == kDisplayShadedRender || mode == kDisplayLumenField; }

std::int32_t ProjectFlags(std::int16_t slot) {
  if (!ValidSlot(slot)) return 0;
  const std::int32_t* flags = gWindowRecords[slot].project.projectFlags;
  return flags ? *flags : 0;
}

// How the vector replay maps view-plane records to pixels of the window drawn into.
struct DisplayListMapping {
  double wx = 1, wy = 1;  // view width and height
  double pw = 0, ph = 0;  // drawing rectangle width and height
  double left = 0, top = 0, right = 0, bottom = 0;
  double xMin = 0, yMin = 0;
  bool pending = false;  // a segment's start waits in the next block
  double startH = 0, startV = 0;
  std::int16_t lastColor = -1;
};
DisplayListMapping gMapping;

// Clips the segment to the mapping's drawing rectangle (Liang-Barsky); false when
// nothing of it is inside.
bool ClipToDrawing(double& h0, double& v0, double& h1, double& v1) {
  double t0 = 0, t1 = 1;
  const double dh = h1 - h0, dv = v1 - v0;
  const double p[4] = {-dh, dh, -dv, dv};
  const double q[4] = {h0 - gMapping.left, gMapping.right - h0, v0 - gMapping.top, gMapping.bottom - v0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  // The clipped ends lie in the rectangle; far-off ends from a file lose their
  // precision in these products, so the results are held to it before they become
  // pixels.
  const double h = h0, v = v0;
  auto hold = [](double x, double low, double high) { return std::max(low, std::min(x, high)); };
  h0 = hold(h + t0 * dh, gMapping.left, gMapping.right);
  v0 = hold(v + t0 * dv, gMapping.top, gMapping.bottom);
  h1 = hold(h + t1 * dh, gMapping.left, gMapping.right);
  v1 = hold(v + t1 * dv, gMapping.top, gMapping.bottom);
  return true;
}

int Nearest(double v) { return ClampToInteger<int>(std::floor(v + 0.5)); }

// One record pair as the pixels of its own exact line between its ends' pixels, in runs
// along the major axis, the last pixel left out as LineTo leaves it. An edge that other
// edges cross comes in pieces, and an edge two faces share comes twice, split in
// different places: a line between each piece's rounded ends would stray a pixel from
// the edge's line wherever a piece starts, and the copies together would draw a doubled,
// chequered line. On the exact line every piece gives the pixels of the whole edge.
void DrawExactLine(double h0, double v0, double h1, double v1) {
  const int x0 = Nearest(h0), y0 = Nearest(v0), x1 = Nearest(h1), y1 = Nearest(v1);
  const bool alongH = std::fabs(h1 - h0) >= std::fabs(v1 - v0);
  // Major axis a, minor axis b: b(a) on the line.
  const int a0 = alongH ? x0 : y0, a1 = alongH ? x1 : y1;
  const double start = alongH ? h0 : v0, other = alongH ? v0 : h0;
  const double slope = alongH ? (v1 - v0) / (h1 - h0) : (h1 - h0) / (v1 - v0);
  const int step = a1 > a0 ? 1 : -1;
  auto minor = [&](int a) { return Nearest(other + (a - start) * slope); };
  auto run = [&](int from, int to, int b) {  // from .. to - step
    if (alongH) {
      DrawingHooks.MoveTo(gCurrentPortDC, from, b, nullptr);
      DrawingHooks.LineTo(gCurrentPortDC, to, b);
    } else {
      DrawingHooks.MoveTo(gCurrentPortDC, b, from, nullptr);
      DrawingHooks.LineTo(gCurrentPortDC, b, to);
    }
  };
  if (a0 == a1) {  // under a pixel along the major axis: what LineTo draws between the ends
    DrawingHooks.MoveTo(gCurrentPortDC, x0, y0, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, x1, y1);
    return;
  }
  int from = a0, b = minor(a0);
  for (int a = a0 + step;; a += step) {
    if (a == a1) {
      run(from, a, b);
      break;
    }
    const int next = minor(a);
    if (next != b) {
      run(from, a, b);
      from = a, b = next;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The render side

void ApplyImageSize(std::int16_t window) {
  ImageOptions o;
  if (!LoadImageOptions(window, &o) || !(o.flags & kImageUseCustomSize)) return;
  WindowRecord& w = gWindowRecords[window];
  o.savedDrawingRect = w.drawingRect;
  w.drawingRect = Rect{w.drawingRect.left, w.drawingRect.top, w.drawingRect.left + o.width, w.drawingRect.top + o.height};
  o.flags |= kImageSizeApplied;
  StoreImageOptions(window, o);
  UpdateViewScale(&w);
}

void RestoreDrawingRect(std::int16_t window) {
  ImageOptions o;
  if (!LoadImageOptions(window, &o) || !(o.flags & kImageUseCustomSize) || !(o.flags & kImageSizeApplied)) return;
  WindowRecord& w = gWindowRecords[window];
  w.drawingRect = o.savedDrawingRect;
  o.flags &= ~kImageSizeApplied;
  StoreImageOptions(window, o);
  UpdateViewScale(&w);
}

std::int16_t BeginDisplayBufferRender(std::int16_t window, DisplayBufferStream* stream, BandCopier* copier,
                                      const Rect* regionRect, std::int16_t isRegion, std::int16_t fourBytesPerPixel,
                                      std::uint8_t* progress) {
  ResetImageStream(stream);
  ResetBandCopier(copier);
  if (!ValidSlot(window) || (isRegion && !regionRect)) return kImageBadParameter;
  Rect dest{}, image{};
  if (isRegion) {
    dest = image = *regionRect;
  } else {
    dest = gWindowRecords[window].drawingRect;
    ApplyImageSize(window);
    image = gWindowRecords[window].drawingRect;
    *progress |= kRenderSizeApplied;
  }
  std::int16_t err = OpenImageStreamForWriting(window, stream, &image, 24, fourBytesPerPixel ? 4 : 3, kRowsPerBand,
                                               isRegion ? -1 : 0, 1);
  if (err) return err;
  *progress |= kRenderStreamOpen;
  ImageOptions options;
  LoadImageOptions(window, &options);
  const std::int16_t copierError = InitBandCopier(copier, &dest, &image, options.colorDepth, kRowsPerBand);
  if (!copierError) *progress |= kRenderCopierReady;
  // Without the copier the rows are not shown while they come, but the image is still
  // stored whole, its rectangle block included, for the window to draw afterwards.
  err = WriteRectBlock(stream, window, copierError ? nullptr : copier, &image);
  if (!err) err = WriteAuxBlock(stream);
  return copierError ? copierError : err;
}

void DeliverRenderRow(DisplayBufferStream* stream, BandCopier* copier, std::int16_t kind) {
  if (!stream || stream->error) return;
  if (kind == 0) ++stream->rowsInBand;
  if (kind == 1 || stream->rowsInBand >= stream->rowsPerBand) {
    if (copier) TransferBandToWindow(stream, copier, kind == 1);
    // A band that cannot be written is the stream's error, which ends the rows after.
    (void)FlushBand(stream);
  }
  ++stream->totalRows;
}

void EndDisplayBufferRender(std::int16_t window, DisplayBufferStream* stream, BandCopier* copier,
                            std::int16_t isRegion, std::uint8_t progress) {
  if (progress & kRenderCopierReady) DisposeBandCopier(copier);
  if (progress & kRenderStreamOpen) CloseImageStream(window, stream);
  if ((progress & kRenderSizeApplied) && !isRegion) RestoreDrawingRect(window);
}

// ---------------------------------------------------------------------------------------------
// The drawing side

void SetDisplayListMapping(std::int16_t window) {
  if (!ValidSlot(window)) return;
  const WindowRecord& w = gWindowRecords[window];
  gMapping = DisplayListMapping{};
  gMapping.wx = w.viewRect[2] - w.viewRect[0];
  gMapping.wy = w.viewRect[3] - w.viewRect[1];
  gMapping.left = w.drawingRect.left;
  gMapping.top = w.drawingRect.top;
  gMapping.right = w.drawingRect.right;
  gMapping.bottom = w.drawingRect.bottom;
  gMapping.pw = gMapping.right - gMapping.left;
  gMapping.ph = gMapping.bottom - gMapping.top;
  gMapping.xMin = w.viewRect[0];
  gMapping.yMin = w.viewRect[1];
}

std::int16_t DrawDisplayListBlock(std::int16_t window) {
  if (!ValidSlot(window)) return 0;
  const WindowRecord& w = gWindowRecords[window];
  const bool ownColours = (w.modeOptions[kHiddenLineByte] & kShowObjectColor) != 0;
  const DisplayListBlock& block = gDisplayListBlock;
  const bool mapped = std::isfinite(gMapping.wx) && std::isfinite(gMapping.wy) && gMapping.wx != 0 && gMapping.wy != 0;
  std::int16_t blockColor = -1;
  for (std::int16_t i = 0; mapped && i <= block.last && i < kDisplayListBlockRecords; ++i) {
    const DisplayListRecord& r = block.records[i];
    // Mapped in doubles: a record far outside the view or not a number cannot wrap.
    const double h = gMapping.left + (r.x - gMapping.xMin) / gMapping.wx * gMapping.pw;
    const double v = gMapping.top + gMapping.ph - (-r.y - gMapping.yMin) / gMapping.wy * gMapping.ph;
    const bool finite = std::isfinite(h) && std::isfinite(v);
    if (!gMapping.pending) {
      gMapping.pending = true;
      gMapping.startH = finite ? h : NAN;
      gMapping.startV = finite ? v : NAN;
      continue;
    }
    gMapping.pending = false;
    double h0 = gMapping.startH, v0 = gMapping.startV, h1 = h, v1 = v;
    if (!finite || !std::isfinite(h0) || !std::isfinite(v0) || !ClipToDrawing(h0, v0, h1, v1)) continue;
    if (ownColours && r.color != blockColor) {
      blockColor = r.color;
      PmForeColor(ColorSlotOfColor(w.colorTable, r.color));
    }
    DrawExactLine(h0, v0, h1, v1);
  }
  if (UserAborted()) return kUserAborted;
  SpinBusyCursor(1);
  return 0;
}

std::int16_t DrawRasterImage(std::int16_t window) {
  if (!ValidSlot(window)) return kImageBadParameter;
  DisplayBufferStream stream;
  BandCopier copier;
  ResetImageStream(&stream);
  ResetBandCopier(&copier);
  GrafPtr saved = CurrentPort();
  WindowRecord& w = gWindowRecords[window];
  PaletteHandle palette = w.colorTable ? w.colorTable->palette : nullptr;
  Rect dest{}, image{};
  std::int16_t result = OpenDisplayBufferFile(window, &stream.file);
  if (!result) result = ReadImageHeader(&stream);
  if (!result) result = AllocateBandBuffers(&stream);
  if (!result) result = CreateBandWorld(&stream, palette);
  if (!result) result = ReadRectBlock(&stream, &dest, &image, nullptr);
  if (!result) result = ReadAuxBlock(&stream);
  if (!result) {
    if (gWindowRecords[window].currentImageNumber == 0) dest = gWindowRecords[window].drawingRect;
    ImageOptions options;
    LoadImageOptions(window, &options);
    // The stored image rectangle is the file's own; the header's is what the bands hold.
    if (static_cast<std::int64_t>(image.right) - image.left != stream.imageRect.right - stream.imageRect.left ||
        static_cast<std::int64_t>(image.bottom) - image.top != stream.imageRect.bottom - stream.imageRect.top)
      image = stream.imageRect;
    InitBandCopier(&copier, &dest, &image, options.colorDepth, stream.rowsPerBand, stream.rowsStored);
    SetPort(saved);
    for (std::int16_t i = 0; i < stream.bandsStored; ++i) {
      result = ReadDisplayBufferBand(&stream);
      if (result) break;
      if (UserAborted()) {
        result = kUserAborted;
        break;
      }
      TransferBandToWindow(&stream, &copier, i == stream.bandsStored - 1);
      SpinBusyCursor(1);
      if (UserAborted()) {
        result = kUserAborted;
        break;
      }
    }
  }
  if (result && !stream.error) stream.error = result;
  DisposeBandCopier(&copier);
  CloseImageStream(window, &stream);
  SetPort(saved);
  return result;
}

std::int16_t ReplayDisplayBuffer(std::int16_t window) {
  if (!ValidSlot(window)) return kImageBadParameter;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t remembered = w.currentImageNumber;
  w.currentImageNumber = 0;
  std::int16_t result = 0;
  if (IsVectorMode(w.imageDisplayMode)) {
    std::FILE* file = nullptr;
    result = OpenDisplayBufferFile(window, &file);
    if (!result) {
      PmForeColor(PickByBackgroundLightness(window, 0));
      SetDisplayListMapping(window);
      SpinBusyCursor(1);
      for (;;) {
        const std::int16_t read = ReadDisplayListBlock(file);
        if (read) {
          // The end of the file ends the picture; any other failure is the replay's.
          if (read != kImageEndOfFile) result = read;
          break;
        }
        // Esc stops drawing, and what was drawn stays: the picture is no failure, the
        // window keeps it rather than regenerating it.
        if (DrawDisplayListBlock(window) != 0) break;
        SpinBusyCursor(1);
      }
      CloseDisplayBufferFile(window, &file, result);
    }
  } else if (IsRasterMode(w.imageDisplayMode)) {
    result = DrawRasterImage(window);
  }
  gWindowRecords[window].currentImageNumber = remembered;
  SpinBusyCursor(2);
  return result;
}

namespace {

// Runs the operation on each added image in turn (the current image number left at the
// last): the first failure, or 0.
std::int16_t ForEachAddedImage(std::int16_t window, std::int16_t (*operation)(std::int16_t)) {
  if (!ValidSlot(window)) return 0;
  for (std::int16_t i = 1; i <= gWindowRecords[window].addedImageCount; ++i) {
    gWindowRecords[window].currentImageNumber = i;
    if (std::int16_t result = operation(window)) return result;
  }
  return 0;
}

}  // namespace

std::int16_t ReplayAddedImages(std::int16_t window) { return ForEachAddedImage(window, DrawRasterImage); }

// ---------------------------------------------------------------------------------------------
// Keeping the buffer in step

std::int16_t InvalidateImageArea(std::int16_t window) {
  if (!ValidSlot(window)) return kImageBadParameter;
  DisplayBufferStream stream;
  ResetImageStream(&stream);
  Rect dest{};
  std::int16_t result = OpenDisplayBufferFile(window, &stream.file);
  if (!result) result = ReadImageHeader(&stream);
  if (!result) result = ReadRectBlock(&stream, &dest, nullptr, nullptr);
  if (!result) {
    WindowRecord& w = gWindowRecords[window];
    GrafPtr saved = CurrentPort();
    if (w.window) SetPort(w.window);
    dest.right += 1;
    dest.bottom += 1;
    InvalidateViewRect(w.redrawBuffer, &dest);
    SetPort(saved);
  }
  if (result && !stream.error) stream.error = result;
  CloseImageStream(window, &stream);
  return result;
}

std::int16_t InvalidateAddedImageAreas(std::int16_t window) { return ForEachAddedImage(window, InvalidateImageArea); }

void InvalidateDisplayImages(std::int16_t window, std::int16_t invalidateAreas) {
  if (!ValidSlot(window) || gWindowRecords[window].addedImageCount == 0) return;
  if (invalidateAreas) InvalidateAddedImageAreas(window);
  DeleteDisplayBufferFiles(window, 1, gWindowRecords[window].addedImageCount);
}

std::int16_t CheckDisplayAfterViewChange(std::int16_t window) {
  if (!ValidSlot(window)) return 0;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t mode = w.displayMode;
  if (mode == kDisplayWireFrame || mode == kDisplaySurfaceRender || mode == kDisplayQuickPaint) return 0;
  if (!(w.projectionKind & 2) && w.imageValid && !IsRasterMode(w.imageDisplayMode)) {
    if (w.imageShowsWholeModel) return 1;
    if (w.viewRect[0] >= w.imageViewRect[0] && w.viewRect[2] <= w.imageViewRect[2] &&
        w.viewRect[1] >= w.imageViewRect[1] && w.viewRect[3] <= w.imageViewRect[3])
      return 1;
  }
  const std::int16_t answer =
      (ProjectFlags(window) & kAlertBeforeRegeneration) ? AskRegenerateDisplay(mode) : mode;
  WindowRecord& after = gWindowRecords[window];
  if (answer != mode) after.displayMode = static_cast<std::uint8_t>(answer);
  // The picture is made anew over the whole drawing area, in either mode: a scroll
  // invalidated only what it uncovered, and while the alert was up the old picture was
  // put back wherever the window was drawn.
  GrafPtr saved = CurrentPort();
  if (after.window) SetPort(after.window);
  InvalRect(&after.drawingRect);
  SetPort(saved);
  return 0;
}

std::int16_t AskRegenerateDisplay(std::int16_t mode) {
  const std::int16_t current = gCurrentWindow;
  if (!(ProjectFlags(current) & kAlertBeforeRegeneration)) return mode;
  GrafPtr saved = CurrentPort();
  if (mode == 1 || mode == 2 || mode == 3 || mode == 5) SetAlertText(GetIndCString(kModeNames, mode));
  SetCursorKind(0);
  const bool defer = ValidSlot(current) && gWindowRecords[current].deferredCount == 0;
  if (defer) BeginDeferredUpdates(current);
  const std::int16_t item = ShowAlert(kRegenerateAlert, 2);
  if (defer) EndDeferredUpdates(current);
  SetPort(saved);
  return item == 2 ? 0 : mode;
}
