// TrueType glyph outlines: the platform's native outline of a character on the
// current port's font (start points, line records and quadratic B-spline records
// in 16.16 device units), walked into the glyph outline store with the splines
// subdivided at integer midpoints.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

// The subdivision mode of the request in hand: n >= 1 gives 2^(n-1) pieces per
// spline piece, 0 and below halve until the chord is within the tolerance.
extern std::int16_t gSplineSubdivisionMode;
// The squared chord length (font units at the fetched size) below which a piece stays whole.
extern double gGlyphToleranceSquared;
// Subdivision never goes deeper than this, whatever the mode or tolerance.
constexpr int kSplineDepthLimit = 16;

// The outline of the first character of a length-prefixed string, scaled by the
// 16.16 factor, into the store; the caller empties the store first. LF and CR add nothing.
void GetCharOutline(const unsigned char* pstring, const std::int32_t* scale, std::int16_t mode);
// Queries, walks and frees one character's native outline.
void FetchGlyphOutline(win32::HDC hdc, std::uint32_t code, std::int32_t x, std::int32_t y, std::int32_t yOffset,
                       std::int32_t scale);
// Feeds the store from a native outline buffer. A polygon whose size is below its
// header or runs past the buffer, or a record whose points run past its polygon,
// ends the walk (the contour in hand is closed first).
void WalkNativeGlyphOutline(win32::HDC hdc, const void* buffer, std::uint32_t size);

struct FixedPoint {
  std::int32_t x;
  std::int32_t y;
};
// Line-to points for one quadratic piece P0, P1, P2 (P0 is already in the store).
void SubdivideQuadraticSpline(const FixedPoint piece[3], std::int16_t mode);
// (a + b) / 2 truncated toward zero.
std::int32_t MidpointFixed(std::int32_t a, std::int32_t b);
double FixedDistanceSquared(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
