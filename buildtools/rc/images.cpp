/*
 * Turns a palette image into the bytes of Windows bitmaps, icons and cursors, all in memory.
 * Palette size picks the pixel depth, then a header, a colour table and the pixel rows are
 * appended in that order to a byte vector. The file builders wrap a finished body, since their
 * headers record its size. Icons and cursors share one body, which adds a one-bit mask after the
 * colour rows.
 */
#include "images.h"

namespace rc {
namespace {

// Rounds a row up to whole 32-bit words: 9 pixels at 4 bits are 36 bits, so 8 bytes.
std::size_t RowBytes(int width, int bits) { return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4; }

// A positive storedHeight tells readers that the rows run bottom-up, matching PutRows.
void PutInfoHeader(Bytes& out, int width, int storedHeight, int bits, std::uint32_t imageSize, std::uint32_t colorsUsed) {
  PutU32(out, 40);
  PutU32(out, static_cast<std::uint32_t>(width));
  PutU32(out, static_cast<std::uint32_t>(storedHeight));
  PutU16(out, 1);  // planes
  PutU16(out, static_cast<std::uint32_t>(bits));
  PutU32(out, 0);  // no compression
  PutU32(out, imageSize);
  PutU32(out, 0);  // resolution: none given
  PutU32(out, 0);
  PutU32(out, colorsUsed);
  PutU32(out, 0);
}

// Entries past the end of the palette are filled with a default Rgb, so the table always has the
// requested length.
void PutColorTable(Bytes& out, const std::vector<Rgb>& palette, std::size_t entries) {
  for (std::size_t i = 0; i < entries; ++i) {
    Rgb c = i < palette.size() ? palette[i] : Rgb{};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
}

// Pixel rows from the bottom up, each padded to 32 bits. index(x, y) gives the value stored.
template <typename IndexOf>
void PutRows(Bytes& out, int width, int height, int bits, IndexOf index) {
  std::size_t row = RowBytes(width, bits);
  for (int y = height - 1; y >= 0; --y) {
    Bytes bytes(row, 0);
    for (int x = 0; x < width; ++x) {
      std::size_t bit = static_cast<std::size_t>(x) * bits;
      // The leftmost pixel takes the high bits: at 4 bits, x=2 is shifted by 4 and x=3 by 0 within
      // byte 1. The value must fit in bits, or it would spill into its neighbour.
      bytes[bit / 8] |= static_cast<std::uint8_t>(index(x, y) << (8 - bits - bit % 8));
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

// Where the mask bit is set, Windows XORs this colour with the screen, so index 0 keeps the
// background if that entry is black, and index 1 inverts it if white.
int ColorIndex(const PixelImage& image, int x, int y) {
  int v = image.pixels[static_cast<std::size_t>(y) * image.width + x];
  if (v == PixelImage::kTransparent) return 0;
  if (v == PixelImage::kInvert) return 1;
  return v;
}

int MaskBit(const PixelImage& image, int x, int y) { return image.pixels[static_cast<std::size_t>(y) * image.width + x] < 0 ? 1 : 0; }

}  // namespace

void PutU16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Only depths that divide a byte evenly are returned, so no pixel in PutRows straddles two bytes.
int BitsForColors(std::size_t colors) { return colors <= 2 ? 1 : colors <= 16 ? 4 : 8; }

Bytes MakeDib(const PixelImage& image) {
  int bits = BitsForColors(image.palette.size());
  std::uint32_t imageSize = static_cast<std::uint32_t>(RowBytes(image.width, bits) * image.height);
  Bytes out;
  PutInfoHeader(out, image.width, image.height, bits, imageSize, static_cast<std::uint32_t>(image.palette.size()));
  PutColorTable(out, image.palette, image.palette.size());
  PutRows(out, image.width, image.height, bits, [&](int x, int y) { return ColorIndex(image, x, y); });
  return out;
}

Bytes MakeBmpFile(const PixelImage& image) {
  Bytes dib = MakeDib(image);
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<std::uint32_t>(14 + dib.size()));
  PutU16(out, 0);
  PutU16(out, 0);
  // Offset of the pixels, past both headers and the colour table: 118 for 16 colours.
  PutU32(out, static_cast<std::uint32_t>(14 + 40 + 4 * image.palette.size()));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

// The header gives double height because colour and mask rows are stacked; 32x32 at 4 bits takes
// 512 + 128 bytes.
Bytes MakeIconImage(const PixelImage& image) {
  int bits = BitsForColors(image.palette.size());
  std::size_t colorBytes = RowBytes(image.width, bits) * image.height;
  std::size_t maskBytes = RowBytes(image.width, 1) * image.height;
  Bytes out;
  // Icons always carry the full colour table.
  PutInfoHeader(out, image.width, image.height * 2, bits, static_cast<std::uint32_t>(colorBytes + maskBytes), 0);
  PutColorTable(out, image.palette, std::size_t{1} << bits);
  PutRows(out, image.width, image.height, bits, [&](int x, int y) { return ColorIndex(image, x, y); });
  PutRows(out, image.width, image.height, 1, [&](int x, int y) { return MaskBit(image, x, y); });
  return out;
}

Bytes MakeIconFile(const PixelImage& image) {
  Bytes body = MakeIconImage(image);
  int bits = BitsForColors(image.palette.size());
  Bytes out;
  PutU16(out, 0);  // reserved
  PutU16(out, 1);  // an icon
  PutU16(out, 1);  // one image
  out.push_back(static_cast<std::uint8_t>(image.width & 0xFF));  // 256 is written as 0
  out.push_back(static_cast<std::uint8_t>(image.height & 0xFF));
  // 256 colours don't fit in a byte, so 8-bit images store 0.
  out.push_back(static_cast<std::uint8_t>(bits >= 8 ? 0 : 1 << bits));
  out.push_back(0);
  PutU16(out, 1);  // planes
  PutU16(out, static_cast<std::uint32_t>(bits));
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  // The image starts after the 6-byte header and one 16-byte directory entry.
  PutU32(out, 22);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The hotspot precedes the icon body, with no file directory.
Bytes MakeCursor(const PixelImage& image, int hotX, int hotY) {
  Bytes out;
  PutU16(out, static_cast<std::uint32_t>(hotX));
  PutU16(out, static_cast<std::uint32_t>(hotY));
  Bytes body = MakeIconImage(image);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace rc
