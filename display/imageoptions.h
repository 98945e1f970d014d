// A model window's image options: the fixed size in pixels (or by size and
// resolution) at which its shaded and LumenField images are rendered, the colour
// depth of the strips that show them, and the window-size rules that keep a window
// at the image's proportions. The options are the 44 bytes at offset 722 of the
// window's stored render settings; they are read and written field by field.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

struct WindowRecord;
struct EventRecord;

struct ImageOptions {
  std::int32_t flags;
  std::int16_t width;       // pixels, 48 to 32767
  std::int16_t height;      // pixels, 48 to 16369
  std::int16_t colorDepth;  // 8, 16 or 32 bits per pixel of the strips that show the image
  Rect savedDrawingRect;    // the drawing rectangle while the image size is applied
  std::int16_t resolution;  // pixels per inch, or per centimetre with kImagePerCentimetre
  double widthUnits;        // printed size in the project's length unit
  double heightUnits;
};

constexpr std::int32_t kImageUseCustomSize = 2;
constexpr std::int32_t kImageMaintainProportions = 4;
constexpr std::int32_t kImageMaximizeWindow = 8;
constexpr std::int32_t kImageBySize = 16;
constexpr std::int32_t kImagePerCentimetre = 32;
constexpr std::int32_t kImageSizeApplied = 64;

constexpr std::int32_t kImageOptionsOffset = 722;
constexpr std::int32_t kImageOptionsBytes = 44;
constexpr std::int16_t kMinImageSide = 48;
constexpr std::int16_t kMaxImageWidth = 32767;
constexpr std::int16_t kMaxImageHeight = 16369;
// Room the window frame takes beside the drawing area (the scroll strips).
constexpr std::int16_t kImageFrameExtra = 15;

// The defaults of a new window: maintain proportions and maximize, 640 x 480 at 72
// pixels per inch, 32 bits.
void InitImageOptions(ImageOptions* options);
// The same, written into the window's render settings.
void InitImageOptions(WindowRecord* window);
// The window's options; fields out of range (a damaged or foreign project) read as
// their defaults. false with the defaults when the window has no render settings.
bool LoadImageOptions(std::int16_t slot, ImageOptions* options);
void StoreImageOptions(std::int16_t slot, const ImageOptions& options);
// The options as 44 stored bytes and back; reading corrects the fields as above.
void ImageOptionsFromBytes(const std::uint8_t* bytes, ImageOptions* options);
void ImageOptionsToBytes(const ImageOptions& options, std::uint8_t* bytes);
bool UsesCustomImageSize(std::int16_t slot);

std::int16_t DepthToPopupItem(std::int16_t depth);
std::int16_t PopupItemToDepth(std::int16_t item);
// The resolution in pixels per unit of the current unit system (centimetres in a
// metric project, else inches).
double ResolutionPerUnit(const ImageOptions* options);

// Resizes the window to width x height (its outer content size, frame strips included),
// keeping the image's proportions under "Use Custom Size". A negative width or height
// moves the left or top edge instead of the right or bottom one.
void FitWindowToImage(std::int16_t slot, WindowPtr port, const Rect* drawingRect, std::int16_t width,
                      std::int16_t height, const ImageOptions* options);
// The content size (frame strips included) the window takes for the image in an area
// of the screen: area is where the window may lie, rect gets the area's top-left
// with that size. Under "Use Window Size" rect is the area.
void ImageZoomRectIn(const Rect& area, const ImageOptions& options, Rect* rect);
// The zoomed rectangle of the window for its image on its screen.
void ImageZoomRect(std::int16_t slot, WindowPtr port, Rect* rect);

