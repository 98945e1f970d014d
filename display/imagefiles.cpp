/*
 * Keeps a window's drawn image in numbered scratch files and reads it back, either as a raster
 * stream of packed pixel bands or as blocks of display list records. A raster file holds a header,
 * a rectangle block, an auxiliary block and then the bands, and must be written and read in that
 * order. The writer sizes its buffers and picks a packing first, because the header records the
 * method; rows then collect in the band buffer and are flushed band by band. The stream's error
 * field is sticky: once set, the row, block and band steps return it and do nothing more. A
 * window's image counts as valid only after its file has been closed without any failure.
 */
#include "display/imagefiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "display/bandcopier.h"
#include "display/imageoptions.h"
#include "display/replay.h"
#include "base/blocks.h"
#include "base/byteorder.h"
#include "base/errors.h"
#include "base/folders.h"
#include "base/streams.h"
#include "model/colors.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "views/viewextents.h"
#include "views/viewstate.h"

// The second value, last, is the index of the last record in use: -1 means empty, and the count is
// last + 1.
DisplayListBlock gDisplayListBlock = {{}, -1};

namespace {

constexpr OSType kImageFileType = 0x494D4745;  // 'IMGE'
constexpr OSType kCreator = 0x6B6C7651;        // 'klvQ'
constexpr std::int32_t kStreamBufferBytes = 0x8000;

// Also false while there is no window table, so a caller that passes this test can index
// gWindowRecords.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The scratch folder is current for the lifetime of the object.
class InScratchFolder {
 public:
  // The previous folder is restored later only if it could be read here. Callers must look at
  // result() before using a bare file name, which would otherwise resolve in another folder.
  InScratchFolder() {
    restore_ = GetCurrentFolderNumber(&saved_) == noErr;
    result_ = SetCurrentFolder(gScratchFolder);
  }
  ~InScratchFolder() {
    if (restore_) SetCurrentFolder(saved_);
  }
  // noErr, or why the scratch folder could not be made current.
  OSErr result() const { return result_; }
  // A copy would put the saved folder back a second time, at a moment nobody expects.
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

