#include "display/images.h"

#include "shell/leastcalls.h"

#include <cstring>

#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

namespace {

constexpr std::int32_t kBandRows = 16;

// Copies the band's rows into the window at the placement, 1:1.
void CopyBand(DisplayBufferImage* image, DisplayBandPlacement* placement) {
  if (!placement || image->rows.empty() || !gWindowRecords || placement->slot < 0 ||
      placement->slot >= gWindowSlotCount || !gWindowRecords[placement->slot].window) {
    if (placement) placement->nextRow += static_cast<std::int32_t>(image->rows.size());
    image->rows.clear();
    return;
  }
  const std::int32_t width = image->rect.right - image->rect.left;
  const std::int32_t pixel = image->rowBytes / (width > 0 ? width : 1);
  const auto height = static_cast<std::int32_t>(image->rows.size());
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = image->rows[static_cast<std::size_t>(y)].data() + x * pixel;
      band[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    }
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(gWindowRecords[placement->slot].window);
  win32::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win32::BI_RGB;
  win32::StretchDIBits(gCurrentPortDC, image->rect.left, placement->nextRow, width, height, 0, 0, width, height,
                       band.data(), &info, win32::DIB_RGB_COLORS, win32::SRCCOPY);
  SetPort(saved);
  placement->nextRow += height;
  image->rows.clear();
}

}  // namespace

std::vector<std::int16_t>& RecordedDisplayInvalidations() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void InvalidateDisplayImages(std::int16_t window, std::int16_t) { RecordedDisplayInvalidations().push_back(window); }

std::vector<std::int16_t>& RecordedRenderingClears() {
  static std::vector<std::int16_t> calls;
  return calls;
}

void ClearRenderingMemory(std::int16_t window, std::int16_t, std::int16_t) {
  RecordLeastCall("ClearRenderingMemory");
  RecordedRenderingClears().push_back(window);
}

void DeleteDisplayBufferFiles(std::int16_t, std::int16_t, std::int16_t) { RecordLeastCall("DeleteDisplayBufferFiles"); }
void StoreDisplayImages(std::int16_t, std::int16_t) { RecordLeastCall("StoreDisplayImages"); }
std::int16_t ReplayDisplayBuffer(std::int16_t, std::int16_t) {
  RecordLeastCall("ReplayDisplayBuffer");
  return -1;
}


std::int16_t PutDisplayBufferRow(DisplayBufferImage* image, const void* pixels) {
  if (!image || image->error) return image ? image->error : 0;
  if (static_cast<std::int32_t>(image->rows.size()) >= image->capacity) return image->error = -108;
  const auto* bytes = static_cast<const std::uint8_t*>(pixels);
  image->rows.emplace_back(bytes, bytes + image->rowBytes);
  return 0;
}

void EndDisplayBufferRow(DisplayBufferImage* image, DisplayBandPlacement* placement, std::int16_t mode) {
  if (!image || image->error) return;
  if (mode == 0) ++image->rowsEnded;
  if (!placement) return;
  if (mode == 1 || static_cast<std::int32_t>(image->rows.size()) >= image->capacity) {
    CopyBand(image, placement);
  } else if (mode != 0) {
    image->rows.clear();  // a partial band is dropped
  }
}

std::int16_t OpenRenderDisplayBuffer(std::int16_t slot, DisplayBufferImage** buffer, DisplayBandPlacement** placement,
                                     const win32::RECT* region, std::int16_t regionRender, std::int16_t alpha,
                                     std::uint8_t* opened) {
  *opened = 0;
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return -108;
  const WindowRecord& w = gWindowRecords[slot];
  auto* image = new DisplayBufferImage{};
  image->rect = regionRender && region ? *region : w.drawingRect;
  image->rowBytes = (image->rect.right - image->rect.left) * (alpha ? 4 : 3);
  image->capacity = kBandRows;
  *buffer = image;
  *placement = new DisplayBandPlacement{slot, image->rect.top};
  *opened = 2 | 4;
  return 0;
}

void CloseRenderDisplayBuffer(std::int16_t, DisplayBufferImage** buffer, DisplayBandPlacement** placement,
                              std::int16_t, std::uint8_t opened) {
  if (opened & 4) {
    delete *placement;
    *placement = nullptr;
  }
  if (opened & 2) {
    delete *buffer;
    *buffer = nullptr;
  }
}

void ApplySetImageSize(std::int16_t, std::int16_t) {}
void RestoreDrawingArea(std::int16_t, std::int16_t) {}
