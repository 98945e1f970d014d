/*
 * Decodes true-colour TARGA images from a stream and hands them on one row at a time.
 * ReadTargaFile and ProbeTargaFile both start with BeginInput and go through ReleaseInput before
 * they return; in between, GetByte, SkipBytes and ReadRaw share one read-ahead buffer. The header
 * is parsed field by field, then ReadTargaPixels turns raw or run-length data into rows for the
 * callback. This state is module-wide, so a callback must not start another read or probe. Read
 * failures are passed to Report and the caller gets 0.
 */
#include "files/targa.h"

#include <algorithm>
#include <utility>
#include <cstring>

#include "base/busy.h"
#include "kernel/base.h"
#include "kernel/hooks.h"
#include "base/rendermemory.h"
#include "files/rowpainters.h"

UpwardInterface<RenderMessages> gRenderMessages("RenderMessages");

namespace {

// Message types of the reader's reports: a read that failed, a kind of file
// this reader does not take, and a row buffer it could not have.
constexpr int kReadFailure = 3;
constexpr int kUnsupported = 5;
constexpr int kNoMemory = 7;

constexpr std::size_t kInputChunk = 64 * 1024;
constexpr std::size_t kDirectRead = 4096;  // rows this long skip the read-ahead buffer

struct TargaReaderContext {
  std::FILE* stream;
  std::int16_t littleEndian;
  TargaHeader header;
  TargaRowCallback row;
  void* buffer;  // released at teardown when set
  // Bytes read ahead of the decoder; what was not used goes back to the stream.
  std::uint8_t* input;
  std::size_t inputPos;
  std::size_t inputEnd;
};

struct TargaSecondContext {
  std::FILE* stream;
  std::int16_t littleEndian;
  void* buffer;
};

// 16-bit fields are little-endian until told otherwise.
TargaReaderContext gTarga{nullptr, 1, {}, nullptr, nullptr, nullptr, 0, 0};
TargaSecondContext gTargaSecond{};
std::uint8_t gInputChunk[kInputChunk];
std::int32_t gViewerWidth = 0;

// Through the installed message hook, as the kernel's own reports go.
void Report(int type, int severity, const char* text) {
  const LiHooks* hooks = LiGetHooks();
  if (hooks && hooks->ReportRenderMessage)
    hooks->ReportRenderMessage(type, severity, text);
  else if (auto report = gRenderMessages->report)
    report(type, severity, text);
}

// The buffer must be used up before this is called, since the new bytes go in from its start. A
// null stream, the end of the file and a read error all give false.
bool Refill() {
  gTarga.inputPos = 0;
  gTarga.inputEnd = gTarga.stream ? std::fread(gTarga.input, 1, kInputChunk, gTarga.stream) : 0;
  return gTarga.inputEnd > 0;
}

// Gives back what was read ahead, so the stream stands just behind the bytes used.
void ReleaseInput() {
  // After a fill of 65536 bytes of which 1000 were used, the stream goes back by 64536. The count
  // has to be taken before both positions are cleared.
  std::size_t unread = gTarga.inputEnd - gTarga.inputPos;
  if (unread && gTarga.stream) std::fseek(gTarga.stream, -static_cast<long>(unread), SEEK_CUR);
  gTarga.inputPos = gTarga.inputEnd = 0;
}

// Drops whatever the buffer held without giving it back, so an earlier read must have ended with
// ReleaseInput. The byte order stays as it was set.
void BeginInput(std::FILE* stream) {
  gTarga.stream = stream;
  gTarga.input = gInputChunk;
  gTarga.inputPos = gTarga.inputEnd = 0;
}

// Fails silently: ReadByte adds the report, while LwTargaReadShort reports in its own words.
bool GetByte(std::uint8_t* out) {
  if (gTarga.inputPos == gTarga.inputEnd && !Refill()) return false;
  *out = gTarga.input[gTarga.inputPos++];
  return true;
}

bool ReadByte(std::uint8_t* out) {
  if (GetByte(out)) return true;
  Report(kReadFailure, kLwError, "Can't read byte");
  return false;
}

// Runs through the buffer instead of seeking, because a seek past the end can succeed and hide a
// file that is too short. When no more bytes come, ReadByte tries once more and makes the report.
bool SkipBytes(std::uint32_t count) {
  std::uint8_t b;
  while (count > 0) {
    if (gTarga.inputPos == gTarga.inputEnd && !Refill()) return ReadByte(&b);
    std::size_t take = std::min<std::size_t>(count, gTarga.inputEnd - gTarga.inputPos);
    gTarga.inputPos += take;
    count -= static_cast<std::uint32_t>(take);
  }
  return true;
}

// File pixels are blue, green, red (, alpha); rows are red, green, blue or alpha, red, green, blue.
inline void PutPixel(std::uint8_t* out, const std::uint8_t* in, int n) {
  if (n == 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  } else {
    out[0] = in[3];
    out[1] = in[2];
    out[2] = in[1];
    out[3] = in[0];
  }
}

// Blue, green, red to red, green, blue in place, four pixels (three words) at a time.
void SwapRedBlue(std::uint8_t* p, std::int32_t count) {
  std::int32_t i = 0;
  // The masks take the words as little-endian: lowest byte first, a holds B0 G0 R0 B1, b holds G1
  // R1 B2 G2 and c holds R2 B3 G3 R3. Pixels straddle the words, so R1 moves from b into x and B1
  // from a into y.
  for (; i + 4 <= count; i += 4, p += 12) {
    std::uint32_t a, b, c;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + 4, 4);
    std::memcpy(&c, p + 8, 4);
    const std::uint32_t x = ((a >> 16) & 0xFF) | (a & 0xFF00) | ((a & 0xFF) << 16) | (((b >> 8) & 0xFF) << 24);
    const std::uint32_t y = (b & 0xFF) | ((a >> 24) << 8) | ((c & 0xFF) << 16) | (b & 0xFF000000u);
    const std::uint32_t z = ((b >> 16) & 0xFF) | ((c >> 24) << 8) | (c & 0xFF0000) | (((c >> 8) & 0xFF) << 24);
    std::memcpy(p, &x, 4);
    std::memcpy(p + 4, &y, 4);
    std::memcpy(p + 8, &z, 4);
  }
  // One to three pixels can be left over when count is no multiple of four.
  for (; i < count; ++i, p += 3) std::swap(p[0], p[2]);
}

