/*
 * Draws the feedback of the curve editor in inverting mode, so that a second identical drawing
 * removes the first. World positions of marks and section points are projected into stored window
 * positions, and the drawing functions read those; erasing therefore has to happen before the next
 * projection overwrites them. DrawCurveControls and DrawCurveControlsRange choose between knots,
 * control marks, polygon and pair lines for a curve type, for the whole curve or for an index
 * range that may wrap on a closed curve. UpdateWithFeedback restores the feedback after a window
 * update.
 */
#include "tools/edit/curvedraw.h"

#include <cstdlib>

#include "model/cmesh.h"
#include "model/objects.h"
#include "model/project.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/quickcurves.h"
#include "views/drawhelpers.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kMarkHalf = 4;

std::int32_t L() { return gControlMarks.last; }
bool KnotTypes(std::int16_t type) { return type == 6 || type == 7; }

void Mark(const ControlPointMark& m, bool filled) { DrawDiamondMarker(m.h, m.v, kMarkHalf, filled); }

void MarkLine(std::int32_t a, std::int32_t b) {
  DrawDottedFeedbackLine(gControlMarks[a].h, gControlMarks[a].v, gControlMarks[b].h, gControlMarks[b].v);
}

// The indices of a range that may run through the end of a closed curve.
template <class F>
void ForRange(std::int32_t first, std::int32_t last, std::int32_t by, F visit) {
  const std::int32_t l = L();
  std::int32_t count = last - first + 1;
  // A last below first means that the range passes the end of a closed curve. With l = 7, first =
  // 6 and last = 1 the count is 1 + 7 - 6 + 2 = 4, and the visits go to 6, 7, 0 and 1.
  if (last < first) count = last + l - first + 2;
  for (std::int32_t k = 0; k < count; k += by) {
    std::int32_t i = first + k;
    if (i > l) i -= l + 1;
    if (i < 0) i += l + 1;
    visit(i);
  }
}

}  // namespace

bool CurveControlsShown(std::int16_t context) {
  if (context == 2 || context == 3) return !gCurveHideControls;
  if (context == 0) return !gMeshHideControls;
  return false;
}

void BeginFeedbackDrawing(std::int16_t window) {
  if (gWindowRecords && window >= 0 && window < gWindowSlotCount && gWindowRecords[window].window)
    SetPort(gWindowRecords[window].window);
  PenMode(patXor);
}

// Only the pen size is put back; the pen stays in patXor. Whoever draws normally afterwards has to
// change the mode, as the editor does with PenMode(patCopy) before waiting for input.
void EndFeedbackDrawing() { PenSize(1, 1); }

void UpdateWithFeedback(WindowPtr window, UpdateCallback previous, std::int16_t slot,
                        const std::function<void()>& drawFeedback) {
  const bool edited = gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window == window;
  win32::HRGN region = win32::CreateRectRgn(0, 0, 0, 0);
  // The region is copied before the previous callback runs, because painting a window normally
  // validates it and leaves its update region empty.
  if (edited) CopyWindowUpdateRgn(window, region);
  if (previous) previous(window);
  if (edited) {
    GrafPtr saved = CurrentPort();
    SetPort(window);
    win32::POINT origin{0, 0};
    win32::LPtoDP(gCurrentPortDC, &origin, 1);
    win32::OffsetRgn(region, -origin.x, -origin.y);
    SetClip(region);
    drawFeedback();
    SetPort(window);
    ClipRect(&gWindowRecords[slot].drawingRect);
    SetPort(saved);
  }
  win32::DeleteObject(region);
}

void DrawDottedFeedbackLine(std::int32_t h0, std::int32_t v0, std::int32_t h1, std::int32_t v1) {
  // Two pixels on, two off, from the first end: the same line drawn again erases it.
  const std::int32_t dh = std::abs(h1 - h0), dv = -std::abs(v1 - v0);
  const std::int32_t sh = h0 < h1 ? 1 : -1, sv = v0 < v1 ? 1 : -1;
  std::int32_t error = dh + dv, h = h0, v = v0;
  for (std::int32_t k = 0;; ++k) {
    if (h == h1 && v == v1) break;
    // Of four steps the first two are drawn: from (0, 0) to (8, 0) the dots start at 0, 1, 4 and
    // 5. The pattern counts from the first end, so erasing needs the ends in the same order. The
    // loop stops at the second end before drawing it, and equal ends draw nothing.
    if ((k & 3) < 2) {
      HookMoveTo(h, v);
      HookLineTo(h + 1, v);
    }
    const std::int32_t e2 = 2 * error;
    if (e2 >= dv) error += dv, h += sh;
    if (e2 <= dh) error += dh, v += sv;
  }
}

