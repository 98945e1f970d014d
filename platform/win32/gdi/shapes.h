// Geometry to spans: polygons (both fill rules), ellipses, rounded rectangles, lines and
// wide strokes, all in device pixels. `limit` bounds the rows and columns produced, so that
// shapes far larger than the surface cost only what is visible.
#pragma once

#include <vector>

#include "platform/win32/gdi/region.h"

namespace win32::gdi {

// Pixel (x, y) is inside when its centre (x + 0.5, y + 0.5) is, by the fill rule.
void PolygonSpans(const std::vector<std::vector<POINT>>& polygons, bool winding, const RECT& limit,
                  std::vector<Span>& out);
// Ellipse filling the rectangle (pixels left .. right - 1).
void EllipseSpans(const RECT& r, const RECT& limit, std::vector<Span>& out);
// Rounded rectangle whose corners are quarters of a w x h ellipse.
void RoundRectSpans(const RECT& r, int w, int h, const RECT& limit, std::vector<Span>& out);
// Pixels of `outer` not in `inner` (both one sorted span per row at most, as the shapes above).
void SubtractSpans(const std::vector<Span>& outer, const std::vector<Span>& inner, std::vector<Span>& out);

// Pixels of a one-pixel line from a to b, b excluded. `dashes` (on, off, on, off ... lengths)
// may be empty for a solid line; `dashPos` carries the position in the pattern across calls.
// Pixels in the gaps go to `gaps` when it is given.
void LineSpans(POINT a, POINT b, const RECT& limit, const std::vector<int>& dashes, int& dashPos,
               std::vector<Span>& out, std::vector<Span>* gaps);
// Outline of a wide line through the points, with round joins and ends.
void WideStrokeSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit,
                     std::vector<Span>& out);

// Dash pattern of a cosmetic pen style (empty for solid).
const std::vector<int>& DashPattern(unsigned style);

}  // namespace win32::gdi
