// Surfaces, pixel formats and conversions between them.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "platform/win32/gdi/convert.h"
#include "platform/win32/gdi/private.h"

namespace win32::gdi {

namespace {

struct Channel {
  int shift = 0;
  int bits = 0;
};

// Counts the zeros below the mask and then its first run of ones: 0x07E0 gives shift 5 and 6 bits.
// A zero mask has to leave early, because the first loop would never end on it.
Channel ChannelOf(std::uint32_t mask) {
  Channel c;
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++c.bits;
  }
  return c;
}

// Keeps the top bits of an 8-bit value: 200 in a 5-bit channel becomes 200 >> 3 = 25, then moves
// to its place in the pixel.
std::uint32_t Narrow(std::uint32_t v8, Channel c) {
  if (c.bits == 0) return 0;
  std::uint32_t v = c.bits >= 8 ? v8 << (c.bits - 8) : v8 >> (8 - c.bits);
  return v << c.shift;
}

// Scales back by shifting only, so the low bits are zero: a full 5-bit channel of 31 reads as 248,
// not 255.
std::uint32_t Widen(std::uint32_t pixel, Channel c) {
  if (c.bits == 0) return 0;
  std::uint32_t v = (pixel >> c.shift) & ((1u << c.bits) - 1);
  return c.bits >= 8 ? v >> (c.bits - 8) : v << (8 - c.bits);
}

// With these masks a pixel is already 0x00RRGGBB, and the per-channel shifting can be skipped.
bool StandardRgbMasks(const Surface& s) {
  return s.redMask == 0x00FF0000 && s.greenMask == 0x0000FF00 && s.blueMask == 0x000000FF;
}

// Smallest squared distance wins, and a tie goes to the lower index because the comparison is
// strict. An empty table gives 0, which callers must not use as an index into it.
int Nearest(const std::vector<RGBQUAD>& colors, std::uint32_t rgb) {
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int best = 0;
  int bestDist = INT_MAX;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    int dr = colors[i].rgbRed - r, dg = colors[i].rgbGreen - g, db = colors[i].rgbBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

// Compares only the three colours; rgbReserved may differ.
bool SameColors(const std::vector<RGBQUAD>& a, const std::vector<RGBQUAD>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue)
      return false;
  return true;
}

}  // namespace

namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21;
// Blocks this big are mapped on their own, whole huge pages.
constexpr std::size_t kMappedPixels = 2 * kHugePage;

// Rounds up to whole 2 MB pages, so 5 MB becomes 6 MB. The mask works only because the page size
// is a power of two.
std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

// The memory comes back zeroed on both paths, or null on failure. Release it with FreePixels and
// the same byte count, as the size alone decides how it is freed.
void* AllocatePixels(std::size_t bytes) {
  if (bytes < kMappedPixels) return std::calloc(1, bytes ? bytes : 1);
  // Fresh pages, aligned to a huge page at both ends: the first touch of the whole block
  // costs one fault per 2 MB instead of one per 4 KB.
  const std::size_t size = MappedSize(bytes);
  // One huge page more than needed is reserved, so an aligned start exists wherever the mapping
  // lands; the surplus at both ends is given back below. A mapping that begins 1 MB past a
  // boundary loses 1 MB in front and 1 MB behind.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (at + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (start > at) munmap(raw, start - at);
  const std::uintptr_t end = at + size + kHugePage;
  if (end > start + size) munmap(reinterpret_cast<void*>(start + size), end - (start + size));
#ifdef MADV_HUGEPAGE
  // Only advice to the kernel: the result is ignored because the block works with small pages too.
  madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}

// bytes must be the value given to AllocatePixels: it picks free or munmap and, through
// MappedSize, the length to unmap.
void FreePixels(void* pixels, std::size_t bytes) {
  if (!pixels) return;
  if (bytes < kMappedPixels)
    std::free(pixels);
  else
    munmap(pixels, MappedSize(bytes));
}

