// Reals turned into integers. A real read from a file, typed into a field, set by a slider
// or computed from those may be NaN or beyond any integer: a plain cast of such a value is
// undefined. Every conversion of the program goes through one of these, or is a plain
// cast whose bound is given beside it (buildtools/floatcasts checks the tree for others).
//   ClampToInteger   truncates as a cast does; out of range gives the nearest limit, NaN ifNaN
//   RoundToInteger   the same after rounding half away from zero (as std::lround)
//   ConvertToInteger refuses (answers false, *out untouched) what does not fit, NaN included
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace checkedcasts_detail {

// Whether truncating v gives a value of I. Both bounds are exact in the type compared in.
template <class I, class F>
constexpr bool TruncationFits(F value) {
  static_assert(std::is_integral_v<I> && std::is_floating_point_v<F>);
  using Wide = std::conditional_t<(std::numeric_limits<I>::digits < 53), double, long double>;
  constexpr Wide below = static_cast<Wide>(std::numeric_limits<I>::min()) - 1;
  constexpr Wide above = static_cast<Wide>(std::numeric_limits<I>::max()) + 1;
  const Wide v = static_cast<Wide>(value);
  return v > below && v < above;  // false for NaN
}

}  // namespace checkedcasts_detail

template <class I, class F>
constexpr I ClampToInteger(F value, I ifNaN = 0) {
  if (checkedcasts_detail::TruncationFits<I>(value)) return static_cast<I>(value);  // fits: checked above
  if (value != value) return ifNaN;
  return value < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
}

template <class I, class F>
I RoundToInteger(F value, I ifNaN = 0) {
  return ClampToInteger<I>(std::round(value), ifNaN);
}

template <class I, class F>
constexpr bool ConvertToInteger(F value, I* out) {
  if (!checkedcasts_detail::TruncationFits<I>(value)) return false;
  *out = static_cast<I>(value);  // fits: checked above
  return true;
}
