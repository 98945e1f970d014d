/*
 * Turns the platform's native outline of a glyph into points of the glyph outline store. A request
 * sets the subdivision mode, asks for the outline's size, fetches the data and walks the buffer
 * polygon by polygon. Line records are copied point by point; spline records are cut into
 * quadratic pieces, which are halved recursively until the mode, the tolerance or the depth limit
 * stops them. Coordinates stay 16.16 integers until the store converts them.
 */
#include "text/fonts/ttoutline.h"

#include <cstring>

#include "platform/win32/fontengine.h"
#include "platform/win32/gdi.h"
#include "platform/win32/memory.h"
#include "text/fonts/glyphstore.h"
#include "toolbox/quickdraw.h"

std::int16_t gSplineSubdivisionMode = 0;
double gGlyphToleranceSquared = 0;

namespace {

constexpr std::uint32_t kPolygonHeaderSize = sizeof(win32::TTPOLYGONHEADER);  // cb, type, start point
constexpr std::uint32_t kCurveHeaderSize = 4;                                // type, point count
constexpr std::uint32_t kPointSize = sizeof(win32::POINTFX);

// The fraction word comes first and the signed whole part second. A whole part of -1 with fraction
// 0x8000 joins to 0xFFFF8000, which is -0.5.
std::int32_t ReadFixed(const std::uint8_t* p) {
  std::uint16_t fract;
  std::int16_t value;
  std::memcpy(&fract, p, 2);
  std::memcpy(&value, p + 2, 2);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(value)) << 16 | fract);
}

FixedPoint ReadPoint(const std::uint8_t* p) { return {ReadFixed(p), ReadFixed(p + 4)}; }

// The mode drops by one per level, so a positive mode stops by count: 3 splits, both halves split
// again at 2, and the four quarters arrive at 1 and are emitted. Mode 0 goes negative, which
// leaves the decision to the chord length at each level. The first half runs before the second, so
// the points come out in order along the curve.
void Subdivide(const FixedPoint piece[3], std::int16_t mode, int depth) {
  bool split;
  if (depth >= kSplineDepthLimit)
    split = false;
  else if (mode >= 2)
    split = true;
  else if (mode == 1)
    split = false;
  else
    split = FixedDistanceSquared(piece[0].x, piece[0].y, piece[2].x, piece[2].y) > gGlyphToleranceSquared;
  if (!split) {
    GlyphLineTo(piece[2].x, piece[2].y);
    return;
  }
  // De Casteljau's construction at the middle: m lies on the curve, and q0 and q1 are the control
  // points of the two halves. For x values 0, 4, 0 all three become 2.
  const FixedPoint q0{MidpointFixed(piece[0].x, piece[1].x), MidpointFixed(piece[0].y, piece[1].y)};
  const FixedPoint q1{MidpointFixed(piece[1].x, piece[2].x), MidpointFixed(piece[1].y, piece[2].y)};
  const FixedPoint m{MidpointFixed(q0.x, q1.x), MidpointFixed(q0.y, q1.y)};
  const FixedPoint first[3] = {piece[0], q0, m};
  const FixedPoint second[3] = {m, q1, piece[2]};
  const auto next = static_cast<std::int16_t>(mode - 1);
  Subdivide(first, next, depth + 1);
  Subdivide(second, next, depth + 1);
}

}  // namespace

std::int32_t MidpointFixed(std::int32_t a, std::int32_t b) {
  // Widened before adding, since two large values of the same sign can pass 32 bits.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
}

double FixedDistanceSquared(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  // Differences in 64 bits: two 16.16 values can lie further apart than 32 bits hold.
  const double dx = static_cast<double>(static_cast<std::int64_t>(x0) - x1) / 65536.0;
  const double dy = static_cast<double>(static_cast<std::int64_t>(y0) - y1) / 65536.0;
  return dx * dx + dy * dy;
}

void SubdivideQuadraticSpline(const FixedPoint piece[3], std::int16_t mode) { Subdivide(piece, mode, 0); }

