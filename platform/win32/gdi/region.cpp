/*
 * Keeps an area as a list of disjoint rectangles ordered in bands: rectangles of a band share top
 * and bottom and run left to right without touching, and bands run from top to bottom. SetSpans
 * and Combine work out the x intervals of each band and pass them to AppendBand, which joins equal
 * neighbouring bands. The same area therefore ends up as the same list, which is what operator==
 * relies on. Lookups start from the binary search in BandFor and depend on this order, so any new
 * way of filling rects_ must keep it.
 */
#include "platform/win32/gdi/region.h"

#include <algorithm>
#include <climits>

namespace win32::gdi {

namespace {

struct Interval {
  int x0;
  int x1;
};

// Compares only the x ranges of two index ranges in one list; the caller checks that the bands
// meet.
bool SameIntervals(const std::vector<RECT>& rects, std::size_t a, std::size_t aEnd, std::size_t b,
                   std::size_t bEnd) {
  if (aEnd - a != bEnd - b) return false;
  for (; a < aEnd; ++a, ++b)
    if (rects[a].left != rects[b].left || rects[a].right != rects[b].right) return false;
  return true;
}

// Appends one band [top, bottom) of sorted, disjoint, non-touching intervals, merging it with
// the previous band when that one ends at top with the same intervals.
void AppendBand(std::vector<RECT>& out, std::size_t& lastBandStart, int top, int bottom,
                const std::vector<Interval>& xs) {
  if (xs.empty() || top >= bottom) return;
  std::size_t start = out.size();
  for (const Interval& iv : xs) out.push_back(RECT{iv.x0, top, iv.x1, bottom});
  // Spans [2, 9) on rows 3 and 4 become one rectangle from y 3 to 5. A gap between the bands fails
  // the bottom == top test and keeps them apart.
  if (lastBandStart < start && out[lastBandStart].bottom == top &&
      SameIntervals(out, lastBandStart, start, start, out.size())) {
    for (std::size_t i = lastBandStart; i < start; ++i) out[i].bottom = bottom;
    // The new band was appended just for the comparison and is dropped again. lastBandStart stays,
    // so the next band can join the same one.
    out.resize(start);
    return;
  }
  lastBandStart = start;
}

// Intervals of the band of `rects` that covers y-range [y, y + 1 .. ) beginning at index i.
void BandIntervals(const std::vector<RECT>& rects, std::size_t i, int y, std::vector<Interval>& out) {
  out.clear();
  // Gives no intervals when y lies in the gap above rectangle i.
  while (i < rects.size() && rects[i].top <= y && rects[i].bottom > y) {
    out.push_back(Interval{rects[i].left, rects[i].right});
    ++i;
  }
}

void CombineIntervals(const std::vector<Interval>& a, const std::vector<Interval>& b,
                      Region::Op op, std::vector<Interval>& out) {
  out.clear();
  // Sweep over the interval ends of both lists.
  std::size_t i = 0, j = 0;
  bool inA = false, inB = false;
  int pos = INT_MIN;
  int start = 0;
  bool inside = false;
  auto eval = [op](bool x, bool y) {
    switch (op) {
      case Region::Op::And: return x && y;
      case Region::Op::Or: return x || y;
      case Region::Op::Xor: return x != y;
      case Region::Op::Diff: return x && !y;
    }
    return false;
  };
  // Walk event points in order.
  while (i < a.size() * 2 || j < b.size() * 2) {
    // Event i belongs to interval i / 2: even is its left end, odd its right end. For a = [0, 10)
    // and b = [5, 15), Xor starts at 0, closes [0, 5) at 5, starts again at 10 and closes [10, 15)
    // at 15.
    int na = i < a.size() * 2 ? ((i & 1) ? a[i / 2].x1 : a[i / 2].x0) : INT_MAX;
    int nb = j < b.size() * 2 ? ((j & 1) ? b[j / 2].x1 : b[j / 2].x0) : INT_MAX;
    pos = std::min(na, nb);
    // All ends at pos are taken in before the state is judged. If a ends at 10 where b starts, Or
    // stays inside and yields one interval, not two touching ones.
    while (i < a.size() * 2 && ((i & 1) ? a[i / 2].x1 : a[i / 2].x0) == pos) {
      inA = !(i & 1);
      ++i;
    }
    while (j < b.size() * 2 && ((j & 1) ? b[j / 2].x1 : b[j / 2].x0) == pos) {
      inB = !(j & 1);
      ++j;
    }
    bool now = eval(inA, inB);
    if (now && !inside) {
      start = pos;
    } else if (!now && inside) {
      if (!out.empty() && out.back().x1 == start)
        out.back().x1 = pos;
      else
        out.push_back(Interval{start, pos});
    }
    inside = now;
  }
}

}  // namespace

void Region::SetRect(const RECT& r) {
  rects_.clear();
  // Empty or inverted input gives the empty region, as the list must not hold empty rectangles.
  if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

void Region::SetSpans(std::vector<Span> spans) {
  rects_.clear();
  // Sorting by row, then x0, lets one pass build the rows and compare each span with just the last
  // interval.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  std::vector<Interval> row;
  std::size_t lastBand = 0;
  std::size_t i = 0;
  while (i < spans.size()) {
    int y = spans[i].y;
    row.clear();
    for (; i < spans.size() && spans[i].y == y; ++i) {
      const Span& s = spans[i];
      if (s.x0 >= s.x1) continue;
      // Touching spans join as well: [0, 5) and [5, 8) become [0, 8). The max matters when the
      // later span ends inside the earlier one.
      if (!row.empty() && s.x0 <= row.back().x1)
        row.back().x1 = std::max(row.back().x1, s.x1);
      else
        row.push_back(Interval{s.x0, s.x1});
    }
    AppendBand(rects_, lastBand, y, y + 1, row);
  }
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  // Band order gives top and bottom directly; left and right can come from any band.
  RECT box{INT_MAX, rects_.front().top, INT_MIN, rects_.back().bottom};
  for (const RECT& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
  }
  return box;
}

int Region::Complexity() const {
  if (rects_.empty()) return 1;   // NULLREGION
  if (rects_.size() == 1) return 2;  // SIMPLEREGION
  return 3;                          // COMPLEXREGION
}

// Returns the first rectangle whose bottom is below y, or the list's size. With bands 0 to 10 and
// 20 to 30, y = 10 gives the second band, which does not contain it, so callers must check top as
// well.
std::size_t Region::BandFor(int y) const {
  return static_cast<std::size_t>(
      std::upper_bound(rects_.begin(), rects_.end(), y,
                       [](int v, const RECT& r) { return v < r.bottom; }) -
      rects_.begin());
}

bool Region::Contains(int x, int y) const {
  for (std::size_t i = BandFor(y); i < rects_.size() && rects_[i].top <= y; ++i) {
    // The rest of the band lies further right, so the search can end.
    if (x < rects_[i].left) return false;
    if (x < rects_[i].right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& r) const {
  if (r.left >= r.right || r.top >= r.bottom) return false;
  for (std::size_t i = BandFor(r.top); i < rects_.size() && rects_[i].top < r.bottom; ++i)
    if (rects_[i].left < r.right && rects_[i].right > r.left) return true;
  return false;
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::operator==(const Region& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const RECT& a = rects_[i];
    const RECT& b = other.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  Region result;
  if (a.Empty() && b.Empty()) return result;
  // With an empty operand the result is either empty or a copy of one input, so the sweep is
  // skipped.
  if (op == Op::And && (a.Empty() || b.Empty())) return result;
  if (op == Op::Diff && (a.Empty() || b.Empty())) return a;
  if ((op == Op::Or || op == Op::Xor) && b.Empty()) return a;
  if ((op == Op::Or || op == Op::Xor) && a.Empty()) return b;

  // Every band edge of either region splits the sweep.
  std::vector<int> ys;
  ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
  for (const RECT& r : a.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT& r : b.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<Interval> ia, ib, out;
  std::size_t pa = 0, pb = 0, lastBand = 0;
  // Between two neighbouring edges neither region changes its intervals, so one x sweep serves the
  // whole slab. Regions spanning y 0 to 10 and 5 to 15 give slabs 0 to 5, 5 to 10 and 10 to 15,
  // and And keeps only the middle one.
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    int y0 = ys[k], y1 = ys[k + 1];
    while (pa < a.rects_.size() && a.rects_[pa].bottom <= y0) ++pa;
    while (pb < b.rects_.size() && b.rects_[pb].bottom <= y0) ++pb;
    // pa and pb only move forward, past the bands that end at or above y0, so each now points at
    // the band covering y0 or the next one below.
    BandIntervals(a.rects_, pa, y0, ia);
    BandIntervals(b.rects_, pb, y0, ib);
    if (ia.empty() && ib.empty()) continue;
    CombineIntervals(ia, ib, op, out);
    // Joins slabs that were split by an edge which made no difference to the result.
    AppendBand(result.rects_, lastBand, y0, y1, out);
  }
  return result;
}

Region Region::Intersect(const RECT& r) const {
  Region clip(r);
  return Combine(*this, clip, Op::And);
}

}  // namespace win32::gdi