// Keeps a single bounding box, so two distant marks also cover everything between them. Empty
// rectangles are ignored, and an empty box is replaced so that its corner at 0, 0 does not enter
// the union.
void Surface::MarkDirty(const RECT& r) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  if (dirty.left >= dirty.right || dirty.top >= dirty.bottom)
    dirty = r;
  else
    UnionRect(&dirty, &dirty, &r);
}

// Hands over the box and clears it, so each change is reported to one taker only.
RECT Surface::TakeDirty() {
  RECT r = dirty;
  dirty = RECT{0, 0, 0, 0};
  return r;
}

// Replaces the storage and resets the format to top-down 32-bit rows without padding. Negative
// sizes become 0, earlier pixels are dropped, and row pointers taken before the call must not be
// used afterwards.
void Surface::Allocate32(int w, int h, std::uint32_t fill) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  width = w;
  height = h;
  bitsPerPixel = 32;
  stride = static_cast<std::ptrdiff_t>(w) * 4;
  storage = PixelStorage(static_cast<std::size_t>(w) * h * 4);
  top = storage.data();
  colors.clear();
  redMask = 0x00FF0000;
  greenMask = 0x0000FF00;
  blueMask = 0x000000FF;
  monochromeDevice = false;
  for (int y = 0; y < h; ++y) std::fill_n(Row32(y), w, fill);
  // The generation changes with each new storage, here and in InitDibSurface.
  ++generation;
  dirty = RECT{0, 0, w, h};
}

// Created on first use at 1280 x 1024 and filled with 0.
Surface& ScreenSurface() {
  static Surface screen = [] {
    Surface s;
    s.Allocate32(1280, 1024, 0);
    return s;
  }();
  return screen;
}

void SetScreenSize(int width, int height) { ScreenSurface().Allocate32(width, height, 0); }

// Row length rounded up to a multiple of align bytes. Width 5 at 24 bits with align 4 is 120 bits,
// which takes four 32-bit units, or 16 bytes. The sum is made in 64 bits so that width times bits
// cannot overflow.
int RowBytes(int width, int bits, int align) {
  long long bitsPerRow = static_cast<long long>(width) * bits;
  long long unit = align * 8LL;
  return static_cast<int>((bitsPerRow + unit - 1) / unit * align);
}

bool IsIndexed(const Surface& s) { return s.bitsPerPixel <= 8; }

std::vector<RGBQUAD> DefaultColors(int bits) {
  std::vector<RGBQUAD> c;
  auto add = [&c](int r, int g, int b) {
    c.push_back(RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0});
  };
  if (bits == 1) {
    add(0, 0, 0);
    add(255, 255, 255);
  } else if (bits == 4) {
    static const int vga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                   {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& v : vga) add(v[0], v[1], v[2]);
  } else if (bits == 8) {
    // A colour cube with grey steps: every colour is near one of these.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) add(r * 51, g * 51, b * 51);
    // 40 greys fill the table up to 216 + 40 = 256 entries. They run from 6 to 248; black and
    // white are already corners of the cube.
    for (int i = 0; i < 40; ++i) {
      int v = (i + 1) * 255 / 41;
      add(v, v, v);
    }
  }
  return c;
}

// Turns 0x00RRGGBB into the surface's own pixel value. For indexed surfaces this searches the
// whole table, so convert a colour once and reuse the result where possible.
std::uint32_t PixelFromRgb(const Surface& s, std::uint32_t rgb) {
  switch (s.bitsPerPixel) {
    case 32:
      if (StandardRgbMasks(s)) return rgb & 0x00FFFFFF;
      // A 32-bit surface with other masks is packed channel by channel, just like a 16-bit one.
      [[fallthrough]];
    case 16:
      return Narrow((rgb >> 16) & 0xFF, ChannelOf(s.redMask)) | Narrow((rgb >> 8) & 0xFF, ChannelOf(s.greenMask)) |
             Narrow(rgb & 0xFF, ChannelOf(s.blueMask));
    case 24:
      return rgb & 0x00FFFFFF;
    default:
      if (s.colors.empty()) return 0;
      return static_cast<std::uint32_t>(Nearest(s.colors, rgb));
  }
}

