// Pixel grids turned into device-independent bitmaps, icons and cursors.
#pragma once

#include <cstdint>
#include <vector>

namespace rc {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// A grid after its legend has been applied.
struct PixelImage {
  static constexpr int kTransparent = -1;
  static constexpr int kInvert = -2;

  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;  // at most 256 colours
  std::vector<int> pixels;   // top-down; a palette index, kTransparent or kInvert
};

// Smallest of 1, 4 or 8 bits per pixel that holds the palette.
int BitsForColors(std::size_t colors);

// Bitmap information header, colour table (the palette's colours) and pixels.
Bytes MakeDib(const PixelImage& image);
// The same preceded by the 14-byte file header: the bytes of a .bmp file.
Bytes MakeBmpFile(const PixelImage& image);
// Bitmap information header (height doubled), full colour table, colour image, mask.
Bytes MakeIconImage(const PixelImage& image);
// Icon file header and directory entry, then the icon image.
Bytes MakeIconFile(const PixelImage& image);
// Hot spot, then the icon image of a black-and-white image (palette: black, white).
Bytes MakeCursor(const PixelImage& image, int hotX, int hotY);

void PutU16(Bytes& out, std::uint32_t v);
void PutU32(Bytes& out, std::uint32_t v);

}  // namespace rc
