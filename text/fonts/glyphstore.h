// The glyph outline store: one character's flattened outline at a time, shared by
// both font readers (which fill it) and the text geometry and display (which read
// it and empty it again). Contours run from a kind-0 record to the record before
// the next kind-0 record; producers close every contour themselves by repeating
// its first point, and only straight-line points are ever stored.
#pragma once

#include <cstdint>

struct GlyphOutlinePoint {
  float x;  // font units of the producer
  float y;  // upwards
  std::uint8_t kind;  // 0 first point of a contour, 1 further point
};

constexpr std::uint8_t kGlyphMoveTo = 0;
constexpr std::uint8_t kGlyphLineTo = 1;
// The store's last index stays below this many records.
constexpr std::int32_t kGlyphOutlineLimit = 32768;

extern GlyphOutlinePoint* gGlyphOutline;
extern std::int16_t gGlyphOutlineTop;  // last record written, -1 empty
extern std::int32_t gGlyphOutlineCapacity;

// Room for n more records after the top (n <= 0 asks for 50): 0, or 1 when the
// limit would be passed (gInternalLimitFlag raised) or memory ran short.
std::int16_t ReserveGlyphOutline(std::int16_t n);
// A 16.16 fixed-point value as a double: exactly v / 65536.
double FixedToReal(std::int32_t v);
// One record each, from 16.16 values; a failed reservation drops the point.
void GlyphMoveTo(std::int32_t x, std::int32_t y);
void GlyphLineTo(std::int32_t x, std::int32_t y);
// The same from plain coordinates, for the producers that work in floats.
void AppendGlyphPoint(float x, float y, std::uint8_t kind);
// Trailing contour starts with nothing after them are dropped.
void DropTrailingMoveTos();
