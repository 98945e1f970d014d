/*
 * Set arithmetic on areas made of rectangles, done by a sweep over horizontal bands. The union,
 * intersection and difference operators settle the empty cases themselves and hand the rest to
 * Combine, which cuts both inputs at their horizontal edges, works out the spans of each strip and
 * passes them to AppendBand. AppendBand joins a strip to the band above when the two match, and
 * that keeps the result canonical. The queries lean on this form: they stop early on the
 * top-to-bottom order, and equality is a plain comparison of lists.
 */
#include "platform/win32/user/region.h"

#include <algorithm>

#include "platform/win32/gdi.h"

namespace win32::user {
namespace {

// A half-open horizontal run: left is inside, right is the first pixel outside.
struct Span {
  LONG left;
  LONG right;
};

// The spans of the band of `rects` (canonical) that covers [y0, y1), advancing `index` past
// bands that end at or before y0.
void BandSpans(const std::vector<RECT>& rects, std::size_t& index, LONG y0, std::vector<Span>& out) {
  // The index moves forward only, so successive calls must pass rows that do not go up.
  out.clear();
  while (index < rects.size() && rects[index].bottom <= y0) ++index;
  // The scan uses its own counter because a tall band can cover several strips and must be found
  // again for the next one.
  for (std::size_t i = index; i < rects.size() && rects[i].top <= y0; ++i) out.push_back({rects[i].left, rects[i].right});
}

}  // namespace

Region::Region(const RECT& r) {
  if (!RectEmpty(r)) rects_.push_back(r);
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  // The front rectangle already has the smallest top because of the sort order, so the loop leaves
  // top alone.
  RECT box = rects_.front();
  for (const RECT& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

int Region::Complexity() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::Contains(POINT p) const {
  for (const RECT& r : rects_) {
    if (r.top > p.y) break;
    if (user::Contains(r, p)) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& rect) const {
  if (RectEmpty(rect)) return false;
  for (const RECT& r : rects_) {
    if (r.top >= rect.bottom) break;
    if (!RectEmpty(Intersect(r, rect))) return true;
  }
  return false;
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) r = user::Offset(r, dx, dy);
}

// Equal areas have equal lists in canonical form, so comparing rectangle by rectangle is enough.
bool Region::operator==(const Region& other) const {
  if (rects_.size() != other.rects_.size()) return false;
  for (std::size_t i = 0; i < rects_.size(); ++i)
    if (!SameRect(rects_[i], other.rects_[i])) return false;
  return true;
}

Region& Region::operator|=(const Region& other) {
  if (other.Empty()) return *this;
  if (Empty()) return *this = other;
  return *this = Combine(*this, other, Op::Or);
}

Region& Region::operator&=(const Region& other) {
  if (Empty() || other.Empty()) {
    rects_.clear();
    return *this;
  }
  return *this = Combine(*this, other, Op::And);
}

Region& Region::operator-=(const Region& other) {
  if (Empty() || other.Empty()) return *this;
  // Nothing can be cut away when the bounding boxes do not meet, which saves the sweep.
  if (RectEmpty(Intersect(Box(), other.Box()))) return *this;
  return *this = Combine(*this, other, Op::Diff);
}

Region& Region::operator&=(const RECT& clip) {
  if (RectEmpty(clip)) {
    rects_.clear();
    return *this;
  }
  // Clipping a canonical region to a rectangle keeps it canonical except for bands that
  // become equal; a full combine settles that.
  return *this &= Region(clip);
}

Region Region::FromRects(const RECT* rects, int count) {
  Region result;
  for (int i = 0; i < count; ++i) result |= Region(rects[i]);
  return result;
}

void Region::AppendBand(LONG top, LONG bottom, const std::vector<LONG>& edges, BandState& st) {
  // edges: left, right pairs of one band, sorted and not touching.
  std::size_t n = edges.size() / 2;
  // Merging needs the previous band to end exactly where this one starts and to have the same
  // spans. For example, 0..5 on rows 0..10 followed by 0..5 on rows 10..20 becomes one rectangle
  // on rows 0..20.
  bool merge = !rects_.empty() && st.bottom == top && st.count == n;
  for (std::size_t k = 0; merge && k < n; ++k)
    merge = rects_[st.start + k].left == edges[2 * k] && rects_[st.start + k].right == edges[2 * k + 1];
  if (merge) {
    for (std::size_t k = st.start; k < rects_.size(); ++k) rects_[k].bottom = bottom;
  } else {
    st.start = rects_.size();
    st.count = n;
    for (std::size_t k = 0; k < n; ++k) rects_.push_back(RECT{edges[2 * k], top, edges[2 * k + 1], bottom});
  }
  st.bottom = bottom;
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  // Only the rows where the second region lies need a sweep when subtracting or intersecting;
  // the first region's bands above and below it pass through (or drop out) whole.
  const std::vector<RECT>& ra = a.rects_;
  std::size_t first = 0, last = ra.size();
  if (op != Op::Or) {
    // Reading front and back requires a non-empty second region; the operators return before
    // calling here otherwise.
    LONG lo = b.rects_.front().top, hi = b.rects_.back().bottom;
    while (first < ra.size() && ra[first].bottom <= lo) ++first;
    while (last > first && ra[last - 1].top >= hi) --last;
  }
  Region out;
  out.rects_.reserve(ra.size() + b.rects_.size() + 8);
  BandState st;
  std::vector<LONG> edges;
  // Copied bands also go through AppendBand, so the band state stays current and a swept strip can
  // still merge with a copied neighbour.
  auto copyBands = [&](std::size_t from, std::size_t to) {
    std::size_t k = from;
    while (k < to) {
      std::size_t end = k;
      edges.clear();
      while (end < to && ra[end].top == ra[k].top) {
        edges.push_back(ra[end].left);
        edges.push_back(ra[end].right);
        ++end;
      }
      out.AppendBand(ra[k].top, ra[k].bottom, edges, st);
      k = end;
    }
  };
  if (op == Op::Diff) copyBands(0, first);

  // No rectangle of the swept part starts or ends between two neighbouring values of ys, so one
  // test per strip holds for its whole height.
  std::vector<LONG> ys;
  ys.reserve((last - first + b.rects_.size()) * 2);
  for (std::size_t k = first; k < last; ++k) {
    ys.push_back(ra[k].top);
    ys.push_back(ra[k].bottom);
  }
  for (const RECT& r : b.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<Span> sa, sb;
  std::vector<LONG> xs;
  std::size_t ia = first, ib = 0;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y0 = ys[i], y1 = ys[i + 1];
    BandSpans(ra, ia, y0, sa);
    // BandSpans knows nothing of last and may have run on into the tail, which copyBands adds
    // later for a difference.
    if (ia >= last) sa.clear();
    else {
      // Spans of bands past the middle belong to the copied tail, not to this sweep.
      std::size_t limit = 0;
      for (std::size_t j = ia; j < last && ra[j].top <= y0; ++j) ++limit;
      sa.resize(limit);
    }
    BandSpans(b.rects_, ib, y0, sb);
    xs.clear();
    for (const Span& sp : sa) {
      xs.push_back(sp.left);
      xs.push_back(sp.right);
    }
    for (const Span& sp : sb) {
      xs.push_back(sp.left);
      xs.push_back(sp.right);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    edges.clear();
    std::size_t ja = 0, jb = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      LONG x0 = xs[k], x1 = xs[k + 1];
      while (ja < sa.size() && sa[ja].right <= x0) ++ja;
      while (jb < sb.size() && sb[jb].right <= x0) ++jb;
      bool inA = ja < sa.size() && sa[ja].left <= x0;
      bool inB = jb < sb.size() && sb[jb].left <= x0;
      bool in = op == Op::Or ? (inA || inB) : op == Op::And ? (inA && inB) : (inA && !inB);
      if (!in) continue;
      // Joining cells that touch keeps the spans of a band apart. A union of 0..10 and 5..15 cuts
      // at 0, 5, 10 and 15, and the three cells grow into the single span 0..15.
      if (!edges.empty() && edges.back() == x0)
        edges.back() = x1;
      else {
        edges.push_back(x0);
        edges.push_back(x1);
      }
    }
    // A strip without spans adds no band, and the gap it leaves stops the bands on either side
    // from merging.
    if (!edges.empty()) out.AppendBand(y0, y1, edges, st);
  }
  if (op == Op::Diff) copyBands(last, ra.size());
  return out;
}

}  // namespace win32::user
