// Lines, shapes, fills and single pixels.
#include <algorithm>

#include "platform/win32/gdi/raster.h"
#include "platform/win32/gdi/shapes.h"

namespace win32::gdi {

namespace {

// One drawing call's context: the target and the device-space limit of what can be seen.
struct Ctx {
  DC* dc = nullptr;
  // Filled by MakeTarget in Begin, and meaningful only after Begin has returned true.
  Target target;
  // Used by the span builders to skip rows that cannot be seen.
  RECT limit{0, 0, 0, 0};
};

// False means there is nothing to draw on: either the DC is null or MakeTarget refused it. The
// public calls test FindDC first, so they can return FALSE for a bad handle and TRUE for a DC that
// merely has no target.
bool Begin(DC* dc, Ctx& c) {
  c.dc = dc;
  if (!c.dc || !MakeTarget(*c.dc, c.target)) return false;
  const RECT box = c.target.clip->Box();
  const int dx = c.dc->origin.x, dy = c.dc->origin.y;
  // The clip box is moved back by the DC origin so it can be compared with the points ToDevice
  // yields. With an origin of x = 100 and a box starting at 120, the limit starts at 20.
  c.limit = RECT{box.left - dx, box.top - dy, box.right - dx, box.bottom - dy};
  return true;
}

bool Begin(HDC hdc, Ctx& c) { return Begin(FindDC(hdc), c); }

struct PenInfo {
  // Stays true for a missing pen as well as for PS_NULL, so callers have one test for "no
  // outline".
  bool null = true;
  UINT style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

PenInfo CurrentPen(const DC& dc) {
  PenInfo p;
  const PenObj* pen = FindPen(dc.s.pen);
  if (!pen || pen->style == PS_NULL) return p;
  p.null = false;
  p.style = pen->style;
  p.color = pen->color;
  // A pen of width 0, or one scaled down to nothing, still draws one pixel wide.
  p.width = std::max(1, ScaleWidth(dc, pen->width));
  return p;
}

// The empty check keeps PaintSpans from being handed a zero count.
void FillSpansWith(Ctx& c, const Paint& paint, const std::vector<Span>& spans) {
  if (!spans.empty()) PaintSpans(c.target, paint, spans.data(), spans.size());
}

// Returns false when the current brush gives nothing to paint; callers then skip the interior and
// still draw the outline.
bool BrushFill(Ctx& c, Paint& paint) {
  return BrushPaint(*c.dc, *c.target.surface, c.dc->s.brush, Rop2ToRop3(c.dc->s.rop2), paint);
}

void PenPaint(Ctx& c, const PenInfo& pen, Paint& paint) {
  SolidPaint(*c.dc, *c.target.surface, pen.color, Rop2ToRop3(c.dc->s.rop2), paint);
}

// Draws the path (device points) with the current pen.
void Stroke(Ctx& c, const POINT* pts, std::size_t n, bool closed, int& dashPos) {
  PenInfo pen = CurrentPen(*c.dc);
  if (pen.null || n < 2) return;
  Paint paint;
  PenPaint(c, pen, paint);
  // Kept between calls: a wire frame strokes many short lines one call each, and
  // a fresh buffer for each cost more than drawing the line. Nothing drawn here
  // calls back into the stroker.
  static std::vector<Span> spans;
  // The buffer is static, so spans from the previous stroke must go first or they would be painted
  // again.
  spans.clear();
  // Pens wider than one pixel take this branch before any dash pattern is looked up, so they are
  // stroked unbroken.
  if (pen.width > 1) {
    WideStrokeSpans(std::vector<POINT>(pts, pts + n), closed, pen.width, c.limit, spans);
    FillSpansWith(c, paint, spans);
    return;
  }
  const std::vector<int>& dashes = pen.style == PS_INSIDEFRAME ? DashPattern(0) : DashPattern(pen.style);
  std::vector<Span> gaps;
  // Gaps are collected only for a dashed pen in OPAQUE mode; otherwise a null pointer is passed
  // and whatever lies between the dashes is left alone.
  bool opaqueGaps = !dashes.empty() && c.dc->s.bkMode == OPAQUE;
  // A closed path has one more segment, back to its first point. Four points give four segments
  // when closed, the last joining pts[3] to pts[(3 + 1) % 4] = pts[0], and three when open.
  std::size_t segments = closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i)
    LineSpans(pts[i], pts[(i + 1) % n], c.limit, dashes, dashPos, spans, opaqueGaps ? &gaps : nullptr);
  FillSpansWith(c, paint, spans);
  if (opaqueGaps && !gaps.empty()) {
    Paint back;
    SolidPaint(*c.dc, *c.target.surface, c.dc->s.bkColor, Rop2ToRop3(c.dc->s.rop2), back);
    FillSpansWith(c, back, gaps);
  }
}

void Stroke(Ctx& c, const std::vector<POINT>& pts, bool closed, int& dashPos) {
  Stroke(c, pts.data(), pts.size(), closed, dashPos);
}

// Spans of `outer` minus `inner` for two rectangles.
void RectFrameSpans(const RECT& outer, const RECT& inner, const RECT& limit, std::vector<Span>& out) {
  int y0 = std::max(outer.top, limit.top), y1 = std::min(outer.bottom, limit.bottom);
  bool hasInner = inner.left < inner.right && inner.top < inner.bottom;
  for (int y = y0; y < y1; ++y) {
    if (hasInner && y >= inner.top && y < inner.bottom) {
      out.push_back(Span{y, outer.left, inner.left});
      out.push_back(Span{y, inner.right, outer.right});
    } else {
      out.push_back(Span{y, outer.left, outer.right});
    }
  }
}

// Can return an inverted rectangle when d is more than half the size; callers or RectFrameSpans
// test for that.
RECT Inset(RECT r, int d) {
  r.left += d;
  r.top += d;
  r.right -= d;
  r.bottom -= d;
  return r;
}

// Rectangle a shape's outline fills for a pen: the rectangle itself, grown for wide pens
// centred on the outline.
RECT OuterRect(const RECT& r, const PenInfo& pen) {
  if (pen.style == PS_INSIDEFRAME || pen.width <= 1) return r;
  // For an even width the extra pixel goes right and down. Width 4 on a 10..20 rectangle gives
  // 9..22, and insetting that by 4 leaves 13..18, so the left band covers columns 9 to 12 around
  // column 10.
  int before = (pen.width - 1) / 2, after = pen.width / 2;
  return RECT{r.left - before, r.top - before, r.right + after, r.bottom + after};
}

enum class ShapeKind { Rect, Ellipse, RoundRect };

// cw and ch matter only for RoundRect. The spans are appended, so the caller supplies an empty
// vector.
void ShapeSpans(ShapeKind kind, const RECT& r, int cw, int ch, const RECT& limit, std::vector<Span>& out) {
  switch (kind) {
    case ShapeKind::Rect:
      for (int y = std::max(r.top, limit.top); y < std::min(r.bottom, limit.bottom); ++y)
        if (r.left < r.right) out.push_back(Span{y, r.left, r.right});
      break;
    case ShapeKind::Ellipse: EllipseSpans(r, limit, out); break;
    case ShapeKind::RoundRect: RoundRectSpans(r, cw, ch, limit, out); break;
  }
}

// Works in three ways: fill only for a null pen, a stroked path for a thin dashed rectangle, and
// otherwise a ring made by taking an inner shape from an outer one. A good handle with no drawable
// target counts as success.
BOOL DrawShape(HDC hdc, ShapeKind kind, int left, int top, int right, int bottom, int cornerW, int cornerH) {
  Ctx c;
  if (!FindDC(hdc)) return FALSE;
  if (!Begin(hdc, c)) return TRUE;
  RECT r = ToDeviceRect(*c.dc, left, top, right, bottom);
  int cw = ScaleWidth(*c.dc, cornerW), ch = ScaleHeight(*c.dc, cornerH);
  PenInfo pen = CurrentPen(*c.dc);
  Paint fill;
  bool hasFill = BrushFill(c, fill);
  if (pen.null) {
    if (!hasFill) return TRUE;
    // Without an outline the shape loses its last column and row: a rectangle from 10 to 20 fills
    // columns 10 to 18.
    RECT f{r.left, r.top, r.right - 1, r.bottom - 1};
    if (kind == ShapeKind::Rect) {
      PaintRect(c.target, fill, f);
    } else {
      std::vector<Span> spans;
      ShapeSpans(kind, f, cw, ch, c.limit, spans);
      FillSpansWith(c, fill, spans);
    }
    return TRUE;
  }
  const std::vector<int>& dashes = DashPattern(pen.style);
  if (!dashes.empty() && pen.width == 1 && kind == ShapeKind::Rect) {
    // Styled outlines follow the path.
    if (hasFill) PaintRect(c.target, fill, Inset(r, 1));
    // Without at least one pixel each way, the corner points below would cross over.
    if (r.right - r.left < 1 || r.bottom - r.top < 1) return TRUE;
    int dashPos = 0;
    // Right and bottom are exclusive, so the path runs through right - 1 and bottom - 1; for
    // 10..20 the vertical sides lie on columns 10 and 19.
    std::vector<POINT> path{{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
    Stroke(c, path, true, dashPos);
    return TRUE;
  }
  RECT outer = OuterRect(r, pen);
  // May come out empty when the pen is thicker than the shape. The brush is then skipped and the
  // pen covers the whole outer rectangle.
  RECT inner = Inset(outer, pen.width);
  Paint penPaint;
  PenPaint(c, pen, penPaint);
  if (kind == ShapeKind::Rect) {
    if (hasFill && inner.left < inner.right && inner.top < inner.bottom) PaintRect(c.target, fill, inner);
    std::vector<Span> frame;
    RectFrameSpans(outer, inner, c.limit, frame);
    FillSpansWith(c, penPaint, frame);
    return TRUE;
  }
  std::vector<Span> outerSpans, innerSpans, frame;
  ShapeSpans(kind, outer, cw, ch, c.limit, outerSpans);
  // The inner corner ellipse shrinks by the pen width on both sides to keep the band even: a
  // corner width of 10 with a pen of 2 becomes 6.
  ShapeSpans(kind, inner, cw - 2 * pen.width, ch - 2 * pen.width, c.limit, innerSpans);
  if (hasFill) FillSpansWith(c, fill, innerSpans);
  // Brush and pen get separate pixels. This matters for mixing raster operations, where painting a
  // pixel twice would give a different result.
  SubtractSpans(outerSpans, innerSpans, frame);
  FillSpansWith(c, penPaint, frame);
  return TRUE;
}

std::vector<POINT> DevicePoints(const DC& dc, const POINT* pts, int count) {
  std::vector<POINT> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = ToDevice(dc, pts[i]);
  return out;
}

// Arguments are checked before Begin, so bad counts fail even when nothing would be visible. The
// points of all polygons lie end to end in one array.
BOOL DrawPolygons(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  Ctx c;
  if (!FindDC(hdc) || !points || !counts || polygons <= 0) return FALSE;
  int total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  if (!Begin(hdc, c)) return TRUE;
  std::vector<std::vector<POINT>> polys;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    polys.push_back(DevicePoints(*c.dc, p, counts[i]));
    p += counts[i];
  }
  Paint fill;
  if (BrushFill(c, fill)) {
    std::vector<Span> spans;
    // All polygons go into one fill, so the fill mode can turn overlaps into holes; filling them
    // one by one would cover those holes.
    PolygonSpans(polys, c.dc->s.polyFillMode == WINDING, c.limit, spans);
    FillSpansWith(c, fill, spans);
  }
  for (const auto& poly : polys) {
    // The dash pattern starts afresh for each polygon.
    int dashPos = 0;
    Stroke(c, poly, true, dashPos);
  }
  return TRUE;
}

}  // namespace

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

// The position is kept in logical units and converted only when a line is drawn, so a later
// mapping change affects where that line starts.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.position;
  dc->s.position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  POINT from = dc->s.position;
  // The position moves before Begin is tried, so a line that cannot be drawn still sets the start
  // of the next one.
  dc->s.position = POINT{x, y};
  Ctx c;
  if (!Begin(dc, c)) return TRUE;
  int dashPos = 0;
  const POINT line[2] = {ToDevice(*dc, from), ToDevice(*dc, POINT{x, y})};
  Stroke(c, line, 2, false, dashPos);
  return TRUE;
}

// Neither reads nor changes the current position, unlike LineTo.
BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!FindDC(hdc) || !points || count < 2) return FALSE;
  Ctx c;
  if (!Begin(hdc, c)) return TRUE;
  int dashPos = 0;
  Stroke(c, DevicePoints(*c.dc, points, count), false, dashPos);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  INT counts[1] = {count};
  return DrawPolygons(hdc, points, counts, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  return DrawPolygons(hdc, points, counts, polygons);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return DrawShape(hdc, ShapeKind::Rect, left, top, right, bottom, 0, 0);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return DrawShape(hdc, ShapeKind::RoundRect, left, top, right, bottom, width, height);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return DrawShape(hdc, ShapeKind::Ellipse, left, top, right, bottom, 0, 0);
}

