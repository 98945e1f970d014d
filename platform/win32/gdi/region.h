// Regions as canonical y-x banded rectangle lists: bands of rectangles with equal top and
// bottom, sorted by x, never touching within a band, and vertically adjacent bands with equal
// x spans merged. Two regions cover the same pixels exactly when their lists are equal.
#pragma once

#include <vector>

#include "platform/win32/types.h"

namespace win32::gdi {

struct Span {
  int y;
  int x0;  // first pixel
  int x1;  // one past the last pixel
};

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) { SetRect(r); }

  void SetEmpty() { rects_.clear(); }
  void SetRect(const RECT& r);
  // From spans in any order (overlaps allowed).
  void SetSpans(std::vector<Span> spans);

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Box() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;

  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  void Offset(int dx, int dy);
  bool operator==(const Region& other) const;

  enum class Op { And, Or, Xor, Diff };
  static Region Combine(const Region& a, const Region& b, Op op);
  Region Intersect(const RECT& r) const;

  // Index of the first rectangle whose bottom lies below y (the band holding or following y).
  std::size_t BandFor(int y) const;

 private:
  std::vector<RECT> rects_;
};

}  // namespace win32::gdi