// The reverse of PixelFromRgb, though not exact: channels narrower than 8 bits have lost their low
// bits, and an index past the end of the table reads as black.
std::uint32_t RgbFromPixel(const Surface& s, std::uint32_t pixel) {
  switch (s.bitsPerPixel) {
    case 32:
      if (StandardRgbMasks(s)) return pixel & 0x00FFFFFF;
      [[fallthrough]];
    case 16:
      return (Widen(pixel, ChannelOf(s.redMask)) << 16) | (Widen(pixel, ChannelOf(s.greenMask)) << 8) |
             Widen(pixel, ChannelOf(s.blueMask));
    case 24:
      return pixel & 0x00FFFFFF;
    default:
      if (pixel >= s.colors.size()) return 0;
      return (static_cast<std::uint32_t>(s.colors[pixel].rgbRed) << 16) |
             (static_cast<std::uint32_t>(s.colors[pixel].rgbGreen) << 8) | s.colors[pixel].rgbBlue;
  }
}

// Spreads n raw pixel values into 32-bit words; they are indexes or packed pixels, not yet
// colours. Nothing is clipped, so x to x + n - 1 and y must lie within the surface.
void UnpackRow(const Surface& s, int x, int y, int n, std::uint32_t* out) {
  const std::uint8_t* row = s.Row(y);
  switch (s.bitsPerPixel) {
    case 32:
      std::memcpy(out, row + static_cast<std::size_t>(x) * 4, static_cast<std::size_t>(n) * 4);
      break;
    case 24: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      int i = 0;
      // Four pixels from three words.
      for (; i + 4 <= n; i += 4, p += 12) {
        std::uint32_t a, b, c;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        std::memcpy(&c, p + 8, 4);
        out[i] = a & 0xFFFFFF;
        // Each pixel is three bytes, blue first, so on a little-endian machine the top byte of a
        // is the blue of pixel 1 and the low half of b holds its green and red.
        out[i + 1] = (a >> 24 | b << 8) & 0xFFFFFF;
        out[i + 2] = (b >> 16 | c << 16) & 0xFFFFFF;
        out[i + 3] = c >> 8;
      }
      for (; i < n; ++i, p += 3)
        out[i] = (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
      break;
    }
    case 16: {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 2;
      for (int i = 0; i < n; ++i, p += 2) out[i] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
      break;
    }
    case 8:
      for (int i = 0; i < n; ++i) out[i] = row[x + i];
      break;
    case 4:
      for (int i = 0; i < n; ++i) {
        int c = x + i;
        std::uint8_t b = row[c >> 1];
        // The high half of a byte is the left pixel, so an even column reads the upper four bits.
        out[i] = (c & 1) ? (b & 0x0F) : (b >> 4);
      }
      break;
    case 1:
      for (int i = 0; i < n; ++i) {
        int c = x + i;
        // The leftmost pixel is the top bit: column 10 is in byte 1, shifted down by 7 - 2 = 5.
        out[i] = (row[c >> 3] >> (7 - (c & 7))) & 1;
      }
      break;
    default:
      std::fill_n(out, n, 0u);
  }
}