// Writes the pixel directly, without the DC's raster operation. A point that is not visible gives
// CLR_INVALID and changes nothing.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DC* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p;
  if (!VisiblePoint(*dc, x, y, p)) return CLR_INVALID;
  Surface& s = *dc->surface;
  std::uint32_t pixel = PixelFromRgb(s, ColorToRgb(ResolveColor(*dc, color)));
  WritePixel(s, p.x, p.y, pixel);
  s.MarkDirty(RECT{p.x, p.y, p.x + 1, p.y + 1});
  // Returns the colour as read back from the stored pixel value, which can differ from the one
  // asked for when the surface has fewer colours.
  return RgbToColor(RgbFromPixel(s, pixel));
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC* dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p;
  if (!VisiblePoint(*dc, x, y, p)) return CLR_INVALID;
  return RgbToColor(RgbFromPixel(*dc->surface, ReadPixel(*dc->surface, p.x, p.y)));
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect || !FindDC(hdc)) return FALSE;
  Ctx c;
  if (!Begin(hdc, c)) return TRUE;
  Paint paint;
  // 0xF0 is the raster code for a plain pattern copy, so the DC's own drawing mode has no effect
  // here.
  if (!BrushPaint(*c.dc, *c.target.surface, brush, 0xF0, paint)) return FALSE;
  PaintRect(c.target, paint, ToDeviceRect(*c.dc, rect->left, rect->top, rect->right, rect->bottom));
  return TRUE;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (!rect || !FindDC(hdc)) return FALSE;
  Ctx c;
  if (!Begin(hdc, c)) return TRUE;
  Paint paint;
  if (!BrushPaint(*c.dc, *c.target.surface, brush, 0xF0, paint)) return FALSE;
  RECT r = ToDeviceRect(*c.dc, rect->left, rect->top, rect->right, rect->bottom);
  // Stops an empty rectangle before Inset and the frame code see it.
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  std::vector<Span> spans;
  RectFrameSpans(r, Inset(r, 1), c.limit, spans);
  FillSpansWith(c, paint, spans);
  return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect || !FindDC(hdc)) return FALSE;
  Ctx c;
  if (!Begin(hdc, c)) return TRUE;
  Paint paint;
  // 0x55 inverts the destination and uses no pattern, so no brush has to be set up.
  paint.rop = 0x55;
  PaintRect(c.target, paint, ToDeviceRect(*c.dc, rect->left, rect->top, rect->right, rect->bottom));
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  if (!FindDC(hdc)) return FALSE;
  // The ternary raster code sits in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0.
  auto code = static_cast<std::uint8_t>(rop >> 16);
  // There is no source bitmap in this call, so codes that read one, such as 0xCC for SRCCOPY, are
  // refused.
  if (RopUsesSource(code)) return FALSE;
  Ctx c;
  if (!Begin(hdc, c)) return TRUE;
  Paint paint;
  // The brush is resolved only when the code reads it. Codes such as BLACKNESS therefore work even
  // with a null brush selected, while a pattern code with nothing to paint succeeds without
  // drawing.
  if (RopUsesPattern(code)) {
    if (!BrushPaint(*c.dc, *c.target.surface, c.dc->s.brush, code, paint)) return TRUE;
  } else {
    paint.rop = code;
  }
  PaintRect(c.target, paint, ToDeviceRect(*c.dc, x, y, x + width, y + height));
  return TRUE;
}

}  // namespace win32