void ProjectControlMarks(std::int16_t window, std::int16_t curveType) {
  auto project = [window](ControlPointMark& m) {
    ModelPoint p{m.x, m.y, m.z};
    Point w{};
    WorldToWindowPoint(window, &p, &w);
    m.h = w.h;
    m.v = w.v;
  };
  for (std::int32_t i = 0; i <= gControlMarks.last; ++i) project(gControlMarks[i]);
  if (KnotTypes(curveType))
    for (std::int32_t i = 0; i <= gKnotMarks.last; ++i) project(gKnotMarks[i]);
}

void DrawKnotMarks(bool closed, std::int32_t step) {
  PenSize(1, 1);
  // A knot lies between control i and control i + 1. An open curve has no such segment after its
  // last point, so the final entry is left out.
  const std::int32_t last = closed ? gKnotMarks.last : gKnotMarks.last - 1;
  for (std::int32_t i = 0; i <= last; i += step) Mark(gKnotMarks[i], true);
}

void DrawControlMarks(bool closed, std::int16_t curveType) {
  PenSize(2, 2);
  const bool all = closed || !KnotTypes(curveType);
  // On an open curve of type 6 or 7 the end controls coincide with the first and last knot, whose
  // filled marks already stand there, so the framed marks run from 1 to L() - 1.
  const std::int32_t first = all ? 0 : 1, last = all ? L() : L() - 1;
  for (std::int32_t i = first; i <= last; ++i) Mark(gControlMarks[i], false);
  PenSize(1, 1);
}

void DrawControlPolygon(bool closed) {
  for (std::int32_t i = 0; i < L(); ++i) MarkLine(i, i + 1);
  if (closed && L() > 0) MarkLine(L(), 0);
}

void DrawControlPairs() {
  for (std::int32_t i = 0; i + 1 <= L(); i += 2) MarkLine(i, i + 1);
}

void DrawKnotMarksRange(bool closed, std::int32_t step, std::int32_t first, std::int32_t last) {
  PenSize(1, 1);
  if (step == 2) {
    // Step 2 needs even knot indices, so both ends are rounded down to even, also below zero where
    // plain division would round up: -1 becomes -2 and, on a closed curve with l = 7, wraps to 6.
    // The end then gains one more pair: 3 becomes 2 + 2 = 4.
    first = first >= 0 ? first / 2 * 2 : (first - 1) / 2 * 2;
    last = (last >= 0 ? last / 2 * 2 : (last - 1) / 2 * 2) + 2;
  }
  const std::int32_t l = L();
  if (!closed) {
    if (first <= 1) first = 0;
    if (last >= l - step) last = l - 1;
    if (last > l - 1) last = l - 1;
    if (first < 0) first = 0;
    for (std::int32_t i = first; i <= last; i += step) Mark(gKnotMarks[i], true);
    return;
  }
  if (last > l) last -= l + 1;
  if (first < 0) first += l + 1;
  ForRange(first, last, step, [](std::int32_t i) { Mark(gKnotMarks[i], true); });
}

void DrawControlMarksRange(bool closed, std::int32_t step, std::int32_t first, std::int32_t last,
                           std::int16_t curveType) {
  const std::int32_t l = L();
  if (step == 2) {
    --first;
    ++last;
    if (last > l) last = 0;
    if (first < 0) first = l;
  }
  if (!closed) {
    if (KnotTypes(curveType)) {
      if (first <= 1) first = 1;
      if (last >= l - step) last = l - 1;
    } else {
      if (first <= 1) first = 0;
      if (last >= l - step) last = l;
    }
    if (first > last) return;
  }
  PenSize(2, 2);
  ForRange(first, last, 1, [](std::int32_t i) { Mark(gControlMarks[i], false); });
  PenSize(1, 1);
}