// Blue, green, red, alpha to alpha, red, green, blue in place.
void ReverseBytes(std::uint8_t* p, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i, p += 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
  }
}

// The file's next bytes; long stretches are read straight into place.
bool ReadRaw(std::uint8_t* out, std::size_t bytes) {
  while (bytes > 0) {
    std::size_t ready = gTarga.inputEnd - gTarga.inputPos;
    // Only an empty buffer may be bypassed, or the bytes waiting in it would be overtaken. For a
    // row of 6000 bytes with 1000 buffered, the first pass copies 1000 and the second reads the
    // other 5000 directly.
    if (ready == 0 && bytes >= kDirectRead && gTarga.stream) {
      std::size_t got = std::fread(out, 1, bytes, gTarga.stream);
      // A short read leaves bytes above 0, which leads to the report below the loop.
      if (got != bytes) break;
      return true;
    }
    if (ready == 0 && !Refill()) break;
    std::size_t take = std::min(bytes, gTarga.inputEnd - gTarga.inputPos);
    std::memcpy(out, gTarga.input + gTarga.inputPos, take);
    gTarga.inputPos += take;
    out += take;
    bytes -= take;
  }
  if (bytes == 0) return true;
  Report(kReadFailure, kLwError, "Can't read byte");
  return false;
}

bool ReadPixels(std::uint8_t* out, std::int32_t count, int n) {
  if (!ReadRaw(out, static_cast<std::size_t>(count) * n)) return false;
  if (n == 3)
    SwapRedBlue(out, count);
  else
    ReverseBytes(out, count);
  return true;
}

// Copies of one pixel, made by doubling what is already there.
void RepeatPixel(std::uint8_t* out, const std::uint8_t* pixel, std::int32_t count, int n) {
  if (count <= 0) return;
  // One pixel is the seed. Ten pixels of three bytes grow as 3, 6, 12, 24 and then 30, the last
  // step being cut to what is missing; source and target never overlap because a step is at most
  // what is done.
  std::memcpy(out, pixel, n);
  std::size_t done = n;
  const std::size_t total = static_cast<std::size_t>(count) * n;
  while (done < total) {
    std::size_t step = std::min(done, total - done);
    std::memcpy(out + done, out, step);
    done += step;
  }
}

// The fields are read one at a time because the struct has padding that the file lacks. The &&
// chain keeps the file order and stops at the first failure, leaving later fields as they were.
bool ReadTargaHeader(TargaHeader* h) {
  return ReadByte(&h->idLength) && ReadByte(&h->colourMapType) && ReadByte(&h->imageType) &&
         LwTargaReadShort(&h->colourMapFirst) && LwTargaReadShort(&h->colourMapLength) &&
         ReadByte(&h->colourMapEntrySize) && LwTargaReadShort(&h->xOrigin) && LwTargaReadShort(&h->yOrigin) &&
         LwTargaReadShort(&h->width) && LwTargaReadShort(&h->height) && ReadByte(&h->pixelDepth) &&
         ReadByte(&h->descriptor);
}

