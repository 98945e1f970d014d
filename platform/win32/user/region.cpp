#include "platform/win32/user/region.h"

#include <algorithm>

#include "platform/win32/gdi.h"

namespace win32::user {
namespace {

struct Span {
  LONG left;
  LONG right;
};

// The spans of the band of `rects` (canonical) that covers [y0, y1), advancing `index` past
// bands that end at or before y0.
void BandSpans(const std::vector<RECT>& rects, std::size_t& index, LONG y0, std::vector<Span>& out) {
  out.clear();
  while (index < rects.size() && rects[index].bottom <= y0) ++index;
  for (std::size_t i = index; i < rects.size() && rects[i].top <= y0; ++i) out.push_back({rects[i].left, rects[i].right});
}

}  // namespace

Region::Region(const RECT& r) {
  if (!RectEmpty(r)) rects_.push_back(r);
}

RECT Region::Box() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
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

Region Region::Combine(const Region& a, const Region& b, Op op) {
  std::vector<LONG> ys;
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

  Region out;
  std::vector<Span> sa, sb, spans, previous;
  std::vector<LONG> xs;
  std::size_t ia = 0, ib = 0;
  std::size_t previousStart = 0;  // index in out.rects_ of the last band emitted
  LONG previousBottom = 0;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y0 = ys[i], y1 = ys[i + 1];
    BandSpans(a.rects_, ia, y0, sa);
    BandSpans(b.rects_, ib, y0, sb);
    // Sweep the x edges of both span lists.
    xs.clear();
    for (const Span& s : sa) {
      xs.push_back(s.left);
      xs.push_back(s.right);
    }
    for (const Span& s : sb) {
      xs.push_back(s.left);
      xs.push_back(s.right);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    spans.clear();
    std::size_t ja = 0, jb = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      LONG x0 = xs[k], x1 = xs[k + 1];
      while (ja < sa.size() && sa[ja].right <= x0) ++ja;
      while (jb < sb.size() && sb[jb].right <= x0) ++jb;
      bool inA = ja < sa.size() && sa[ja].left <= x0;
      bool inB = jb < sb.size() && sb[jb].left <= x0;
      bool in = op == Op::Or ? (inA || inB) : op == Op::And ? (inA && inB) : (inA && !inB);
      if (!in) continue;
      if (!spans.empty() && spans.back().right == x0)
        spans.back().right = x1;
      else
        spans.push_back({x0, x1});
    }
    if (spans.empty()) continue;
    bool merge = !out.rects_.empty() && previousBottom == y0 && previous.size() == spans.size();
    for (std::size_t k = 0; merge && k < spans.size(); ++k)
      merge = previous[k].left == spans[k].left && previous[k].right == spans[k].right;
    if (merge) {
      for (std::size_t k = previousStart; k < out.rects_.size(); ++k) out.rects_[k].bottom = y1;
    } else {
      previousStart = out.rects_.size();
      for (const Span& s : spans) out.rects_.push_back(RECT{s.left, y0, s.right, y1});
      previous = spans;
    }
    previousBottom = y1;
  }
  return out;
}

}  // namespace win32::user
