#include "files/rowpainters.h"

#include <cstring>
#include <vector>

#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"

namespace {

void MoveTo(int h, int v) { DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr); }
void LineTo(int h, int v) { DrawingHooks.LineTo(gCurrentPortDC, h, v); }

// Widened the toolbox's way (c << 8 | 0x7F), which narrows back to c exactly; c * 257
// would come back one higher for every component from 128 to 254.
void SetForeground(const std::uint8_t* c) {
  auto wide = [](std::uint8_t v) { return static_cast<std::uint16_t>(v << 8 | 0x7F); };
  RGBColor colour{wide(c[0]), wide(c[1]), wide(c[2])};
  RGBForeColor(&colour);
}

void SetGreyForeground(std::uint8_t g) {
  std::uint8_t c[3] = {g, g, g};
  SetForeground(c);
}

// A row of 32-bit pixels (blue, green, red, 0) for copying into the port.
std::vector<std::uint32_t> gCopyRow;

// Copies the row of gCopyRow into the current port at (x, v), 1:1, and leaves the pen where
// the lines leave it: at the row's end in the last pixel's colour.
void CopyRow(std::int32_t width, std::int32_t x, std::int32_t v) {
  win32::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = win32::BI_RGB;
  win32::StretchDIBits(gCurrentPortDC, x, v, width, 1, 0, 0, width, 1, gCopyRow.data(), &info, win32::DIB_RGB_COLORS,
                       win32::SRCCOPY);
  const std::uint32_t last = gCopyRow[static_cast<std::size_t>(width) - 1];
  const std::uint8_t c[3] = {static_cast<std::uint8_t>(last >> 16), static_cast<std::uint8_t>(last >> 8),
                             static_cast<std::uint8_t>(last)};
  SetForeground(c);
  MoveTo(x + width, v);
}

}  // namespace

void DrawRgbRow(const std::uint8_t* pixels, std::int16_t bytesPerPixel, std::int32_t width, std::int32_t row,
                std::int32_t x, std::int32_t y, std::int16_t channel) {
  if (!pixels || width <= 0 || bytesPerPixel < 3) return;
  if (bytesPerPixel == 3) channel = 0;
  // The three colour bytes must lie inside the pixel: a row read past its pixels is not drawn.
  if (channel < 0 || channel + 3 > bytesPerPixel) return;
  const int v = y + row;
  // Where copying the row lands as the lines would, it is copied: one call, not one per run.
  if (RowCopiesMatchLines()) {
    gCopyRow.resize(static_cast<std::size_t>(width));
    std::uint32_t* out = gCopyRow.data();
    const std::uint8_t* p = pixels + channel;
    std::int32_t i = 0;
    // Red, green, blue bytes to 0x00RRGGBB: each pixel's bytes read as a word, reversed.
    if (bytesPerPixel == 3) {
      for (; i + 2 <= width; ++i, p += 3) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        out[i] = __builtin_bswap32(word) >> 8;
      }
    } else if (bytesPerPixel == 4 && channel == 1) {
      for (; i < width; ++i, p += 4) {
        std::uint32_t word;
        std::memcpy(&word, p - 1, 4);
        out[i] = __builtin_bswap32(word) & 0xFFFFFF;
      }
    }
    for (; i < width; ++i, p += bytesPerPixel) out[i] = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
    CopyRow(width, x, v);
    return;
  }
  const std::uint8_t* run = pixels + channel;
  SetForeground(run);
  MoveTo(x, v);
  const std::uint8_t* p = run;
  for (std::int32_t i = 1; i < width; ++i) {
    p += bytesPerPixel;
    if (p[0] == run[0] && p[1] == run[1] && p[2] == run[2]) continue;
    LineTo(x + i, v);
    MoveTo(x + i, v);
    SetForeground(p);
    run = p;
  }
  LineTo(x + width, v);
}

void DrawGreyRow(const std::uint8_t* pixels, std::int16_t bytesPerPixel, std::int32_t width, std::int32_t row,
                 std::int32_t x, std::int32_t y, std::int16_t channel) {
  if (!pixels || width <= 0) return;
  const int v = y + row;
  if (bytesPerPixel >= 4 && (channel < 0 || channel >= bytesPerPixel)) return;  // the grey byte lies in the pixel
  if (bytesPerPixel < 4) {
    SetGreyForeground(0);
    MoveTo(x, v);
    LineTo(x + width, v);
    return;
  }
  if (channel < 0 || channel >= bytesPerPixel) channel = 0;
  if (RowCopiesMatchLines()) {
    gCopyRow.resize(static_cast<std::size_t>(width));
    const std::uint8_t* p = pixels + channel;
    for (std::int32_t i = 0; i < width; ++i, p += bytesPerPixel) gCopyRow[static_cast<std::size_t>(i)] = *p * 0x010101u;
    CopyRow(width, x, v);
    return;
  }
  std::uint8_t grey = pixels[channel];
  SetGreyForeground(grey);
  MoveTo(x, v);
  const std::uint8_t* p = pixels + channel;
  for (std::int32_t i = 1; i < width; ++i) {
    p += bytesPerPixel;
    if (*p == grey) continue;
    LineTo(x + i, v);
    MoveTo(x + i, v);
    grey = *p;
    SetGreyForeground(grey);
  }
  LineTo(x + width, v);
}