// The reverse of UnpackRow, with the same demand that the range lies inside the surface. Values
// are cut to the pixel size without conversion, so map them to the destination format first.
void PackRow(Surface& s, int x, int y, int n, const std::uint32_t* in) {
  std::uint8_t* row = s.Row(y);
  switch (s.bitsPerPixel) {
    case 32:
      std::memcpy(row + static_cast<std::size_t>(x) * 4, in, static_cast<std::size_t>(n) * 4);
      break;
    case 24: {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = static_cast<std::uint8_t>(in[i]);
        p[1] = static_cast<std::uint8_t>(in[i] >> 8);
        p[2] = static_cast<std::uint8_t>(in[i] >> 16);
      }
      break;
    }
    case 16: {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 2;
      for (int i = 0; i < n; ++i, p += 2) {
        p[0] = static_cast<std::uint8_t>(in[i]);
        p[1] = static_cast<std::uint8_t>(in[i] >> 8);
      }
      break;
    }
    case 8:
      for (int i = 0; i < n; ++i) row[x + i] = static_cast<std::uint8_t>(in[i]);
      break;
    case 4:
      for (int i = 0; i < n; ++i) {
        int c = x + i;
        std::uint8_t& b = row[c >> 1];
        std::uint8_t v = in[i] & 0x0F;
        // Two pixels share the byte, so the other half is read and kept.
        b = (c & 1) ? static_cast<std::uint8_t>((b & 0xF0) | v) : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
      }
      break;
    case 1:
      for (int i = 0; i < n; ++i) {
        int c = x + i;
        std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (c & 7));
        if (in[i] & 1)
          row[c >> 3] |= bit;
        else
          row[c >> 3] &= static_cast<std::uint8_t>(~bit);
      }
      break;
    default:
      break;
  }
}

std::uint32_t ReadPixel(const Surface& s, int x, int y) {
  std::uint32_t v;
  UnpackRow(s, x, y, 1, &v);
  return v;
}

void WritePixel(Surface& s, int x, int y, std::uint32_t pixel) { PackRow(s, x, y, 1, &pixel); }

// Gives the surface its own storage with rows padded to align bytes, default masks and, up to 8
// bits, a default colour table.
void InitDibSurface(Surface& s, int width, int height, int bits, bool topDown, std::size_t align) {
  int rowBytes = RowBytes(width, bits, static_cast<int>(align));
  s.width = width;
  s.height = height;
  s.bitsPerPixel = bits;
  s.storage = PixelStorage(static_cast<std::size_t>(rowBytes) * height);
  if (topDown || height == 0) {
    s.top = s.storage.data();
    s.stride = rowBytes;
  } else {
    // In a bottom-up bitmap the top row is last in memory, and the negative stride steps back from
    // it. With 16-byte rows and height 10, top is at offset 144. Height 0 takes the other branch,
    // as height - 1 would point before the storage.
    s.top = s.storage.data() + static_cast<std::size_t>(rowBytes) * (height - 1);
    s.stride = -rowBytes;
  }
  if (bits == 16) {
    s.redMask = 0x7C00;
    s.greenMask = 0x03E0;
    s.blueMask = 0x001F;
  } else {
    s.redMask = 0x00FF0000;
    s.greenMask = 0x0000FF00;
    s.blueMask = 0x000000FF;
  }
  s.colors = bits <= 8 ? DefaultColors(bits) : std::vector<RGBQUAD>{};
  ++s.generation;
}

// A biClrUsed of 0 means the full table, and larger counts are capped: 300 in a 4-bit bitmap gives
// 16. Above 8 bits the result is 0, even if the header names colours.
int DibColorCount(const BITMAPINFOHEADER& h) {
  if (h.biBitCount > 8) return 0;
  int full = 1 << h.biBitCount;
  if (h.biSize >= sizeof(BITMAPINFOHEADER) && h.biClrUsed != 0)
    return static_cast<int>(std::min<DWORD>(h.biClrUsed, static_cast<DWORD>(full)));
  return full;
}

