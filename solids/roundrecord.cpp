/*
 * Holds the rounding options and working flags, and makes a rounding record fit for a rebuild.
 * PrepareRoundingRecord is the entry: it cleans the marks, loads gRoundingFlags from the record's
 * option bytes, finds one point count for all marked edges and checks the ends of those edges.
 * Marks are item indices kept in the ring words of the shape's segments and in the record's point
 * list, with -1 for none. An edge consists of two mated segments that must carry the same index,
 * which MarkRoundedEdge writes and SanitizeRoundingRecord enforces.
 */
#include "solids/roundrecord.h"

#include <cmath>

#include "base/errors.h"
#include "model/objects.h"
#include "model/optblocks.h"

std::uint8_t gRoundingUseDistanceOption = 0;
std::uint8_t gRoundingBevelOption = 0;
std::uint8_t gRoundingAdjustOption = 0;
std::uint8_t gRoundingHighDensityOption = 0;
std::uint8_t gRoundingTriangulateOption = 0;
double gRoundingRadiusOption = 48.0;
std::int16_t gRoundingPointsOption = 4;
double gStitchDistanceOption = 24.0;
std::int16_t gStitchPointsOption = 8;
std::uint8_t gStitchRoundOption = 0;
double gStitchRoundDistance = 24.0;
std::int16_t gStitchRoundPoints = 8;
std::int16_t gQuickPreviewOption = 0;

RoundingFlags gRoundingFlags{0, 0, 0, 0, 2};
std::int16_t gRoundingError = 0;
std::int32_t gRoundingObject = -1;
std::int16_t gRoundingPreviewValid = 0;
std::int16_t gMakePlainRequested = 0;

namespace {

constexpr std::int16_t kRoundingSeamPoint = 6;

// A freed slot has point count -1 and fails here, so a mark left pointing at one is dropped. The
// finite test also rejects NaN and infinity.
bool RoundingItemUsable(const RoundingRecord* r, std::int32_t item) {
  if (item < 0 || item > r->lastItem || !r->items) return false;
  const RoundingItem& it = r->items[item];
  return it.pointCount >= 1 && it.pointCount <= 32766 && std::isfinite(it.radius) && it.radius > 0;
}

}  // namespace

void CopyRoundingOptionsToRecord(RoundingRecord* record) {
  record->options[kRoundUseDistance] = gRoundingUseDistanceOption;
  record->options[kRoundBevel] = gRoundingBevelOption;
  record->options[kRoundAdjust] = gRoundingAdjustOption;
  record->options[kRoundHighDensity] = gRoundingHighDensityOption;
  record->options[kRoundTriangulate] = gRoundingTriangulateOption;
}

// Works in two passes: unusable indices are cleared first, then the two sides of each edge are
// compared, so a side cleared in the first pass takes its mate with it.
void SanitizeRoundingRecord(RoundingRecord* r) {
  if (!r || !r->shape) return;
  for (std::int32_t i = 0; i <= r->lastItem && r->items; ++i)
    if (r->items[i].adjustCount > 3) r->items[i].adjustCount = 3;
  ObjectRecord* shape = r->shape;
  if (r->pointItems)
    for (std::int32_t p = 0; p <= shape->lastPoint; ++p)
      if (r->pointItems[p] != -1 && !RoundingItemUsable(r, r->pointItems[p])) r->pointItems[p] = -1;
  for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
    std::int32_t& word = shape->segments[s].ring;
    if (word != -1 && !RoundingItemUsable(r, word)) word = -1;
  }
  // An edge is marked on both sides or on neither.
  for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
    // A segment without a valid mate cannot form a two-sided edge and loses its mark.
    const std::int32_t m = shape->segments[s].mate;
    if (m < 0 || m > shape->lastSegment) {
      shape->segments[s].ring = -1;
      continue;
    }
    // With item 2 on one side and item 3 on the other, neither is preferred and both become -1.
    if (shape->segments[m].ring != shape->segments[s].ring) shape->segments[s].ring = shape->segments[m].ring = -1;
  }
}

std::int32_t EdgeRoundingItem(const ObjectRecord* shape, std::int32_t segment) {
  if (segment < 0 || segment > shape->lastSegment) return -1;
  return shape->segments[segment].ring;
}

