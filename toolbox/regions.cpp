/*
 * Makes, combines and draws regions, and records them from the application's own line and frame
 * calls. OpenRgn empties a shared accumulator, starts a polygon and swaps the drawing hooks for
 * recorders. Framed shapes are then united with the accumulator at once, while moves and lines add
 * points to the polygon. CloseRgn puts the drawing hooks back and joins both results in the
 * caller's region. There is one accumulator and one recording polygon, so recordings cannot be
 * nested.
 */
#include "toolbox/regions.h"

#include <vector>

#include "toolbox/qdprivate.h"
#include "toolbox/shapes.h"

RgnHandle gRgnAccumulator = nullptr;

namespace {

RgnHandle Accumulator() {
  if (!gRgnAccumulator) gRgnAccumulator = win32::CreateRectRgn(0, 0, 0, 0);
  return gRgnAccumulator;
}

// Unites a shape a recorder made with the accumulator; a shape that could not be made
// unites nothing.
void Unite(RgnHandle shape) {
  if (!shape) return;
  if (RgnHandle acc = Accumulator()) win32::CombineRgn(acc, acc, shape, win32::RGN_OR);
  // The shape belongs to this routine and is deleted even when there is no accumulator to add it
  // to.
  win32::DeleteObject(shape);
}

// Copies the points into the platform's type; count must not exceed the number recorded.
std::vector<win32::POINT> Points(PolyHandle poly, int count) {
  std::vector<win32::POINT> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) points.push_back(win32::POINT{poly->points[i].h, poly->points[i].v});
  return points;
}

}  // namespace

RgnHandle NewRgn() {
  Accumulator();
  return win32::CreateRectRgn(0, 0, 0, 0);
}

void OpenRgn() {
  if (RgnHandle acc = Accumulator()) win32::SetRectRgn(acc, 0, 0, 0, 0);
  // A polygon left from an earlier recording is disposed of before the new one takes its place.
  if (gRecordingPoly) KillPoly(gRecordingPoly);
  PolyHandle poly = NewRecordingPoly();
  // With no polygon to record into, the hooks are left as they were.
  if (!poly) return;
  gRecordingPoly = poly;
  DrawingHooks.MoveTo = RecordRgnMoveTo;
  DrawingHooks.LineTo = RecordRgnLineTo;
  DrawingHooks.FrameRect = RecordRgnRect;
  DrawingHooks.FramePoly = RecordRgnPoly;
  DrawingHooks.FrameRoundRect = RecordRgnRoundRect;
  DrawingHooks.FrameRgn = RecordRgnRgn;
}

win32::BOOL RecordRgnMoveTo(win32::HDC dc, int h, int v, win32::LPPOINT previous) {
  // Moving the context's position draws nothing but keeps it in step with the recorded path.
  if (dc) win32::MoveToEx(dc, h, v, previous);
  return AppendRecordedPoint(h, v) ? win32::TRUE : win32::FALSE;
}

win32::BOOL RecordRgnLineTo(win32::HDC dc, int h, int v) {
  bool appended = AppendRecordedPoint(h, v);
  // A move takes the place of the line, so the position ends where a drawn line would have left
  // it.
  if (dc) win32::MoveToEx(dc, h, v, nullptr);
  return appended ? win32::TRUE : win32::FALSE;
}

void RecordRgnRect(const Rect* rect) {
  if (rect) Unite(win32::CreateRectRgnIndirect(rect));
}

void RecordRgnPoly(PolyHandle poly) {
  // A negative count would turn into a huge size when Points reserves its space.
  if (!poly || !poly->points || poly->polySize <= 0) return;
  std::vector<win32::POINT> points = Points(poly, poly->polySize);
  // Under the alternate rule, areas the outline encloses twice become holes, such as the centre of
  // a five-pointed star.
  Unite(win32::CreatePolygonRgn(points.data(), static_cast<int>(points.size()), win32::ALTERNATE));
}

void RecordRgnRoundRect(const Rect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight) {
  if (rect)
    Unite(win32::CreateRoundRectRgn(rect->left, rect->top, rect->right, rect->bottom, ovalWidth, ovalHeight));
}