 private:
  std::int16_t saved_ = 0;
  bool restore_ = false;
  OSErr result_ = noErr;
};

// Writes a length byte and then the characters, without a closing zero. The text may have at most
// 255 characters, and out needs room for one byte more than its length.
void ToPascal(const char* text, unsigned char* out) {
  const std::size_t n = std::strlen(text);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

// The library's error number, or the part's own code when it reports none.
std::int16_t LibraryError(std::int16_t fallback) { return errno ? static_cast<std::int16_t>(errno) : fallback; }

// Little-endian fields.
void PutI16(std::uint8_t* b, int at, std::int16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}
// Writing byte by byte keeps the file independent of the host's byte order and of alignment; the
// image header has 32-bit fields at offsets 42 and 46.
void PutI32(std::uint8_t* b, int at, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void PutF64(std::uint8_t* b, int at, double v) {
  std::uint64_t u;
  // The bit pattern is copied, not the value converted, so GetF64 returns exactly the number
  // stored.
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void PutRect(std::uint8_t* b, int at, const Rect& r) {
  PutI32(b, at, r.left);
  PutI32(b, at + 4, r.top);
  PutI32(b, at + 8, r.right);
  PutI32(b, at + 12, r.bottom);
}
std::int16_t GetI16(const std::uint8_t* b, int at) {
  // The two bytes combine as an int from 0 to 65535, and the cast brings the sign back: FF FF
  // gives 65535, then -1.
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}
std::int32_t GetI32(const std::uint8_t* b, int at) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}
double GetF64(const std::uint8_t* b, int at) {
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, 8);
  return v;
}
Rect GetRect(const std::uint8_t* b, int at) {
  return Rect{GetI32(b, at), GetI32(b, at + 4), GetI32(b, at + 8), GetI32(b, at + 12)};
}

bool Write(DisplayBufferStream* s, const void* data, std::size_t n) {
  // Cleared so that LibraryError reports the cause of this call and not one left over from earlier
  // work.
  errno = 0;
  return n == 0 || std::fwrite(data, 1, n, s->file) == n;
}
bool Read(DisplayBufferStream* s, void* data, std::size_t n) {
  // A file that merely ends early usually leaves errno at 0, and the caller's own fallback code is
  // then reported.
  errno = 0;
  return n == 0 || std::fread(data, 1, n, s->file) == n;
}

void Free(std::uint8_t*& p) {
  if (p) DisposePtr(reinterpret_cast<Ptr>(p));
  // The pointer is taken by reference and cleared, so releasing the same field twice does nothing
  // the second time.
  p = nullptr;
}

// Returns a zero-filled block, or null for a size that is zero, negative or beyond 31 bits. Taking
// 64 bits lets callers pass a computed size before it is narrowed.
std::uint8_t* NewBlock(std::int64_t bytes) {
  if (bytes <= 0 || bytes > 0x7FFFFFFF) return nullptr;
  Ptr p = NewPtrClear(static_cast<std::uint32_t>(bytes));
  MemError();
  return reinterpret_cast<std::uint8_t*>(p);
}

// Division rounded up: 127 gives 1 and 128 gives 2.
std::int32_t CeilDiv127(std::int64_t x) { return static_cast<std::int32_t>((x + 126) / 127); }

// The pack buffer a method needs for the stream's sizes (0 for method 1).
std::int64_t PackBytesFor(std::int16_t method, std::int16_t bytesPerPixel, std::int64_t bandBytes,
                          std::int64_t rowBytes) {
  // The allowance is one extra byte for each started run of 127. Method 2 packs the band as a
  // whole, so 1000 bytes need 1000 + 8. Method 3 packs row by row and needs room for a single row.
  // Method 4 packs each byte of the pixel as its own plane: 300000 bytes at 3 per pixel are planes
  // of 100000, so 3 * (100000 + 788) = 302364.
  switch (method) {
    case 2: return bandBytes + CeilDiv127(bandBytes);
    case 3: return rowBytes + CeilDiv127(rowBytes);
    case 4: {
      const std::int64_t p = bandBytes / bytesPerPixel;
      return static_cast<std::int64_t>(bytesPerPixel) * (p + CeilDiv127(p));
    }
    default: return 0;
  }
}

bool StreamSizesSound(const DisplayBufferStream& s) {
  // The differences are taken in 64 bits so that extreme edges cannot overflow. Later code relies
  // on these limits: bytesPerPixel, rowsPerBand and the row size are all used as divisors and must
  // not be zero.
  const std::int64_t width = static_cast<std::int64_t>(s.imageRect.right) - s.imageRect.left;
  const std::int64_t height = static_cast<std::int64_t>(s.imageRect.bottom) - s.imageRect.top;
  return s.bytesPerPixel >= 1 && s.bytesPerPixel <= 4 && s.rowsPerBand >= 1 && s.rowsPerBand <= kMaxRowsPerBand &&
         width >= 1 && width <= 32767 && height >= 1 && height <= 32767;
}

// The fewest bytes a stored band of the given rows takes: its head, and the data the
// method cannot pack tighter (a run-length code holds at most 128 bytes in 2).
std::int64_t LeastBandBytes(std::int16_t method, std::int64_t rows, std::int64_t rowBytes) {
  // Rows of 300 bytes need at least three codes of 2 bytes, so 6.
  const std::int64_t leastRun = 2 * ((rowBytes + 127) / 128);
  switch (method) {
    case 1: return 8 + rows * rowBytes;
    case 3: return 8 + rows * (4 + leastRun);
    // One length field for the whole band, and 128 bytes in 2 is a ratio of 64 to 1: 1000 bytes
    // take at least 16, with the head and length 28.
    default: return 8 + 4 + (rows * rowBytes + 63) / 64;
  }
}

// The most image rows that bytes of band data can hold.
std::int64_t RowsInBytes(std::int16_t method, std::int64_t bytes, std::int64_t rowBytes) {
  // The reverse of LeastBandBytes, and an upper bound, since only one band head is taken off. With
  // method 3 and rows of 300 bytes, 108 bytes hold at most (108 - 8) / (4 + 6) = 10 rows.
  if (bytes < LeastBandBytes(method, 1, rowBytes)) return 0;
  switch (method) {
    case 1: return (bytes - 8) / rowBytes;
    case 3: return (bytes - 8) / (4 + 2 * ((rowBytes + 127) / 128));
    default: return (bytes - 12) * 64 / rowBytes;
  }
}

}  // namespace

void DisplayBufferFileName(std::int16_t window, std::int16_t image, char* name) {
  // The name buffer must have 32 bytes. The window is decimal and the image number hexadecimal:
  // window 3, image 10 gives klvQ030A.img.
  std::snprintf(name, 32, "klvQ%02d%02hX.img", window, static_cast<unsigned short>(image));
}

// ---------------------------------------------------------------------------------------------
// Files

std::int16_t CreateDisplayBufferFile(std::int16_t window) {
  if (!ValidSlot(window)) return kImageBadParameter;
  WindowRecord& w = gWindowRecords[window];
  char name[32];
  unsigned char pascal[40];
  DisplayBufferFileName(window, w.currentImageNumber, name);
  ToPascal(name, pascal);
  {
    InScratchFolder scratch;
    if (scratch.result() != noErr) return scratch.result();
    const OSErr deleted = FSDelete(pascal, gScratchFolder);
    // A missing file only means there was no earlier image. Any other error returns before the
    // window's record is touched.
    if (deleted != noErr && deleted != fnfErr) return deleted;
    Create(pascal, gScratchFolder, kCreator, kImageFileType);
  }
  // The old base image is gone: until the new one is closed whole, nothing is to replay.
  if (w.currentImageNumber == 0) w.imageValid = 0;
  w.imageDisplayMode = w.displayMode;
  for (int i = 0; i < 4; ++i) w.imageViewRect[i] = w.viewRect[i];
  double extent[4] = {0, 0, 0, 0};
  ShownObjectsViewExtents(window, extent, static_cast<std::int16_t>(w.projectionKind & 2));
  // Set to 1 when the view rectangle encloses the extents of the shown objects on all four sides,
  // touching edges included. A view from -10 to 10 both ways encloses extents of -5 to 5, but not
  // extents that reach 12 on the right.
  w.imageShowsWholeModel = w.viewRect[0] <= extent[0] && w.viewRect[2] >= extent[2] && w.viewRect[1] <= extent[1] &&
                                   w.viewRect[3] >= extent[3]
                               ? 1
                               : 0;
  for (int i = 0; i < 4; ++i) w.cachedViewRect[i] = w.viewRect[i];
  return SetScratchFileAttributes(name, gScratchFolder);
}

// Serves reading and writing alike: an existing file is opened with its contents kept, and a new
// one is made only when that fails. On failure the caller's file pointer is null.
std::int16_t OpenDisplayBufferFile(std::int16_t window, std::FILE** file) {
  if (!file) return kImageBadParameter;
  *file = nullptr;
  if (!ValidSlot(window)) return kImageBadParameter;
  char name[32];
  DisplayBufferFileName(window, gWindowRecords[window].currentImageNumber, name);
  std::int16_t result = 0;
  {
    InScratchFolder scratch;
    if (scratch.result() != noErr) return scratch.result();
    errno = 0;
    const std::string host = win32::HostPath(name);
    std::FILE* f = std::fopen(host.c_str(), "rb+");
    if (!f) f = std::fopen(host.c_str(), "wb+");
    if (f) {
      // A stream's buffer may only be set before any other operation on it, so this directly
      // follows the opening.
      std::setvbuf(f, nullptr, _IOFBF, kStreamBufferBytes);
      *file = f;
    } else {
      // Worked out inside the block, before the scratch folder's destructor makes further calls
      // that could change errno.
      result = LibraryError(kNotFoundCode);
    }
  }
  gFileByteOrder = kLittleEndianFile;
  return result;
}

void CloseDisplayBufferFile(std::int16_t window, std::FILE** file, std::int16_t failed) {
  if (!file || !*file) return;
  // What the stream's buffer still holds is written here, and can fail here (a full
  // disk): only a file written whole is a valid image.
  const bool spoiled = std::ferror(*file) != 0;
  // The file is closed even when the stream is already spoiled, so the handle is released on every
  // path; only the valid mark depends on the outcome.
  const bool closed = std::fclose(*file) == 0;
  *file = nullptr;
  if (!failed && !spoiled && closed && ValidSlot(window)) gWindowRecords[window].imageValid = 1;
}

// Deletes an inclusive range of image numbers. The result of each deletion is ignored, so gaps in
// the range do no harm.
void DeleteDisplayBufferFiles(std::int16_t window, std::int16_t first, std::int16_t last) {
  if (!ValidSlot(window)) return;
  {
    InScratchFolder scratch;
    // The counter is 32 bits wide because a 16-bit one could never pass a last of 32767, and the
    // loop would not end.
    for (std::int32_t i = first; scratch.result() == noErr && i <= last; ++i) {
      char name[32];
      unsigned char pascal[40];
      DisplayBufferFileName(window, static_cast<std::int16_t>(i), name);
      ToPascal(name, pascal);
      FSDelete(pascal, gScratchFolder);
    }
    FlushVol(nullptr, gScratchFolder);
  }
  WindowRecord& w = gWindowRecords[window];
  // The count drops only when the range reaches the newest added image: with 5 added images,
  // deleting 3 to 5 leaves 2 and deleting 1 to 5 leaves 0, while deleting 2 to 3 leaves the count
  // at 5.
  if (w.addedImageCount != 0 && last == w.addedImageCount)
    w.addedImageCount = static_cast<std::int16_t>(first == 0 ? 0 : first - 1);
  if (first == 0) w.imageValid = 0;
}

// ---------------------------------------------------------------------------------------------
// The raster stream

void ResetImageStream(DisplayBufferStream* s) {
  *s = DisplayBufferStream{};
  s->folder = gScratchFolder;
}

// Starts from a blank stream without releasing what it held, so a stream in use must be closed
// first. On failure, buffers already made stay in the stream for the caller to release, as
// OpenImageStreamForWriting does.
std::int16_t InitImageStream(DisplayBufferStream* s, const Rect* rect, std::int16_t depth, std::int16_t bytesPerPixel,
                             std::int16_t rowsPerBand, PaletteHandle palette, std::int16_t makeWorld) {
  ResetImageStream(s);
  s->imageRect = *rect;
  // The first band's place. Its bottom may lie below the image when the image is shorter than one
  // band.
  s->bandRect = Rect{rect->left, rect->top, rect->right, rect->top + rowsPerBand};
  s->rowsPerBand = rowsPerBand;
  s->pixelDepth = depth;
  s->bytesPerPixel = bytesPerPixel;
  s->bitsPerPixel = static_cast<std::int16_t>(8 * bytesPerPixel);
  std::int16_t err = AllocateBandBuffers(s);
  if (!err && makeWorld) err = CreateBandWorld(s, palette);
  s->error = err;
  return err;
}

// Needs imageRect, bytesPerPixel and rowsPerBand set. The packMethod on entry decides the rest: 1
// to 4 is taken as the method of a stored file and kept, anything else lets ChooseBandPacking pick
// one.
std::int16_t AllocateBandBuffers(DisplayBufferStream* s) {
  if (!StreamSizesSound(*s)) return kImageBadParameter;
  const std::int64_t rowBytes = static_cast<std::int64_t>(s->bytesPerPixel) * (s->imageRect.right - s->imageRect.left);
  const std::int64_t bandBytes = rowBytes * s->rowsPerBand;
  s->bytesPerRow = static_cast<std::int32_t>(rowBytes);
  s->bytesPerBand = static_cast<std::int32_t>(bandBytes);
  // The old blocks go first, so a second call on the same stream does not leak them.
  Free(s->bandBuffer);
  Free(s->packBuffer);
  s->bandBuffer = NewBlock(bandBytes);
  if (!s->bandBuffer) return kImageNoMemory;
  if (s->packMethod >= 1 && s->packMethod <= 4) {
    // Reading: the buffer of the stored method.
    const std::int64_t bytes = PackBytesFor(s->packMethod, s->bytesPerPixel, bandBytes, rowBytes);
    s->packCapacity = 0;
    if (bytes > 0) {
      s->packBuffer = NewBlock(bytes);
      if (!s->packBuffer) return kImageNoMemory;
      s->packCapacity = static_cast<std::int32_t>(bytes);
    }
    return 0;
  }
  ChooseBandPacking(s->bitsPerPixel, s->bytesPerPixel, s->bytesPerBand, s->bytesPerRow, &s->packMethod,
                    &s->packBuffer, &s->packCapacity);
  return 0;
}

// Picks the packing by pixel size and then by what memory allows; running short is no error but
// leads to a simpler method. Rows of 640 bytes at 8 bits: 50 of them make 32000 bytes, so method 2
// with a buffer of 32252; 60 make 38400, too many for method 2, so method 3 with 646. The caller
// must have released the old pack buffer, as the pointer is overwritten.
void ChooseBandPacking(std::int16_t bitsPerPixel, std::int16_t bytesPerPixel, std::int32_t bandBytes,
                       std::int32_t rowBytes, std::int16_t* method, std::uint8_t** packBuffer,
                       std::int32_t* capacity) {
  std::int16_t m = 3;
  std::int64_t bytes = 0;
  std::uint8_t* buffer = nullptr;
  if (bitsPerPixel > 8) {
    m = 4;
    bytes = PackBytesFor(4, bytesPerPixel > 0 ? bytesPerPixel : 1, bandBytes, rowBytes);
    buffer = NewBlock(bytes);
  } else {
    if (bandBytes <= 32767) {
      bytes = PackBytesFor(2, 1, bandBytes, rowBytes);
      buffer = NewBlock(bytes);
      if (buffer) m = 2;
    }
    // Reached for a band too large for method 2 and also when its buffer could not be had; one row
    // needs far less memory.
    if (!buffer) {
      m = 3;
      bytes = PackBytesFor(3, 1, bandBytes, static_cast<std::int16_t>(rowBytes));
      buffer = NewBlock(bytes);
    }
  }
  if (!buffer) {
    // Method 1 stores the bytes unpacked and needs no buffer, so writing can go on.
    m = 1;
    bytes = 0;
  }
  *method = m;
  *packBuffer = buffer;
  if (capacity) *capacity = static_cast<std::int32_t>(bytes);
}

// Leaves the file alone; CloseImageStream closes it beforehand. A repeated call finds null
// pointers and does nothing.
void ReleaseImageStreamBuffers(DisplayBufferStream* s) {
  Free(s->packBuffer);
  s->packCapacity = 0;
  if (s->bandWorld) DisposeBandWorld(s);
  Free(s->bandBuffer);
  Free(s->auxBlock);
}

// An imageSlot of -1 adds an image on top of those present; any other value starts over with that
// number and drops the added images. A failure closes the file, releases the buffers and, for an
// added image, puts the window's counters back.
std::int16_t OpenImageStreamForWriting(std::int16_t window, DisplayBufferStream* s, const Rect* rect,
                                       std::int16_t depth, std::int16_t bytesPerPixel, std::int16_t rowsPerBand,
                                       std::int16_t imageSlot, std::int16_t makeWorld) {
  if (!ValidSlot(window)) {
    ResetImageStream(s);
    return s->error = kImageBadParameter;
  }
  WindowRecord& w = gWindowRecords[window];
  PaletteHandle palette = w.colorTable ? w.colorTable->palette : nullptr;
  std::int16_t err = InitImageStream(s, rect, depth, bytesPerPixel, rowsPerBand, palette, makeWorld);
  const std::int16_t savedCount = w.addedImageCount, savedNumber = w.currentImageNumber;
  if (!err) {
    // With 2 added images the new one becomes number 3, and the count rises to 3.
    if (imageSlot == -1) {
      ++w.addedImageCount;
      w.currentImageNumber = w.addedImageCount;
    } else {
      // This call also sets addedImageCount back to 0, because the range ends at the newest added
      // image.
      if (w.addedImageCount > 0) DeleteDisplayBufferFiles(window, 1, w.addedImageCount);
      w.currentImageNumber = imageSlot;
    }
    // The order matters: the image number is already set, since both file calls build the name
    // from it, and the header needs the packing that InitImageStream chose.
    err = CreateDisplayBufferFile(window);
    if (!err) err = OpenDisplayBufferFile(window, &s->file);
    if (!err) err = WriteImageHeader(s);
  }
  if (err) {
    // Nothing of a stream that could not be opened stays behind.
    if (s->file) {
      // Closed directly, not through CloseDisplayBufferFile, so the unfinished file is not marked
      // as a valid image.
      std::fclose(s->file);
      s->file = nullptr;
    }
    ReleaseImageStreamBuffers(s);
    if (imageSlot == -1 && gWindowRecords[window].addedImageCount != savedCount) {
      gWindowRecords[window].addedImageCount = savedCount;
      gWindowRecords[window].currentImageNumber = savedNumber;
    }
  }
  s->error = err;
  return err;
}

std::int16_t WriteImageHeader(DisplayBufferStream* s) {
  std::uint8_t b[kImageHeaderBytes];
  PutRect(b, 0, s->bandRect);
  PutRect(b, 16, s->imageRect);
  PutI16(b, 32, s->rowsPerBand);
  PutI16(b, 34, s->pixelDepth);
  PutI16(b, 36, s->packMethod);
  PutI16(b, 38, s->bytesPerPixel);
  PutI16(b, 40, s->bitsPerPixel);
  PutI32(b, 42, s->bytesPerRow);
  PutI32(b, 46, s->bytesPerBand);
  errno = 0;
  const long start = std::ftell(s->file);
  // The band count is the field at offset 50. Its place is remembered so that FlushBand can
  // rewrite it after each band.
  s->bandCountPosition = static_cast<std::int32_t>(start + 50);
  PutI16(b, 50, s->bandsWritten);
  if (start < 0 || !Write(s, b, sizeof b)) return s->error = LibraryError(kImageHeaderFailed);
  return 0;
}

std::int16_t WriteRectBlock(DisplayBufferStream* s, std::int16_t window, const BandCopier* copier, const Rect* rect) {
  if (s->error) return s->error;
  // With a copier the image may land in another rectangle than the one it was drawn for; without
  // one both are the same.
  const Rect dest = copier ? copier->destRect : *rect;
  ModelPoint corners[2] = {};
  if (ValidSlot(window)) {
    // The corners are those of the window's real drawing rectangle.
    ImageOptions options;
    LoadImageOptions(window, &options);
    const bool applied = (options.flags & kImageSizeApplied) != 0;
    if (applied) RestoreDrawingRect(window);
    WindowToViewPoint(window, dest.left, dest.top, &corners[0]);
    WindowToViewPoint(window, dest.right, dest.bottom, &corners[1]);
    // Puts back the image size taken off above, so the window leaves this method as it came.
    if (applied) ApplyImageSize(window);
  }
  std::uint8_t b[kRectBlockBytes];
  PutRect(b, 0, dest);
  PutRect(b, 16, *rect);
  PutF64(b, 32, corners[0].x);
  PutF64(b, 40, corners[0].y);
  PutF64(b, 48, corners[1].x);
  PutF64(b, 56, corners[1].y);
  if (!Write(s, b, sizeof b)) return s->error = LibraryError(kImageHeaderFailed);
  return 0;
}

std::int16_t WriteAuxBlock(DisplayBufferStream* s) {
  if (s->error) return s->error;
  std::uint8_t b[4];
  // The length is written even when it is 0, because ReadAuxBlock expects these four bytes before
  // the first band.
  PutI32(b, 0, s->auxLength);
  if (!Write(s, b, 4) || (s->auxLength > 0 && s->auxBlock && !Write(s, s->auxBlock, static_cast<std::size_t>(s->auxLength))))
    return s->error = LibraryError(kImageHeaderFailed);
  return 0;
}

// Copies one row to the place after those already in the band, but does not raise rowsInBand; the
// caller does that, and calls FlushBand when the band is full. With 32 rows per band, a rowsInBand
// of 31 still fits and 32 is refused.
std::int16_t AddRowToBand(DisplayBufferStream* s, const void* row) {
  if (!s || s->error) return s ? s->error : 0;
  const std::int64_t end = static_cast<std::int64_t>(s->rowsInBand + 1) * s->bytesPerRow;
  if (!s->bandBuffer || !row || end > s->bytesPerBand) return s->error = kImageNoMemory;
  std::memcpy(s->bandBuffer + static_cast<std::int64_t>(s->rowsInBand) * s->bytesPerRow, row,
              static_cast<std::size_t>(s->bytesPerRow));
  return 0;
}

std::int16_t WriteDisplayBufferBand(DisplayBufferStream* s) {
  // An empty band leaves no trace in the file. A last band that is not full is written with just
  // the rows it has.
  if (s->rowsInBand <= 0) return 0;
  auto fail = [s] { return s->error = LibraryError(kBandWriteFailed); };
  std::uint8_t head[8];
  PutI16(head, 0, s->bandsWritten);
  errno = 0;
  // The length field follows the 2-byte band number. It is written as 0 for now and filled in once
  // the packed size is known. A failed ftell gives -1 + 2 = 1, which the test for less than 2
  // catches.
  const long lengthAt = std::ftell(s->file) + 2;
  PutI32(head, 2, 0);
  PutI16(head, 6, s->rowsInBand);
  if (lengthAt < 2 || !Write(s, head, sizeof head)) return fail();
  const std::int32_t bytes = s->rowsInBand * s->bytesPerRow;
  std::uint8_t length[4];
  switch (s->packMethod) {
    case 2:
    case 4: {
      std::int32_t packed = bytes;
      // The last argument goes in as the number of source bytes and comes back as the number of
      // packed bytes.
      PackBytePlanes(s->bandBuffer, s->packBuffer, s->packMethod == 4 ? s->bytesPerPixel : 1, &packed);
      PutI32(length, 0, packed);
      if (!Write(s, length, 4) || !Write(s, s->packBuffer, static_cast<std::size_t>(packed))) return fail();
      break;
    }
    case 3:
      // Each row is packed by itself and carries its own length, as the pack buffer holds only one
      // row.
      for (std::int16_t r = 0; r < s->rowsInBand; ++r) {
        std::int32_t packed = s->bytesPerRow;
        PackBytePlanes(s->bandBuffer + static_cast<std::int64_t>(r) * s->bytesPerRow, s->packBuffer, 1, &packed);
        PutI32(length, 0, packed);
        if (!Write(s, length, 4) || !Write(s, s->packBuffer, static_cast<std::size_t>(packed))) return fail();
      }
      break;
    default:
      if (!Write(s, s->bandBuffer, static_cast<std::size_t>(bytes))) return fail();
      break;
  }
  errno = 0;
  const long end = std::ftell(s->file);
  // The length counts from its own field, not from the data: 10 unpacked rows of 300 bytes give 2
  // + 4 for the rest of the head and 3000, so 3006. Added to the field's position it leads to the
  // next band.
  PutI32(length, 0, static_cast<std::int32_t>(end - lengthAt));
  // After the length is patched, the position must return to the end, or the next band would
  // overwrite this one.
  if (end < 0 || std::fseek(s->file, lengthAt, SEEK_SET) != 0 || !Write(s, length, 4) ||
      std::fseek(s->file, end, SEEK_SET) != 0)
    return fail();
  return 0;
}

std::int16_t FlushBand(DisplayBufferStream* s) {
  if (!s || s->error || s->rowsInBand <= 0 || !s->file) return s ? s->error : 0;
  const std::int16_t err = WriteDisplayBufferBand(s);
  // The error stays in the stream, so later rows and bands are refused and closing does not mark
  // the image valid.
  if (err) return s->error = err;
  // Counted only now that the band is complete, so the number in the header never runs ahead of
  // the data written.
  ++s->bandsWritten;
  s->rowsInBand = 0;
  // The header always counts the bands complete on disk, also when a render stops early.
  std::uint8_t count[2];
  PutI16(count, 0, s->bandsWritten);
  errno = 0;
  const long at = std::ftell(s->file);
  if (at < 0 || std::fseek(s->file, s->bandCountPosition, SEEK_SET) != 0 || !Write(s, count, 2) ||
      std::fseek(s->file, at, SEEK_SET) != 0)
    return s->error = LibraryError(kBandWriteFailed);
  return 0;
}

// Does not write rows still waiting in the band buffer, so FlushBand must come first. The stream's
// error goes along as the failed flag.
void CloseImageStream(std::int16_t window, DisplayBufferStream* s) {
  CloseDisplayBufferFile(window, &s->file, s->error);
  ReleaseImageStreamBuffers(s);
}

// ---------------------------------------------------------------------------------------------
// Reading

std::int16_t ReadImageHeader(DisplayBufferStream* s) {
  // Expects the file at its start. The result is only returned, not kept in the stream's error
  // field. AllocateBandBuffers can follow, as it finds the stored packMethod here.
  if (!s->file) return kImageHeaderFailed;
  std::uint8_t b[kImageHeaderBytes];
  if (!Read(s, b, sizeof b)) return LibraryError(kImageHeaderFailed);
  s->imageRect = GetRect(b, 16);
  s->rowsPerBand = GetI16(b, 32);
  s->pixelDepth = GetI16(b, 34);
  s->packMethod = GetI16(b, 36);
  s->bytesPerPixel = GetI16(b, 38);
  s->bandsStored = GetI16(b, 50);
  // Nothing of the header is trusted: the sizes are checked and worked out again.
  for (int at = 16; at < 32; at += 4)
    if (GetI32(b, at) < -32768 || GetI32(b, at) > 32767) return kImageHeaderFailed;
  // This test must stand before the divisions and products below, which rely on sizes that are
  // positive and bounded.
  if (!StreamSizesSound(*s) || s->packMethod < 1 || s->packMethod > 4 || s->pixelDepth < 1 || s->pixelDepth > 32 ||
      s->bandsStored < 0)
    return kImageHeaderFailed;
  s->bitsPerPixel = static_cast<std::int16_t>(8 * s->bytesPerPixel);
  s->bytesPerRow = s->bytesPerPixel * (s->imageRect.right - s->imageRect.left);
  // The bands counted must be in the file, every one but the last full; and no buffer is
  // made taller than the rows the image and the file's bytes can hold.
  const std::int32_t height = s->imageRect.bottom - s->imageRect.top;
  // Division rounded up: 100 rows in bands of 32 allow (100 + 31) / 32 = 4 bands.
  if (s->bandsStored > (height + s->rowsPerBand - 1) / s->rowsPerBand) return kImageHeaderFailed;
  std::int64_t rows = std::min<std::int64_t>(height, static_cast<std::int64_t>(s->bandsStored) * s->rowsPerBand);
  const std::int64_t remaining = StreamBytesRemaining(s->file);
  // A negative result skips the checks against the file's size; the limits from the image's height
  // still hold.
  if (remaining >= 0) {
    // The rectangle block and the auxiliary length stand between the header and the bands.
    // Auxiliary data would leave less still, so this is the most the bands can have.
    const std::int64_t bands = remaining - kRectBlockBytes - 4;
    // The last band may hold a single row. Three unpacked bands of 32 rows of 300 bytes need at
    // least 2 * 9608 + 308 = 19524 bytes.
    if (s->bandsStored > 0 &&
        (s->bandsStored - 1) * LeastBandBytes(s->packMethod, s->rowsPerBand, s->bytesPerRow) +
                LeastBandBytes(s->packMethod, 1, s->bytesPerRow) >
            bands)
      return kImageHeaderFailed;
    rows = std::min(rows, RowsInBytes(s->packMethod, bands, s->bytesPerRow));
  }
  s->rowsStored = static_cast<std::int32_t>(rows);
  // Lowered to the rows that can really exist, but at least 1: a band height of 256 for a single
  // band of a 100-row image becomes 100, and the band buffer shrinks with it.
  s->rowsPerBand = static_cast<std::int16_t>(std::clamp<std::int64_t>(rows, 1, s->rowsPerBand));
  s->bandRect = Rect{s->imageRect.left, s->imageRect.top, s->imageRect.right, s->imageRect.top + s->rowsPerBand};
  s->bytesPerBand = s->bytesPerRow * s->rowsPerBand;
  return 0;
}

std::int16_t ReadRectBlock(DisplayBufferStream* s, Rect* dest, Rect* image, double corners[4]) {
  if (s->error) return s->error;
  std::uint8_t b[kRectBlockBytes];
  if (!s->file || !Read(s, b, sizeof b)) return s->error = LibraryError(kImageHeaderFailed);
  // Window pixels are 16-bit: anything beyond is damage.
  for (int at = 0; at < 32; at += 4)
    if (GetI32(b, at) < -32768 || GetI32(b, at) > 32767) return s->error = kImageHeaderFailed;
  // Each output may be null. The whole block has been read by then, so the file stands at the
  // auxiliary block either way.
  if (dest) *dest = GetRect(b, 0);
  if (image) *image = GetRect(b, 16);
  if (corners)
    for (int i = 0; i < 4; ++i) corners[i] = GetF64(b, 32 + 8 * i);
  return 0;
}

std::int16_t ReadAuxBlock(DisplayBufferStream* s) {
  if (s->error) return s->error;
  std::uint8_t b[4];
  if (!s->file || !Read(s, b, 4)) return s->error = LibraryError(kImageHeaderFailed);
  const std::int32_t length = GetI32(b, 0);
  const std::int64_t remaining = StreamBytesRemaining(s->file);
  // Compared with what the file still holds before allocating, so a damaged length cannot ask for
  // a huge block.
  if (length < 0 || (remaining >= 0 && length > remaining)) return s->error = kImageHeaderFailed;
  s->auxLength = length;
  if (length == 0) return 0;
  Free(s->auxBlock);
  s->auxBlock = NewBlock(length);
  if (!s->auxBlock) return s->error = kImageNoMemory;
  if (!Read(s, s->auxBlock, static_cast<std::size_t>(length))) return s->error = LibraryError(kImageHeaderFailed);
  return 0;
}

// Reads the next band into bandBuffer and sets rowsInBand only when all of it has arrived. The
// band number and length in the head are not used, so bands come strictly in file order.
std::int16_t ReadDisplayBufferBand(DisplayBufferStream* s) {
  if (s->error) return s->error;
  // True takes errno's cause for a failed read; false gives the plain code where the data itself
  // is wrong and errno would say nothing about it.
  auto fail = [s](bool library) { return s->error = library ? LibraryError(kBandReadFailed) : kBandReadFailed; };
  std::uint8_t head[8];
  if (!s->file || !s->bandBuffer || !Read(s, head, sizeof head)) return fail(true);
  const std::int16_t rows = GetI16(head, 6);
  // The limit is rowsPerBand as ReadImageHeader lowered it, which is also what the band buffer was
  // sized by.
  if (rows < 1 || rows > s->rowsPerBand) return fail(false);
  const std::int32_t bytes = rows * s->bytesPerRow;
  std::uint8_t length[4];
  auto readPacked = [&](std::uint8_t* out, std::int32_t outBytes, std::int32_t lanes) -> std::int16_t {
    if (!Read(s, length, 4)) return fail(true);
    const std::int32_t packed = GetI32(length, 0);
    // The capacity is the packing's allowance for a full band or row, so a larger length is damage
    // and would overrun the buffer.
    if (packed < 0 || packed > s->packCapacity || !s->packBuffer) return fail(false);
    if (!Read(s, s->packBuffer, static_cast<std::size_t>(packed))) return fail(true);
    if (UnpackBytePlanes(s->packBuffer, packed, out, lanes, outBytes) != 0) return fail(false);
    return 0;
  };
  switch (s->packMethod) {
    case 1:
      if (!Read(s, s->bandBuffer, static_cast<std::size_t>(bytes))) return fail(true);
      break;
    case 2:
    case 4:
      if (std::int16_t err = readPacked(s->bandBuffer, bytes, s->packMethod == 4 ? s->bytesPerPixel : 1)) return err;
      break;
    case 3:
      for (std::int16_t r = 0; r < rows; ++r)
        if (std::int16_t err = readPacked(s->bandBuffer + static_cast<std::int64_t>(r) * s->bytesPerRow, s->bytesPerRow, 1))
          return err;
      break;
    default:
      return fail(false);
  }
  s->rowsInBand = rows;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Vector blocks

std::int16_t WriteDisplayListBlock(std::FILE* file) {
  DisplayListBlock& block = gDisplayListBlock;
  const std::int16_t count = static_cast<std::int16_t>(block.last + 1);
  // An empty block counts as success and writes nothing.
  if (!file || count <= 0) return 0;
  std::uint8_t b[kDisplayListBlockRecords * kDisplayListRecordBytes];
  for (std::int16_t i = 0; i < count && i < kDisplayListBlockRecords; ++i) {
    std::uint8_t* r = b + i * kDisplayListRecordBytes;
    std::uint32_t x, y;
    // The coordinates travel as their 32-bit patterns, so no rounding takes place and the bytes
    // get a fixed order.
    std::memcpy(&x, &block.records[i].x, 4);
    std::memcpy(&y, &block.records[i].y, 4);
    PutI32(r, 0, static_cast<std::int32_t>(x));
    PutI32(r, 4, static_cast<std::int32_t>(y));
    r[8] = block.records[i].color;
    r[9] = block.records[i].spare;
  }
  errno = 0;
  const std::size_t written = std::fwrite(b, kDisplayListRecordBytes, static_cast<std::size_t>(count), file);
  // The block is not emptied here: last stays as it was after a full write, and becomes 2 when
  // only 3 of 10 records were written.
  block.last = static_cast<std::int16_t>(written) - 1;
  // A short write is a failure whether or not the library names a cause.
  return written == static_cast<std::size_t>(count) ? 0 : CodeOfErrno(errno);
}

std::int16_t ReadDisplayListBlock(std::FILE* file) {
  DisplayListBlock& block = gDisplayListBlock;
  // Emptied first, so after any early return the block holds no records from the previous read.
  block.last = -1;
  if (!file) return kImageEndOfFile;
  std::uint8_t b[kDisplayListBlockRecords * kDisplayListRecordBytes];
  errno = 0;
  // Only whole records are counted, and a short block is normal at the end of the file: with 10
  // records left, last becomes 9 and the next call reports the end.
  const std::size_t n = std::fread(b, kDisplayListRecordBytes, kDisplayListBlockRecords, file);
  if (n == 0) return std::ferror(file) && errno ? static_cast<std::int16_t>(errno) : kImageEndOfFile;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* r = b + i * kDisplayListRecordBytes;
    const auto x = static_cast<std::uint32_t>(GetI32(r, 0)), y = static_cast<std::uint32_t>(GetI32(r, 4));
    std::memcpy(&block.records[i].x, &x, 4);
    std::memcpy(&block.records[i].y, &y, 4);
    block.records[i].color = r[8];
    block.records[i].spare = r[9];
  }
  block.last = static_cast<std::int16_t>(n - 1);
  return std::ferror(file) ? static_cast<std::int16_t>(errno) : 0;
}
