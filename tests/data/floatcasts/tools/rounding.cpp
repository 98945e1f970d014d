// Read by the conversions check, never built: a rounding by the C library.
#include <cmath>
long Nearest(double v) { return std::lround(v); }
