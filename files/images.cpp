/*
 * Loads BMP and TARGA images, from a caller's stream or from a named file in a numbered folder. A
 * load probes the file for its sides, holds them against the memory cap, makes an offscreen world
 * and reads the image into it as the current port. Probe and read each start from the same place,
 * so the stream has to stand at the image's first byte both times. BMP files go whole to their own
 * reader, while TARGA files are opened here through ImageStream.
 */
#include "files/images.h"

#include <algorithm>
#include <cerrno>

#include "platform/win32/paths.h"
#include "files/bmpfile.h"
#include "files/targa.h"
#include "toolbox/files.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"

namespace {

constexpr std::int16_t kNoMemory = -1;
constexpr std::int16_t kNoTargaHeader = -2;
constexpr std::int16_t kStreamError = 32;
constexpr std::int64_t kLargestSide = 32767;

// The named file of the folder opened for reading, or the caller's stream kept at
// its position; the current folder comes back when it closes.
struct ImageStream {
  std::FILE* file = nullptr;
  bool owned = false;
  // Stays -1 for a file opened here or when ftell fails, and the destructor then does not seek.
  long position = -1;
  std::int16_t savedFolder = 0;

  std::int16_t Open(std::FILE* given, const char* name, std::int16_t folder) {
    if (given) {
      file = given;
      position = std::ftell(given);
      return 0;
    }
    if (GetCurrentFolderNumber(&savedFolder) != 0) savedFolder = 0;
    SetCurrentFolder(folder);
    // Cleared first, so that an error left by some earlier call is not reported as this one's; if
    // it is still 0 after a failure, or no name was given, the result is -43.
    errno = 0;
    file = name ? std::fopen(win32::HostPath(name).c_str(), "rb") : nullptr;
    if (!file) {
      SetCurrentFolder(savedFolder);
      return static_cast<std::int16_t>(errno ? errno : -43);
    }
    owned = true;
    return 0;
  }
  // The TARGA routines only tell success from failure; the stream's error flag separates a read
  // error (32) from a file that is no TARGA (-2).
  std::int16_t Failure() const { return file && std::ferror(file) ? kStreamError : kNoTargaHeader; }
  ~ImageStream() {
    if (owned) {
      std::fclose(file);
      SetCurrentFolder(savedFolder);
    } else if (file && position >= 0) {
      std::fseek(file, position, SEEK_SET);
    }
  }
};

}  // namespace

std::int16_t ProbeImageFile(std::FILE* stream, const char* name, std::int16_t folder, OSType type,
                            std::int32_t* width, std::int32_t* height, std::int64_t* missing, std::int64_t* held) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (missing) *missing = 0;
  if (held) *held = 0;
  if (type == kBmpImageType) {
    std::int16_t w = 0, h = 0;
    std::int16_t err = ProbeBmpFile(stream, name, folder, &w, &h, missing, held);
    if (err) return err;
    if (width) *width = w;
    if (height) *height = h;
    return 0;
  }
  // Another type succeeds with 0 x 0, which LoadImageFile then refuses as kImageTooLarge.
  if (type != kTargaImageType) return 0;
  ImageStream s;
  if (std::int16_t err = s.Open(stream, name, folder)) return err;
  return ProbeTargaFile(s.file, width, height, missing) ? 0 : s.Failure();
}

std::int16_t ReadImageFile(std::FILE* stream, const char* name, std::int16_t folder, OSType type,
                           std::int16_t rowFlag) {
  if (type == kBmpImageType) {
    CGrafPtr port = nullptr;
    win32::HDC dc = nullptr;
    GetGWorld(&port, &dc);
    GWorldPtr target = port;
    return ReadBmpFile(stream, name, folder, &target, nullptr);
  }
  if (type != kTargaImageType) return 0;
  ImageStream s;
  if (std::int16_t err = s.Open(stream, name, folder)) return err;
  const std::int16_t done =
      ReadTargaFile(s.file, TargaViewerSize, TargaViewerEnd, rowFlag ? TargaViewerAlphaRow : TargaViewerColourRow);
  return done ? 0 : s.Failure();
}

std::int16_t LoadImageFile(GWorldPtr* world, std::FILE* stream, const char* name, std::int16_t folder, OSType type,
                           std::int16_t rowFlag, std::int64_t laterBytes) {
  if (!world) return kNoMemory;
  // Taken before the probe, so that the read can be sent back to where the probe began.
  const long position = stream ? std::ftell(stream) : -1;
  std::int32_t width = 0, height = 0;
  // Both count in the size test: 16384 x 16384 at 4 bytes a pixel is exactly the cap, and passes
  // only while held and laterBytes add nothing.
  std::int64_t missing = 0, held = 0;
  if (std::int16_t err = ProbeImageFile(stream, name, folder, type, &width, &height, &missing, &held)) return err;
  // A failed probe has already returned with the caller's world untouched; from here on every
  // failure leaves *world null.
  if (*world) DisposeGWorld(*world);
  *world = nullptr;
  // The sizes come from the file: refused before any memory is asked for, as is a file
  // too short to hold the pixels they promise.
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide ||
      std::int64_t{width} * height * 4 + held + std::max<std::int64_t>(laterBytes, 0) > kImageMemoryCap || missing > 0)
    return kImageTooLarge;
  const Rect bounds{0, 0, width, height};
  // Every row is drawn whole, or the world goes: no need to make it white first.
  if (NewGWorld(world, 32, &bounds, nullptr, nullptr, noErase) != 0 &&
      NewGWorld(world, 16, &bounds, nullptr, nullptr, noErase) != 0) {
    *world = nullptr;
    return kNoMemory;
  }
  CGrafPtr port = nullptr;
  win32::HDC device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(*world, nullptr);
  ForeColor(blackColor);
  BackColor(whiteColor);
  LockPixels(GetGWorldPixMap(*world));
  if (stream && position >= 0) std::fseek(stream, position, SEEK_SET);
  const std::int16_t err = ReadImageFile(stream, name, folder, type, rowFlag);
  // The caller's port comes back before a failed world is disposed of, so the current port is not
  // left on a freed world.
  SetGWorld(port, nullptr);
  if (err) {
    DisposeGWorld(*world);
    *world = nullptr;
  }
  return err;
}
