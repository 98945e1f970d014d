/*
 * Moves pixels between offscreen worlds and memory buffers, swapping the blue and red order of
 * direct colours on the way, and copies between worlds with a quarter turn. Describe first takes a
 * snapshot of the world. TransferWorldPixels then hands a store to StoreWorldPixels or does the
 * fetch; both convert with a row kernel where the pixels can be reached directly and go through a
 * temporary DIB otherwise. For a world without a DIB section, the pixel pointers refer to a copy,
 * which is written back after a direct store and unlocked at the end.
 */
#include "toolbox/pixels.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/memory.h"
#include "toolbox/dibs.h"
#include "toolbox/qdprivate.h"

namespace {

using Byte = std::uint8_t;

// What a transfer needs to know of a world.
struct WorldInfo {
  bool ok = false;
  bool dibSection = false;
  int depth = 0;
  int width = 0;
  int height = 0;
  std::int32_t rowBytes = 0;  // the world's own
  win32::HBITMAP bitmap = nullptr;
  win32::HPALETTE palette = nullptr;
  win32::HDC dc = nullptr;
};

// Copies the handles out under the lock and asks GDI about the bitmap after releasing it. The
// handles still belong to the world, so the result must not outlive it. ok stays false when the
// port is not a world, has no bitmap or GetObjectA fails; callers must test it before using the
// sizes.
WorldInfo Describe(GWorldPtr world) {
  WorldInfo w;
  {
    PortLock lock(world);
    if (!lock.IsWorld() || !lock.data->bitmap) return w;
    // Both the flag and a pixel pointer are needed; otherwise callers treat the world as one that
    // works through a pixel copy.
    w.dibSection = (lock.data->flags & kWorldDibSection) && lock.data->pixels;
    w.bitmap = lock.data->bitmap;
    w.palette = lock.data->palette;
    w.dc = lock.data->dc;
  }
  win32::BITMAP bm{};
  if (win32::GetObjectA(w.bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return w;
  // GDI batches drawing calls; without the flush, direct memory access could miss drawing still
  // queued for the section.
  if (w.dibSection) win32::GdiFlush();
  w.depth = bm.bmBitsPixel;
  w.width = bm.bmWidth;
  w.height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
  w.rowBytes = GetPixRowBytes(w.bitmap);
  w.ok = true;
  return w;
}

// Depths below 8 also count as one byte, so the result can serve as a divisor.
int BytesPerPixel(int depth) { return depth <= 8 ? 1 : depth <= 16 ? 2 : depth <= 24 ? 3 : 4; }

// Pixels are little-endian, as the platform's are.
std::uint16_t Load16(const Byte* p) {
  std::uint16_t v;
  // memcpy, because a pixel may lie at an address not aligned for a 16-bit access.
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(Byte* p, std::uint32_t v) {
  auto w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}

// Blue and red fields of a 16-bit pixel swapped, bit 15 cleared.
constexpr std::uint32_t Swap555(std::uint32_t p) { return (p & 0x7C00) >> 10 | (p & 0x03E0) | (p & 0x001F) << 10; }
// Three bytes (first, second, third) to 16 bits: first in bits 10-14.
constexpr std::uint32_t Pack555(Byte b0, Byte b1, Byte b2) {
  // For example the bytes FF, 80, 08 give 7C00 | 0200 | 0001 = 7E01; the low three bits of each
  // byte are lost.
  return static_cast<std::uint32_t>((b0 & 0xF8) << 7 | (b1 & 0xF8) << 2 | b2 >> 3);
}

// Row kernels: n pixels from `in` to `out`.
using RowKernel = void (*)(const Byte* in, Byte* out, int n);

void Row16To16(const Byte* in, Byte* out, int n) {
  for (int i = 0; i < n; ++i) Store16(out + 2 * i, Swap555(Load16(in + 2 * i)));
}

// 16 bits to bytes of bits 10-14, 5-9, 0-4, widened; `step` bytes per output pixel, the
// fourth byte of 4-byte pixels left alone.
template <int step>
void Row16To3(const Byte* in, Byte* out, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t p = Load16(in + 2 * i);
    Byte* o = out + step * i;
    // A full field widens to F8, not FF: p = 7C00 gives the bytes F8, 0, 0.
    o[0] = static_cast<Byte>((p >> 7) & 0xF8);
    o[1] = static_cast<Byte>((p >> 2) & 0xF8);
    o[2] = static_cast<Byte>((p << 3) & 0xF8);
  }
}

// The first byte lands in the high field, so a DIB's blue-first pixels become pixels with blue in
// bits 10-14, the order the 16-bit buffers use.
template <int step>
void Row3To16(const Byte* in, Byte* out, int n) {
  for (int i = 0; i < n; ++i) {
    const Byte* p = in + step * i;
    Store16(out + 2 * i, Pack555(p[0], p[1], p[2]));
  }
}

// The first three bytes reversed; the output's fourth byte is not written.
template <int inStep, int outStep>
void RowReverse3(const Byte* in, Byte* out, int n) {
  for (int i = 0; i < n; ++i) {
    const Byte* p = in + inStep * i;
    Byte* o = out + outStep * i;
    // The three bytes are read before the first is written, so a row can be converted in place
    // when both steps are equal.
    Byte b0 = p[0], b1 = p[1], b2 = p[2];
    o[0] = b2;
    o[1] = b1;
    o[2] = b0;
  }
}

// 32 to 32 bits: the first three bytes reversed, the fourth copied.
void Row32Reverse4(const Byte* in, Byte* out, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t p;
    std::memcpy(&p, in + 4 * i, 4);
    // For example 11223344 becomes 11443322: the lowest and third bytes trade places, the other
    // two stay.
    p = (p & 0xFF00FF00u) | (p & 0x00FF0000u) >> 16 | (p & 0x000000FFu) << 16;
    std::memcpy(out + 4 * i, &p, 4);
  }
}

// World (source) to buffer (destination).
RowKernel FetchKernel(int world, int buffer) {
  // The key is decimal: a 24-bit world and a 16-bit buffer give 2416. Pairs with an 8-bit side
  // answer null, since indices cannot be converted without a colour table.
  switch (world * 100 + buffer) {
    case 1616: return Row16To16;
    case 1624: return Row16To3<3>;
    case 1632: return Row16To3<4>;
    case 2416: return Row3To16<3>;
    case 2424: return RowReverse3<3, 3>;
    case 2432: return RowReverse3<3, 4>;
    case 3216: return Row3To16<4>;
    case 3224: return RowReverse3<4, 3>;
    // Unlike the 32-bit store, this leaves the fourth byte of the buffer's pixels as it was.
    case 3232: return RowReverse3<4, 4>;
    default: return nullptr;
  }
}

// Buffer (source) to world (destination), for the direct cases.
RowKernel StoreKernel(int buffer, int world) {
  switch (buffer * 100 + world) {
    case 2424: return RowReverse3<3, 3>;
    case 3232: return Row32Reverse4;
    case 2416: return Row3To16<3>;
    case 3216: return Row3To16<4>;
    case 1616: return Row16To16;
    case 1624: return Row16To3<3>;
    case 3224: return RowReverse3<4, 3>;
    case 1632: return Row16To3<4>;
    case 2432: return RowReverse3<3, 4>;
    default: return nullptr;
  }
}

void RunRows(RowKernel kernel, const Byte* in, std::int64_t inRowBytes, Byte* out, std::int64_t outRowBytes, int rows,
             int columns) {
  for (int y = 0; y < rows; ++y) kernel(in + y * inRowBytes, out + y * outRowBytes, columns);
}

int ClampCount(std::int64_t value, std::int64_t limit) {
  // A negative value or limit gives 0, so the result can be used as a loop count or copy length.
  return static_cast<int>(std::max<std::int64_t>(0, std::min(value, limit)));
}

// The world's origin (local coordinates of its first pixel).
win32::POINT WorldOrigin(win32::HDC dc) {
  // Without a context, or if the call fails, the origin stays at 0, 0.
  win32::POINT origin{0, 0};
  if (dc) win32::GetWindowOrgEx(dc, &origin);
  return origin;
}

// DIB depth of a buffer depth for the DIB paths.
std::int16_t DibDepthFor(std::int16_t bufferDepth) { return bufferDepth == 16 ? 24 : bufferDepth; }

}  // namespace

// Works out how many pixels fit, then converts rows straight into the destination or, where no
// kernel applies, has StoreWorldPixelsByDIB draw them. firstColumn counts the source pixels to
// skip in each row; the world itself is filled from its first column and row.
void StoreWorldPixels(const void* source, std::int16_t bufferDepth, std::int32_t sourceRowBytes, void* destination,
                      std::int16_t worldDepth, std::int32_t worldRowBytes, GWorldPtr world, std::int32_t firstColumn,
                      std::int32_t columns, std::int32_t rows, CTabHandle table) {
  WorldInfo w = Describe(world);
  if (!w.ok || !source || !destination) return;
  const int B = bufferDepth;
  const int W = worldDepth;
  // A DIB section's rows are spaced by the bitmap, so its own row size overrides the caller's.
  if (w.dibSection) worldRowBytes = w.rowBytes;
  const int inSize = BytesPerPixel(B);
  const int outSize = BytesPerPixel(W);
  // Rows and columns stay inside the world and inside the buffer's rows.
  std::int64_t cols = std::min<std::int64_t>(columns, std::min<std::int64_t>(worldRowBytes / outSize, w.width));
  // The skipped columns use up part of the source row. With 24-bit pixels on both sides, 100
  // columns asked, world rows of 192 bytes and a width of 50, the limit so far is min(100, 64, 50)
  // = 50; a source row of 120 bytes holds 40 pixels, and skipping 10 leaves 30.
  if (sourceRowBytes > 0)
    cols = std::min<std::int64_t>(cols, sourceRowBytes / inSize - std::max<std::int32_t>(firstColumn, 0));
  int n = ClampCount(cols, w.width);
  int r = ClampCount(rows, w.height);
  bool direct = false;
  if (n > 0 && r > 0 && firstColumn >= 0) {
    // Stays null for 8-bit buffers and 8-bit worlds, and for 16-bit worlds without a DIB section;
    // those go through a DIB, where GDI does the final colour conversion.
    RowKernel kernel = nullptr;
    if (B == W && (B == 24 || B == 32))
      kernel = StoreKernel(B, W);
    else if (B > 8 && (W > 16 || (W == 16 && w.dibSection)))
      kernel = StoreKernel(B, W);
    if (kernel) {
      const Byte* in = static_cast<const Byte*>(source) + static_cast<std::int64_t>(firstColumn) * inSize;
      RunRows(kernel, in, sourceRowBytes, static_cast<Byte*>(destination), worldRowBytes, r, n);
      direct = true;
    } else {
      StoreWorldPixelsByDIB(source, sourceRowBytes, firstColumn * inSize, r, n, bufferDepth, world, table);
    }
  }
  if (!w.dibSection) {
    // Only the kernel changed the pixel copy. The DIB path draws into the world's context, so
    // writing the copy back after it would cover the new pixels with old ones.
    if (direct) WriteBackPixelCopy(world);
    UnlockPixelCopy(world);
  }
}

// Builds a temporary DIB from the buffer rows and draws it at the world's first pixel. Unlike
// StoreWorldPixels it takes the source offset in bytes and does not clamp the counts, so the
// caller must keep them within the source rows.
void StoreWorldPixelsByDIB(const void* source, std::int32_t sourceRowBytes, std::int32_t firstColumnBytes,
                           std::int32_t rows, std::int32_t columns, std::int16_t bufferDepth, GWorldPtr world,
                           CTabHandle table) {
  WorldInfo w = Describe(world);
  if (!w.ok || !source || rows <= 0 || columns <= 0) return;
  std::int16_t depth = DibDepthFor(bufferDepth);
  win32::HGLOBAL dib = NewDIB(columns, rows, depth, true);
  if (!dib) return;
  auto* header = static_cast<win32::BITMAPINFOHEADER*>(win32::GlobalLock(dib));
  // The colour table follows the header directly; 8-bit pixels are indices into it, so it must be
  // filled before the DIB is drawn.
  if (depth == 8) FillDIBColors(reinterpret_cast<win32::RGBQUAD*>(header + 1), 256, table, w.palette);
  auto* pixels = static_cast<Byte*>(DIBPixelPtr(header));
  // DIB rows are padded to four bytes: 5 columns of 24 bits take 16 bytes, not 15, so the row size
  // cannot be taken from the column count alone.
  std::int64_t dibRowBytes = DIBRowBytes(columns, depth);
  const Byte* in = static_cast<const Byte*>(source) + firstColumnBytes;
  for (int y = 0; y < rows; ++y) {
    const Byte* row = in + static_cast<std::int64_t>(y) * sourceRowBytes;
    Byte* out = pixels + y * dibRowBytes;
    switch (bufferDepth) {
      case 8: std::memcpy(out, row, static_cast<std::size_t>(columns)); break;
      // The buffer's blue (bits 10-14) lands in the DIB's blue.
      case 16: Row16To3<3>(row, out, columns); break;
      case 24: RowReverse3<3, 3>(row, out, columns); break;
      default: Row32Reverse4(row, out, columns); break;
    }
  }
  win32::GlobalUnlock(dib);
  // Drawing uses local coordinates, so a moved origin must be added. With origin 10, 20 and 5
  // columns by 3 rows, the destination is 10, 20, 15, 23, which is still the world's top left
  // corner.
  win32::POINT origin = WorldOrigin(w.dc);
  Rect dest{origin.x, origin.y, origin.x + columns, origin.y + rows};
  Rect all{0, 0, columns, rows};
  DrawDIB(w.dc, &dest, dib, &all, w.palette, win32::SRCCOPY);
  win32::GlobalFree(dib);
}

// Reads the whole bitmap into a temporary DIB and converts its rows into the buffer. The counts
// are clamped to the world but not to destRowBytes, so the buffer's rows must have room for the
// columns asked for. If no DIB can be made, the buffer is left untouched.
void FetchWorldPixelsByDIB(std::int32_t firstColumn, void* destination, std::int32_t destRowBytes, std::int32_t rows,
                           std::int32_t columns, std::int16_t bufferDepth, GWorldPtr world, CTabHandle table) {
  WorldInfo w = Describe(world);
  if (!w.ok || !destination || rows <= 0 || columns <= 0) return;
  std::int16_t depth = DibDepthFor(bufferDepth);
  win32::HGLOBAL dib = BitmapToDIB(w.bitmap, w.palette, true, depth);
  if (!dib) return;
  auto* header = static_cast<win32::BITMAPINFOHEADER*>(win32::GlobalLock(dib));
  const auto* pixels = static_cast<const Byte*>(DIBPixelPtr(header));
  std::int64_t dibRowBytes = DIBRowBytes(header->biWidth, depth);
  int r = ClampCount(rows, w.height);
  int n = ClampCount(columns, w.width);
  // The offset is added as bytes, not scaled by the pixel size.
  Byte* out = static_cast<Byte*>(destination) + firstColumn;
  if (bufferDepth == 8) {
    // Indices are copied unchanged, so they mean something only together with the DIB's colours,
    // which go with the table.
    DIBToCTab(header, table);
    for (int y = 0; y < r; ++y)
      std::memcpy(out + static_cast<std::int64_t>(y) * destRowBytes, pixels + y * dibRowBytes, static_cast<std::size_t>(n));
  } else {
    RowKernel kernel = bufferDepth == 16   ? Row3To16<3>
                       : bufferDepth == 24 ? RowReverse3<3, 3>
                                           : Row32Reverse4;
    RunRows(kernel, pixels, dibRowBytes, out, destRowBytes, r, n);
  }
  win32::GlobalUnlock(dib);
  win32::GlobalFree(dib);
}

// A non-zero direction stores the buffer into the world, zero fetches the world into the buffer.
// The pointers change roles with it: source is the buffer in a store and the world's pixels in a
// fetch.
void TransferWorldPixels(const void* source, std::int32_t sourceRowBytes, void* destination,
                         std::int32_t destRowBytes, std::int16_t rows, std::int16_t columns, std::int16_t bufferDepth,
                         GWorldPtr world, std::int16_t direction, CTabHandle table) {
  WorldInfo w = Describe(world);
  if (!w.ok || rows <= 0 || columns <= 0) return;
  const int W = w.depth;
  if (direction != 0) {
    StoreWorldPixels(source, bufferDepth, sourceRowBytes, destination, static_cast<std::int16_t>(W), destRowBytes,
                     world, 0, columns, rows, table);
    // StoreWorldPixels has already unlocked the pixel copy; going on to the end would unlock it
    // twice.
    return;
  }
  // These cases need colour conversion by GDI, or have no direct 16-bit access, and read from the
  // bitmap instead of from source.
  if (bufferDepth == 8 || W == 8 || (!w.dibSection && W == 16)) {
    FetchWorldPixelsByDIB(0, destination, destRowBytes, rows, columns, bufferDepth, world, table);
  } else if (source && destination) {
    std::int32_t worldRowBytes = w.dibSection ? w.rowBytes : sourceRowBytes;
    RowKernel kernel = FetchKernel(W, bufferDepth);
    int n = ClampCount(std::min<std::int64_t>(columns, worldRowBytes / BytesPerPixel(W)), w.width);
    // Whole pixels only: a 100-byte row of a 24-bit buffer takes 33 pixels and its last byte is
    // not written.
    if (destRowBytes > 0) n = std::min(n, destRowBytes / BytesPerPixel(bufferDepth));
    int r = ClampCount(rows, w.height);
    if (kernel && n > 0)
      RunRows(kernel, static_cast<const Byte*>(source), worldRowBytes, static_cast<Byte*>(destination), destRowBytes,
              r, n);
  }
  if (!w.dibSection) UnlockPixelCopy(world);
}

// Delivers rows of the world as 24-bit pixels with red first. Answers 1 for another depth, an
// unusable world or a failed DIB, and 0 otherwise, also when there is nothing to do. After a
// failure, bands already converted remain in the destination.
std::int16_t FetchWorldRowsRGB(std::int32_t firstRow, std::int32_t rowCount, void* destination,
                               std::int32_t destOffset, std::int32_t destRowBytes, std::int32_t columns,
                               std::int16_t depth, GWorldPtr world) {
  WorldInfo w = Describe(world);
  if (depth != 24 || !w.ok) return 1;
  if (!destination || rowCount <= 0) return 0;
  // Rows outside the world are skipped, but the others keep their places. For firstRow -2, 100
  // rows and a height of 80, first is 0 and last is 80; bands of 64 and 16 rows follow, and world
  // row 0 goes to the destination's third row.
  std::int32_t first = std::max(firstRow, 0);
  std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{firstRow} + rowCount, w.height));
  int n = ClampCount(columns, w.width);
  auto* out = static_cast<Byte*>(destination) + destOffset;
  // Bands of rows at a time keep the reads few and the blocks small.
  constexpr std::int32_t kBand = 64;
  for (std::int32_t band = first; band < last; band += kBand) {
    std::int32_t count = std::min(kBand, last - band);
    win32::HGLOBAL dib = BitmapRowsToDIBAtDepth(w.bitmap, w.palette, true, band, count, 24);
    if (!dib) return 1;
    auto* header = static_cast<win32::BITMAPINFOHEADER*>(win32::GlobalLock(dib));
    const auto* pixels = static_cast<const Byte*>(DIBPixelPtr(header));
    std::int64_t dibRowBytes = DIBRowBytes(header->biWidth, 24);
    RunRows(RowReverse3<3, 3>, pixels, dibRowBytes, out + static_cast<std::int64_t>(band - firstRow) * destRowBytes,
            destRowBytes, count, n);
    win32::GlobalUnlock(dib);
    win32::GlobalFree(dib);
  }
  return 0;
}