bool Unsupported(const char* text) {
  Report(kUnsupported, kLwError, text);
  return false;
}

bool ReadTargaPixels(TargaRowCallback callback) {
  const TargaHeader& h = gTarga.header;
  // Kinds and depths that cannot be decoded leave here, before the row buffer exists, so these
  // returns have nothing to free.
  switch (h.imageType) {
    case 1:
      return Unsupported("Can't read uncompressed colour mapped images");
    case 3:
      return Unsupported("Can't read uncompressed black and white images");
    case 9:
      return Unsupported("Can't read rle colour mapped images");
    case 11:
      return Unsupported("Can't read rle black and white images");
    case 2:
      if (h.pixelDepth != 24 && h.pixelDepth != 32)
        return Unsupported("Can't read images with a PixelDepth less than 24 or 32");
      break;
    case 10:
      if (h.pixelDepth != 24 && h.pixelDepth != 32)
        return Unsupported("Can't read images with a pixel depth lesss than 24 or 32");
      break;
    default:
      return Unsupported("The file does not conform to the TARGA format");
  }
  const int n = h.pixelDepth == 32 ? 4 : 3;
  const std::int32_t width = h.width;
  const std::int32_t height = h.height;
  if (width == 0 || height == 0) {
    Report(kReadFailure, kLwError, "The image has no pixels");
    return false;
  }
  auto* row = static_cast<std::uint8_t*>(AllocateRenderMemory(static_cast<long>(n) * width));
  if (!row) {
    Report(kNoMemory, kLwFatal, "Could not allocate scanline");
    return false;
  }
  const bool topDown = (h.descriptor & 0x20) != 0;
  // A run-length packet may go on into the next row, never past the last pixel.
  std::int32_t packetLeft = 0;
  bool packetRepeats = false;
  std::uint8_t packetPixel[4] = {};
  bool ok = true;
  for (std::int32_t y = 0; ok && y < height; ++y) {
    if (h.imageType == 2) {
      ok = ReadPixels(row, width, n);
    } else {
      std::int32_t x = 0;
      while (ok && x < width) {
        if (packetLeft == 0) {
          std::uint8_t header;
          if (!(ok = ReadByte(&header))) break;
          // A count byte of 5 announces 6 separate pixels, and 130 announces 3 copies of one
          // pixel. Either way a packet holds 1 to 128 pixels.
          packetRepeats = header >= 128;
          packetLeft = packetRepeats ? header - 127 : header + 1;
          // Pixels still to fill, this row's rest included: at x = 7 in the first of two rows of
          // 10 it is 10 + 3 = 13. The product is taken in 64 bits because both sides can reach
          // 65535.
          std::int64_t remaining = static_cast<std::int64_t>(height - 1 - y) * width + (width - x);
          if (packetLeft > remaining) {
            Report(kReadFailure, kLwError, "Run-length packet beyond the last pixel");
            ok = false;
            break;
          }
          if (packetRepeats) {
            std::uint8_t in[4];
            for (int k = 0; ok && k < n; ++k) ok = ReadByte(&in[k]);
            if (!ok) break;
            PutPixel(packetPixel, in, n);
          }
        }
        // A packet of 5 at x = 7 in a row of 10 gives 3 pixels now and keeps 2 for the next row.
        // For copies, packetPixel still holds the colour then.
        std::int32_t take = std::min(packetLeft, width - x);
        if (packetRepeats)
          RepeatPixel(row + static_cast<std::size_t>(x) * n, packetPixel, take, n);
        else
          ok = ReadPixels(row + static_cast<std::size_t>(x) * n, take, n);
        x += take;
        packetLeft -= take;
      }
    }
    // In a bottom-up file the first row read is number height - 1 and the last is 0. The buffer is
    // reused for the next row, so a callback has to copy what it wants to keep.
    if (ok && callback) callback(topDown ? y : height - 1 - y, row, static_cast<std::int16_t>(n));
  }
  FreeRenderMemory(row);
  return ok;
}

}  // namespace

void InitTargaReader() {
  // The buffer is released first, because the assignment below would lose the only pointer to it.
  FreeTargaReaderBuffer();
  gTarga = TargaReaderContext{};
  gTarga.littleEndian = 1;
}

void SetTargaByteOrder(std::int16_t order) { gTarga.littleEndian = order == 1 ? 1 : 0; }

