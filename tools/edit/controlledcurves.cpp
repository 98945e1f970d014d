/*
 * Makes room in the curve work arrays and draws markers, the curve and its control polygon through
 * the Hook pen calls. DrawCurvePolyline projects the points into gCurveScreenPoints and hands over
 * to RedrawStoredCurvePolyline, which can stroke the same line again without projecting.
 */
#include "tools/edit/controlledcurves.h"

#include "tools/edit/quickcurves.h"
#include "views/drawhelpers.h"
#include "views/viewstate.h"

std::int16_t GrowCurveControlPoints(std::int32_t last, std::int32_t n) {
  return GrowCurveArray(gCurveControlPoints, last, n);
}
std::int16_t GrowCurvePolyline(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurvePolyline, last, n); }
std::int16_t GrowTangentHandles(std::int32_t last, std::int32_t n) { return GrowCurveArray(gCurveHandles, last, n); }

void DrawDiamondMarker(std::int32_t h, std::int32_t v, std::int16_t half, bool filled) {
  if (filled) {
    // Row by row, each pixel once, so that drawing it again in the inverting mode erases it.
    for (std::int32_t y = v - half; y <= v + half; ++y) {
      // The half width shrinks by one for each row away from v: half 2 gives 0, 1, 2, 1, 0.
      const std::int32_t w = half - (y < v ? v - y : y - v);
      HookMoveTo(h - w, y);
      HookLineTo(h + w + 1, y);
    }
    return;
  }
  HookMoveTo(h - half, v);
  HookLineTo(h, v - half);
  HookLineTo(h + half, v);
  HookLineTo(h, v + half);
  HookLineTo(h - half, v);
}

void DrawCurvePolyline(std::int16_t window, bool closed) {
  if (gCurvePolyline.last < 0) return;
  // Counts from -1, so a last index of 4 asks for five elements; if that fails, nothing is drawn.
  if (!GrowCurveScreenPoints(-1, gCurvePolyline.last + 1)) return;
  for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) {
    Point p{};
    WorldToWindowPoint(window, &gCurvePolyline[i], &p);
    gCurveScreenPoints[i] = {p.h, p.v};
  }
  gCurveScreenPoints.last = gCurvePolyline.last;
  RedrawStoredCurvePolyline(gCurvePolyline.last, closed);
}

void RedrawStoredCurvePolyline(std::int32_t last, bool closed) {
  // The stored points may not exist yet, since this can be called without a projection before it.
  if (last < 0 || !gCurveScreenPoints.items) return;
  HookMoveTo(gCurveScreenPoints[0].h, gCurveScreenPoints[0].v);
  for (std::int32_t i = 1; i <= last; ++i) HookLineTo(gCurveScreenPoints[i].h, gCurveScreenPoints[i].v);
  if (closed && last > 0) HookLineTo(gCurveScreenPoints[0].h, gCurveScreenPoints[0].v);
}

void DrawControlPolygonSolid(bool closed) {
  const std::int32_t last = gControlMarks.last;
  if (last < 0) return;
  HookMoveTo(gControlMarks[0].h, gControlMarks[0].v);
  for (std::int32_t i = 1; i <= last; ++i) HookLineTo(gControlMarks[i].h, gControlMarks[i].v);
  // With two points the closing line would retrace the only segment, and in an inverting pen mode
  // wipe it out.
  if (closed && last > 1) HookLineTo(gControlMarks[0].h, gControlMarks[0].v);
}
