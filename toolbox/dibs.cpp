/*
 * Builds, inspects, reads and draws device-independent bitmaps held as one global memory block: a
 * header, a colour table, then rows padded to 4 bytes. Blocks come from a bitmap, a pattern or a
 * BMP stream, and the constructors here write a 40-byte header, while the inspection functions
 * also take the 12-byte kind. For streams, the headers are parsed and checked first, then the
 * colour table is read, then the pixels are either loaded whole or read and drawn in bands from
 * where the stream was left. The stream position is therefore state shared between calls, and
 * header reading has to come before row drawing. A returned block or palette belongs to the
 * caller, and null means failure.
 */
#include "toolbox/dibs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/win32/memory.h"
#include "toolbox/qdprivate.h"

using win32::BITMAPINFO;
using win32::BITMAPINFOHEADER;
using win32::HGLOBAL;
using win32::RGBQUAD;

namespace {

// Images larger than this are refused: nothing the program shows needs more.
constexpr std::int64_t kMaxImageBytes = std::int64_t{256} << 20;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;
// The longest header of a later kind taken: far past the 124 bytes of the latest.
constexpr std::uint32_t kLongestHeader = 1024;

// Whether rows of rowBytes fit under the cap, computed without overflow.
bool ImageFits(std::int64_t rowBytes, std::int64_t rows) {
  // Dividing the cap avoids a product that could overflow. With rows of 4096 bytes the cap of
  // 268435456 allows 65536 rows. The sign tests come first, so the division cannot be by zero.
  return rowBytes > 0 && rows > 0 && rowBytes <= kMaxImageBytes && rows <= kMaxImageBytes / rowBytes;
}

std::uint32_t Le32(const std::uint8_t* p) {
  // Joining single bytes makes the result independent of the pointer's alignment and of the
  // machine's byte order.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t HeaderSize(const void* header) {
  std::uint32_t size;
  // Both kinds of header begin with their own size in 4 bytes, which is how they are told apart.
  // The copy asks no alignment of the pointer.
  std::memcpy(&size, header, 4);
  return size;
}

bool IsCore(const void* header) { return HeaderSize(header) == kCoreHeaderSize; }

// The cast is meaningful only after IsCore has said yes, since the two kinds lay out width, height
// and depth differently. Info is its counterpart for the other case.
const win32::BITMAPCOREHEADER* Core(const void* header) {
  return static_cast<const win32::BITMAPCOREHEADER*>(header);
}
const BITMAPINFOHEADER* Info(const void* header) { return static_cast<const BITMAPINFOHEADER*>(header); }

// Entries in a full colour table: 2, 16 or 256 for the indexed depths. Deeper pixels carry their
// own colour, so 0 there means no table is needed.
std::int32_t CountByBits(int bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// A memory block locked for the life of the object.
class Locked {
 public:
  // A null handle, or a lock that fails, leaves get() null. That lets a caller pass an optional
  // handle and test the pointer once.
  explicit Locked(HGLOBAL h) : h_(h), p_(h ? win32::GlobalLock(h) : nullptr) {}
  ~Locked() {
    // Unlocks only what was locked, so the block's lock count stays balanced.
    if (p_) win32::GlobalUnlock(h_);
  }
  // A copy would unlock the same block a second time.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  std::uint8_t* get() const { return static_cast<std::uint8_t*>(p_); }

 private:
  HGLOBAL h_;
  void* p_;
};

HGLOBAL AllocBlock(std::int64_t bytes) {
  // The 4096 bytes over the image cap leave room for what precedes the pixels, at most 40 + 256 *
  // 4 = 1064 bytes in the blocks built here.
  if (bytes <= 0 || bytes > kMaxImageBytes + 4096) return nullptr;
  // GHND gives movable memory filled with zeros. NewDIB counts on that for the header fields it
  // leaves unset, and DecodeRle for the pixels a run-length image skips.
  return win32::GlobalAlloc(win32::GHND, static_cast<win32::SIZE_T>(bytes));
}

// Selects a palette (or the default one) into a context for a read, and puts the old
// one back.
class PaletteSelection {
 public:
  PaletteSelection(win32::HDC dc, win32::HPALETTE palette) : dc_(dc) {
    // With no palette given the stock one is selected, so the read doesn't depend on whatever
    // palette the shared context held before.
    if (!palette) palette = static_cast<win32::HPALETTE>(win32::GetStockObject(win32::DEFAULT_PALETTE));
    old_ = win32::SelectPalette(dc, palette, win32::FALSE);
    win32::RealizePalette(dc);
  }
  ~PaletteSelection() {
    // A null old palette means the selection failed, so there is nothing to put back.
    if (old_) win32::SelectPalette(dc_, old_, win32::FALSE);
  }
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;

 private:
  win32::HDC dc_;
  win32::HPALETTE old_;
};

// An info header with room for a full colour table (or the three masks).
struct InfoBuffer {
  // 40 + 1024 + 12 = 1076 bytes, starting as zeros. The alignment lets the bytes be viewed as a
  // header through header() and info().
  alignas(4) std::uint8_t bytes[kInfoHeaderSize + 256 * 4 + 12] = {};
  BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes); }
  BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(bytes); }
};

// The header and colour table GetDIBits gives a bitmap read at `bits`.
bool DescribeBitmap(win32::HBITMAP bitmap, int width, int height, int bits, bool topDown, win32::HDC dc,
                    InfoBuffer& out) {
  BITMAPINFOHEADER& h = out.header();
  h.biSize = kInfoHeaderSize;
  h.biWidth = width;
  // A negative height marks rows stored top first, a positive one rows stored bottom first.
  h.biHeight = topDown ? -height : height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<win32::WORD>(bits);
  h.biCompression = win32::BI_RGB;
  // With a null pixel pointer no pixels are copied. The call completes the header and, for the
  // indexed depths, fills in the colour table.
  if (!win32::GetDIBits(dc, bitmap, 0, static_cast<win32::UINT>(height), nullptr, out.info(), win32::DIB_RGB_COLORS))
    return false;
  // The call may rewrite header fields, so those that fix the block's layout are set again. A
  // colour count of 0 stands for the full table of the depth, which is how DIBColorCount reads it.
  h.biCompression = win32::BI_RGB;
  h.biSizeImage = static_cast<win32::DWORD>(DIBRowBytes(width, bits) * height);
  h.biClrUsed = 0;
  return true;
}

