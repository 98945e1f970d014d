/*
 * Shows an image that arrives as bands of rows. InitBandCopier sizes the strip and makes its
 * worlds, and CreateBandWorld makes the world in which bands are converted; both must have run
 * before TransferBandToWindow has anything to do. That is called for each band from the top down:
 * it adds the band to the strip, and a full strip is scaled into the target port and erased. The
 * fill and the count of strips done carry the position from band to band, so a skipped or repeated
 * band shifts all that follows.
 */
#include "display/bandcopier.h"

#include <algorithm>
#include <cmath>

#include "display/imagefiles.h"
#include "platform/checkedcasts.h"
#include "toolbox/gworlds.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/pixels.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "views/drawhelpers.h"

namespace {

constexpr std::int16_t kEraseEntry = 4;
// Stays in force until set back to 0. Unusable sizes are refused before it is looked at.
std::int16_t gFailureForTesting = 0;

// Halves round upward: 2.5 gives 3 and -2.5 gives -2. The limit of a thousand million leaves room
// to add a rectangle's coordinate without overflowing 32 bits.
std::int32_t Nearest(double v) {
  const double n = std::floor(v + 0.5);
  return n < -1e9 ? -1000000000 : n > 1e9 ? 1000000000 : ClampToInteger<std::int32_t>(n);
}

// Makes the world current, gives it the palette, erases it with palette entry 4 and
// makes the previous port current again.
void PrepareWorld(GWorldPtr world, PaletteHandle palette, const Rect& rect) {
  LockPixels(GetGWorldPixMap(world));
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  if (palette) SetPalette(world, palette, 1);
  PmBackColor(kEraseEntry);
  EraseRect(&rect);
  SetBlackOnWhite();
  SetGWorld(port, device);
}

// The port's pixel depth, or 0 when it has no port or pixel map to ask; FlushStrip takes 0 as
// unknown and dithers.
std::int16_t PortDepth(GrafPtr port) {
  if (!port) return 0;
  PixMapHandle map = GetGWorldPixMap(port);
  return map ? GetPixDepth(map) : 0;
}

}  // namespace

void SetBandCopierFailureForTesting(std::int16_t code) { gFailureForTesting = code; }

// Both divisions round up. A width of 5000 gives (5000 + 2047) / 2048 = 3 pieces of (5000 + 2) / 3
// = 1667 columns, 5001 together, so the last piece may reach past the image and its users must
// trim it.
void ColumnPieces(std::int32_t width, std::int16_t* pieces, std::int16_t* pieceWidth) {
  const auto w = static_cast<std::int16_t>(width);
  if (w <= kMaxWorldWidth) {
    *pieces = 1;
    *pieceWidth = w;
    return;
  }
  *pieces = static_cast<std::int16_t>((w + kMaxWorldWidth - 1) / kMaxWorldWidth);
  *pieceWidth = static_cast<std::int16_t>((w + *pieces - 1) / *pieces);
}

void ResetBandCopier(BandCopier* c) { *c = BandCopier{}; }

// Also serves a half-finished setup, where later entries are still null. Clearing the pointer and
// count makes a second call harmless and turns later transfers into no-ops.
void DisposeBandCopier(BandCopier* c) {
  if (!c->stripWorlds) return;
  for (std::int16_t i = 0; i < c->pieces; ++i)
    if (c->stripWorlds[i]) DisposeGWorld(c->stripWorlds[i]);
  DisposePtr(reinterpret_cast<Ptr>(c->stripWorlds));
  c->stripWorlds = nullptr;
  c->pieces = 0;
}

