// The window manager's own regions: update areas and visible areas are kept here as banded
// rectangle lists and handed to the GDI as region handles only at the API boundary.
#pragma once

#include <vector>

#include "platform/win32/types.h"

namespace win32::user {

// Canonical banded form: rectangles sorted by top then left; those of one band share top and
// bottom and never touch; adjacent bands with the same spans are merged.
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Box() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  bool Contains(POINT p) const;
  bool Intersects(const RECT& r) const;
  void Offset(int dx, int dy);
  void Clear() { rects_.clear(); }
  bool operator==(const Region& other) const;

  Region& operator|=(const Region& other);
  Region& operator&=(const Region& other);
  Region& operator-=(const Region& other);
  Region& operator|=(const RECT& r) { return *this |= Region(r); }
  Region& operator&=(const RECT& r);
  Region& operator-=(const RECT& r) { return *this -= Region(r); }
  Region operator|(const Region& o) const { Region r = *this; r |= o; return r; }
  Region operator&(const Region& o) const { Region r = *this; r &= o; return r; }
  Region operator-(const Region& o) const { Region r = *this; r -= o; return r; }
  Region operator&(const RECT& o) const { Region r = *this; r &= o; return r; }
  Region operator-(const RECT& o) const { Region r = *this; r -= o; return r; }

  // Builds the region from a list of rectangles in any order (overlaps allowed).
  static Region FromRects(const RECT* rects, int count);

 private:
  enum class Op { Or, And, Diff };
  struct BandState {
    std::size_t start = 0;  // first rectangle of the last band
    std::size_t count = 0;
    LONG bottom = 0;
  };
  static Region Combine(const Region& a, const Region& b, Op op);
  void AppendBand(LONG top, LONG bottom, const std::vector<LONG>& edges, BandState& state);
  std::vector<RECT> rects_;
};

// Rectangle helpers.
inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
inline RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace win32::user
