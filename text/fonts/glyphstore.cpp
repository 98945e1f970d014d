/*
 * Keeps one growing array of outline points and the index of its last record. Each append first
 * goes through the reservation, which grows the array in chunks and refuses once the limit would
 * be passed. Fixed-point callers have their coordinates turned into floats on the way in.
 */
#include "text/fonts/glyphstore.h"

#include "model/arrays.h"

GlyphOutlinePoint* gGlyphOutline = nullptr;
std::int16_t gGlyphOutlineTop = -1;
std::int32_t gGlyphOutlineCapacity = 0;

namespace {

constexpr std::int32_t kGlyphChunk = 50;

}  // namespace

std::int16_t ReserveGlyphOutline(std::int16_t n) {
  // 32-bit sums throughout: the top and n are both 16-bit.
  const std::int32_t top = gGlyphOutlineTop;
  // Strictly less, because the top is an index: with top 49 and capacity 50, one more record would
  // land at index 50 and needs growth.
  if (top + static_cast<std::int32_t>(n) < gGlyphOutlineCapacity) return 0;
  const std::int32_t want = n <= 0 ? kGlyphChunk : n;
  if (top + want > kGlyphOutlineLimit - 1) {
    gInternalLimitFlag = 1;
    return 1;
  }
  std::int32_t grow = RoundUpToMultiple(want, kGlyphChunk);
  // The last growth is cut so that the capacity ends exactly on the limit: from 32750 it grows by
  // 18, not 50.
  if (gGlyphOutlineCapacity + grow > kGlyphOutlineLimit) grow = kGlyphOutlineLimit - gGlyphOutlineCapacity;
  return GrowArray(&gGlyphOutline, &gGlyphOutlineCapacity, sizeof(GlyphOutlinePoint), grow) ? 1 : 0;
}

double FixedToReal(std::int32_t v) {
  // Exact: a double holds every 32-bit integer, and dividing by a power of two rounds nothing.
  return static_cast<double>(v) / 65536.0;
}

void AppendGlyphPoint(float x, float y, std::uint8_t kind) {
  if (ReserveGlyphOutline(1)) return;
  GlyphOutlinePoint& p = gGlyphOutline[++gGlyphOutlineTop];
  p.x = x;
  p.y = y;
  p.kind = kind;
}

void GlyphMoveTo(std::int32_t x, std::int32_t y) {
  AppendGlyphPoint(static_cast<float>(FixedToReal(x)), static_cast<float>(FixedToReal(y)), kGlyphMoveTo);
}

void GlyphLineTo(std::int32_t x, std::int32_t y) {
  AppendGlyphPoint(static_cast<float>(FixedToReal(x)), static_cast<float>(FixedToReal(y)), kGlyphLineTo);
}

void DropTrailingMoveTos() {
  while (gGlyphOutlineTop >= 0 && gGlyphOutline[gGlyphOutlineTop].kind == kGlyphMoveTo) --gGlyphOutlineTop;
}