std::int16_t InitBandCopier(BandCopier* c, const Rect* destRect, const Rect* sourceRect, std::int16_t depth,
                            std::int16_t rowsPerBand, std::int32_t storedRows) {
  // Forgets old strip worlds without freeing them, so a copier in use must go through
  // DisposeBandCopier first.
  ResetBandCopier(c);
  const double sourceHeight = static_cast<double>(sourceRect->bottom) - sourceRect->top;
  const double sourceWidth = static_cast<double>(sourceRect->right) - sourceRect->left;
  // Strip heights and column pieces are 16-bit.
  if (sourceHeight <= 0 || sourceWidth <= 0 || sourceHeight > 32767 || sourceWidth > 32767 || rowsPerBand <= 0)
    return kImageBadParameter;
  if (gFailureForTesting) return gFailureForTesting;
  const double destHeight = static_cast<double>(destRect->bottom) - destRect->top;
  const double destWidth = static_cast<double>(destRect->right) - destRect->left;
  c->scale = destHeight / sourceHeight;
  c->horizontalScale = destWidth / sourceWidth;
  c->target = CurrentPort();
  c->destRect = *destRect;
  c->depth = depth;
  // Nothing to show in a destination without area: the image is still stored.
  if (destHeight <= 0 || destWidth <= 0) return 0;
  // R >= rows per band, and never more than the image holds.
  const double held = storedRows >= 0 ? std::min<double>(sourceHeight, storedRows) : sourceHeight;
  // The strip grows with the distance of the scale from 1. Bands of 16 rows at scale 0.5 give 16 /
  // 0.5 = 32 rows, which land on 32 * 0.5 = 16 destination rows.
  double r = c->scale > 1 ? rowsPerBand * c->scale : rowsPerBand / c->scale;
  // With 20 rows held, those 32 become 20. The limit is never below one band, because a transfer
  // relies on a band crossing at most one strip end.
  r = std::min(r, std::max<double>(rowsPerBand, held));
  c->stripHeight = ClampToInteger<std::int16_t>(std::max<double>(rowsPerBand, std::trunc(r)));
  c->stripsDone = 0;
  c->stripStep = c->stripHeight * c->scale;
  ColumnPieces(sourceRect->right - sourceRect->left, &c->pieces, &c->pieceWidth);
  c->fill = 0;
  c->stripRect = Rect{sourceRect->left, sourceRect->top, sourceRect->right, sourceRect->top + c->stripHeight};
  // Cleared memory matters: if a world cannot be made, DisposeBandCopier tells the finished ones
  // from the rest by their null entries.
  c->stripWorlds = reinterpret_cast<GWorldPtr*>(NewPtrClear(static_cast<std::uint32_t>(c->pieces * sizeof(GWorldPtr))));
  MemError();
  if (!c->stripWorlds) {
    c->pieces = 0;
    return kImageNoMemory;
  }
  PaletteHandle palette = c->target ? GetPalette(c->target) : nullptr;
  for (std::int16_t i = 0; i < c->pieces; ++i) {
    Rect piece = c->stripRect;
    // Each world keeps the image's own column numbers, so copies into and out of it need no shift
    // of origin.
    if (c->pieces > 1) {
      piece.left = c->stripRect.left + i * c->pieceWidth;
      piece.right = piece.left + c->pieceWidth;
    }
    if (NewGWorld(&c->stripWorlds[i], depth, &piece, nullptr, nullptr, 0) != 0 || !c->stripWorlds[i]) {
      DisposeBandCopier(c);
      return kImageNoMemory;
    }
    PrepareWorld(c->stripWorlds[i], palette, piece);
  }
  return 0;
}

// The world is one column piece wide and one band high; wider images pass through it piece by
// piece. On failure the stream's world pointer is left as it was.
std::int16_t CreateBandWorld(DisplayBufferStream* s, PaletteHandle palette) {
  ColumnPieces(s->bandRect.right - s->bandRect.left, &s->pieces, &s->pieceWidth);
  s->bandWorldRect = Rect{s->bandRect.left, s->bandRect.top, s->bandRect.left + s->pieceWidth,
                          s->bandRect.top + s->rowsPerBand};
  GWorldPtr world = nullptr;
  if (NewGWorld(&world, s->pixelDepth, &s->bandWorldRect, nullptr, nullptr, 0) != 0 || !world)
    return kImageNoMemory;
  s->bandWorld = world;
  PrepareWorld(world, palette, s->bandWorldRect);
  return 0;
}

void DisposeBandWorld(DisplayBufferStream* s) {
  if (s->bandWorld) DisposeGWorld(s->bandWorld);
  s->bandWorld = nullptr;
}

void CopyRowsToPixMap(const std::uint8_t* rows, std::int32_t rowBytes, std::int16_t bitsPerPixel,
                      std::int32_t firstColumn, std::int32_t columns, std::int32_t rowCount, GWorldPtr world) {
  // Zero or negative columns are expected here: FillBandWorld's trimming can leave nothing to
  // copy.
  if (!rows || !world || columns <= 0 || rowCount <= 0) return;
  PixMapHandle map = GetGWorldPixMap(world);
  void* pixels = GetPixBaseAddr(map, world);
  if (!pixels) return;
  StoreWorldPixels(rows, bitsPerPixel, rowBytes, pixels, GetPixDepth(map), GetPixRowBytes(map), world, firstColumn,
                   columns, rowCount, nullptr);
}

void FillBandWorld(DisplayBufferStream* s, std::int32_t firstColumn, std::int32_t columns) {
  if (!s->bandWorld || !s->bandBuffer || s->bytesPerPixel <= 0) return;
  // Trims the last piece to the stored row. With 5000 columns of 3 bytes, the piece from column
  // 3334 asks for 1667 but gets (15000 - 10002) / 3 = 1666.
  if (static_cast<std::int64_t>(firstColumn + columns) * s->bytesPerPixel > s->bytesPerRow)
    columns = (s->bytesPerRow - s->bytesPerPixel * firstColumn) / s->bytesPerPixel;
  CopyRowsToPixMap(s->bandBuffer, s->bytesPerRow, s->bitsPerPixel, firstColumn, columns, s->rowsInBand, s->bandWorld);
}