std::vector<RGBQUAD> DibColors(const BITMAPINFO* info, UINT usage, const DC* dc) {
  std::vector<RGBQUAD> out;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int count = DibColorCount(h);
  if (count == 0) return out;
  const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  // Sized for every possible index rather than for count, so pixels beyond the supplied entries
  // find black.
  out.resize(static_cast<std::size_t>(1) << h.biBitCount, RGBQUAD{0, 0, 0, 0});
  for (int i = 0; i < count; ++i) {
    // Here the table holds 16-bit indexes into the DC's palette instead of colours. Without a DC
    // or palette, or with an index past its end, the entry stays black.
    if (usage == DIB_PAL_COLORS) {
      WORD index;
      std::memcpy(&index, table + i * 2, 2);
      const PaletteObj* pal = dc ? FindPalette(dc->s.palette) : nullptr;
      if (pal && index < pal->entries.size()) {
        const PALETTEENTRY& e = pal->entries[index];
        out[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
      }
    } else {
      std::memcpy(&out[i], table + i * 4, 4);
      out[i].rgbReserved = 0;
    }
  }
  return out;
}

// Describes the caller's bitmap as a surface without copying the pixels, so bits must outlive out.
// The const is cast away: writing through out changes the caller's memory.
bool WrapDib(const BITMAPINFO* info, UINT usage, const void* bits, Surface& out, const DC* dc) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return false;
  // With these bounds a row is at most 8388607 * 4 = 33554428 bytes, which fits an int, and the
  // height can be negated without overflow.
  if (h.biWidth > 0x7FFFFF || h.biHeight > 0x7FFFFF || h.biHeight < -0x7FFFFF) return false;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int rowBytes = RowBytes(h.biWidth, bpp, 4);
  out = Surface{};
  out.width = h.biWidth;
  out.height = height;
  out.bitsPerPixel = bpp;
  auto* base = static_cast<std::uint8_t*>(const_cast<void*>(bits));
  if (h.biHeight < 0) {
    out.top = base;
    out.stride = rowBytes;
  } else {
    // Null bits stay null instead of being offset, so a header can be wrapped for its format
    // alone.
    out.top = base ? base + static_cast<std::size_t>(rowBytes) * (height - 1) : nullptr;
    out.stride = -rowBytes;
  }
  if (bpp == 16) {
    out.redMask = 0x7C00;
    out.greenMask = 0x03E0;
    out.blueMask = 0x001F;
  }
  if ((bpp == 16 || bpp == 32) && h.biCompression == BI_BITFIELDS) {
    const std::uint8_t* masks = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
    std::memcpy(&out.redMask, masks, 4);
    std::memcpy(&out.greenMask, masks + 4, 4);
    std::memcpy(&out.blueMask, masks + 8, 4);
  }
  if (bpp <= 8) out.colors = DibColors(info, usage, dc);
  return true;
}

// ---------------------------------------------------------------------------------------------

PixelMap::PixelMap(const Surface& src, const Surface& dst) : src_(&src), dst_(&dst) { Init(src, dst); }

// Adds the monochrome rules to the plain conversion. From monochrome to colour, 0 becomes the
// destination DC's text colour and 1 its background colour. From colour to monochrome, pixels of
// the source DC's background colour become 1 and all others 0. The map keeps pointers to both
// surfaces, so they must outlive it.
PixelMap::PixelMap(const Surface& src, const Surface& dst, DC* srcDC, DC* dstDC) : src_(&src), dst_(&dst) {
  if (src.monochromeDevice && !dst.monochromeDevice && dstDC) {
    mode_ = Mode::Lut;
    lut_ = {PixelFromRgb(dst, ColorToRgb(ResolveColor(*dstDC, dstDC->s.textColor))),
            PixelFromRgb(dst, ColorToRgb(ResolveColor(*dstDC, dstDC->s.bkColor)))};
    return;
  }
  if (dst.monochromeDevice && !src.monochromeDevice && srcDC) {
    mode_ = Mode::ToMono;
    monoBk_ = PixelFromRgb(src, ColorToRgb(ResolveColor(*srcDC, srcDC->s.bkColor)));
    if (IsIndexed(src)) {
      // Compare colours, not indexes: two entries may hold the background colour.
      std::uint32_t bkRgb = RgbFromPixel(src, monoBk_);
      mode_ = Mode::Lut;
      lut_.resize(std::size_t{1} << src.bitsPerPixel);
      for (std::size_t i = 0; i < lut_.size(); ++i) lut_[i] = RgbFromPixel(src, static_cast<std::uint32_t>(i)) == bkRgb;
    }
    return;
  }
  Init(src, dst);
}

