// FreeType outlines to GetGlyphOutlineA's native records.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/checkedcasts.h"
#include "platform/win32/fontinternal.h"

namespace win32::fonts::detail {
namespace {

// A point in 16.16 pixels.
struct Fixed16 {
  std::int64_t x;
  std::int64_t y;
};

Fixed16 From26_6(const FT_Vector& v) { return {std::int64_t{v.x} * 1024, std::int64_t{v.y} * 1024}; }

struct Real {
  double x;
  double y;
};

Real ToReal(const FT_Vector& v) { return {static_cast<double>(v.x), static_cast<double>(v.y)}; }
Real Lerp(Real a, Real b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
Fixed16 RealToFixed(Real p) { return {RoundToInteger<long long>(p.x * 1024), RoundToInteger<long long>(p.y * 1024)}; }

// Writes the records straight into the byte layout the program reads them in.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  bool ok() const { return ok_; }

  void BeginContour(Fixed16 start) {
    header_ = out_.size();
    TTPOLYGONHEADER h{};
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = ToPointFx(start);
    Append(&h, sizeof h);
    curve_ = kNone;
  }
  void Line(Fixed16 p) {
    if (curve_ == kNone || curveType_ != TT_PRIM_LINE) StartCurve(TT_PRIM_LINE);
    AddPoint(p);
  }
  // Control points with implied on-curve points between them, then the end point.
  void QSpline(const Fixed16* points, std::size_t count) {
    StartCurve(TT_PRIM_QSPLINE);
    for (std::size_t i = 0; i < count; ++i) AddPoint(points[i]);
    curve_ = kNone;  // the next piece starts a record of its own
  }
  void EndContour() {
    DWORD cb = static_cast<DWORD>(out_.size() - header_);
    std::memcpy(out_.data() + header_ + offsetof(TTPOLYGONHEADER, cb), &cb, sizeof cb);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  POINTFX ToPointFx(Fixed16 p) {
    auto fixed = [&](std::int64_t v) {
      if (v < -(std::int64_t{1} << 31) || v >= (std::int64_t{1} << 31)) {
        ok_ = false;
        return FIXED{};
      }
      auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
      return FIXED{static_cast<WORD>(bits & 0xFFFF), static_cast<SHORT>(static_cast<std::int32_t>(v) >> 16)};
    };
    return {fixed(p.x), fixed(p.y)};
  }
  void Append(const void* data, std::size_t size) {
    auto bytes = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
  }
  void StartCurve(WORD type) {
    curve_ = out_.size();
    curveType_ = type;
    WORD head[2] = {type, 0};
    Append(head, sizeof head);
  }
  void AddPoint(Fixed16 p) {
    POINTFX fx = ToPointFx(p);
    Append(&fx, sizeof fx);
    WORD count;
    std::memcpy(&count, out_.data() + curve_ + 2, sizeof count);
    ++count;
    std::memcpy(out_.data() + curve_ + 2, &count, sizeof count);
  }

  std::vector<std::uint8_t>& out_;
  std::size_t header_ = 0;
  std::size_t curve_ = kNone;
  WORD curveType_ = 0;
  bool ok_ = true;
};

// Blossom of a cubic: de Casteljau with a different parameter at each level.
Real Blossom(const Real p[4], double u, double v, double w) {
  Real a = Lerp(p[0], p[1], u), b = Lerp(p[1], p[2], u), c = Lerp(p[2], p[3], u);
  Real d = Lerp(a, b, v), e = Lerp(b, c, v);
  return Lerp(d, e, w);
}

// A cubic as n quadratic pieces. One quadratic with control (3(P1 + P2) - P0 - P3) / 4 is
// off by at most sqrt(3)/36 |P3 - 3P2 + 3P1 - P0|, and that third difference shrinks with
// the cube of the number of equal pieces.
void CubicToQuadratics(Writer& writer, const FT_Vector& from, const FT_Vector& c1, const FT_Vector& c2,
                       const FT_Vector& to) {
  const Real p[4] = {ToReal(from), ToReal(c1), ToReal(c2), ToReal(to)};
  double dx = p[3].x - 3 * p[2].x + 3 * p[1].x - p[0].x;
  double dy = p[3].y - 3 * p[2].y + 3 * p[1].y - p[0].y;
  double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
  double tolerance = kCubicTolerance * 64;  // 26.6 units
  int pieces = 1;
  if (error > tolerance) pieces = ClampToInteger<int>(std::ceil(std::cbrt(error / tolerance)));
  pieces = std::min(pieces, 64);
  for (int i = 0; i < pieces; ++i) {
    double t0 = static_cast<double>(i) / pieces;
    double t1 = static_cast<double>(i + 1) / pieces;
    Real a = Blossom(p, t0, t0, t0), b = Blossom(p, t0, t0, t1);
    Real c = Blossom(p, t0, t1, t1), d = Blossom(p, t1, t1, t1);
    Real control = {(3 * (b.x + c.x) - a.x - d.x) / 4, (3 * (b.y + c.y) - a.y - d.y) / 4};
    Fixed16 points[2] = {RealToFixed(control), i + 1 == pieces ? From26_6(to) : RealToFixed(d)};
    writer.QSpline(points, 2);
  }
}

}  // namespace

bool AppendNativeOutline(const FT_Outline& outline, std::vector<std::uint8_t>& out) {
  Writer writer(out);
  std::vector<Fixed16> controls;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    int last = outline.contours[c];
    if (last < first || last >= outline.n_points) return false;
    int n = last - first + 1;
    const FT_Vector* pts = outline.points + first;
    auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[first + i]); };
    if (n < 2) {  // a lone point encloses nothing
      first = last + 1;
      continue;
    }
    // Start on the first on-curve point; a contour of control points only starts at
    // the implied point between its last and first.
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
      if (tag(i) == FT_CURVE_TAG_ON) start = i;
    Fixed16 startPoint;
    if (start >= 0) {
      startPoint = From26_6(pts[start]);
    } else {
      if (tag(0) != FT_CURVE_TAG_CONIC) return false;
      startPoint = {(std::int64_t{pts[n - 1].x} + pts[0].x) * 512, (std::int64_t{pts[n - 1].y} + pts[0].y) * 512};
      start = n - 1;  // the walk below starts after it
    }
    writer.BeginContour(startPoint);
    // The points after the start; reaching the end closes the loop on the start.
    int m = start >= 0 && tag(start) == FT_CURVE_TAG_ON ? n - 1 : n;
    auto at = [&](int k) { return (start + 1 + k) % n; };
    FT_Vector current = pts[start];  // only read after on-curve points
    int k = 0;
    while (k < m) {
      int i = at(k);
      switch (tag(i)) {
        case FT_CURVE_TAG_ON:
          // The closing line is implied; a last point equal to the start adds nothing.
          if (k != m - 1 || pts[i].x != pts[start].x || pts[i].y != pts[start].y) writer.Line(From26_6(pts[i]));
          current = pts[i];
          ++k;
          break;
        case FT_CURVE_TAG_CONIC: {
          controls.clear();
          while (k < m && tag(at(k)) == FT_CURVE_TAG_CONIC) controls.push_back(From26_6(pts[at(k++)]));
          if (k < m) {
            current = pts[at(k)];
            controls.push_back(From26_6(current));
            ++k;
          } else {
            controls.push_back(startPoint);
          }
          writer.QSpline(controls.data(), controls.size());
          break;
        }
        case FT_CURVE_TAG_CUBIC: {
          if (k + 1 >= m || tag(at(k + 1)) != FT_CURVE_TAG_CUBIC) return false;
          const FT_Vector& c1 = pts[at(k)];
          const FT_Vector& c2 = pts[at(k + 1)];
          if (k + 2 < m) {
            if (tag(at(k + 2)) != FT_CURVE_TAG_ON) return false;
            const FT_Vector& to = pts[at(k + 2)];
            CubicToQuadratics(writer, current, c1, c2, to);
            current = to;
            k += 3;
          } else {
            // Cubic contours always hold an on-curve point, so the start is one.
            CubicToQuadratics(writer, current, c1, c2, pts[start]);
            k += 2;
          }
          break;
        }
        default:
          return false;
      }
    }
    writer.EndContour();
    first = last + 1;
  }
  return writer.ok();
}

}  // namespace win32::fonts::detail