void ResetTargaRowContext() {
  FreeTargaRowBuffer();
  gTargaSecond.stream = stdout;
  SetTargaSecondByteOrder(1);
}

void SetTargaSecondByteOrder(std::int16_t order) { gTargaSecond.littleEndian = order == 1 ? 1 : 0; }

void FreeTargaRowBuffer() {
  FreeRenderMemory(gTargaSecond.buffer);
  gTargaSecond.buffer = nullptr;
}

void FreeTargaReaderBuffer() {
  FreeRenderMemory(gTarga.buffer);
  gTarga.buffer = nullptr;
}

std::int16_t LwTargaReadShort(std::uint16_t* value) {
  std::uint8_t a, b;
  // On failure *value is left untouched. The bytes 0x34 0x12 give 0x1234 in little-endian order
  // and 0x3412 otherwise.
  if (!GetByte(&a) || !GetByte(&b)) {
    Report(kReadFailure, kLwError, "LwTargaReadShort: Read error\n");
    return 0;
  }
  *value = gTarga.littleEndian ? static_cast<std::uint16_t>(a | (b << 8)) : static_cast<std::uint16_t>((a << 8) | b);
  return 1;
}

std::int16_t ProbeTargaFile(std::FILE* stream, std::int32_t* width, std::int32_t* height, std::int64_t* missing) {
  if (missing) *missing = 0;
  BeginInput(stream);
  TargaHeader h{};
  bool ok = stream && ReadTargaHeader(&h);
  // Has to come before ftell below: until the read-ahead is given back, the stream stands up to a
  // whole chunk behind the header.
  ReleaseInput();
  if (!ok) return 0;
  gTarga.header = h;
  if (width) *width = h.width;
  if (height) *height = h.height;
  if (missing) {
    // The image id, the colour map, and the pixels: in run-length packets of at most 128
    // pixels (a count byte and one pixel each) for the packed kinds, else raw.
    const std::int64_t bytesPerPixel = std::max(1, (h.pixelDepth + 7) / 8);
    // Two sides of 65535 multiply to more than 32 bits hold.
    const std::int64_t pixels = static_cast<std::int64_t>(h.width) * h.height;
    std::int64_t least =
        h.idLength + (h.colourMapType ? std::int64_t{h.colourMapLength} * ((h.colourMapEntrySize + 7) / 8) : 0);
    // For 300 packed pixels of 24 bits, (300 + 127) / 128 gives 3 packets of 1 + 3 bytes, so 12
    // bytes are the least; raw they need 900.
    least += h.imageType >= 9 && h.imageType <= 11 ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel;
    const long at = std::ftell(stream);
    if (at >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
      const long end = std::ftell(stream);
      if (end >= at && least > end - at) *missing = least - (end - at);
    }
    // Back to just behind the header, where the stream also stands when missing is null.
    std::fseek(stream, at, SEEK_SET);
  }
  return 1;
}

std::int16_t ReadTargaFile(std::FILE* stream, TargaSizeCallback size, TargaEndCallback end,
                           TargaRowCallback row) {
  BeginInput(stream);
  gTarga.row = row;
  TargaHeader& h = gTarga.header;
  h = TargaHeader{};
  bool ok = stream && ReadTargaHeader(&h) && SkipBytes(h.idLength);
  if (ok && h.colourMapType)
    ok = SkipBytes(static_cast<std::uint32_t>(h.colourMapLength) * ((h.colourMapEntrySize + 7u) / 8u));
  // Runs before the image type is checked, so a caller can get a size and still see the read fail.
  if (ok && size) size(h.width, h.height);
  if (ok) ok = ReadTargaPixels(row);
  // Done on success and failure alike, so that the stream position matches the bytes consumed. The
  // end callback runs only after a full read.
  ReleaseInput();
  gTarga.row = nullptr;
  if (!ok) return 0;
  if (end) end();
  return 1;
}

// The row callbacks get no width of their own and draw with the one kept here, so this has to be
// called before them.
void TargaViewerSize(std::int32_t width, std::int32_t) { gViewerWidth = width; }

void TargaViewerEnd() {}

void TargaViewerColourRow(std::int32_t row, const std::uint8_t* bytes, std::int16_t bytesPerPixel) {
  DrawRgbRow(bytes, bytesPerPixel, gViewerWidth, row, 0, 0, 1);
  SpinBusyCursor(1);
}

void TargaViewerAlphaRow(std::int32_t row, const std::uint8_t* bytes, std::int16_t bytesPerPixel) {
  DrawGreyRow(bytes, bytesPerPixel, gViewerWidth, row, 0, 0, 0);
  SpinBusyCursor(1);
}