// Picks the cheapest way to convert. The early returns leave mode_ untouched for pairs whose pixel
// values mean the same on both sides.
void PixelMap::Init(const Surface& src, const Surface& dst) {
  bool srcRgb = src.bitsPerPixel >= 24 && StandardRgbMasks(src);
  bool dstRgb = dst.bitsPerPixel >= 24 && StandardRgbMasks(dst);
  if (srcRgb && dstRgb) return;
  if (src.bitsPerPixel == dst.bitsPerPixel) {
    if (src.bitsPerPixel == 16 && src.redMask == dst.redMask && src.greenMask == dst.greenMask &&
        src.blueMask == dst.blueMask)
      return;
    if (IsIndexed(src) && SameColors(src.colors, dst.colors)) return;
  }
  if (IsIndexed(src)) {
    mode_ = Mode::Lut;
    // An indexed source has at most 256 values, so each is converted once here and every pixel is
    // then a table lookup.
    lut_.resize(std::size_t{1} << src.bitsPerPixel);
    for (std::size_t i = 0; i < lut_.size(); ++i) lut_[i] = PixelFromRgb(dst, RgbFromPixel(src, static_cast<std::uint32_t>(i)));
    return;
  }
  mode_ = Mode::Direct;
  // Only an indexed destination gets the cache, because only there does a conversion search a
  // colour table. Direct relies on the size of 4096.
  if (IsIndexed(dst)) cache_.assign(4096, 0);
}

std::uint32_t PixelMap::Direct(std::uint32_t v) {
  std::uint32_t rgb = RgbFromPixel(*src_, v);
  if (cache_.empty()) return PixelFromRgb(*dst_, rgb);
  // Multiplying scatters similar colours, and the top 12 bits of the 32-bit product select one of
  // the 4096 slots.
  std::size_t slot = ((rgb * 2654435761u) >> 20) & 4095;
  std::uint64_t e = cache_[slot];
  // The upper half of an entry stores the colour plus 1, so a zeroed entry never matches, not even
  // for black. Colours that share a slot simply overwrite each other.
  if ((e >> 32) == static_cast<std::uint64_t>(rgb) + 1) return static_cast<std::uint32_t>(e);
  std::uint32_t p = PixelFromRgb(*dst_, rgb);
  cache_[slot] = ((static_cast<std::uint64_t>(rgb) + 1) << 32) | p;
  return p;
}

std::uint32_t PixelMap::Map(std::uint32_t v) {
  switch (mode_) {
    case Mode::Identity: return v;
    // A value beyond the table maps to 0 instead of reading past its end.
    case Mode::Lut: return v < lut_.size() ? lut_[v] : 0;
    case Mode::ToMono: return v == monoBk_ ? 1 : 0;
    case Mode::Direct: return Direct(v);
  }
  return v;
}

// Does for a whole row, in place, what Map does for one value, choosing the mode once instead of
// per pixel.
void PixelMap::MapRow(std::uint32_t* values, int n) {
  switch (mode_) {
    case Mode::Identity:
      return;
    case Mode::Lut: {
      const std::size_t size = lut_.size();
      for (int i = 0; i < n; ++i) values[i] = values[i] < size ? lut_[values[i]] : 0;
      return;
    }
    case Mode::ToMono:
      for (int i = 0; i < n; ++i) values[i] = values[i] == monoBk_ ? 1 : 0;
      return;
    case Mode::Direct: {
      std::uint32_t last = ~0u, lastOut = 0;
      for (int i = 0; i < n; ++i) {
        if (values[i] != last) {
          last = values[i];
          lastOut = Direct(last);
        }
        values[i] = lastOut;
      }
      return;
    }
  }
}

// Copies a block between surfaces of any supported formats, one row at a time through 32-bit
// values. Neither rectangle is clipped, so both must lie inside their surfaces. No DC is involved,
// so monochrome surfaces convert by their colour tables, not by text and background colours.
void ConvertBlock(const Surface& src, int sx, int sy, Surface& dst, int dx, int dy, int w, int h) {
  if (w <= 0 || h <= 0) return;
  PixelMap map(src, dst);
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y) {
    UnpackRow(src, sx, sy + y, w, row.data());
    map.MapRow(row.data(), w);
    PackRow(dst, dx, dy + y, w, row.data());
  }
}

}  // namespace win32::gdi