// A block beginning with the described header and colour table, with room for `pixelBytes`
// after them, at `pixelsAt`.
HGLOBAL NewDescribedBlock(InfoBuffer& described, std::int64_t pixelBytes, std::int64_t& pixelsAt) {
  // The table size follows from the header: at 8 bits the pixels start at 40 + 1024 = 1064, at 24
  // bits directly at 40. The caller uses this offset to write the pixels.
  pixelsAt = kInfoHeaderSize + DIBColorTableSize(&described.header());
  HGLOBAL block = AllocBlock(pixelsAt + pixelBytes);
  if (!block) return nullptr;
  Locked p(block);
  // Header and table lie next to each other in the buffer just as in the block, so one copy of
  // pixelsAt bytes moves both.
  std::memcpy(p.get(), described.bytes, static_cast<std::size_t>(pixelsAt));
  return block;
}

// Reads `count` rows from `first` of a bitmap at `bits` into rows of outRowBytes,
// through a DIB section the rows are copied into. Rows go top-down into out.
bool ReadBitmapBand(win32::HBITMAP bitmap, int width, int first, int count, const InfoBuffer& described,
                    std::uint8_t* out, std::int64_t outRowBytes, bool reversed) {
  using namespace win32;
  // A context holding the bitmap: its world's, else a scratch one.
  HDC source = nullptr;
  HDC scratch = nullptr;
  HGDIOBJ previous = nullptr;
  // A bitmap can be selected into only one memory context at a time. One that belongs to a world
  // has to be read through that world's context, because selecting it into a scratch one would
  // fail.
  if (WindowPtr world = EnumLayerWindows(kEnumFindWorldBitmap, bitmap)) source = GetWindowDataDC(world);
  if (!source) {
    scratch = CreateCompatibleDC(ScreenContext());
    if (!scratch) return false;
    previous = SelectObject(scratch, bitmap);
    if (!previous) {
      DeleteDC(scratch);
      return false;
    }
    source = scratch;
  }
  // The section takes the depth and colour table of the described image but only the height of the
  // band. The negative height puts the band's top row first in memory.
  InfoBuffer band = described;
  band.header().biHeight = -count;
  band.header().biSizeImage = 0;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(source, band.info(), DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (section && bits) {
    HDC target = CreateCompatibleDC(source);
    if (target) {
      HGDIOBJ old = SelectObject(target, section);
      // BitBlt takes logical coordinates, and the source context may have a shifted origin.
      // Converting the device point (0, first) finds the same row whatever the mapping is.
      POINT at{0, first};
      DPtoLP(source, &at, 1);
      ok = BitBlt(target, 0, 0, width, count, source, at.x, at.y, SRCCOPY) != 0;
      // The section has to be out of the context before it can be deleted further down.
      SelectObject(target, old);
      DeleteDC(target);
    }
    if (ok) {
      std::int64_t rowBytes = DIBRowBytes(width, band.header().biBitCount);
      const auto* in = static_cast<const std::uint8_t*>(bits);
      for (int i = 0; i < count; ++i) {
        // Reversing makes the band bottom-up: with 4 rows, section row 0 goes to row 3 of the
        // output and row 3 to row 0.
        int row = reversed ? count - 1 - i : i;
        // Copying the smaller of the two row sizes keeps within both the section's row and the
        // output row.
        std::memcpy(out + row * outRowBytes, in + i * rowBytes, static_cast<std::size_t>(std::min(rowBytes, outRowBytes)));
      }
    }
  }
  if (section) DeleteObject(section);
  if (scratch) {
    // The bitmap belongs to the caller, so it is taken out of the scratch context before that
    // context goes.
    SelectObject(scratch, previous);
    DeleteDC(scratch);
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------
// BMP reading

struct DibFile {
  BITMAPINFOHEADER header{};  // as stored, made an info header
  // Decides the size of the stored colour table entries: 3 bytes with this header, 4 with the
  // others.
  bool core = false;          // stored with the 12-byte header
  bool fileHeader = false;
  // The file's pixel offset counts from here and not from the start of the stream, so an image may
  // sit in the middle of a larger stream.
  long start = 0;             // stream position of the file (or DIB) start
  // Stays 0 when there is no file header. The pixels are then taken to follow the colour table
  // directly.
  std::uint32_t pixelOffset = 0;
  // Entries in the stored table. After ReadHeaders it agrees with header.biClrUsed, so the table's
  // size can also be worked out from the finished block.
  std::int32_t colors = 0;
  // Red, green and blue, in that order. They matter only for bit-field images.
  std::uint32_t masks[3] = {};
  bool headerMasks = false;  // the masks came within a later header
  std::int64_t end = -1;  // stream end, -1 when unknown
};

std::int64_t StreamEnd(std::FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  // The caller's position is put back, because parsing goes on from there.
  std::fseek(f, here, SEEK_SET);
  return end;
}

std::int64_t Remaining(std::FILE* f, const DibFile& d) {
  // When the end is unknown the answer is the cap, which lets every image already accepted by size
  // go on. A stream that is too short then fails at the read itself.
  if (d.end < 0) return kMaxImageBytes;
  long here = std::ftell(f);
  return here < 0 ? 0 : d.end - here;
}

bool ReadExactly(std::FILE* f, void* out, std::size_t n) { return std::fread(out, 1, n, f) == n; }

// Steps up to the colour table: the file header, the DIB header and its checks, and the
// masks of a bit-field image. The stream is left at the colour table.
bool ReadHeaders(std::FILE* f, DibFile& d) {
  if (!f) return false;
  d.start = std::ftell(f);
  if (d.start < 0) return false;
  d.end = StreamEnd(f);
  std::uint8_t fh[14];
  if (!ReadExactly(f, fh, 2) || !ReadExactly(f, fh + 2, 12)) return false;
  // Without the two letters the data is taken as a bare DIB, and the stream goes back so that the
  // same bytes are read again as its header.
  d.fileHeader = fh[0] == 'B' && fh[1] == 'M';
  if (d.fileHeader) {
    d.pixelOffset = Le32(fh + 10);
  } else if (std::fseek(f, d.start, SEEK_SET) != 0) {
    return false;
  }
  std::uint8_t h[kInfoHeaderSize];
  if (!ReadExactly(f, h, 4)) return false;
  std::uint32_t size = Le32(h);
  BITMAPINFOHEADER& info = d.header;
  if (size == kCoreHeaderSize) {
    // The short header has 16-bit unsigned sizes, so its height can't be negative and its rows are
    // bottom first. The values are widened into the info header and the fields it lacks stay 0.
    d.core = true;
    if (!ReadExactly(f, h + 4, kCoreHeaderSize - 4)) return false;
    info.biWidth = Le16(h + 4);
    info.biHeight = Le16(h + 6);
    info.biPlanes = Le16(h + 8);
    info.biBitCount = Le16(h + 10);
    info.biCompression = win32::BI_RGB;
  } else if (size >= kInfoHeaderSize && size <= kLongestHeader) {
    // Later headers (52, 56, 64, 108, 124 bytes) begin with the 40-byte one; what they
    // add (masks, colour space, profile) is read for the masks alone.
    if (!ReadExactly(f, h + 4, kInfoHeaderSize - 4)) return false;
    info.biWidth = static_cast<std::int32_t>(Le32(h + 4));
    info.biHeight = static_cast<std::int32_t>(Le32(h + 8));
    info.biPlanes = Le16(h + 12);
    info.biBitCount = Le16(h + 14);
    info.biCompression = Le32(h + 16);
    info.biSizeImage = Le32(h + 20);
    info.biXPelsPerMeter = static_cast<std::int32_t>(Le32(h + 24));
    info.biYPelsPerMeter = static_cast<std::int32_t>(Le32(h + 28));
    info.biClrUsed = Le32(h + 32);
    info.biClrImportant = Le32(h + 36);
    if (size > kInfoHeaderSize) {
      // The rest of a longer header is read in full even though only the masks are used, so the
      // stream ends up just past it. The masks are bytes 40 to 51, present once the header has at
      // least 52.
      std::uint8_t more[kLongestHeader - kInfoHeaderSize];
      if (!ReadExactly(f, more, size - kInfoHeaderSize)) return false;
      d.headerMasks = size >= kInfoHeaderSize + 12;
      for (int i = 0; d.headerMasks && i < 3; ++i) d.masks[i] = Le32(more + 4 * i);
    }
  } else {
    return false;
  }
  // From here on the header describes itself as the 40-byte kind that will be stored. The local
  // size still holds what the stream had, and the tests below use that.
  info.biSize = kInfoHeaderSize;

  const int bits = info.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // INT32_MIN is refused because its negation doesn't fit in 32 bits, and later code negates
  // heights to count rows.
  if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN) return false;
  switch (info.biCompression) {
    case win32::BI_RGB: break;
    case win32::BI_RLE8:
      // Run-length data is accepted only at its own depth and with a positive height, as DecodeRle
      // fills rows from the bottom of the image up.
      if (bits != 8 || info.biHeight < 0) return false;
      break;
    case win32::BI_RLE4:
      if (bits != 4 || info.biHeight < 0) return false;
      break;
    case win32::BI_BITFIELDS:
      if (bits != 16 && bits != 32) return false;
      break;
    default: return false;
  }
  std::int64_t rows = info.biHeight < 0 ? -static_cast<std::int64_t>(info.biHeight) : info.biHeight;
  // Passing this check is what lets later code multiply row size by row count, and narrow the
  // result to 32 bits, without overflow.
  if (!ImageFits(DIBRowBytes(info.biWidth, bits), rows)) return false;
  // An indexed image may name no more colours than its pixels can address, 16 at 4 bits for
  // example. Deeper images may still carry a table, of up to 256 entries.
  std::int64_t limit = bits <= 8 ? CountByBits(bits) : 256;
  if (info.biClrUsed > limit) return false;
  d.colors = info.biClrUsed ? static_cast<std::int32_t>(info.biClrUsed) : CountByBits(bits);
  // The short header has no colour count, so its table is the full one for the depth.
  if (size == kCoreHeaderSize) {
    info.biClrUsed = static_cast<win32::DWORD>(d.colors);
    info.biClrImportant = static_cast<win32::DWORD>(d.colors);
  }
  // A stored 0 is replaced by the real count. At 24 bits, say, it stays 0, since CountByBits gives
  // none.
  if (info.biClrUsed == 0) info.biClrUsed = static_cast<win32::DWORD>(d.colors);

  // With a plain 40-byte header the masks stand between header and colour table. They have to be
  // taken here or they would be read as the first three colours.
  if (info.biCompression == win32::BI_BITFIELDS && !d.headerMasks) {
    std::uint8_t m[12];
    if (!ReadExactly(f, m, sizeof m)) return false;
    for (int i = 0; i < 3; ++i) d.masks[i] = Le32(m + 4 * i);
  }
  return true;
}

// Colour table entries (blue, green, red, 0); a short read leaves the rest 0.
void ReadColorTable(std::FILE* f, const DibFile& d, RGBQUAD* out) {
  const int entry = d.core ? 3 : 4;
  // The buffer starts as zeros, so entries the stream doesn't reach come out black and the read
  // count needs no test.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(d.colors) * entry, 0);
  std::size_t got = std::fread(raw.data(), 1, raw.size(), f);
  (void)got;
  for (std::int32_t i = 0; i < d.colors; ++i) {
    const std::uint8_t* e = raw.data() + static_cast<std::size_t>(i) * entry;
    // The stored order is already that of RGBQUAD. The fourth byte of a 4-byte entry is dropped
    // and written as 0.
    out[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }
}

// Run-length pixels into rows of rowBytes, stored bottom row first as the file has them.
void DecodeRle(const std::uint8_t* in, std::size_t n, bool four, int width, int height, std::uint8_t* out,
               std::int64_t rowBytes) {
  auto put = [&](std::int64_t x, std::int64_t y, int value) {
    // Pixels outside the image are dropped here, so the loops below may run x past the row's end
    // without writing there.
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    std::uint8_t* row = out + y * rowBytes;
    // At 4 bits two pixels share a byte, with the even x in the high half. Each write keeps the
    // other half.
    if (!four) {
      row[x] = static_cast<std::uint8_t>(value);
    } else if (x & 1) {
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
    } else {
      row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (value & 0x0F) << 4);
    }
  };
  std::int64_t x = 0, y = 0;
  std::size_t i = 0;
  while (i + 1 < n && y < height) {
    int count = in[i];
    int value = in[i + 1];
    i += 2;
    if (count > 0) {
      // At 4 bits a run alternates between the two halves of its value: count 5 with value 0x12
      // gives 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k, ++x) put(x, y, four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      // The move needs two more bytes, right and up. Data that ends here stops the decoding and
      // what was drawn so far stays.
      if (i + 1 >= n) break;
      x += in[i];
      y += in[i + 1];
      i += 2;
    } else {
      // Literal pixels take a byte each, or half a byte at 4 bits rounded up: 5 pixels need 3
      // bytes.
      std::size_t bytes = four ? (static_cast<std::size_t>(value) + 1) / 2 : static_cast<std::size_t>(value);
      if (i + bytes > n) break;
      for (int k = 0; k < value; ++k, ++x) {
        int v = four ? ((k & 1) ? in[i + k / 2] & 0x0F : in[i + k / 2] >> 4) : in[i + k];
        put(x, y, v);
      }
      // Literal data is padded to an even length, so those 3 bytes advance the position by 4.
      // Without the padding every later pair would be read out of step.
      i += bytes + (bytes & 1);
    }
  }
}

// A bit-field component scaled to `to` bits, rounded. The field runs from the mask's lowest to its
// highest set bit, so wide fields keep their most significant bits.
std::uint32_t Component(std::uint32_t pixel, std::uint32_t mask, int to) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  // Measures from the lowest set bit to the highest. The mask 0x07E0 has shift 5 and width 32 - 21
  // - 5 = 6.
  const int width = 32 - std::countl_zero(mask) - shift;
  // The field may be 32 bits wide, so the shift and the product below need 64 bits.
  const std::uint64_t top = (std::uint64_t{1} << width) - 1;
  const std::uint64_t v = (pixel & mask) >> shift;
  const std::uint64_t out = (std::uint64_t{1} << to) - 1;
  // Adding half the divisor rounds to the nearest value. Going from 6 bits to 5, 32 becomes (32 *
  // 31 + 31) / 63 = 16, and the full 63 becomes 31, so full strength stays full.
  return static_cast<std::uint32_t>((v * out + top / 2) / top);
}

// Bit-field pixels rewritten in place as 5-5-5 (16 bits) or blue, green, red, 0 (32 bits).
void NormaliseBitFields(std::uint8_t* pixels, std::int64_t rowBytes, std::int64_t rows, int width, int bits,
                        const std::uint32_t masks[3]) {
  // These masks already describe the wanted layout, here and in the 32-bit test below, so the
  // pixels are left untouched.
  if (bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F) return;
  if (bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF) return;
  for (std::int64_t y = 0; y < rows; ++y) {
    std::uint8_t* row = pixels + y * rowBytes;
    for (int x = 0; x < width; ++x) {
      if (bits == 16) {
        // The whole pixel is read before either of its bytes is written, which is what makes
        // working in place possible.
        std::uint32_t p = Le16(row + 2 * x);
        std::uint32_t v = Component(p, masks[0], 5) << 10 | Component(p, masks[1], 5) << 5 | Component(p, masks[2], 5);
        row[2 * x] = static_cast<std::uint8_t>(v);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      } else {
        std::uint32_t p = Le32(row + 4 * x);
        // The masks run red, green, blue while the bytes run blue, green, red, hence the reversed
        // indices.
        row[4 * x] = static_cast<std::uint8_t>(Component(p, masks[2], 8));
        row[4 * x + 1] = static_cast<std::uint8_t>(Component(p, masks[1], 8));
        row[4 * x + 2] = static_cast<std::uint8_t>(Component(p, masks[0], 8));
        row[4 * x + 3] = 0;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and inspection

std::int16_t RoundDIBDepth(std::int32_t depth) {
  // Rounds up to a depth a DIB can have: 5 becomes 8, and anything over 24 becomes 32. Zero and
  // negative depths give 1, so callers that take 0 as the bitmap's own depth replace it before
  // calling.
  if (depth <= 1) return 1;
  if (depth <= 4) return 4;
  if (depth <= 8) return 8;
  if (depth <= 16) return 16;
  if (depth <= 24) return 24;
  return 32;
}

// Rows are whole groups of 32 bits. Five pixels at 24 bits are 120 bits, so (120 + 31) / 32 = 4
// groups, or 16 bytes. The 64-bit width keeps the product from overflowing for any 32-bit width.
std::int64_t DIBRowBytes(std::int64_t width, std::int32_t bits) { return ((bits * width + 31) / 32) * 4; }

// The fewest bytes that could cover the image with runs, as a 2-byte pair draws at most 255
// pixels. Up to 2^24 pixels nothing is demanded. An image of 8192 by 4096 has 33554432 pixels and
// needs at least 263173 bytes. BeginDIBPixels uses this to refuse a small stream that claims a
// huge image.
std::int64_t LeastRunLengthBytes(std::int64_t width, std::int64_t height) {
  constexpr std::int64_t kUnpaidPixels = std::int64_t{1} << 24;
  if (width <= 0 || height <= 0) return 0;
  const std::int64_t pixels = width * height;
  return pixels <= kUnpaidPixels ? 0 : (2 * pixels + 254) / 255;
}

// Gives a blank image: colour table and pixels are zero, and the caller fills them in. The image
// size and colour count also stay 0, which GetDIBInfoHeader later turns into real values in its
// copy.
HGLOBAL NewDIB(std::int32_t width, std::int32_t height, std::int16_t depth, bool topDown) {
  if (width <= 0 || height <= 0) return nullptr;
  int bits = RoundDIBDepth(depth);
  if (!ImageFits(DIBRowBytes(width, bits), height)) return nullptr;
  std::int64_t image = DIBRowBytes(width, bits) * height;
  HGLOBAL block = AllocBlock(kInfoHeaderSize + 4 * CountByBits(bits) + image);
  if (!block) return nullptr;
  Locked p(block);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p.get());
  h->biSize = kInfoHeaderSize;
  h->biWidth = width;
  h->biHeight = topDown ? -height : height;
  h->biPlanes = 1;
  h->biBitCount = static_cast<win32::WORD>(bits);
  return block;
}

void* DIBPixelPtr(const void* header) {
  if (!header) return nullptr;
  // Adds the header's own size and that of its table, counting no masks in between, so it suits
  // uncompressed blocks. The pointer leads into the caller's memory and for a global block holds
  // only while that is locked.
  return const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(header)) + HeaderSize(header) +
         DIBColorTableSize(header);
}

std::int32_t DIBWidth(const void* header) {
  if (!header) return 0;
  return IsCore(header) ? Core(header)->bcWidth : Info(header)->biWidth;
}

std::int32_t DIBHeight(const void* header) {
  if (!header) return 0;
  // The sign is kept, so a top-down image gives a negative height. Callers that want a row count
  // have to drop the sign.
  return IsCore(header) ? Core(header)->bcHeight : Info(header)->biHeight;
}

std::int32_t DIBColorCount(const void* header) {
  if (!header) return 0;
  if (IsCore(header)) return CountByBits(Core(header)->bcBitCount);
  const BITMAPINFOHEADER* h = Info(header);
  // A count in the header wins over the depth, so an 8-bit image may have a table of just 16
  // entries. It is capped at 256, the largest table there is.
  if (h->biClrUsed) return static_cast<std::int32_t>(std::min<win32::DWORD>(h->biClrUsed, 256));
  return CountByBits(h->biBitCount);
}

std::int32_t DIBColorTableSize(const void* header) {
  if (!header) return 0;
  // Entries are 3 bytes after the 12-byte header and 4 after the others.
  return DIBColorCount(header) * (IsCore(header) ? 3 : 4);
}

std::int16_t DIBDepth(const void* header) {
  if (!header) return 0;
  return static_cast<std::int16_t>(IsCore(header) ? Core(header)->bcBitCount : Info(header)->biBitCount);
}

HGLOBAL DuplicateBlock(HGLOBAL block) {
  // A size of 0 covers both a null handle and one that can't be measured, and neither is copied.
  // The whole allocation is duplicated without looking at its contents.
  win32::SIZE_T size = block ? win32::GlobalSize(block) : 0;
  if (!size) return nullptr;
  HGLOBAL copy = win32::GlobalAlloc(win32::GHND, size);
  if (!copy) return nullptr;
  Locked from(block), to(copy);
  std::memcpy(to.get(), from.get(), size);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// Conversions

HGLOBAL BitmapToDIB(win32::HBITMAP bitmap, win32::HPALETTE palette, bool topDown, std::int16_t depth) {
  win32::BITMAP bm{};
  // Fewer bytes than the structure holds means the handle isn't a bitmap.
  if (!bitmap || win32::GetObjectA(bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return nullptr;
  // Depth 0 asks for the bitmap's own depth.
  int bits = RoundDIBDepth(depth ? depth : bm.bmBitsPixel);
  win32::HDC dc = ScreenContext();
  PaletteSelection selection(dc, palette);
  InfoBuffer described;
  if (!DescribeBitmap(bitmap, bm.bmWidth, bm.bmHeight, bits, topDown, dc, described)) return nullptr;
  std::int64_t pixelsAt;
  // The first pass gave the size of everything, so the block can be allocated once and the second
  // GetDIBits call writes the pixels straight into it.
  HGLOBAL block = NewDescribedBlock(described, described.header().biSizeImage, pixelsAt);
  if (!block) return nullptr;
  bool ok;
  {
    // This inner scope ends the lock before the block may be freed below.
    Locked p(block);
    ok = win32::GetDIBits(dc, bitmap, 0, static_cast<win32::UINT>(bm.bmHeight), p.get() + pixelsAt,
                          reinterpret_cast<BITMAPINFO*>(p.get()), win32::DIB_RGB_COLORS) != 0;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p.get());
    // Written again after the second call, so the header matches the table and pixels laid out
    // above.
    h->biClrUsed = 0;
    h->biSizeImage = described.header().biSizeImage;
  }
  // GlobalFree returns null when it succeeds, so the caller gets null for a failed read.
  if (!ok) block = win32::GlobalFree(block);
  return block;
}

// The block has the size of the whole bitmap, but only the rows asked for are copied and the
// others stay zero. A range outside the bitmap therefore gives a blank image and not null.
HGLOBAL BitmapRowsToDIB(win32::HBITMAP dibSection, win32::HPALETTE palette, bool topDown, std::int32_t firstRow,
                        std::int32_t rowCount, std::int16_t depth) {
  win32::DIBSECTION ds{};
  // GetObject fills the full DIBSECTION only for a DIB section. Other bitmaps give a smaller size
  // and are refused, since their pixels can't be reached through memory.
  if (!dibSection || win32::GetObjectA(dibSection, sizeof ds, &ds) != static_cast<int>(sizeof ds) ||
      !ds.dsBm.bmBits)
    return nullptr;
  int bits = RoundDIBDepth(depth ? depth : ds.dsBm.bmBitsPixel);
  // Copying bytes works only at the same depth. Otherwise GDI converts, and then the whole bitmap
  // is read regardless of the row range.
  if (bits != ds.dsBm.bmBitsPixel) return BitmapToDIB(dibSection, palette, topDown, static_cast<std::int16_t>(bits));
  int width = ds.dsBm.bmWidth;
  int height = ds.dsBm.bmHeight;
  win32::HDC dc = ScreenContext();
  PaletteSelection selection(dc, palette);
  InfoBuffer described;
  if (!DescribeBitmap(dibSection, width, height, bits, topDown, dc, described)) return nullptr;
  std::int64_t rowBytes = DIBRowBytes(width, bits);
  std::int64_t pixelsAt;
  HGLOBAL block = NewDescribedBlock(described, rowBytes * height, pixelsAt);
  if (!block) return nullptr;
  Locked p(block);
  std::uint8_t* pixels = p.get() + pixelsAt;
  const auto* source = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
  bool sourceBottomUp = ds.dsBmih.biHeight > 0;
  std::int32_t first = std::max(firstRow, 0);
  // The sum is formed in 64 bits so that a large row count can't overflow before it is cut to the
  // height.
  std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{firstRow} + rowCount, height));
  for (std::int32_t row = first; row < last; ++row) {
    // Rows are counted from the top, and each side is flipped on its own if stored bottom first.
    // With height 10, row 2 of a bottom-up section lies at index 7.
    const std::uint8_t* in = source + (sourceBottomUp ? height - 1 - row : row) * rowBytes;
    std::uint8_t* out = pixels + (topDown ? row : height - 1 - row) * rowBytes;
    std::memcpy(out, in, static_cast<std::size_t>(rowBytes));
  }
  return block;
}

// Works for any bitmap, as the rows go through GDI in ReadBitmapBand and not through the bitmap's
// memory. Pixel space is allocated for the chosen rows alone, and an empty range returns null. The
// depth is rounded as given, with no fallback to the bitmap's own.
HGLOBAL BitmapRowsToDIBAtDepth(win32::HBITMAP bitmap, win32::HPALETTE palette, bool topDown, std::int32_t firstRow,
                               std::int32_t rowCount, std::int16_t depth) {
  win32::BITMAP bm{};
  if (!bitmap || win32::GetObjectA(bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return nullptr;
  std::int32_t first = std::max(firstRow, 0);
  std::int32_t last = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{firstRow} + rowCount, bm.bmHeight));
  if (last <= first) return nullptr;
  int bits = RoundDIBDepth(depth);
  win32::HDC dc = ScreenContext();
  PaletteSelection selection(dc, palette);
  InfoBuffer described;
  if (!DescribeBitmap(bitmap, bm.bmWidth, bm.bmHeight, bits, topDown, dc, described)) return nullptr;
  std::int64_t rowBytes = DIBRowBytes(bm.bmWidth, bits);
  std::int64_t pixelsAt;
  HGLOBAL block = NewDescribedBlock(described, rowBytes * (last - first), pixelsAt);
  if (!block) return nullptr;
  bool ok;
  {
    Locked p(block);
    // ReadBitmapBand delivers rows top first, so they are reversed for a bottom-up block.
    ok = ReadBitmapBand(bitmap, bm.bmWidth, first, last - first, described, p.get() + pixelsAt, rowBytes, !topDown);
  }
  if (!ok) block = win32::GlobalFree(block);
  return block;
}

// Patterns of up to 8 bits are converted like other bitmaps. For deeper ones the bitmap gives only
// size and depth, and each pixel is set to the pattern's single colour.
HGLOBAL PixPatToDIB(PixPatHandle pattern, win32::HPALETTE palette, bool topDown) {
  if (!pattern || !pattern->bitmap) return nullptr;
  win32::BITMAP bm{};
  if (win32::GetObjectA(pattern->bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return nullptr;
  if (bm.bmBitsPixel <= 8) return BitmapToDIB(pattern->bitmap, palette, topDown, 0);
  HGLOBAL block = NewDIB(bm.bmWidth, bm.bmHeight, static_cast<std::int16_t>(bm.bmBitsPixel), topDown);
  if (!block) return nullptr;
  Locked p(block);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(p.get());
  // Taken from the header because NewDIB may have rounded the depth up, and the row size must
  // follow what was stored.
  int bits = h->biBitCount;
  std::int64_t rowBytes = DIBRowBytes(bm.bmWidth, bits);
  h->biSizeImage = static_cast<win32::DWORD>(rowBytes * bm.bmHeight);
  auto* pixels = static_cast<std::uint8_t*>(DIBPixelPtr(h));
  std::uint8_t r = win32::GetRValue(pattern->color), g = win32::GetGValue(pattern->color),
               b = win32::GetBValue(pattern->color);
  // Keeps the top 5 bits of each component: red 255, green 128, blue 0 gives 31, 16, 0, which
  // packs to 0x7E00.
  std::uint16_t p16 = static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  for (int y = 0; y < bm.bmHeight; ++y) {
    std::uint8_t* row = pixels + y * rowBytes;
    for (int x = 0; x < bm.bmWidth; ++x) {
      if (bits == 16) {
        row[2 * x] = static_cast<std::uint8_t>(p16);
        row[2 * x + 1] = static_cast<std::uint8_t>(p16 >> 8);
      } else if (bits == 24) {
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
      } else {
        row[4 * x] = b;
        row[4 * x + 1] = g;
        row[4 * x + 2] = r;
        row[4 * x + 3] = 0;
      }
    }
  }
  return block;
}

// A nonzero flag means the argument is a memory handle to lock, zero that it already points to a
// header. The caller owns the palette returned.
win32::HPALETTE DIBToPalette(const void* dib, std::int32_t flag) {
  if (!dib) return nullptr;
  HGLOBAL block = flag ? static_cast<HGLOBAL>(const_cast<void*>(dib)) : nullptr;
  Locked locked(block);
  const void* header = flag ? locked.get() : dib;
  if (!header) return nullptr;
  std::int32_t colors = DIBColorCount(header);
  // Images without a colour table, such as plain 24-bit ones, have no palette to make.
  if (colors <= 0) return nullptr;
  // LOGPALETTE already contains one entry, so the buffer is slightly larger than needed.
  std::vector<std::uint8_t> buffer(sizeof(win32::LOGPALETTE) + sizeof(win32::PALETTEENTRY) * colors);
  auto* log = reinterpret_cast<win32::LOGPALETTE*>(buffer.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<win32::WORD>(colors);
  const auto* table = static_cast<const std::uint8_t*>(header) + HeaderSize(header);
  int entry = IsCore(header) ? 3 : 4;
  win32::PALETTEENTRY* entries = log->palPalEntry;
  for (std::int32_t i = 0; i < colors; ++i) {
    const std::uint8_t* e = table + i * entry;
    // Colour tables store blue first and palette entries red first, so the outer two are swapped.
    entries[i] = win32::PALETTEENTRY{e[2], e[1], e[0], 0};
  }
  return win32::CreatePalette(log);
}

// ---------------------------------------------------------------------------------------------
// Drawing

int DrawDIB(win32::HDC dc, const Rect* dest, HGLOBAL dib, const Rect* source, win32::HPALETTE palette,
            win32::DWORD rop) {
  if (!dc || !dest || !dib || !source) return 0;
  Locked p(dib);
  if (!p.get()) return 0;
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p.get());
  // What follows reads the fields of the 40-byte header, so blocks with another kind draw nothing
  // and return 0.
  if (h->biSize != kInfoHeaderSize) return 0;
  win32::HPALETTE previous = nullptr;
  if (palette) {
    // Selected as a background palette, so drawing doesn't take over the system's colours.
    previous = win32::SelectPalette(dc, palette, win32::TRUE);
    win32::RealizePalette(dc);
  }
  int height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  // For a bottom-up image of height 100, a source from 10 to 30 starts at 100 - 30 = 70 in the
  // rows counted from the bottom.
  int srcHeight = source->bottom - source->top;
  // Bottom-up images count their source rows from the bottom.
  int ySrc = h->biHeight > 0 ? height - source->bottom : source->top;
  int rows = win32::StretchDIBits(dc, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top,
                                  source->left, ySrc, source->right - source->left, srcHeight, DIBPixelPtr(h),
                                  reinterpret_cast<const BITMAPINFO*>(h), win32::DIB_RGB_COLORS, rop);
  // Back to the previous palette, in the foreground only when it is the front window's.
  if (previous) win32::SelectPalette(dc, previous, IsNotFrontWindowPalette(previous));
  return rows;
}

void DrawBitmap(win32::HDC dc, const Rect* dest, win32::HBITMAP bitmap, const Rect* source, win32::HPALETTE palette) {
  using namespace win32;
  if (!dc || !dest || !bitmap || !source) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The selection fails when the bitmap is already held by another context, and then nothing is
  // drawn.
  if (!old) {
    DeleteDC(memory);
    return;
  }
  HPALETTE oldDest = nullptr, oldMemory = nullptr;
  if (palette) {
    oldMemory = SelectPalette(memory, palette, TRUE);
    oldDest = SelectPalette(dc, palette, TRUE);
    RealizePalette(dc);
  }
  int dw = dest->right - dest->left, dh = dest->bottom - dest->top;
  int sw = source->right - source->left, sh = source->bottom - source->top;
  // Equal sizes need no scaling, so the stretch mode is left alone.
  if (dw == sw && dh == sh) {
    BitBlt(dc, dest->left, dest->top, dw, dh, memory, source->left, source->top, SRCCOPY);
  } else {
    // This mode drops surplus rows and columns instead of combining them, so shrinking adds no
    // mixed colours. The old mode goes back afterwards, as the context is the caller's.
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, dest->left, dest->top, dw, dh, memory, source->left, source->top, sw, sh, SRCCOPY);
    SetStretchBltMode(dc, mode);
  }
  if (oldDest) SelectPalette(dc, oldDest, TRUE);
  if (oldMemory) SelectPalette(memory, oldMemory, TRUE);
  // The bitmap is released before the context is deleted, leaving it free to be selected
  // elsewhere.
  SelectObject(memory, old);
  DeleteDC(memory);
}

// ---------------------------------------------------------------------------------------------
// BMP reader

bool ReadBMPFileHeader(std::FILE* stream, std::uint16_t* type, std::uint32_t rest[3], long* start) {
  if (!stream) return false;
  long at = std::ftell(stream);
  if (start) *start = at;
  std::uint8_t b[14];
  if (!ReadExactly(stream, b, 2)) return false;
  if (type) *type = Le16(b);
  if (!ReadExactly(stream, b + 2, 12)) return false;
  if (rest)
    for (int i = 0; i < 3; ++i) rest[i] = Le32(b + 2 + 4 * i);
  return true;
}

HGLOBAL ReadDIBHeader(std::FILE* stream) {
  DibFile d;
  if (!ReadHeaders(stream, d)) return nullptr;
  // There is room for header and table alone. The header keeps the stored compression and image
  // size, so it describes the file's pixels, not any in this block.
  HGLOBAL block = AllocBlock(kInfoHeaderSize + 4 * static_cast<std::int64_t>(d.colors));
  if (!block) return nullptr;
  Locked p(block);
  std::memcpy(p.get(), &d.header, kInfoHeaderSize);
  ReadColorTable(stream, d, reinterpret_cast<RGBQUAD*>(p.get() + kInfoHeaderSize));
  // With an offset in the file header the stream moves on to the pixels. A bare DIB is already
  // there once its table is read.
  if (d.fileHeader && d.pixelOffset) std::fseek(stream, d.start + static_cast<long>(d.pixelOffset), SEEK_SET);
  return block;
}

namespace {

// Rows of an uncompressed image read and drawn at a time: small enough to stay in the cache
// between the read and the drawing.
constexpr std::int64_t kBandBytes = 256 * 1024;

// ReadDIBFile's work up to the pixels: the headers and their checks, the colour table, the
// stream at the pixels, and pixels the stream holds. The header is made an info header of
// uncompressed pixels; *stored is the pixel bytes the file holds.
bool BeginDIBPixels(std::FILE* stream, DibFile& d, std::vector<RGBQUAD>& colors, std::int64_t* stored) {
  if (!ReadHeaders(stream, d)) return false;
  BITMAPINFOHEADER& h = d.header;
  const std::int64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const std::int64_t image = DIBRowBytes(h.biWidth, h.biBitCount) * rows;
  const bool rle = h.biCompression == win32::BI_RLE8 || h.biCompression == win32::BI_RLE4;
  // A stated size of 0 is allowed for pixels without run-length coding, because their size follows
  // from the dimensions. A stated size too small for the rows is refused, and a larger one is
  // accepted with only the needed bytes used.
  if (!rle && h.biSizeImage != 0 && h.biSizeImage < image) return false;
  // Run-length data has no size that can be computed, so the header has to give one, within the
  // cap and large enough for the number of pixels.
  if (rle && (h.biSizeImage == 0 || h.biSizeImage > kMaxImageBytes ||
              h.biSizeImage < LeastRunLengthBytes(h.biWidth, rows)))
    return false;
  colors.assign(static_cast<std::size_t>(d.colors), RGBQUAD{});
  ReadColorTable(stream, d, colors.data());
  if (d.fileHeader && d.pixelOffset && std::fseek(stream, d.start + static_cast<long>(d.pixelOffset), SEEK_SET) != 0)
    return false;
  // Nothing is allocated for pixels the stream does not hold.
  *stored = rle ? static_cast<std::int64_t>(h.biSizeImage) : image;
  // Compared from the current position, which by now is that of the pixels, so the seek has to
  // come first.
  return *stored <= Remaining(stream, d);
}

// A block of the header (its height and size those of `rows` rows) and colour table, with
// room for the rows' pixels after them.
HGLOBAL NewHeaderBlock(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& colors, std::int64_t pixelBytes) {
  const std::int64_t table = 4 * static_cast<std::int64_t>(colors.size());
  HGLOBAL block = AllocBlock(kInfoHeaderSize + table + pixelBytes);
  if (!block) return nullptr;
  Locked p(block);
  std::memcpy(p.get(), &h, kInfoHeaderSize);
  if (!colors.empty()) std::memcpy(p.get() + kInfoHeaderSize, colors.data(), static_cast<std::size_t>(table));
  return block;
}

}  // namespace

HGLOBAL ReadDIBFile(std::FILE* stream) {
  DibFile d;
  std::vector<RGBQUAD> colors;
  std::int64_t stored = 0;
  if (!BeginDIBPixels(stream, d, colors, &stored)) return nullptr;
  BITMAPINFOHEADER& h = d.header;
  const int bits = h.biBitCount;
  const std::int64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  const std::int64_t rowBytes = DIBRowBytes(h.biWidth, bits);
  const std::int64_t image = rowBytes * rows;
  const bool rle = h.biCompression == win32::BI_RLE8 || h.biCompression == win32::BI_RLE4;
  std::vector<std::uint8_t> packed;
  if (rle) {
    packed.resize(static_cast<std::size_t>(stored));
    // The packed bytes are read before the block is allocated, so a failed read here has nothing
    // to free.
    if (!ReadExactly(stream, packed.data(), packed.size())) return nullptr;
  }

  // Kept aside because the header is about to declare plain pixels, while the decoding below still
  // needs to know how they were stored.
  const std::uint32_t compression = h.biCompression;
  h.biCompression = win32::BI_RGB;
  h.biSizeImage = static_cast<win32::DWORD>(image);
  HGLOBAL block = NewHeaderBlock(h, colors, image);
  if (!block) return nullptr;
  bool ok = true;
  {
    Locked p(block);
    std::uint8_t* pixels = p.get() + kInfoHeaderSize + 4 * static_cast<std::int64_t>(colors.size());
    if (rle) {
      // Decoding can't fail: data that stops early or is damaged leaves the remaining pixels at
      // zero.
      DecodeRle(packed.data(), packed.size(), compression == win32::BI_RLE4, h.biWidth, static_cast<int>(rows),
                pixels, rowBytes);
    } else {
      // Unlike run-length data, plain rows must be complete, or the whole image is given up.
      ok = ReadExactly(stream, pixels, static_cast<std::size_t>(image));
      if (ok && compression == win32::BI_BITFIELDS) NormaliseBitFields(pixels, rowBytes, rows, h.biWidth, bits, d.masks);
    }
  }
  if (!ok) block = win32::GlobalFree(block);
  return block;
}

// On success the stream stands at the first pixel row, ready for DrawDIBFileRows. On any failure
// after the start it goes back to where it was, so the caller can try ReadDIBFile on the same
// stream.
HGLOBAL ReadDIBFileHeader(std::FILE* stream, bool* banded) {
  if (banded) *banded = false;
  if (!stream) return nullptr;
  const long start = std::ftell(stream);
  DibFile d;
  std::vector<RGBQUAD> colors;
  std::int64_t stored = 0;
  const bool ok = BeginDIBPixels(stream, d, colors, &stored);
  BITMAPINFOHEADER& h = d.header;
  // Run-length and bit-field pixels are decoded whole by ReadDIBFile.
  if (!ok || h.biCompression != win32::BI_RGB) {
    std::fseek(stream, start, SEEK_SET);
    return nullptr;
  }
  // Replaces a stored size that may be 0 or larger than the rows need.
  h.biSizeImage = static_cast<win32::DWORD>(stored);
  HGLOBAL block = NewHeaderBlock(h, colors, 0);
  if (!block) {
    std::fseek(stream, start, SEEK_SET);
    return nullptr;
  }
  if (banded) *banded = true;
  return block;
}

// Expects the stream where ReadDIBFileHeader left it and the block that it returned. Rows are
// drawn unscaled with the image's top left at (left, top). The return value tells whether all the
// rows could be read, not whether the drawing worked.
bool DrawDIBFileRows(win32::HDC dc, std::int32_t left, std::int32_t top, std::FILE* stream, HGLOBAL header,
                     win32::HPALETTE palette) {
  if (!dc || !stream || !header) return false;
  BITMAPINFOHEADER h{};
  std::vector<std::uint8_t> table;
  {
    Locked p(header);
    if (!p.get()) return false;
    std::memcpy(&h, p.get(), kInfoHeaderSize);
    // Everything after the header counts as the table. GlobalSize may report more than was asked
    // for, which does no harm because the pixel pointer is passed to the drawing call separately.
    table.assign(p.get() + kInfoHeaderSize, p.get() + win32::GlobalSize(header));
  }
  if (h.biSize != kInfoHeaderSize || h.biCompression != win32::BI_RGB) return false;
  const int bits = h.biBitCount;
  const bool bottomUp = h.biHeight > 0;
  const std::int64_t rows = bottomUp ? h.biHeight : -static_cast<std::int64_t>(h.biHeight);
  const std::int64_t rowBytes = DIBRowBytes(h.biWidth, bits);
  if (rowBytes <= 0 || rows <= 0) return false;
  // Rows of 4000 bytes give bands of 262144 / 4000 = 65. At least one row is taken however wide it
  // is, and no more than the image has.
  const std::int64_t bandRows = std::clamp<std::int64_t>(kBandBytes / rowBytes, 1, rows);
  // One block for every band: the header, colour table and the band's rows.
  std::vector<std::uint8_t> band(kInfoHeaderSize + table.size() + static_cast<std::size_t>(bandRows * rowBytes));
  if (!table.empty()) std::memcpy(band.data() + kInfoHeaderSize, table.data(), table.size());
  std::uint8_t* pixels = band.data() + kInfoHeaderSize + table.size();
  const auto* info = reinterpret_cast<const BITMAPINFO*>(band.data());
  win32::HPALETTE previous = nullptr;
  if (palette) {
    previous = win32::SelectPalette(dc, palette, win32::TRUE);
    win32::RealizePalette(dc);
  }
  bool ok = true;
  for (std::int64_t done = 0; ok && done < rows;) {
    // The last band may be shorter. A bottom-up image of 100 rows in bands of 65 first fills image
    // rows 35 to 99, then the other 35 go to rows 0 to 34.
    const std::int64_t count = std::min(bandRows, rows - done);
    ok = ReadExactly(stream, pixels, static_cast<std::size_t>(count * rowBytes));
    // Leaves the loop without returning, so the palette is still put back below. Bands drawn
    // before the short read stay on the destination.
    if (!ok) break;
    // A bottom-up file holds the bottom rows first.
    const std::int64_t first = bottomUp ? rows - done - count : done;
    // Each band is passed to GDI as a small image of its own, with its own height and size but the
    // same sign, so the row order is kept. Only the header is rewritten, as the table behind it is
    // the same for all bands.
    BITMAPINFOHEADER bandHeader = h;
    bandHeader.biHeight = static_cast<std::int32_t>(bottomUp ? count : -count);
    bandHeader.biSizeImage = static_cast<win32::DWORD>(count * rowBytes);
    std::memcpy(band.data(), &bandHeader, kInfoHeaderSize);
    const int n = static_cast<int>(count);
    win32::StretchDIBits(dc, left, top + static_cast<int>(first), h.biWidth, n, 0, 0, h.biWidth, n, pixels, info,
                         win32::DIB_RGB_COLORS, win32::SRCCOPY);
    done += count;
  }
  if (previous) win32::SelectPalette(dc, previous, IsNotFrontWindowPalette(previous));
  return ok;
}

// Fills in the caller's copy and leaves the block as it was. If the block can't be locked the copy
// is untouched, so a caller can tell by clearing it first.
void GetDIBInfoHeader(HGLOBAL dib, BITMAPINFOHEADER* header) {
  if (!dib || !header) return;
  Locked p(dib);
  if (!p.get()) return;
  std::memcpy(header, p.get(), kInfoHeaderSize);
  // Another kind of header has other fields in these places, so nothing is derived from it.
  if (header->biSize != kInfoHeaderSize) return;
  // Zero is a valid way to store an uncompressed image's size, and here it is replaced by the
  // computed one. A 10 by 10 image at 24 bits has rows of 32 bytes and gets 320.
  if (header->biSizeImage == 0) {
    std::int64_t rows = header->biHeight < 0 ? -static_cast<std::int64_t>(header->biHeight) : header->biHeight;
    header->biSizeImage = static_cast<win32::DWORD>(DIBRowBytes(header->biWidth, header->biBitCount) * rows);
  }
  if (header->biClrUsed == 0) header->biClrUsed = static_cast<win32::DWORD>(CountByBits(header->biBitCount));
}
