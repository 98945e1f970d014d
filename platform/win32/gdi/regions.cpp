// The region calls: construction, algebra, tests and painting.
#include <algorithm>

#include "platform/win32/gdi/raster.h"
#include "platform/win32/gdi/shapes.h"

namespace win32::gdi {

namespace {

// Stands in for a surface limit, since a region belongs to no surface: rows and columns from
// -134217728 to 134217727 pass through the span builders unclipped.
constexpr RECT kNoLimit{-(1 << 27), -(1 << 27), 1 << 27, 1 << 27};

HRGN NewRegion(Region r) {
  auto o = std::make_unique<RegionObj>();
  o->rgn = std::move(r);
  return AddObject(std::move(o));
}

HRGN NewRegion(std::vector<Span> spans) {
  Region r;
  r.SetSpans(std::move(spans));
  return NewRegion(std::move(r));
}

// Corners may come in either order; l=10, t=5, r=2, b=9 gives {2, 5, 10, 9}, so left <= right and
// top <= bottom hold for the result.
RECT Normalised(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// A region given in logical coordinates, in device pixels.
Region ToDeviceRegion(const DC& dc, const Region& r) {
  POINT o = ToDevice(dc, POINT{0, 0});
  POINT one = ToDevice(dc, POINT{1, 1});
  if (one.x - o.x == 1 && one.y - o.y == 1 && IsIdentityMapping(dc)) return r;
  const DCState& s = dc.s;
  bool translation = s.mapMode != MM_ANISOTROPIC ||
                     (s.windowExt.cx == s.viewportExt.cx && s.windowExt.cy == s.viewportExt.cy);
  if (translation) {
    // A translation moves every rectangle alike, so one shift by the device position of logical
    // (0, 0) is enough and nothing has to be recombined.
    Region out = r;
    out.Offset(o.x, o.y);
    return out;
  }
  Region out;
  // Scaling can round neighbouring edges together or collapse a rectangle, so each one is merged
  // by union instead of being appended to the list as it is.
  for (const RECT& rc : r.Rects())
    out = Region::Combine(out, Region(ToDeviceRect(dc, rc.left, rc.top, rc.right, rc.bottom)), Region::Op::Or);
  return out;
}

// Shared body of FillRgn, PaintRgn and InvertRgn. An unknown DC or region fails, but a DC without
// a drawable target counts as success with nothing painted.
bool PaintRegionWith(HDC hdc, HRGN region, HBRUSH brush, bool useRop2, bool invert) {
  DC* dc = FindDC(hdc);
  RegionObj* r = FindRegion(region);
  if (!dc || !r) return false;
  Target t;
  if (!MakeTarget(*dc, t)) return true;
  Paint paint;
  if (invert) {
    // Raster operation 0x55 inverts the destination and reads no pattern, which is why InvertRgn
    // can pass a null brush and BrushPaint is skipped.
    paint.rop = 0x55;
  } else {
    std::uint8_t rop = useRop2 ? Rop2ToRop3(dc->s.rop2) : 0xF0;
    // When no paint can be made from the brush, FillRgn (useRop2 false) reports failure while
    // PaintRgn still reports success.
    if (!BrushPaint(*dc, *t.surface, brush, rop, paint)) return !useRop2 ? false : true;
  }
  PaintRegion(t, paint, ToDeviceRegion(*dc, r->rgn));
  return true;
}

}  // namespace

}  // namespace win32::gdi

namespace win32 {

using namespace gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(Region(Normalised(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
  if (!points || !counts || polygons <= 0) return nullptr;
  std::vector<std::vector<POINT>> polys;
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    // Counts cut one flat point array into polygons: {3, 4} takes points 0 to 2, then 3 to 6. A
    // negative count would make an invalid range and move p backwards, so the whole call is
    // refused.
    if (counts[i] < 0) return nullptr;
    polys.emplace_back(p, p + counts[i]);
    p += counts[i];
  }
  std::vector<Span> spans;
  // Any fillMode other than WINDING is filled by the even-odd rule.
  PolygonSpans(polys, fillMode == WINDING, kNoLimit, spans);
  return NewRegion(std::move(spans));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  INT counts[1] = {count};
  return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  std::vector<Span> spans;
  RoundRectSpans(Normalised(left, top, right, bottom), width, height, kNoLimit, spans);
  return NewRegion(std::move(spans));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  std::vector<Span> spans;
  EllipseSpans(Normalised(left, top, right, bottom), kNoLimit, spans);
  return NewRegion(std::move(spans));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  RegionObj* r = FindRegion(region);
  if (!r) return FALSE;
  r->rgn.SetRect(Normalised(left, top, right, bottom));
  return TRUE;
}

// The destination may also be a source: Combine builds a separate result from both inputs before
// it is assigned. The return value is the complexity of the new region, or ERROR with the
// destination unchanged.
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
  RegionObj* d = FindRegion(dest);
  RegionObj* a = FindRegion(source1);
  if (!d || !a) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = a->rgn;
    return d->rgn.Complexity();
  }
  // Looked up only after the RGN_COPY case, so a copy may pass any handle as source2.
  RegionObj* b = FindRegion(source2);
  if (!b) return ERROR;
  Region::Op op;
  switch (mode) {
    case RGN_AND: op = Region::Op::And; break;
    case RGN_OR: op = Region::Op::Or; break;
    case RGN_XOR: op = Region::Op::Xor; break;
    case RGN_DIFF: op = Region::Op::Diff; break;
    default: return ERROR;
  }
  d->rgn = Region::Combine(a->rgn, b->rgn, op);
  return d->rgn.Complexity();
}

int OffsetRgn(HRGN region, int dx, int dy) {
  RegionObj* r = FindRegion(region);
  if (!r) return ERROR;
  r->rgn.Offset(dx, dy);
  return r->rgn.Complexity();
}

int GetRgnBox(HRGN region, LPRECT rect) {
  RegionObj* r = FindRegion(region);
  if (!r || !rect) return ERROR;
  *rect = r->rgn.Box();
  return r->rgn.Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RegionObj* r = FindRegion(region);
  return r && r->rgn.Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  RegionObj* r = FindRegion(region);
  if (!r || !rect) return FALSE;
  return r->rgn.Intersects(Normalised(rect->left, rect->top, rect->right, rect->bottom));
}

BOOL EqualRgn(HRGN a, HRGN b) {
  RegionObj* ra = FindRegion(a);
  RegionObj* rb = FindRegion(b);
  if (!ra || !rb) return ERROR;
  return ra->rgn == rb->rgn;
}

// Returns the full rectangle count even when fewer are copied, so a caller can pass null rects to
// learn the size and then call again with a large enough array.
int GetRegionRects(HRGN region, RECT* rects, int max) {
  RegionObj* r = FindRegion(region);
  if (!r) return 0;
  const auto& list = r->rgn.Rects();
  for (int i = 0; rects && i < max && i < static_cast<int>(list.size()); ++i) rects[i] = list[static_cast<std::size_t>(i)];
  return static_cast<int>(list.size());
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) { return PaintRegionWith(hdc, region, brush, false, false); }

BOOL PaintRgn(HDC hdc, HRGN region) {
  DC* dc = FindDC(hdc);
  if (!dc) return FALSE;
  return PaintRegionWith(hdc, region, dc->s.brush, true, false);
}

BOOL InvertRgn(HDC hdc, HRGN region) { return PaintRegionWith(hdc, region, nullptr, false, true); }

// Paints the pixels of the region lying within width columns or height rows of its outside: an
// eroded copy is built from shifted copies, then subtracted.
BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
  DC* dc = FindDC(hdc);
  RegionObj* r = FindRegion(region);
  if (!dc || !r || width <= 0 || height <= 0) return FALSE;
  Target t;
  if (!MakeTarget(*dc, t)) return TRUE;
  Paint paint;
  if (!BrushPaint(*dc, *t.surface, brush, 0xF0, paint)) return FALSE;
  Region rgn = ToDeviceRegion(*dc, r->rgn);
  // A frame that scales to less than one device pixel is still drawn one pixel thick.
  int w = std::max(1, ScaleWidth(*dc, width)), h = std::max(1, ScaleHeight(*dc, height));
  // The frame is what erosion by w columns and h rows takes away.
  Region inner = rgn;
  // A pixel stays in inner only if its neighbours up to w columns away on both sides are in the
  // region. For columns 0..9 and w = 2, columns 2..7 stay, so the frame is 0, 1, 8 and 9. Trying
  // each k matters: a single shift by w would jump over a hole narrower than w.
  for (int k = 1; k <= w; ++k) {
    Region a = rgn, b = rgn;
    a.Offset(k, 0);
    b.Offset(-k, 0);
    inner = Region::Combine(Region::Combine(inner, a, Region::Op::And), b, Region::Op::And);
  }
  for (int k = 1; k <= h; ++k) {
    // The shifted copies start from rgn, not from the shrinking inner, so k remains the true
    // distance in rows.
    Region a = rgn, b = rgn;
    a.Offset(0, k);
    b.Offset(0, -k);
    inner = Region::Combine(Region::Combine(inner, a, Region::Op::And), b, Region::Op::And);
  }
  PaintRegion(t, paint, Region::Combine(rgn, inner, Region::Op::Diff));
  return TRUE;
}

}  // namespace win32
