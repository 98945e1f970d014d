// Device bitmaps, DIB sections and DIB transfers.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/convert.h"
#include "platform/win32/gdi/private.h"

namespace win32::gdi {

namespace {

// Refuse images whose pixels would not fit comfortably in memory.
constexpr long long kMaxPixelBytes = 1LL << 30;

// Sizes are computed with 4-byte row padding and a 64-bit product, so a large height cannot wrap
// round and slip under the limit. A 16384 x 16384 image at 32 bits is 65536 * 16384 = 2^30 bytes
// and just passes; one more row fails. Zero or negative sizes fail too.
bool SizeOk(int width, int height, int bits) {
  if (width <= 0 || height <= 0) return false;
  return static_cast<long long>(RowBytes(width, bits, 4)) * height <= kMaxPixelBytes;
}

// Rounds up to the next depth the surfaces use: 5 becomes 8 and 15 becomes 16. Zero or less gives
// 1, and above 32 gives 32, so no input is refused here.
int RoundBits(int bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 16) return 16;
  if (bits <= 24) return 24;
  return 32;
}

// Rows are 2-byte aligned, unlike the 4-byte rows of a DIB section. The finished object is moved
// into the object table, and callers hold only the handle. Returns null when SizeOk refuses the
// size.
HBITMAP MakeDevice(int width, int height, int bits, const std::vector<RGBQUAD>* colors) {
  if (!SizeOk(width, height, bits)) return nullptr;
  auto b = std::make_unique<BitmapObj>();
  InitDibSurface(b->surface, width, height, bits, true, 2);
  // One bit without a table means a monochrome device bitmap, whose pixels take their colours from
  // a context. With a table the same depth stays an ordinary indexed bitmap.
  if (bits == 1 && !colors) {
    b->surface.monochromeDevice = true;
    b->monoDevice = true;
  }
  if (colors && bits <= 8) b->surface.colors = *colors;
  return AddObject(std::move(b));
}

// The format new bitmaps of a context take: its selected bitmap's for a memory context.
const Surface* ContextFormat(HDC hdc) {
  // The returned pointer is borrowed from the selected bitmap. Null covers an unknown context, a
  // context that is not a memory one, and one without a bitmap; MakeCompatible turns each of these
  // into 32 bits.
  DC* dc = FindDC(hdc);
  if (dc && dc->type == DC::Type::Memory) {
    if (BitmapObj* bm = SelectedBitmap(*dc)) return &bm->surface;
  }
  return nullptr;
}

HBITMAP MakeCompatible(HDC hdc, int width, int height) {
  const Surface* fmt = ContextFormat(hdc);
  if (!fmt || fmt->bitsPerPixel == 32) return MakeDevice(width, height, 32, nullptr);
  // Must come before the general case: passing null colours is what makes MakeDevice set the
  // monochrome flags.
  if (fmt->monochromeDevice) return MakeDevice(width, height, 1, nullptr);
  HBITMAP h = MakeDevice(width, height, fmt->bitsPerPixel, IsIndexed(*fmt) ? &fmt->colors : nullptr);
  // MakeDevice is told only the depth, so the channel masks have to be carried over by hand.
  // Otherwise a 16-bit bitmap could differ in layout from the one it should match.
  if (BitmapObj* b = FindBitmap(h)) {
    b->surface.redMask = fmt->redMask;
    b->surface.greenMask = fmt->greenMask;
    b->surface.blueMask = fmt->blueMask;
  }
  return h;
}

// Scan line range [first, first + count) of a DIB of `height` rows, as surface rows (top-down).
void ScanRows(const Surface& dib, bool bottomUp, UINT first, UINT count, int& top, int& rows) {
  // Both values are clamped in 64 bits, so a huge count is cut to the rows that exist and a start
  // past the end gives zero rows. With height 10, first 2 and count 3, a bottom-up DIB gives top
  // 10 - 2 - 3 = 5 and a top-down one gives top 2; both give 3 rows.
  long long h = dib.height;
  long long f = std::min<long long>(first, h);
  long long n = std::min<long long>(count, h - f);
  if (bottomUp) {
    top = static_cast<int>(h - f - n);
  } else {
    top = static_cast<int>(f);
  }
  rows = static_cast<int>(n);
}

// Colours a DIB of `bits` read from a surface gets.
std::vector<RGBQUAD> TableFor(const Surface& s, int bits, const DC* dc) {
  // Equal depths keep the surface's own table, so the indices can be copied without a change of
  // meaning. Otherwise an 8-bit request prefers the context's palette if it is not the stock one,
  // and the rest get the default colours.
  if (IsIndexed(s) && s.bitsPerPixel == bits) return s.colors;
  if (bits == 8 && dc) {
    const PaletteObj* pal = FindPalette(dc->s.palette);
    if (pal && !pal->stock && !pal->entries.empty()) {
      std::vector<RGBQUAD> c(256, RGBQUAD{0, 0, 0, 0});
      // A palette of 16 entries fills slots 0 to 15 and leaves the other 240 black; entries past
      // 256 are dropped.
      for (std::size_t i = 0; i < pal->entries.size() && i < 256; ++i)
        c[i] = RGBQUAD{pal->entries[i].peBlue, pal->entries[i].peGreen, pal->entries[i].peRed, 0};
      return c;
    }
  }
  return DefaultColors(bits);
}

}  // namespace

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

