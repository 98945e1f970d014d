/*
 * Turns polygons, ellipses, rounded rectangles and lines into half-open horizontal pixel spans,
 * clipped to a limit and appended to the caller's vector. Polygons and wide strokes share one scan
 * converter that accepts coordinates finer than a pixel; strokes feed it a circle per point and a
 * quad per segment and fill them together by the winding rule. Thin lines are stepped along their
 * longer axis in integer arithmetic, and the dash position left by one segment is the input of the
 * next. Row order follows the drawing direction for thin lines, so a line going up yields
 * descending rows.
 */
#include "platform/win32/gdi/shapes.h"
#include "platform/checkedcasts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace win32::gdi {

namespace {

using i64 = std::int64_t;

// C++ division truncates towards zero, so a quotient with a remainder and operands of unlike sign
// is one too high: -7 / 2 gives -3 and is corrected to -4. The divisor must not be zero.
i64 FloorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// A non-horizontal polygon side stored from its upper end to its lower end; dir remembers whether
// it was drawn downwards (1) or upwards (-1), which the winding count needs.
struct Edge {
  i64 x0, y0, dx, dy;  // dy > 0, in 1/scale pixel units
  int rowFirst;        // first row whose sample line crosses the edge
  int rowEnd;          // one past the last
  int dir;
};

// Polygons in units of 1/scale pixel; pixel (x, y) is sampled at ((x + 0.5), (y + 0.5)) pixels.
void PolygonSpansScaled(const std::vector<std::vector<POINT>>& polygons, int scale, bool winding,
                        const RECT& limit, std::vector<Span>& out) {
  // Widened to 64 bits so that the products below are formed in 64-bit arithmetic.
  const i64 S = scale;
  std::vector<Edge> edges;
  for (const auto& poly : polygons) {
    std::size_t n = poly.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      POINT p = poly[i], q = poly[(i + 1) % n];
      // A horizontal side adds no crossing; the sides joined to it already bound the rows above
      // and below.
      if (p.y == q.y) continue;
      int dir = 1;
      if (p.y > q.y) {
        std::swap(p, q);
        dir = -1;
      }
      Edge e{p.x, p.y, static_cast<i64>(q.x) - p.x, static_cast<i64>(q.y) - p.y, 0, 0, dir};
      // Rows y with 2*y0 <= (2y + 1) * S < 2*y1.
      e.rowFirst = static_cast<int>(CeilDiv(2 * e.y0 - S, 2 * S));
      // Both bounds round the same way, so where one side ends and the next begins, each row
      // belongs to just one of them. With scale 1, a side from y = 0 to 3 gets ceil(-1/2) = 0 and
      // ceil(5/2) = 3: rows 0, 1 and 2.
      e.rowEnd = static_cast<int>(CeilDiv(2 * (e.y0 + e.dy) - S, 2 * S));
      if (e.rowFirst < e.rowEnd) edges.push_back(e);
    }
  }
  if (edges.empty()) return;
  // Sorting by first row lets next sweep the list once. The active list holds pointers into edges,
  // so the vector must not grow or be reordered after this.
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.rowFirst < b.rowFirst; });
  int yStart = std::max(edges.front().rowFirst, static_cast<int>(limit.top));
  int yEnd = static_cast<int>(limit.bottom);
  int maxRow = 0;
  for (const Edge& e : edges) maxRow = std::max(maxRow, e.rowEnd);
  yEnd = std::min(yEnd, maxRow);

  struct Cross {
    i64 x;
    int dir;
  };
  std::vector<const Edge*> active;
  std::vector<Cross> cross;
  std::size_t next = 0;
  for (int y = yStart; y < yEnd; ++y) {
    // On the first row this also takes in sides that began above the limit; those that have
    // already ended are passed over.
    while (next < edges.size() && edges[next].rowFirst <= y) {
      if (edges[next].rowEnd > y) active.push_back(&edges[next]);
      ++next;
    }
    active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->rowEnd <= y; }),
                 active.end());
    // No side crosses this row: either all are used up, or there is a vertical gap before the next
    // polygon.
    if (active.empty()) {
      if (next >= edges.size()) break;
      continue;
    }
    cross.clear();
    const i64 twoYc = (2 * static_cast<i64>(y) + 1) * S;
    for (const Edge* e : active) {
      // Finds the first pixel whose centre lies at or right of the crossing, as one exact
      // fraction. With scale 1, a vertical side at x = 3 and dy = 1 gives num = 6 - 1 = 5 and
      // ceil(5/2) = 3, so pixel 3 is the first to its right.
      i64 num = 2 * e->x0 * e->dy + (twoYc - 2 * e->y0) * e->dx - S * e->dy;
      cross.push_back(Cross{CeilDiv(num, 2 * S * e->dy), e->dir});
    }
    std::sort(cross.begin(), cross.end(), [](const Cross& a, const Cross& b) { return a.x < b.x; });
    int count = 0;
    for (std::size_t k = 0; k + 1 < cross.size(); ++k) {
      // The count after crossing k describes the stretch up to crossing k + 1: nonzero is inside
      // for winding, odd is inside otherwise.
      count += winding ? cross[k].dir : 1;
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      i64 a = std::max<i64>(cross[k].x, limit.left);
      i64 b = std::min<i64>(cross[k + 1].x, limit.right);
      if (a < b) {
        // Joins stretches that touch. Winding counts 1, 2, 1 between crossings 2, 5, 8 and 11 give
        // one span from 2 to 11 instead of three.
        if (!out.empty() && out.back().y == y && out.back().x1 >= a)
          out.back().x1 = std::max<int>(out.back().x1, static_cast<int>(b));
        else
          out.push_back(Span{y, static_cast<int>(a), static_cast<int>(b)});
      }
    }
  }
}

}  // namespace