namespace {

// Turns the block a quarter counterclockwise: the leftmost source column becomes the bottom
// destination row, and the top source row the left column. The caller must already have clipped
// the ranges, since nothing is checked here.
template <int size>
void RotateRows(const Byte* src, std::int64_t srcRowBytes, Byte* dst, std::int64_t dstRowBytes, std::int64_t x0,
                std::int64_t x1, std::int64_t y0, std::int64_t y1, const Rect& s, const Rect& d) {
  // One destination row per source column; its pixels are consecutive.
  for (std::int64_t x = x0; x < x1; ++x) {
    // With s.left = 10 and d.bottom = 40, column 10 goes to row 39 and column 12 to row 37.
    // Starting at y0 instead of s.top moves the first pixel right by the rows clipped off.
    Byte* out = dst + (d.bottom - 1 - (x - s.left)) * dstRowBytes + (d.left + (y0 - s.top)) * size;
    const Byte* in = src + y0 * srcRowBytes + x * size;
    for (std::int64_t y = y0; y < y1; ++y, in += srcRowBytes, out += size) std::memcpy(out, in, size);
  }
}

}  // namespace

// Copies pixels unconverted, so the source world's pixel size serves both sides. The column range
// ends at sourceRightLimit, not at the source rectangle's right edge, and the destination
// rectangle supplies only its left and bottom edges.
void CopyPixelsRotated(const void* source, std::int32_t sourceRowBytes, void* destination, std::int32_t destRowBytes,
                       const Rect* sourceRect, const Rect* destRect, std::int32_t sourceRightLimit,
                       GWorldPtr sourceWorld, GWorldPtr destWorld, std::int16_t copy) {
  WorldInfo sw = Describe(sourceWorld);
  WorldInfo dw = Describe(destWorld);
  if (copy && sw.ok && dw.ok && source && destination && sourceRect && destRect) {
    if (sw.dibSection) sourceRowBytes = sw.rowBytes;
    if (dw.dibSection) destRowBytes = dw.rowBytes;
    const int size = BytesPerPixel(sw.depth);
    const Rect& s = *sourceRect;
    const Rect& d = *destRect;
    // Source columns and rows inside the source world, whose destination pixel lies
    // inside the destination world.
    std::int64_t srcWidth = std::min<std::int64_t>(sw.width, sourceRowBytes / size);
    std::int64_t dstWidth = std::min<std::int64_t>(dw.width, destRowBytes / size);
    // Each bound solves the destination formula for the source. With s.left = 0, d.bottom = 120
    // and a world 100 high, x0 is 20, which lands on row 99, the last one. Likewise d.left = -3
    // with s.top = 0 makes y0 3, which lands in column 0.
    std::int64_t x0 = std::max<std::int64_t>({s.left, 0, std::int64_t{s.left} + d.bottom - dw.height});
    std::int64_t x1 = std::min<std::int64_t>({sourceRightLimit, srcWidth, std::int64_t{s.left} + d.bottom});
    std::int64_t y0 = std::max<std::int64_t>({s.top, 0, std::int64_t{s.top} - d.left});
    std::int64_t y1 = std::min<std::int64_t>({s.bottom, sw.height, std::int64_t{s.top} - d.left + dstWidth});
    if (x0 < x1 && y0 < y1) {
      const auto* in = static_cast<const Byte*>(source);
      auto* out = static_cast<Byte*>(destination);
      // The size becomes a template argument, so each pixel's memcpy has a constant length.
      switch (size) {
        case 1: RotateRows<1>(in, sourceRowBytes, out, destRowBytes, x0, x1, y0, y1, s, d); break;
        case 2: RotateRows<2>(in, sourceRowBytes, out, destRowBytes, x0, x1, y0, y1, s, d); break;
        case 3: RotateRows<3>(in, sourceRowBytes, out, destRowBytes, x0, x1, y0, y1, s, d); break;
        default: RotateRows<4>(in, sourceRowBytes, out, destRowBytes, x0, x1, y0, y1, s, d); break;
      }
    }
  }
  // These steps run even when copy is zero or the ranges are empty, so the locks are still
  // released. The write-back comes before the destination's unlock because it needs the copy.
  if (dw.ok && !dw.dibSection) WriteBackPixelCopy(destWorld);
  if (sw.ok && !sw.dibSection) UnlockPixelCopy(sourceWorld);
  if (dw.ok && !dw.dibSection) UnlockPixelCopy(destWorld);
}