// Only single-plane bitmaps are accepted. The depth is rounded first, and the initial pixels are
// read at the rounded depth, not the one passed in.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || width <= 0 || height <= 0) return nullptr;
  int bpp = RoundBits(static_cast<int>(bitsPerPixel));
  HBITMAP h = MakeDevice(width, height, bpp, nullptr);
  // The buffer must hold every row, padded to 2 bytes: a row 3 pixels wide at 24 bits has 9 bytes
  // of pixels and takes up 10.
  if (h && bits) SetBitmapBits(h, static_cast<DWORD>(RowBytes(width, bpp, 2)) * height, bits);
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  // Pixels are not handed to CreateBitmap, because it assumes 2-byte aligned rows while
  // bmWidthBytes may give another stride.
  HBITMAP h = CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, nullptr);
  BitmapObj* b = FindBitmap(h);
  if (b && bm->bmBits) {
    // Rows of the given width in bytes, top-down.
    const auto* src = static_cast<const std::uint8_t*>(bm->bmBits);
    int own = RowBytes(b->surface.width, b->surface.bitsPerPixel, 2);
    // The source advances by its own stride, but only the smaller of the two row sizes is copied,
    // so no row spills into the next. A 1-bit bitmap 10 pixels wide has 2-byte rows; with
    // bmWidthBytes 4, each step copies 2 bytes and skips 2.
    int stride = bm->bmWidthBytes > 0 ? bm->bmWidthBytes : own;
    for (int y = 0; y < b->surface.height; ++y)
      std::memcpy(b->surface.Row(y), src + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(std::min(own, stride)));
  }
  return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!FindDC(hdc)) return nullptr;
  // A zero size yields the stock bitmap rather than a failure. Negative sizes go on to
  // MakeCompatible and come back as null.
  if (width == 0 || height == 0) return StockBitmap();
  return MakeCompatible(hdc, width, height);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  // The header supplies only the size here. The pixel format follows the context, or is 32 bits
  // without one, and a negative height marks top-down data, so its magnitude is used.
  if (!header || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP h = hdc ? MakeCompatible(hdc, header->biWidth, height) : MakeDevice(header->biWidth, height, 32, nullptr);
  // Pixels are converted only when CBM_INIT, the bits and their description are all present. The
  // result of SetDIBits is not checked, so the bitmap is returned even if no rows were copied.
  if (h && (init & CBM_INIT) && bits && info)
    SetDIBits(hdc, h, 0, static_cast<UINT>(height), bits, info, usage);
  return h;
}