// The single band world is refilled for each piece, so a piece must be copied out before the next
// is converted. The source rectangle stays put while the target moves right by one piece width.
void CopyBandToStrip(DisplayBufferStream* s, BandCopier* c, const Rect* rect, std::int16_t mode) {
  Rect t = *rect;
  t.right = t.left + c->pieceWidth;
  for (std::int16_t i = 0; i < c->pieces; ++i) {
    FillBandWorld(s, static_cast<std::int32_t>(i) * s->pieceWidth, s->pieceWidth);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(c->stripWorlds[i], nullptr);
    SetBlackOnWhite();
    CopyBits(GetGWorldPixMap(s->bandWorld), GetGWorldPixMap(c->stripWorlds[i]), &s->bandWorldRect, &t, mode, nullptr);
    SetGWorld(port, device);
    t.left += c->pieceWidth;
    t.right += c->pieceWidth;
  }
}

namespace {

// Copies strip rows S.top .. S.top + rows to destination rows top .. bottom and clears
// the strip.
void FlushStrip(BandCopier* c, std::int32_t rows, std::int32_t top, std::int32_t bottom) {
  const Rect& S = c->stripRect;
  const Rect& D = c->destRect;
  const std::int16_t targetDepth = PortDepth(c->target);
  const std::int16_t stripDepth = PortDepth(c->stripWorlds[0]);
  // Dithers when the target has fewer bits than the strip, or when either depth is unknown.
  const std::int16_t mode = (!targetDepth || !stripDepth || targetDepth < stripDepth) ? ditherCopy : srcCopy;
  for (std::int16_t i = 0; i < c->pieces; ++i) {
    Rect source{S.left, S.top, S.right, S.top + rows};
    Rect dest{D.left, top, D.right, bottom};
    if (c->pieces > 1) {
      source.left = S.left + i * c->pieceWidth;
      // The last piece ends exactly at the image's and the destination's right edge. Other edges
      // are rounded from the piece number, so neighbours meet at the same column without gap or
      // overlap.
      source.right = i == c->pieces - 1 ? S.right : source.left + c->pieceWidth;
      dest.left = D.left + Nearest(i * c->pieceWidth * c->horizontalScale);
      dest.right = i == c->pieces - 1 ? D.right : D.left + Nearest((i + 1) * c->pieceWidth * c->horizontalScale);
    }
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    SetGWorld(c->target, nullptr);
    SetBlackOnWhite();
    CopyBits(GetGWorldPixMap(c->stripWorlds[i]), GetPortBitMap(c->target), &source, &dest, mode, nullptr);
    SetGWorld(port, device);
    // The whole piece is erased, not just the rows copied, so the next strip starts on the
    // background colour.
    Rect piece = c->stripRect;
    if (c->pieces > 1) {
      piece.left = S.left + i * c->pieceWidth;
      piece.right = piece.left + c->pieceWidth;
    }
    GetGWorld(&port, &device);
    SetGWorld(c->stripWorlds[i], nullptr);
    PmBackColor(kEraseEntry);
    EraseRect(&piece);
    SetBlackOnWhite();
    SetGWorld(port, device);
  }
  ++c->stripsDone;
}

}  // namespace

// The band is placed below the rows already collected, a full strip is flushed, and any rows left
// over start the next one. The last band also flushes a partly filled strip.
void TransferBandToWindow(DisplayBufferStream* s, BandCopier* c, std::int16_t last) {
  if (!s->bandWorld || !c->stripWorlds || c->pieces <= 0) return;
  const std::int32_t n = s->rowsInBand;
  const std::int32_t B = s->rowsPerBand;
  const std::int32_t R = c->stripHeight;
  const Rect& S = c->stripRect;
  const Rect& D = c->destRect;
  const std::int16_t mode = c->depth < s->pixelDepth ? ditherCopy : srcCopy;
  // The rectangle is a full band high even when the band has fewer rows; f counts the real ones,
  // and FlushStrip copies no more than that.
  Rect at{S.left, S.top + c->fill, S.right, S.top + c->fill + B};
  CopyBandToStrip(s, c, &at, mode);
  std::int32_t f = c->fill + n;
  // One flush is enough: fill is below R and a band is no taller than R, so f stays below 2R.
  if (f >= R) {
    const std::int32_t k = c->stripsDone;
    // Edges come from the strip number times the exact step, not from adding rounded heights, so
    // errors do not pile up and each strip starts where the previous one ended.
    FlushStrip(c, R, D.top + Nearest(k * c->stripStep), D.top + Nearest((k + 1) * c->stripStep));
    f -= R;
    if (f > 0) {
      // The rows that fell below the strip fill its top.
      Rect again{S.left, S.top + f - n, S.right, S.top + f - n + B};
      CopyBandToStrip(s, c, &again, mode);
    }
  }
  if (last && f > 0) {
    const std::int32_t k = c->stripsDone;
    // A partial strip takes its share of the step. With R = 40, a step of 20, two strips done and
    // f = 10, it covers destination rows 40 to (2 + 0.25) * 20 = 45.
    FlushStrip(c, f, D.top + Nearest(k * c->stripStep),
               D.top + Nearest((k + static_cast<double>(f) / R) * c->stripStep));
    f = 0;
  }
  c->fill = static_cast<std::int16_t>(f);
}