void DrawControlPolygonRange(bool closed, std::int32_t, std::int32_t first, std::int32_t last) {
  const std::int32_t l = L();
  if (!closed) {
    if (first <= 1) first = 0;
    if (last >= l - 1) last = l;
    for (std::int32_t i = first; i < last; ++i) MarkLine(i, i + 1);
    return;
  }
  // Lines between consecutive marks of first..last, wrapping.
  std::int32_t previous = -1;
  ForRange(first, last, 1, [&](std::int32_t i) {
    if (previous >= 0) MarkLine(previous, i);
    previous = i;
  });
}

void DrawControlPairsRange(bool closed, std::int32_t, std::int32_t first, std::int32_t last) {
  const std::int32_t l = L();
  std::int32_t from = first - 1, to = last + 1;
  if (!closed) {
    if (from < 0) from = 0;
    if (to > l) to = l;
  } else {
    if (to > l) to = 0;
    if (from < 0) from = l;
  }
  ForRange(from, to, 1, [&](std::int32_t i) {
    if (i % 2 == 0 && i + 1 <= l) MarkLine(i, i + 1);
  });
}

void DrawSectionPolyline(std::int16_t window) {
  if (gSectionBuffer.last < 0 || !GrowSectionScreenPoints(-1, gSectionBuffer.last + 1)) return;
  for (std::int32_t i = 0; i <= gSectionBuffer.last; ++i) {
    Point p{};
    WorldToWindowPoint(window, &gSectionBuffer[i], &p);
    gSectionScreenPoints[i] = {p.h, p.v};
  }
  // The count is stored with the positions, so that RedrawStoredSectionPolyline can later erase
  // this polyline after gSectionBuffer has been refilled.
  gSectionScreenPoints.last = gSectionBuffer.last;
  RedrawStoredSectionPolyline(gSectionBuffer.last);
}

void RedrawStoredSectionPolyline(std::int32_t lastIndex) {
  if (lastIndex < 0 || !gSectionScreenPoints.items) return;
  HookMoveTo(gSectionScreenPoints[0].h, gSectionScreenPoints[0].v);
  for (std::int32_t i = 1; i <= lastIndex; ++i) HookLineTo(gSectionScreenPoints[i].h, gSectionScreenPoints[i].v);
}

void DrawCurveControls(std::int16_t window, bool closed, bool project, bool withControls, std::int16_t curveMode,
                       std::int16_t curveType, std::int16_t context) {
  BeginFeedbackDrawing(window);
  // Pass project as false to erase: the marks then keep the positions of the last drawing. True
  // overwrites them, so the old marks must already be off the screen.
  if (project) ProjectControlMarks(window, curveType);
  if (curveMode == 1) DrawCurvePolyline(window, closed);
  if (CurveControlsShown(context)) {
    const std::int32_t step = CurveStep(curveType);
    if (KnotTypes(curveType)) DrawKnotMarks(closed, step);
    if (withControls) {
      DrawControlMarks(closed, curveType);
      if (step == 1)
        DrawControlPolygon(closed);
      else
        DrawControlPairs();
    }
  }
  if (curveMode == 2) DrawCurvePolyline(window, closed);
  EndFeedbackDrawing();
}

void DrawCurveControlsRange(std::int16_t window, bool closed, bool project, bool withControls, std::int16_t curveMode,
                            std::int16_t curveType, std::int32_t first, std::int32_t last, std::int16_t context) {
  BeginFeedbackDrawing(window);
  if (project) ProjectControlMarks(window, curveType);
  if (curveMode == 1) DrawSectionPolyline(window);
  if (CurveControlsShown(context)) {
    const std::int32_t step = CurveStep(curveType);
    if (KnotTypes(curveType)) DrawKnotMarksRange(closed, step, first, last);
    if (withControls) {
      DrawControlMarksRange(closed, step, first, last, curveType);
      if (step == 1)
        DrawControlPolygonRange(closed, step, first, last);
      else
        DrawControlPairsRange(closed, step, first, last);
    }
  }
  if (curveMode == 2) DrawSectionPolyline(window);
  EndFeedbackDrawing();
}