// The section handle and offset are ignored: the pixels live in the bitmap's own storage. The
// output pointer is cleared first, so every failure leaves it null.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
    return nullptr;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return nullptr;
  // Bounding the height first keeps the negation below from overflowing.
  if (h.biHeight < -0x7FFFFFF || h.biHeight > 0x7FFFFFF) return nullptr;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (!SizeOk(h.biWidth, height, bpp)) return nullptr;
  DC* dc = FindDC(hdc);
  Surface layout;  // masks and colours as the header gives them
  // Called without pixels, just to read the masks and colour table out of the header before the
  // real surface is built.
  if (!WrapDib(info, usage, nullptr, layout, dc)) return nullptr;
  auto b = std::make_unique<BitmapObj>();
  InitDibSurface(b->surface, h.biWidth, height, bpp, h.biHeight < 0, 4);
  b->surface.redMask = layout.redMask;
  b->surface.greenMask = layout.greenMask;
  b->surface.blueMask = layout.blueMask;
  if (bpp <= 8) b->surface.colors = layout.colors;
  b->dibSection = true;
  b->dibHeader = h;
  // A longer header may have been passed in, but only the BITMAPINFOHEADER part is kept, so its
  // recorded size must say so.
  b->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  b->dibHeader.biSizeImage = static_cast<DWORD>(RowBytes(h.biWidth, bpp, 4)) * height;
  // The caller draws through this pointer directly, so the storage must not be reallocated while
  // the bitmap lives. Moving the unique_ptr afterwards leaves the object, and hence the pointer,
  // in place.
  if (bits) *bits = b->surface.storage.data();
  return AddObject(std::move(b));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  BitmapObj* b = FindBitmap(bitmap);
  if (!b) return 0;
  const Surface& s = b->surface;
  int rowBytes = RowBytes(s.width, s.bitsPerPixel, 2);
  long long total = static_cast<long long>(rowBytes) * s.height;
  // Without a buffer the call reports how many bytes a full copy needs.
  if (!bits) return static_cast<LONG>(total);
  long long n = std::min<long long>(std::max<LONG>(bytes, 0), total);
  auto* out = static_cast<std::uint8_t*>(bits);
  // `exact` counts the bytes that carry pixels, `rowBytes` adds the 2-byte padding. The padding is
  // returned as zeros and not as whatever the surface holds there.
  int exact = RowBytes(s.width, s.bitsPerPixel, 1);
  // The last row may be partial: 25 bytes of 10-byte rows are taken as 10, 10 and 5.
  for (long long done = 0, y = 0; done < n; ++y) {
    long long take = std::min<long long>(rowBytes, n - done);
    std::memset(out + done, 0, static_cast<std::size_t>(take));
    std::memcpy(out + done, s.Row(static_cast<int>(y)), static_cast<std::size_t>(std::min<long long>(take, exact)));
    done += take;
  }
  return static_cast<LONG>(n);
}

