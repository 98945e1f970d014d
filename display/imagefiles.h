// Display-buffer image files: what a window's last hidden-line, shaded or LumenField
// display produced, kept in the scratch folder as "klvQ%02d%02hX.img" (window slot,
// image number) so that the window can be redrawn without computing it again. Image 0
// is the base image of the whole window; images 1..n are region renders drawn over it.
//
// Two layouts, little-endian, no version: a vector image is a headerless run of
// 10-byte records (x, y as floats, a colour byte and a spare byte), in pairs that
// start and end a visible segment; a raster image is a 120-byte header (band and image
// rectangles, rows per band, depth, packing, pixel size, band count, destination
// rectangle and its view-plane corners, an auxiliary block) followed by bands of at
// most rows-per-band rows, each packed by the header's method:
//   1 raw, 2 the band as one PackBits lane, 3 each row as one lane, 4 the band in
//   lanes of the pixel size (the byte-plane packing of base/blocks.h).
// Everything read back is checked against the file and the buffers before it is used.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct BandCopier;

// Result codes of the display-buffer files (the library's error number takes precedence when set).
constexpr std::int16_t kImageHeaderFailed = -1;  // header, rectangles or auxiliary block
constexpr std::int16_t kBandWriteFailed = -2;
constexpr std::int16_t kBandReadFailed = -3;
constexpr std::int16_t kImageNoMemory = -108;
constexpr std::int16_t kImageEndOfFile = -39;
constexpr std::int16_t kImageBadParameter = -50;  // no window, or sizes no image can have

constexpr std::int16_t kRowsPerBand = 25;
constexpr std::int16_t kMaxRowsPerBand = 1024;
constexpr std::int32_t kImageHeaderBytes = 52;
constexpr std::int32_t kRectBlockBytes = 64;
constexpr std::int32_t kDisplayListRecordBytes = 10;
constexpr std::int16_t kDisplayListBlockRecords = 50;

struct DisplayListRecord {
  float x;  // view-plane x of the segment end
  float y;  // view-plane y with its sign reversed
  std::uint8_t color;
  std::uint8_t spare;
};

// The block buffer between the hidden-line removal, the file and the replay.
struct DisplayListBlock {
  DisplayListRecord records[kDisplayListBlockRecords];
  std::int16_t last;  // -1 empty
};
extern DisplayListBlock gDisplayListBlock;

struct DisplayBufferStream {
  Rect imageRect;
  Rect bandRect;  // the image's left, top and right; bottom = top + rows per band
  std::int16_t rowsPerBand;
  std::int16_t pixelDepth;  // of the band world
  std::int16_t bandsWritten;
  std::int32_t bandCountPosition;
  std::uint8_t* packBuffer;
  std::int32_t packCapacity;
  std::int16_t packMethod;
  std::FILE* file;
  std::int16_t folder;
  std::int16_t error;  // the first failure; rows and bands are no longer taken
  std::int16_t totalRows;
  std::int16_t rowsInBand;
  std::int16_t bytesPerPixel;
  std::int16_t bitsPerPixel;
  std::int32_t bytesPerRow;
  std::int32_t bytesPerBand;
  std::uint8_t* bandBuffer;
  GWorldPtr bandWorld;
  Rect bandWorldRect;
  std::int16_t pieces;
  std::int16_t pieceWidth;
  std::int32_t auxLength;
  std::uint8_t* auxBlock;
  std::int16_t bandsStored;  // the header's band count, as read
  std::int32_t rowsStored;   // read: the most image rows the stored bands can hold
};

// The file name of an image of a window: at least 32 bytes.
void DisplayBufferFileName(std::int16_t window, std::int16_t image, char* name);

// Creates the file of the window's current image afresh and records the image's
// circumstances in the window (mode, view, whether it holds the whole model).
std::int16_t CreateDisplayBufferFile(std::int16_t window);
std::int16_t OpenDisplayBufferFile(std::int16_t window, std::FILE** file);
// Nothing when no file is open; with failed 0 the window's image becomes valid, unless
// a write to the file failed, now or before.
void CloseDisplayBufferFile(std::int16_t window, std::FILE** file, std::int16_t failed);
// Best effort. Deleting up to the added image count lowers it to first - 1 (0 for
// first 0); deleting from 0 makes the window's image invalid.
void DeleteDisplayBufferFiles(std::int16_t window, std::int16_t first, std::int16_t last);

// The raster stream.
void ResetImageStream(DisplayBufferStream* stream);
std::int16_t InitImageStream(DisplayBufferStream* stream, const Rect* rect, std::int16_t depth,
                             std::int16_t bytesPerPixel, std::int16_t rowsPerBand, PaletteHandle palette,
                             std::int16_t makeWorld);
std::int16_t AllocateBandBuffers(DisplayBufferStream* stream);
// The packing of bands of bandBytes bytes and the pack buffer it needs (none for method
// 1); capacity, when given, gets the buffer's size.
void ChooseBandPacking(std::int16_t bitsPerPixel, std::int16_t bytesPerPixel, std::int32_t bandBytes,
                       std::int32_t rowBytes, std::int16_t* method, std::uint8_t** packBuffer,
                       std::int32_t* capacity);
// imageSlot -1 opens a new added image, 0 the base image (the added images go first).
std::int16_t OpenImageStreamForWriting(std::int16_t window, DisplayBufferStream* stream, const Rect* rect,
                                       std::int16_t depth, std::int16_t bytesPerPixel, std::int16_t rowsPerBand,
                                       std::int16_t imageSlot, std::int16_t makeWorld);
[[nodiscard]] std::int16_t WriteImageHeader(DisplayBufferStream* stream);
[[nodiscard]] std::int16_t WriteRectBlock(DisplayBufferStream* stream, std::int16_t window, const BandCopier* copier,
                            const Rect* rect);
[[nodiscard]] std::int16_t WriteAuxBlock(DisplayBufferStream* stream);
// Copies one row of bytes-per-row bytes behind the band's rows (not counted here).
std::int16_t AddRowToBand(DisplayBufferStream* stream, const void* row);
[[nodiscard]] std::int16_t WriteDisplayBufferBand(DisplayBufferStream* stream);
// Writes the band and counts it in the header.
[[nodiscard]] std::int16_t FlushBand(DisplayBufferStream* stream);
// Closes the file (valid when the stream has no error) and frees the buffers and world.
void CloseImageStream(std::int16_t window, DisplayBufferStream* stream);
// Frees the buffers and the world only.
void ReleaseImageStreamBuffers(DisplayBufferStream* stream);
std::int16_t ReadImageHeader(DisplayBufferStream* stream);
std::int16_t ReadRectBlock(DisplayBufferStream* stream, Rect* dest, Rect* image, double corners[4]);
std::int16_t ReadAuxBlock(DisplayBufferStream* stream);
std::int16_t ReadDisplayBufferBand(DisplayBufferStream* stream);

// Vector blocks through gDisplayListBlock. The writer answers 0, or when fewer records
// went out than the block holds, the file code of the cause (CodeOfErrno, never 0).
[[nodiscard]] std::int16_t WriteDisplayListBlock(std::FILE* file);
// -39 when no record was left.
std::int16_t ReadDisplayListBlock(std::FILE* file);