void MarkRoundedEdge(ObjectRecord* object, std::int32_t segment, std::int32_t item) {
  RoundingRecord* r = object->rounding;
  if (!r || !r->shape || segment < 0 || segment > r->shape->lastSegment) return;
  ObjectRecord* shape = r->shape;
  shape->segments[segment].ring = item;
  const std::int32_t m = shape->segments[segment].mate;
  // Without a valid mate only the one side is marked, and SanitizeRoundingRecord clears it again.
  if (m >= 0 && m <= shape->lastSegment) shape->segments[m].ring = item;
}

// Returns 1 with both flags 0 when nothing is marked, which is not an error. The point count stays
// -1 unless an edge is marked.
std::int16_t PrepareRoundingRecord(ObjectRecord* unrounded, ObjectRecord* object, std::int16_t* hasEdges,
                                   std::int16_t* hasPoints, std::int16_t* pointCount, std::int16_t mode) {
  RoundingRecord* r = object->rounding;
  *hasEdges = *hasPoints = 0;
  *pointCount = -1;
  if (!r || !unrounded) return 0;
  // Must come first: the loop below uses ring words as item indices without a range check, so
  // unrounded has to carry the same cleaned marks as the record's shape.
  SanitizeRoundingRecord(r);
  gRoundingFlags.bevel = r->options[kRoundBevel] ? 1 : 0;
  gRoundingFlags.useDistance = r->options[kRoundUseDistance] ? 1 : 0;
  gRoundingFlags.adjust = r->options[kRoundAdjust] ? 1 : 0;
  gRoundingFlags.triangulate = r->options[kRoundTriangulate] ? 1 : 0;
  // Bevel wins over high density: 1 with bevel, otherwise 2, or 3 with the high density byte set.
  gRoundingFlags.density = gRoundingFlags.bevel ? 1 : static_cast<std::int16_t>(2 + (r->options[kRoundHighDensity] ? 1 : 0));
  // All edges are rebuilt with one count, the largest asked for: items with 4 and 8 points give 8.
  std::int32_t largest = -1;
  for (std::int32_t s = 0; s <= unrounded->lastSegment; ++s) {
    const std::int32_t item = unrounded->segments[s].ring;
    if (item < 0) continue;
    *hasEdges = 1;
    if (r->items[item].pointCount > largest) largest = r->items[item].pointCount;
  }
  // An odd count is raised to the next even one, 7 to 8; the cap below keeps the result even and
  // within 16 bits.
  if (largest > 0 && (largest & 1)) ++largest;
  if (largest > 32766) largest = 32766;
  *pointCount = static_cast<std::int16_t>(largest);
  if (*hasEdges && *pointCount < 1) {
    ShowError(kRoundingErrors, kRoundingSeamPoint);
    return 0;
  }
  // Applied after the check above, so a quick preview does not hide an unusable count.
  if (mode == 1 && gQuickPreviewOption) *pointCount = 2;
  for (std::int32_t p = 0; p <= unrounded->lastPoint && r->pointItems; ++p)
    if (r->pointItems[p] != -1) *hasPoints = 1;
  if (!*hasEdges && !*hasPoints) return 1;
  if (*hasEdges) {
    // Every end of a marked edge must start at least three segments.
    std::int32_t* starts = new std::int32_t[static_cast<std::size_t>(unrounded->lastPoint + 1)]();
    // Counts how many segments start at each point; the array is zeroed by the trailing brackets
    // of new.
    for (std::int32_t s = 0; s <= unrounded->lastSegment; ++s) {
      const std::int32_t p = unrounded->segments[s].startPoint;
      if (p >= 0 && p <= unrounded->lastPoint) ++starts[p];
    }
    bool ok = true;
    for (std::int32_t s = 0; s <= unrounded->lastSegment && ok; ++s) {
      if (unrounded->segments[s].ring < 0) continue;
      const std::int32_t n = unrounded->segments[s].next;
      const std::int32_t a = unrounded->segments[s].startPoint;
      // The edge's far end is the start of the next segment, so a segment with no next fails the
      // test as well.
      const std::int32_t b = n >= 0 ? unrounded->segments[n].startPoint : -1;
      // A point where only two segments start, at either end, is enough to refuse the whole
      // rounding.
      if (a < 0 || b < 0 || starts[a] < 3 || starts[b] < 3) ok = false;
    }
    delete[] starts;
    if (!ok) {
      ShowError(kRoundingErrors, kRoundingSeamPoint);
      return 0;
    }
  }
  return 1;
}