// Takes the layout GetBitmapBits returns: rows padded to 2 bytes, whatever the surface's own
// alignment. Padding in the input is skipped, and bytes beyond the bitmap's size are ignored.
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits) {
  BitmapObj* b = FindBitmap(bitmap);
  if (!b || !bits) return 0;
  Surface& s = b->surface;
  int rowBytes = RowBytes(s.width, s.bitsPerPixel, 2);
  int exact = RowBytes(s.width, s.bitsPerPixel, 1);
  long long total = static_cast<long long>(rowBytes) * s.height;
  long long n = std::min<long long>(bytes, total);
  const auto* in = static_cast<const std::uint8_t*>(bits);
  for (long long done = 0, y = 0; done < n; ++y) {
    long long take = std::min<long long>(rowBytes, n - done);
    std::memcpy(s.Row(static_cast<int>(y)), in + done, static_cast<std::size_t>(std::min<long long>(take, exact)));
    done += take;
  }
  s.MarkDirty(RECT{0, 0, s.width, s.height});
  return static_cast<LONG>(n);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  BitmapObj* b = FindBitmap(bitmap);
  DC* dc = FindDC(hdc);
  if (!b || !dc || !info) return 0;
  const Surface& s = b->surface;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  // A zero depth is a query. If a buffer was passed as well, the header filled in here then serves
  // as the requested format.
  if (h.biBitCount == 0) {
    // Describe the bitmap as it is.
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bitsPerPixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(RowBytes(s.width, s.bitsPerPixel, 4)) * s.height;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    if (!bits) return 1;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return 0;
  if (h.biWidth == 0) h.biWidth = s.width;
  if (h.biHeight == 0) h.biHeight = s.height;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biSizeImage == 0) h.biSizeImage = static_cast<DWORD>(RowBytes(h.biWidth, bpp, 4)) * height;
  if (bpp <= 8 && usage == DIB_RGB_COLORS) {
    std::vector<RGBQUAD> table = TableFor(s, bpp, dc);
    // The table goes directly behind the header, so the caller must have left room: up to 256
    // entries, or 1024 bytes, at 8 bits. It must be written before WrapDib, which takes the DIB's
    // colours from the same block.
    std::memcpy(reinterpret_cast<std::uint8_t*>(info) + h.biSize, table.data(), table.size() * sizeof(RGBQUAD));
    h.biClrUsed = 0;
  } else if ((bpp == 16 || bpp == 32) && h.biCompression == BI_BITFIELDS) {
    // Any masks the caller supplied are replaced: 5-5-5 at 16 bits, 8-8-8 at 32.
    DWORD masks[3] = {bpp == 16 ? 0x7C00u : 0x00FF0000u, bpp == 16 ? 0x03E0u : 0x0000FF00u, bpp == 16 ? 0x001Fu : 0x000000FFu};
    std::memcpy(reinterpret_cast<std::uint8_t*>(info) + h.biSize, masks, sizeof masks);
  }
  if (!bits) return 1;
  Surface dib;
  if (!WrapDib(info, DIB_RGB_COLORS, bits, dib, dc)) return 0;
  int top, rows;
  ScanRows(dib, h.biHeight > 0, startScan, scanLines, top, rows);
  // Scan line i of the DIB is row (height - 1 - i) of a bottom-up image, row i of a top-down one;
  // the bitmap row is the same image row.
  int w = std::min(dib.width, s.width);
  int srcTop = top;
  // The header may describe a taller image than the bitmap. Rows past the bitmap's end are neither
  // written nor counted.
  int n = std::min(rows, s.height - srcTop);
  if (n <= 0 || w <= 0) return 0;
  ConvertBlock(s, 0, srcTop, dib, 0, top, w, n);
  return n;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
              UINT usage) {
  BitmapObj* b = FindBitmap(bitmap);
  if (!b || !bits || !info) return 0;
  DC* dc = FindDC(hdc);
  Surface dib;
  // The context is optional here; it is only passed on to WrapDib.
  if (!WrapDib(info, usage, bits, dib, dc)) return 0;
  Surface& s = b->surface;
  bool bottomUp = info->bmiHeader.biHeight > 0;
  // The scan lines given are the only ones in `bits`: re-base the wrapper on the first.
  long long first = std::min<long long>(startScan, dib.height);
  // Clamping in 64 bits keeps start plus count from wrapping, and a start at or past the end
  // leaves nothing to copy.
  long long count = std::min<long long>(scanLines, dib.height - first);
  if (count <= 0) return 0;
  int top;
  if (bottomUp) {
    top = static_cast<int>(dib.height - first - count);
    dib.top = static_cast<std::uint8_t*>(const_cast<void*>(bits)) + static_cast<std::size_t>(-dib.stride) * (count - 1);
  } else {
    top = static_cast<int>(first);
    dib.top = static_cast<std::uint8_t*>(const_cast<void*>(bits));
  }
  int rows = static_cast<int>(std::min<long long>(count, s.height - top));
  int w = std::min(dib.width, s.width);
  if (rows <= 0 || w <= 0) return 0;
  // The source starts at row 0 because the wrapper was re-based; only the destination is offset by
  // `top`.
  ConvertBlock(dib, 0, 0, s, 0, top, w, rows);
  s.MarkDirty(RECT{0, top, w, top + rows});
  return rows;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
  DC* dc = FindDC(hdc);
  BitmapObj* b = dc ? SelectedBitmap(*dc) : nullptr;
  // Only an indexed DIB section selected into the context has a table to give; anything else
  // returns 0.
  if (!b || !b->dibSection || !IsIndexed(b->surface) || !colors) return 0;
  const auto& table = b->surface.colors;
  UINT n = 0;
  // Stops at the end of the table or the request, whichever comes first: start 250 and count 10 on
  // a 256-entry table return 6.
  for (UINT i = start; i < table.size() && n < count; ++i, ++n) colors[n] = table[i];
  return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
  DC* dc = FindDC(hdc);
  BitmapObj* b = dc ? SelectedBitmap(*dc) : nullptr;
  if (!b || !b->dibSection || !IsIndexed(b->surface) || !colors) return 0;
  auto& table = b->surface.colors;
  UINT n = 0;
  // Entries are replaced in place and the table never grows. Pixels store indices, so they change
  // colour without being rewritten.
  for (UINT i = start; i < table.size() && n < count; ++i, ++n) {
    table[i] = colors[n];
    table[i].rgbReserved = 0;
  }
  return n;
}

}  // namespace win32