void PolygonSpans(const std::vector<std::vector<POINT>>& polygons, bool winding, const RECT& limit,
                  std::vector<Span>& out) {
  PolygonSpansScaled(polygons, 1, winding, limit, out);
}

void EllipseSpans(const RECT& r, const RECT& limit, std::vector<Span>& out) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const double cx = (static_cast<double>(r.left) + r.right) / 2, cy = (static_cast<double>(r.top) + r.bottom) / 2;
  const double a = w / 2.0, b = h / 2.0;
  int y0 = std::max(r.top, limit.top), y1 = std::min(r.bottom, limit.bottom);
  for (int y = y0; y < y1; ++y) {
    // Distance of the row's centre from the ellipse centre, as a fraction of the half height.
    double dy = (y + 0.5 - cy) / b;
    double v = 1 - dy * dy;
    if (v < 0) continue;
    double half = a * std::sqrt(v);
    // First pixel whose centre is inside. For a 4 x 4 box at 0, row 0 has dy = -0.75 and half
    // about 1.32, so ceil(0.18) = 1 and the mirror gives 3: pixels 1 and 2. The small epsilon
    // keeps rounding noise from dropping a pixel whose centre is exactly on the curve.
    int x0 = ClampToInteger<int>(std::ceil(cx - half - 0.5 - 1e-9));
    x0 = std::max(x0, static_cast<int>(r.left));
    int x1 = r.left + r.right - x0;  // mirror image of x0
    int cl = std::max(x0, static_cast<int>(limit.left)), cr = std::min(x1, static_cast<int>(limit.right));
    if (cl < cr) out.push_back(Span{y, cl, cr});
  }
}

void RoundRectSpans(const RECT& r, int cw, int ch, const RECT& limit, std::vector<Span>& out) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // Corner sizes lose their sign and cannot exceed the rectangle; at full size the corners meet
  // and no straight side is left.
  cw = std::min(std::abs(cw), w);
  ch = std::min(std::abs(ch), h);
  const double a = cw / 2.0, b = ch / 2.0;
  int y0 = std::max(r.top, limit.top), y1 = std::min(r.bottom, limit.bottom);
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    double dy = 0;
    // dy grows from 0 at the inner end of a corner towards 1 at the top or bottom edge. It stays 0
    // for rows between the corners, which then run the full width.
    if (b > 0 && yc < r.top + b)
      dy = (r.top + b - yc) / b;
    else if (b > 0 && yc > r.bottom - b)
      dy = (yc - (r.bottom - b)) / b;
    int x0 = r.left;
    if (a > 0 && dy > 0) {
      double v = 1 - dy * dy;
      if (v < 0) continue;
      double inset = a - a * std::sqrt(v);
      x0 = std::max(ClampToInteger<int>(std::ceil(r.left + inset - 0.5 - 1e-9)), static_cast<int>(r.left));
    }
    int x1 = r.left + r.right - x0;
    int cl = std::max(x0, static_cast<int>(limit.left)), cr = std::min(x1, static_cast<int>(limit.right));
    if (cl < cr) out.push_back(Span{y, cl, cr});
  }
}

void SubtractSpans(const std::vector<Span>& outer, const std::vector<Span>& inner, std::vector<Span>& out) {
  std::size_t j = 0;
  for (const Span& s : outer) {
    while (j < inner.size() && inner[j].y < s.y) ++j;
    // An inner span of zero width is treated as absent. Otherwise the parts left and right of it
    // remain: 0..10 minus 3..7 gives 0..3 and 7..10, and the min and max keep the pieces within
    // the outer span when the two do not overlap.
    if (j < inner.size() && inner[j].y == s.y && inner[j].x0 < inner[j].x1) {
      const Span& c = inner[j];
      if (c.x0 > s.x0) out.push_back(Span{s.y, s.x0, std::min(c.x0, s.x1)});
      if (c.x1 < s.x1) out.push_back(Span{s.y, std::max(c.x1, s.x0), s.x1});
    } else {
      out.push_back(s);
    }
  }
}