void RecordRgnRgn(RgnHandle region) {
  if (!region) return;
  // The region stays the caller's, so it does not go through Unite, which would delete it.
  if (RgnHandle acc = Accumulator()) win32::CombineRgn(acc, acc, region, win32::RGN_OR);
}

void CloseRgn(RgnHandle region) {
  // Comes before the null test so that recording ends even when no region is given.
  InstallNormalDrawingHooks();
  if (!region) return;
  win32::CombineRgn(region, Accumulator(), nullptr, win32::RGN_COPY);
  PolyHandle poly = gRecordingPoly;
  // With fewer than two points no outline was drawn, and the region keeps just the framed shapes.
  if (!poly || !poly->points || poly->polySize < 2) return;
  // The recorded points are one polygon, whatever moves came between them.
  int n = poly->polySize;
  const Point& first = poly->points[0];
  const Point& last = poly->points[n - 1];
  // The platform closes the polygon itself, so a repeated start point is dropped: (0,0), (10,0),
  // (10,10), (0,0) goes on as three points.
  if (last.h == first.h && last.v == first.v) --n;
  std::vector<win32::POINT> points = Points(poly, n);
  // Under the winding rule, unlike in RecordRgnPoly, the centre of a five-pointed star stays
  // filled.
  RgnHandle shape = win32::CreatePolygonRgn(points.data(), n, win32::WINDING);
  if (!shape) return;
  win32::CombineRgn(region, region, shape, win32::RGN_OR);
  win32::DeleteObject(shape);
}

bool EmptyRgn(RgnHandle region) {
  Rect box;
  // A null region counts as empty.
  return !region || win32::GetRgnBox(region, &box) == win32::NULLREGION;
}

void RectRgn(RgnHandle region, const Rect* rect) {
  if (region && rect) win32::SetRectRgn(region, rect->left, rect->top, rect->right, rect->bottom);
}

Rect GetRegionBounds(RgnHandle region) {
  Rect box{0, 0, 0, 0};
  if (region && win32::GetRgnBox(region, &box) == win32::NULLREGION) box = Rect{0, 0, 0, 0};
  return box;
}

void EraseRgn(RgnHandle region) {
  if (!region || !gCurrentPortDC) return;
  // Erasing is filling with the context's current background colour.
  win32::HBRUSH brush = win32::CreateSolidBrush(win32::GetBkColor(gCurrentPortDC));
  win32::FillRgn(gCurrentPortDC, region, brush);
  win32::DeleteObject(brush);
}

void FillRgn(RgnHandle region, const Pattern* pattern) {
  if (!region || !pattern || !gCurrentPortDC) return;
  // The pattern takes its two colours from the context's text and background colours at the time
  // of the fill.
  win32::HBRUSH brush = MakePatternBrush(*pattern);
  if (!brush) return;
  win32::FillRgn(gCurrentPortDC, region, brush);
  win32::DeleteObject(brush);
}

void FillCRgn(RgnHandle region, PixPatHandle pattern) {
  if (!region || !gCurrentPortDC) return;
  win32::HBRUSH brush = MakePixPatBrush(pattern);
  if (!brush) return;
  win32::FillRgn(gCurrentPortDC, region, brush);
  win32::DeleteObject(brush);
}

void FrameRgn(RgnHandle region) {
  if (!region || !gCurrentPortDC) return;
  // A port without a pen block gets a border one pixel wide.
  Point size{1, 1};
  {
    PortLock port(CurrentPort());
    if (port.pen) size = port.pen->pnSize;
  }
  // This brush is borrowed from the context and must not be deleted here.
  win32::HBRUSH fill = win32::GetCurrentObject(gCurrentPortDC, win32::OBJ_BRUSH);
  win32::FrameRgn(gCurrentPortDC, region, fill, size.h, size.v);
}

void DisposeDrawingObject(win32::HGDIOBJ object) {
  // The object must not be selected into a context at this point, or the platform will not delete
  // it.
  if (object) win32::DeleteObject(object);
}