void WalkNativeGlyphOutline(win32::HDC, const void* buffer, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t pos = 0;
  while (bytes && pos < size && size - pos >= kPolygonHeaderSize) {
    std::uint32_t cb;
    std::memcpy(&cb, bytes + pos, 4);
    // A size of at least the header also moves pos forward on each round, so the walk must end.
    if (cb < kPolygonHeaderSize || cb > size - pos) return;
    const std::uint32_t end = pos + cb;
    const FixedPoint start = ReadPoint(bytes + pos + 8);
    GlyphMoveTo(start.x, start.y);
    FixedPoint current = start;
    std::uint32_t c = pos + kPolygonHeaderSize;
    // The subtraction cannot wrap: c starts no later than end, and the check on the points keeps
    // each record inside the polygon.
    while (end - c >= kCurveHeaderSize) {
      std::uint16_t type, count;
      std::memcpy(&type, bytes + c, 2);
      std::memcpy(&count, bytes + c + 2, 2);
      const std::uint32_t points = c + kCurveHeaderSize;
      if (static_cast<std::uint64_t>(count) * kPointSize > end - points ||
          (type != win32::TT_PRIM_LINE && type != win32::TT_PRIM_QSPLINE)) {
        GlyphLineTo(start.x, start.y);
        return;
      }
      auto at = [&](std::uint32_t k) { return ReadPoint(bytes + points + k * kPointSize); };
      if (type == win32::TT_PRIM_LINE) {
        for (std::uint32_t k = 0; k < count; ++k) {
          current = at(k);
          GlyphLineTo(current.x, current.y);
        }
      } else {
        // Repeats the point already stored last, so a zero-length line stands before each spline
        // record.
        GlyphLineTo(current.x, current.y);
        std::uint32_t k = 0;
        while (k < count) {
          const FixedPoint b = at(k);
          FixedPoint to;
          // Between two control points the curve passes through their midpoint, which the record
          // leaves out. Points b0, b1, e therefore give two pieces: current, b0, mid(b0, b1), and
          // then that midpoint, b1, e.
          if (k + 2 == count) {
            to = at(k + 1);
            k += 2;
          } else if (k + 1 == count) {
            // A lone control point has no end: the piece degenerates to a line.
            to = b;
            k += 1;
          } else {
            const FixedPoint after = at(k + 1);
            to = {MidpointFixed(b.x, after.x), MidpointFixed(b.y, after.y)};
            k += 1;
          }
          const FixedPoint piece[3] = {current, b, to};
          Subdivide(piece, gSplineSubdivisionMode, 0);
          current = to;
        }
      }
      c = points + count * kPointSize;
    }
    GlyphLineTo(start.x, start.y);
    pos = end;
  }
}

void FetchGlyphOutline(win32::HDC hdc, std::uint32_t code, std::int32_t x, std::int32_t y, std::int32_t yOffset,
                       std::int32_t scale) {
  // Splits 16.16 into the two words GDI expects: 0x18000 becomes whole part 1 and fraction 0x8000.
  const auto part = [](std::int32_t v) {
    return win32::FIXED{static_cast<win32::WORD>(v & 0xFFFF), static_cast<win32::SHORT>(v >> 16)};
  };
  const win32::MAT2 matrix{part(scale), part(0), part(0), part(scale)};
  win32::GLYPHMETRICS metrics{};
  // Without a buffer the call returns the number of bytes needed. An error or an empty outline
  // leaves the store as it was.
  const win32::DWORD size = win32::GetGlyphOutlineA(hdc, code, win32::GGO_NATIVE, &metrics, 0, nullptr, &matrix);
  if (size == win32::GDI_ERROR || size == 0) return;
  win32::HGLOBAL block = win32::GlobalAlloc(win32::GHND, size);
  if (!block) return;
  void* data = win32::GlobalLock(block);
  if (data && win32::GetGlyphOutlineA(hdc, code, win32::GGO_NATIVE, &metrics, size, data, &matrix) == size) {
    const bool moved = x != 0 || y + yOffset != 0;
    win32::POINT saved{};
    if (moved) {
      win32::GetViewportOrgEx(hdc, &saved);
      win32::OffsetViewportOrgEx(hdc, x, y + yOffset, nullptr);
    }
    WalkNativeGlyphOutline(hdc, data, size);
    if (moved) win32::SetViewportOrgEx(hdc, saved.x, saved.y, nullptr);
  }
  win32::GlobalUnlock(block);
  win32::GlobalFree(block);
}

void GetCharOutline(const unsigned char* pstring, const std::int32_t* scale, std::int16_t mode) {
  if (!pstring || pstring[0] == 0) return;
  const unsigned char ch = pstring[1];
  if (ch == '\n' || ch == '\r') return;
  gSplineSubdivisionMode = mode;
  // Without a scale the factor is 0x10000, which is 1.0 and makes the matrix the identity.
  FetchGlyphOutline(gCurrentPortDC, ch, 0, 0, 0, scale ? *scale : 0x10000);
}