// Lengths alternate on and off, starting with on. The lists are static, so the returned reference
// stays valid; a style outside 1 to 4 gives the empty list, which LineSpans draws as solid.
const std::vector<int>& DashPattern(unsigned style) {
  static const std::vector<int> none;
  static const std::vector<int> dash{18, 6};
  static const std::vector<int> dot{3, 3};
  static const std::vector<int> dashDot{9, 6, 3, 6};
  static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case 1: return dash;
    case 2: return dot;
    case 3: return dashDot;
    case 4: return dashDotDot;
    default: return none;
  }
}

void LineSpans(POINT a, POINT b, const RECT& limit, const std::vector<int>& dashes, int& dashPos,
               std::vector<Span>& out, std::vector<Span>* gaps) {
  const i64 dx = static_cast<i64>(b.x) - a.x, dy = static_cast<i64>(b.y) - a.y;
  const i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const i64 n = xMajor ? adx : ady;
  // A line of no length draws nothing and leaves the dash position alone.
  if (n == 0) return;
  int total = 0;
  for (int d : dashes) total += d;

  // Steps whose major coordinate lies inside the limit.
  i64 lo = 0, hi = n - 1;
  {
    i64 start = xMajor ? a.x : a.y;
    int s = xMajor ? sx : sy;
    i64 minC = xMajor ? limit.left : limit.top, maxC = (xMajor ? limit.right : limit.bottom) - 1;
    if (maxC < minC) return;
    i64 i0, i1;
    if (s > 0) {
      i0 = minC - start;
      i1 = maxC - start;
    } else {
      // Walking towards smaller coordinates reaches the limit's far edge first, so the two bounds
      // change places.
      i0 = start - maxC;
      i1 = start - minC;
    }
    lo = std::max(lo, i0);
    hi = std::min(hi, i1);
  }
  if (lo > hi) {
    // A segment wholly outside the limit still uses up its length of the pattern, so clipping does
    // not shift the dashes of later segments.
    dashPos = total ? static_cast<int>((dashPos + n) % total) : 0;
    return;
  }

  Span run{0, 0, 0};
  bool haveRun = false, runOn = true;
  auto flush = [&]() {
    if (!haveRun) return;
    if (runOn)
      out.push_back(run);
    else if (gaps)
      gaps->push_back(run);
    haveRun = false;
  };
  out.reserve(out.size() + static_cast<std::size_t>(hi - lo + 1));
  // Minor coordinate offset q = floor((2 i minor + major) / (2 major)), stepped incrementally.
  const i64 major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
  const i64 twoMajor = 2 * major, twoMinor = 2 * minor;
  // Jumps straight to step lo instead of walking the clipped part. From (0, 0) to (4, 2) the
  // offsets are floor((4i + 4) / 8) = 0, 1, 1, 2: a tie moves on in the minor direction.
  i64 num = 2 * lo * minor + major;
  i64 q = FloorDiv(num, twoMajor);
  i64 rem = num - q * twoMajor;
  if (!total) {
    // A solid pen: the runs the general loop below finds, without its dash and
    // merge tests per pixel. The major coordinate stays inside the limit for
    // every step from lo to hi; only the minor one can leave it.
    if (xMajor) {
      // Row by row: the steps sharing one minor offset make one span.
      i64 i = lo;
      while (i <= hi) {
        const int y = static_cast<int>(a.y + sy * q);
        const i64 first = i;
        for (;;) {
          rem += twoMinor;
          ++i;
          // One subtraction is enough, because minor never exceeds major and rem was below
          // twoMajor before the step.
          if (rem >= twoMajor) {
            rem -= twoMajor;
            ++q;
            break;
          }
          if (i > hi) break;
        }
        // Skipping is fine here because i, q and rem already stand at the next row.
        if (y < limit.top || y >= limit.bottom) continue;
        const int x0 = static_cast<int>(a.x + sx * first), x1 = static_cast<int>(a.x + sx * (i - 1));
        // i is now one past the run, so x1 is its last pixel. Going left from x = 9 for three
        // steps, x0 = 9 and x1 = 7 are swapped into the span 7..10.
        out.push_back(sx > 0 ? Span{y, x0, x1 + 1} : Span{y, x1, x0 + 1});
      }
    } else {
      // Every step is a row of its own.
      for (i64 i = lo; i <= hi; ++i) {
        const int y = static_cast<int>(a.y + sy * i);
        const int x = static_cast<int>(a.x + sx * q);
        rem += twoMinor;
        if (rem >= twoMajor) {
          rem -= twoMajor;
          ++q;
        }
        if (x >= limit.left && x < limit.right) out.push_back(Span{y, x, x + 1});
      }
    }
    dashPos = 0;
    return;
  }
  for (i64 i = lo; i <= hi; ++i) {
    int x, y;
    if (xMajor) {
      x = static_cast<int>(a.x + sx * i);
      y = static_cast<int>(a.y + sy * q);
    } else {
      y = static_cast<int>(a.y + sy * i);
      x = static_cast<int>(a.x + sx * q);
    }
    rem += twoMinor;
    if (rem >= twoMajor) {
      rem -= twoMajor;
      ++q;
    }
    // Tested after q and rem have moved on, so skipped pixels do not disturb the stepping; the
    // open run must end here, or it could join across the gap.
    if (y < limit.top || y >= limit.bottom || x < limit.left || x >= limit.right) {
      flush();
      continue;
    }
    bool on = true;
    if (total) {
      // i counts from the true start of the line, not from the clipped one. With pattern 18, 6 a
      // position of 20 passes the first entry and leaves 2 in the second, which is a gap.
      int p = static_cast<int>((dashPos + i) % total);
      for (std::size_t k = 0; k < dashes.size(); ++k) {
        if (p < dashes[k]) {
          on = (k % 2) == 0;
          break;
        }
        p -= dashes[k];
      }
    }
    // A run can grow at either end, since the line may go right or left.
    if (haveRun && run.y == y && on == runOn && (x == run.x1 || x == run.x0 - 1)) {
      if (x == run.x1)
        ++run.x1;
      else
        --run.x0;
      continue;
    }
    flush();
    run = Span{y, x, x + 1};
    runOn = on;
    haveRun = true;
  }
  flush();
  dashPos = total ? static_cast<int>((dashPos + n) % total) : 0;
}

void WideStrokeSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit,
                     std::vector<Span>& out) {
  // Points are scaled to sixteenths of a pixel so that the rounded outlines stay smooth.
  constexpr int S = 16;
  const double half = width / 2.0;
  std::vector<std::vector<POINT>> polys;
  auto unit = [](double v) { return static_cast<LONG>(RoundToInteger<long>(v * S)); };
  auto addOriented = [&polys](std::vector<POINT> poly) {
    // Twice the signed area, whose sign is the orientation. All pieces must turn the same way:
    // overlapping pieces of opposite direction would sum to a winding count of 0 and leave a hole.
    // Pieces without area are dropped.
    long long area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const POINT& p = poly[i];
      const POINT& q = poly[(i + 1) % poly.size()];
      area += static_cast<long long>(p.x) * q.y - static_cast<long long>(q.x) * p.y;
    }
    if (area < 0) std::reverse(poly.begin(), poly.end());
    if (area != 0) polys.push_back(std::move(poly));
  };
  // Sides per circle: width 3 is raised to 8, width 10 uses 20 and width 50 is held at 64.
  const int steps = std::clamp(width * 2, 8, 64);
  std::size_t n = points.size();
  std::size_t segments = closed ? n : (n ? n - 1 : 0);
  for (std::size_t i = 0; i < n; ++i) {
    double cx = points[i].x + 0.5, cy = points[i].y + 0.5;
    std::vector<POINT> circle;
    for (int k = 0; k < steps; ++k) {
      double t = 2 * M_PI * k / steps;
      circle.push_back(POINT{unit(cx + half * std::cos(t)), unit(cy + half * std::sin(t))});
    }
    addOriented(std::move(circle));
  }
  for (std::size_t i = 0; i < segments; ++i) {
    const POINT& p = points[i];
    const POINT& q = points[(i + 1) % n];
    double dx = q.x - p.x, dy = q.y - p.y;
    double len = std::sqrt(dx * dx + dy * dy);
    // Repeated points have no direction to build a quad from; the circles already cover them.
    if (len == 0) continue;
    double nx = -dy / len * half, ny = dx / len * half;
    double px = p.x + 0.5, py = p.y + 0.5, qx = q.x + 0.5, qy = q.y + 0.5;
    addOriented({POINT{unit(px + nx), unit(py + ny)}, POINT{unit(qx + nx), unit(qy + ny)},
                 POINT{unit(qx - nx), unit(qy - ny)}, POINT{unit(px - nx), unit(py - ny)}});
  }
  PolygonSpansScaled(polys, S, true, limit, out);
}

}  // namespace win32::gdi
