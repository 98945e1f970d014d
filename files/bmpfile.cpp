#include "files/bmpfile.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "toolbox/dibs.h"
#include "toolbox/files.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"

namespace {

constexpr std::int16_t kNotFound = -43;
constexpr std::int16_t kPositionUnreadable = -52;
constexpr std::int16_t kBadFile = -36;
constexpr std::int32_t kLargestSide = 32767;

// The stream to read: the caller's at its position, or the named file of the folder.
struct BmpSource {
  std::FILE* stream = nullptr;
  bool opened = false;
  long position = 0;
  std::int16_t savedFolder = 0;

  std::int16_t Open(std::FILE* given, const char* name, std::int16_t folder) {
    if (given) {
      stream = given;
      position = std::ftell(given);
      return position < 0 ? kPositionUnreadable : 0;
    }
    GetVol(nullptr, &savedFolder);
    SetVol(nullptr, folder);
    stream = name ? std::fopen(win32::HostPath(name).c_str(), "rb") : nullptr;
    if (!stream) {
      SetVol(nullptr, savedFolder);
      return kNotFound;
    }
    opened = true;
    return 0;
  }
  void Close() {
    if (opened) {
      std::fclose(stream);
      SetVol(nullptr, savedFolder);
    } else if (stream) {
      std::fseek(stream, position, SEEK_SET);
    }
    stream = nullptr;
    opened = false;
  }
};

bool ReadBytes(std::FILE* stream, std::uint8_t* out, std::size_t count) {
  return std::fread(out, 1, count, stream) == count;
}

std::int32_t Le16(const std::uint8_t* b) { return b[0] | (b[1] << 8); }
std::int32_t Le32(const std::uint8_t* b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

// The bytes from here to the stream's end, -1 when they cannot be told.
std::int64_t BytesLeft(std::FILE* stream) {
  const long at = std::ftell(stream);
  if (at < 0 || std::fseek(stream, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(stream);
  std::fseek(stream, at, SEEK_SET);
  return end >= at ? end - at : -1;
}

std::int16_t ReadSize(std::FILE* stream, std::int16_t* width, std::int16_t* height, std::int64_t* missing,
                      std::int64_t* held = nullptr) {
  std::uint8_t b[40];
  const std::int64_t fileBytes = BytesLeft(stream);
  if (!ReadBytes(stream, b, 14) || b[0] != 'B' || b[1] != 'M') return kNotBmpFile;
  const std::int64_t pixelsAt = static_cast<std::uint32_t>(Le32(b + 10));
  if (!ReadBytes(stream, b, 4)) return kBadFile;
  const std::int32_t headerSize = Le32(b);
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::int32_t bits = 0, compression = 0;
  if (headerSize == 12) {
    // The OS/2 header's sides are unsigned 16-bit fields.
    if (!ReadBytes(stream, b + 4, 8)) return kBadFile;
    w = Le16(b + 4);
    h = Le16(b + 6);
    bits = Le16(b + 10);
  } else if (headerSize >= 40) {
    // Every later header begins with the 40-byte one: its first 40 bytes are read, and
    // the pixels are found where the file header puts them.
    if (!ReadBytes(stream, b + 4, 36)) return kBadFile;
    w = Le32(b + 4);
    h = std::llabs(static_cast<long long>(Le32(b + 8)));
    bits = Le16(b + 14);
    compression = Le32(b + 16);
    // Pixels packed as a JPEG or PNG image, or with an alpha mask, are not read.
    if (compression < 0 || compression > 3) return kBmpFormatUnsupported;
  } else {
    return kBadFile;
  }
  if (w <= 0 || h == 0 || w > kLargestSide || h > kLargestSide) return kBadFile;
  if (width) *width = static_cast<std::int16_t>(w);
  if (height) *height = static_cast<std::int16_t>(h);
  // Uncompressed rows are drawn a band at a time as they are read; other pixels are
  // held whole, at their own depth, while they are drawn.
  if (held) *held = compression == 0 || compression == 3 ? 0 : h * ((w * std::max(bits, 8) + 31) / 32 * 4);
  // Uncompressed rows (plain or bit fields) fill whole 32-bit words; run-length pixels
  // can skip, so their size tells nothing.
  if (missing && fileBytes >= 0 && (compression == 0 || compression == 3) && bits >= 1 && bits <= 32) {
    const std::int64_t least = 14 + headerSize + h * ((w * bits + 31) / 32 * 4);
    if (least > fileBytes) *missing = least - fileBytes;
  }
  // Run-length pixels (RLE8, RLE4), from where the file header puts them: past a size,
  // the runs that could cover it.
  if (missing && fileBytes >= 0 && (compression == 1 || compression == 2)) {
    const std::int64_t runs = LeastRunLengthBytes(w, h);
    const std::int64_t least = std::max<std::int64_t>(pixelsAt, 14 + headerSize) + runs;
    if (runs > 0 && least > fileBytes) *missing = least - fileBytes;
  }
  return 0;
}

}  // namespace

std::int16_t ProbeBmpFile(std::FILE* stream, const char* name, std::int16_t folder, std::int16_t* width,
                          std::int16_t* height, std::int64_t* missing, std::int64_t* held) {
  if (missing) *missing = 0;
  if (held) *held = 0;
  BmpSource source;
  std::int16_t result = source.Open(stream, name, folder);
  if (result) return result;
  result = ReadSize(source.stream, width, height, missing, held);
  source.Close();
  return result;
}

std::int16_t ReadBmpFile(std::FILE* stream, const char* name, std::int16_t folder, GWorldPtr* world, Rect* rect) {
  BmpSource source;
  std::int16_t result = source.Open(stream, name, folder);
  if (result) return result;
  // A header the bitmap reader does not take is told as such, before it is tried.
  if (const std::int16_t kind = ReadSize(source.stream, nullptr, nullptr, nullptr);
      kind == kBmpFormatUnsupported || kind == kNotBmpFile) {
    source.Close();
    if (rect) *rect = Rect{0, 0, 0, 0};
    return kind;
  }
  std::fseek(source.stream, source.opened ? 0 : source.position, SEEK_SET);
  Rect bounds{0, 0, 0, 0};
  // Uncompressed pixels are drawn a band at a time as they are read; the rest whole.
  bool banded = false;
  win32::HGLOBAL dib = ReadDIBFileHeader(source.stream, &banded);
  if (!banded) dib = ReadDIBFile(source.stream);
  if (!dib) {
    result = kBadFile;
  } else {
    const void* header = win32::GlobalLock(dib);
    const std::int32_t height = DIBHeight(header);
    bounds = Rect{0, 0, DIBWidth(header), height < 0 ? -height : height};
    const std::int16_t depth = DIBDepth(header);
    win32::GlobalUnlock(dib);
    const bool made = world && !*world;
    if (made) result = NewGWorld(world, depth, &bounds, nullptr, nullptr, 0);
    if (result == 0 && world && *world) {
      CGrafPtr port = nullptr;
      GDHandle device = nullptr;
      GetGWorld(&port, &device);
      SetGWorld(*world, nullptr);
      if (banded) {
        if (!DrawDIBFileRows(gCurrentPortDC, 0, 0, source.stream, dib, GetPalette(*world))) result = kBadFile;
      } else {
        DrawDIB(gCurrentPortDC, &bounds, dib, &bounds, GetPalette(*world), win32::SRCCOPY);
      }
      SetGWorld(port, device);
      if (result && made) {
        DisposeGWorld(*world);
        *world = nullptr;
      }
    }
  }
  source.Close();
  if (dib) win32::GlobalFree(dib);
  if (rect) *rect = bounds;
  return result;
}
