// Putting the bands of a raster display-buffer image on the screen, while a render
// runs or when a stored image is replayed. Bands are converted into the stream's band
// world, collected in a taller strip of R >= rows-per-band image rows, and whole strips
// are scaled to the destination. Offscreen worlds are at most 2048 pixels wide: wider
// images travel in column pieces of equal width.
#pragma once

#include <cstdint>

#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct DisplayBufferStream;

struct BandCopier {
  Rect destRect;   // where the whole image goes in the target port
  Rect stripRect;  // the image's left, top and right; bottom = top + strip height
  GrafPtr target;  // the port current when the copier was set up
  std::int16_t pieceWidth;
  std::int16_t pieces;
  GWorldPtr* stripWorlds;  // one per piece; none when nothing is shown
  std::int16_t stripHeight;  // R
  std::int16_t depth;
  std::int16_t stripsDone;  // k
  std::int16_t fill;        // f, image rows in the strip
  double stripStep;         // R x scale
  double scale;             // destination height / image height
  double horizontalScale;   // destination width / image width
};

constexpr std::int16_t kMaxWorldWidth = 2048;

// The column pieces of an image width: count and width of each.
void ColumnPieces(std::int32_t width, std::int16_t* pieces, std::int16_t* pieceWidth);

void ResetBandCopier(BandCopier* copier);
// 0, or the code of the first failed step (then no strip worlds are left). An image of
// no width or height, or of more than 32767 either way, is refused; a destination of no
// height or width shows nothing. storedRows, when not negative, is the most rows the
// image's bands hold (a replayed file's): no strip is taller than that or a band.
std::int16_t InitBandCopier(BandCopier* copier, const Rect* destRect, const Rect* sourceRect, std::int16_t depth,
                            std::int16_t rowsPerBand, std::int32_t storedRows = -1);
void DisposeBandCopier(BandCopier* copier);
std::int16_t CreateBandWorld(DisplayBufferStream* stream, PaletteHandle palette);
void DisposeBandWorld(DisplayBufferStream* stream);
// Converts columns of the band buffer's rows into the band world.
void FillBandWorld(DisplayBufferStream* stream, std::int32_t firstColumn, std::int32_t columns);
void CopyBandToStrip(DisplayBufferStream* stream, BandCopier* copier, const Rect* rect, std::int16_t mode);
// Takes the stream's current band into the strip and copies the complete strips to the
// target; last marks the image's final band.
void TransferBandToWindow(DisplayBufferStream* stream, BandCopier* copier, std::int16_t last);
// Rows of 24- or 32-bit pixels (red, green, blue first) into a world at its own depth.
void CopyRowsToPixMap(const std::uint8_t* rows, std::int32_t rowBytes, std::int16_t bitsPerPixel,
                      std::int32_t firstColumn, std::int32_t columns, std::int32_t rowCount, GWorldPtr world);

// Test hook: a nonzero code makes the next InitBandCopier calls fail with it.
void SetBandCopierFailureForTesting(std::int16_t code);
