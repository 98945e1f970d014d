/*
 * Draws a 64 x 64 preview of red, green, blue bytes into a rectangle of the current port by
 * converting it into one shared 32-bit bitmap and stretching that. The bitmap is made on first
 * need, kept, and overwritten by each later draw.
 */
#include "render/swatches.h"

#include <new>

#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"

namespace {

constexpr int kSwatchSide = 64;

// The swatch image as a top-down 32-bit DIB, made on first use and kept.
struct SwatchWorld {
  win32::BITMAPINFO info;
  std::uint8_t pixels[kSwatchSide * kSwatchSide * 4];
};
SwatchWorld* gSwatchWorld = nullptr;

}  // namespace

bool MakeSwatchWorld() {
  if (gSwatchWorld) return true;
  // The braces zero the whole structure, so header fields not set below are 0, which an
  // uncompressed bitmap allows.
  gSwatchWorld = new (std::nothrow) SwatchWorld{};
  if (!gSwatchWorld) return false;
  win32::BITMAPINFOHEADER& h = gSwatchWorld->info.bmiHeader;
  h.biSize = sizeof h;
  h.biWidth = kSwatchSide;
  h.biHeight = kSwatchSide;  // bottom-up rows
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = win32::BI_RGB;
  return true;
}

void DrawSwatch(const std::uint8_t* preview, const Rect* rect) {
  if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
  if (!preview || !gCurrentPortDC) {
    FillRect(rect, &qd.gray);
    return;
  }
  if (!MakeSwatchWorld()) return;
  std::uint8_t* out = gSwatchWorld->pixels;
  for (int y = 0; y < kSwatchSide; ++y) {
    const std::uint8_t* in = preview + y * kSwatchSide * 3;
    // The bitmap holds its bottom row first, so preview row 0 goes to row 63 and row 63 to row 0.
    std::uint8_t* row = out + (kSwatchSide - 1 - y) * kSwatchSide * 4;
    for (int x = 0; x < kSwatchSide; ++x) {
      row[4 * x + 0] = in[3 * x + 2];
      row[4 * x + 1] = in[3 * x + 1];
      row[4 * x + 2] = in[3 * x + 0];
      row[4 * x + 3] = 0;
    }
  }
  win32::StretchDIBits(gCurrentPortDC, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, 0,
                       0, kSwatchSide, kSwatchSide, out, &gSwatchWorld->info, win32::DIB_RGB_COLORS,
                       win32::SRCCOPY);
}
