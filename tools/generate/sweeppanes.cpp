/*
 * Draws the two panes of the sweep dialog, one for the source outlines and one for the paths with
 * the swept result, and turns mouse clicks in them into edits. Source points sit in
 * gSweepPreview.points, the first source from index 0 and the second right after it, and a drag
 * changes them through one 2x3 transform. The result is projected into gSweepPreview.projected
 * first and then drawn from those pixels as a grid of rows. Pixel conversion goes through
 * gPreviewMapping, so the drawing and mouse code calls SelectPreviewPane for its pane, 0 or 1,
 * before converting. A finished drag marks the result as out of date and, with autoRegenerate set,
 * rebuilds it.
 */
#include "tools/generate/sweeppanes.h"

#include <algorithm>
#include <cmath>

#include "base/listpalettes.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/sweepcopies.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/generate/sweepdialog.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "model/colors.h"
#include "ui/dialogkit.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/previewpanes.h"

SweepPreviewStateRecord gSweepPreview;

// Gives null for a negative index, no window, an index past the last object or an object without
// points, so callers must test the result. The pointer leads into the project's own object array,
// not to a copy.
ObjectRecord* SweepPreviewObject(std::int32_t index) {
  if (index < 0 || gSweepPreview.window < 0) return nullptr;
  ProjectModel& project = gWindowRecords[gSweepPreview.window].project;
  if (index > *project.lastObject) return nullptr;
  ObjectRecord* o = &project.objects[index];
  return o->points ? o : nullptr;
}

namespace {

constexpr std::int16_t kSweepPaneButtonRow = 19;
// Pixels to either side of the origin, tested on each axis separately; SnapSourceOffset converts
// it to model units for its segment test.
constexpr std::int32_t kSweepSnapPixels = 4;

const WindowColorTable* paneColors() {
  return gSweepPreview.window >= 0 ? gWindowRecords[gSweepPreview.window].colorTable : gDefaultColorTable;
}

// Leaves out a one-pixel border, so erasing and clipping to the inner rectangle spares the pane's
// frame.
Rect insetPane(const Rect& r) { return Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}; }

// The six values are two rows of three: {1, 0, 5, 0, 1, -2} takes (3, 4) to (8, 2). A null
// transform means no change. Because x and y come in by value, the outputs may be the same
// variables as the inputs, which DragSourceShape relies on.
void applyTransform(const double* t, double x, double y, double* ox, double* oy) {
  if (!t) {
    *ox = x, *oy = y;
    return;
  }
  *ox = t[0] * x + t[1] * y + t[2];
  *oy = t[3] * x + t[4] * y + t[5];
}

// A negative count becomes 0, which drawPreviewResult treats as nothing to draw and which gives
// DrawSourcePane an empty range.
std::int32_t pointsPerSource() { return std::max<std::int32_t>(gSweepState.sourcePoints, 0); }

// The plane in force's point in world coordinates.
ModelPoint paneWorld(ModelPoint p, bool inPlane) {
  if (inPlane && gTempPlaneActive && gSweepPreview.window >= 0) PlaneToWorld(WindowReferencePlane(gSweepPreview.window, 3), &p);
  return p;
}

// In these cases the result's points are read as plane coordinates and go through PlaneToWorld.
// Fitting and drawing both ask here, so the fitted bounds match what is drawn.
bool resultInPlane() { return gSweepOptions.sweepType == 3 || gSweepSingleSegmentPath; }

// Every point of the paths and of the result in world coordinates.
template <class F>
void forEachPreviewPoint(F f) {
  // The first path is converted from the plane in force while the second is taken as it stands.
  // drawPreviewPaths makes the same distinction with k == 0, and the two must agree or the view
  // would be fitted to other positions than those drawn.
  if (const ObjectRecord* p = SweepPreviewObject(gSweepState.pathCopy))
    for (std::int32_t i = 0; i <= p->lastPoint; ++i) f(paneWorld(p->points[i], true));
  if (const ObjectRecord* p = SweepPreviewObject(gSweepState.secondPath))
    for (std::int32_t i = 0; i <= p->lastPoint; ++i) f(p->points[i]);
  if (const ObjectRecord* r = SweepPreviewObject(gSweepState.newObject))
    for (std::int32_t i = 0; i <= r->lastPoint; ++i) f(paneWorld(r->points[i], resultInPlane()));
}

void drawPreviewPaths(DialogPtr) {
  const WindowColorTable* table = paneColors();
  const std::int32_t paths[2] = {gSweepState.pathCopy, gSweepState.secondPath};
  for (int k = 0; k < 2; ++k) {
    const ObjectRecord* p = SweepPreviewObject(paths[k]);
    if (!p || p->lastSegment < 0) continue;
    const bool selected = gSweepPreview.selectedPath == k;
    const bool reversed = gSweepPreview.pathReversed[k] != 0;
    PmForeColor(selected && table ? ObjectColorSlot(table, p, -1) : 15);
    // Only outline 0 of a path is drawn, with its points in the order they are joined rather than
    // in index order.
    const std::vector<std::int32_t> order = SweepOutlinePoints(p, 0);
    std::vector<Point> px;
    for (std::int32_t index : order) {
      ModelPoint q = paneWorld(p->points[index], k == 0);
      std::int32_t h = 0, v = 0;
      PreviewPointToPane(&q, &h, &v, 0);
      px.push_back(Point{h, v});
    }
    if (px.empty()) continue;
    // Repeating the first point lets the loop below draw the closing segment, and its arrow, like
    // the others.
    if (SweepOutlineClosed(p, 0)) px.push_back(px.front());
    HookMoveTo(px[0].h, px[0].v);
    for (std::size_t i = 1; i < px.size(); ++i) {
      HookLineTo(px[i].h, px[i].v);
      if (selected) {
        if (reversed)
          DrawDirectionArrow(px[i], px[i - 1]);
        else
          DrawDirectionArrow(px[i - 1], px[i]);
        // Puts the pen back on the point, so the next line starts there wherever the arrow left
        // it.
        HookMoveTo(px[i].h, px[i].v);
      }
    }
    if (selected && !reversed) DrawPointDiamond(px[0].h, px[0].v, 3, 0);
    if (reversed) DrawPointDiamond(px.back().h, px.back().v, 3, 0);
  }
}

// Reads the result as P rows of n points, point k of a row being index row * n + k, and draws the
// source outlines in each row, then one line along the path for each source point.
// ProjectPreviewResult must have run first, since only the projected pixels are used here.
void drawPreviewResult() {
  const ObjectRecord* r = SweepPreviewObject(gSweepState.newObject);
  const ObjectRecord* source = SweepPreviewObject(gSweepState.sourceCopy);
  const std::int32_t n = pointsPerSource(), P = gSweepState.pathPoints;
  if (!r || !source || n <= 0 || r->lastPoint + 1 < n * P) return;
  const std::vector<std::int32_t>& px = gSweepPreview.projected;
  // Two integers per point, h then v. The buffer may be longer than needed because it never
  // shrinks, so only a lower limit is tested.
  if (static_cast<std::int32_t>(px.size()) < 2 * n * P) return;
  const WindowColorTable* table = paneColors();
  if (table) PmForeColor(ColorSlotOfColor(table, table->currentColor));
  // The outline starts of the source, and the row's end.
  std::vector<std::int32_t>& starts = gSweepPreview.outlineStarts;
  starts.clear();
  for (std::int32_t k = 0; k <= source->lastOutline; ++k) {
    const std::int32_t s = source->outlines[k].firstSegment;
    if (s >= 0) starts.push_back(source->segments[s].startPoint);
  }
  // Sorted starts let each outline end just before the next one begins, which assumes that an
  // outline's points are numbered consecutively. With n = 7 and starts 0 and 4, the added 7 gives
  // outlines 0 to 3 and 4 to 6; in row 2 they are points 14 to 17 and 18 to 20.
  std::sort(starts.begin(), starts.end());
  starts.push_back(n);
  const bool sourceClosed = gSweepState.sourceClosed != 0, pathClosed = gSweepState.pathClosed != 0;
  auto at = [&](std::int32_t i, std::int32_t* h, std::int32_t* v) { *h = px[2 * i], *v = px[2 * i + 1]; };
  std::int32_t h = 0, v = 0;
  for (std::int32_t row = 0; row < P; ++row)
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
      const std::int32_t a = row * n + starts[k], b = row * n + starts[k + 1] - 1;
      at(a, &h, &v);
      HookMoveTo(h, v);
      for (std::int32_t i = a + 1; i <= b; ++i) {
        at(i, &h, &v);
        HookLineTo(h, v);
      }
      if (sourceClosed) {
        at(a, &h, &v);
        HookLineTo(h, v);
      }
    }
  for (std::int32_t k = 0; k < n; ++k) {
    at(k, &h, &v);
    HookMoveTo(h, v);
    for (std::int32_t row = 1; row < P; ++row) {
      at(row * n + k, &h, &v);
      HookLineTo(h, v);
    }
    if (pathClosed) {
      at(k, &h, &v);
      HookLineTo(h, v);
    }
  }
  // Joins the ends of the first row to the same ends of the last one. With n = 3 and P = 4 the
  // lines run from point 0 to 9 and from 2 to 11.
  if (gSweepOptions.sweepType == 3 && !pathClosed) {
    const std::int32_t pairs[2][2] = {{0, (P - 1) * n}, {n - 1, (P - 1) * n + n - 1}};
    for (const auto& pair : pairs) {
      at(pair[0], &h, &v);
      HookMoveTo(h, v);
      at(pair[1], &h, &v);
      HookLineTo(h, v);
    }
  }
}

void drawSourcesInPane(DialogPtr dialog) {
  const std::int32_t n = pointsPerSource();
  const bool second = gSweepState.secondSource >= 0;
  // The selected source is drawn last, so it lies on top, and it alone gets the active flag with
  // its colour and arrows. The masks 1 and 2 pick the centroid of the first and the second source.
  if (gSweepPreview.selectedSource == 1 && second) {
    DrawSourcePane(dialog, nullptr, 0, 0, n - 1, 1);
    DrawSourcePane(dialog, nullptr, 1, n, 2 * n - 1, 2);
  } else {
    if (second) DrawSourcePane(dialog, nullptr, 0, n, 2 * n - 1, 2);
    DrawSourcePane(dialog, nullptr, 1, 0, n - 1, 1);
  }
}

}  // namespace

// Model y grows upward and pixels grow downward, hence the subtraction from the bottom edge. With
// top 10, height 200 pixels, ymin -50 and view height 100, y = 25 lands on 10 + 200 - 150 = 60.
void SourcePanePixel(double x, double y, std::int32_t* h, std::int32_t* v) {
  const PreviewMapping& m = gPreviewMapping;
  *h = ClampToInteger<std::int32_t>(m.left + (x - m.xmin) / m.viewWidth * m.pixelWidth);
  *v = ClampToInteger<std::int32_t>(m.top + m.pixelHeight - (y - m.ymin) / m.viewHeight * m.pixelHeight);
}

// The inverse of SourcePanePixel, under the same mapping; it turns mouse positions into model
// coordinates for dragging.
void SourcePanePoint(std::int32_t h, std::int32_t v, double* x, double* y) {
  const PreviewMapping& m = gPreviewMapping;
  *x = m.xmin + double(h - m.left) / m.pixelWidth * m.viewWidth;
  *y = m.ymin + double(m.top + m.pixelHeight - v) / m.pixelHeight * m.viewHeight;
}

void DrawPointDiamond(std::int32_t h, std::int32_t v, std::int32_t size, std::int16_t fill) {
  HookMoveTo(h - size, v);
  HookLineTo(h, v - size);
  HookLineTo(h + size, v);
  HookLineTo(h, v + size);
  HookLineTo(h - size, v);
  if (fill)
    for (std::int32_t d = 1; d < size; ++d) {
      HookMoveTo(h - size + d, v);
      HookLineTo(h + size - d, v);
    }
  // Leaves the pen at the centre, so a line drawn next starts from the marked point.
  HookMoveTo(h, v);
}

// Marks the model origin, which is the fixed point of rotating and scaling and the target of
// snapping. It uses the pen colour and mode that the caller has set.
void DrawPreviewOriginCross() {
  std::int32_t h = 0, v = 0;
  SourcePanePixel(0, 0, &h, &v);
  HookMoveTo(h - 3, v);
  HookLineTo(h + 4, v);
  HookMoveTo(h, v - 3);
  HookLineTo(h, v + 4);
}

// Draws points first to last through the transform without changing them. The range must begin at
// the start of an outline: a leading point that continues one would be joined to pixel (0, 0), the
// initial value of previous.
void DrawSourcePane(DialogPtr, const double* transform, std::int16_t active, std::int32_t first, std::int32_t last,
                    std::uint8_t centroidMask) {
  const std::vector<SweepEditPoint>& pts = gSweepPreview.points;
  const std::int32_t n = pointsPerSource();
  last = std::min<std::int32_t>(last, static_cast<std::int32_t>(pts.size()) - 1);
  if (first > last) return;
  // The source is told from the range alone: with n = 5, a range starting at 5 belongs to the
  // second source.
  const int which = n > 0 && first >= n ? 1 : 0;
  const ObjectRecord* source = SweepPreviewObject(which ? gSweepState.secondSource : gSweepState.sourceCopy);
  const WindowColorTable* table = paneColors();
  PmForeColor(active && source && table ? ObjectColorSlot(table, source, -1) : 15);
  const bool reversed = gSweepPreview.sourceReversed[which] != 0;
  const bool closed = gSweepState.sourceClosed != 0;
  Point outlineStart{}, previous{};
  auto pixelOf = [&](std::int32_t i) {
    double x = 0, y = 0;
    applyTransform(transform, pts[i].x, pts[i].y, &x, &y);
    std::int32_t h = 0, v = 0;
    SourcePanePixel(x, y, &h, &v);
    return Point{h, v};
  };
  auto closeOutline = [&]() {
    HookLineTo(outlineStart.h, outlineStart.v);
    if (active) {
      if (reversed)
        DrawDirectionArrow(outlineStart, previous);
      else
        DrawDirectionArrow(previous, outlineStart);
    }
  };
  for (std::int32_t i = first; i <= last; ++i) {
    const Point p = pixelOf(i);
    if (!pts[i].continues) {
      // Must come before outlineStart is replaced, since outlineStart and previous still describe
      // the outline that has just ended.
      if (i > first && closed) closeOutline();
      HookMoveTo(p.h, p.v);
      outlineStart = p;
      if (!reversed) DrawPointDiamond(p.h, p.v, 3, 0);
    } else {
      HookMoveTo(previous.h, previous.v);
      HookLineTo(p.h, p.v);
      if (active) {
        if (reversed)
          DrawDirectionArrow(p, previous);
        else
          DrawDirectionArrow(previous, p);
      }
    }
    previous = p;
  }
  if (closed) {
    HookMoveTo(previous.h, previous.v);
    closeOutline();
  }
  if (reversed) DrawPointDiamond(previous.h, previous.v, 3, 0);
  for (int k = 0; k < 2; ++k) {
    if (!(centroidMask & (1 << k))) continue;
    double x = 0, y = 0;
    // Centroids go through the same transform as the points, so a cross drawn during a drag would
    // move with its shape.
    applyTransform(transform, gSweepPreview.centroids[k][0], gSweepPreview.centroids[k][1], &x, &y);
    std::int32_t h = 0, v = 0;
    SourcePanePixel(x, y, &h, &v);
    HookMoveTo(h - 2, v - 2);
    HookLineTo(h + 3, v + 3);
    HookMoveTo(h - 2, v + 2);
    HookLineTo(h + 3, v - 3);
  }
  PmForeColor(PickByBackgroundLightness(gSweepPreview.window, 0));
  DrawPreviewOriginCross();
}

// Each pane is drawn clipped to its inside; the clip is then opened wide so that the frame, drawn
// last, is not cut off. The port is restored at the end, but the dialog keeps the wide clip.
void DrawSweepPanes(DialogPtr dialog, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  if (item == kSweepSourcePaneItem) {
    const Rect& pane = gSweepPreview.sourcePane;
    const Rect inner = insetPane(pane);
    EraseRect(&inner);
    SelectPreviewPane(0);
    ClipRect(&inner);
    drawSourcesInPane(dialog);
  } else {
    const Rect& pane = gSweepPreview.pathPane;
    DrawPreviewViewButtons(dialog, &pane, 0x1ff);
    const Rect inner = insetPane(pane);
    PmBackColor(4);
    EraseRect(&inner);
    BackColor(whiteColor);
    ClipRect(&inner);
    SelectPreviewPane(1);
    DrawSweepPreview(dialog, gSweepPreview.window, 0);
    ClearPreviewViewButton(&pane);
  }
  Rect whole{-32000, -32000, 32000, 32000};
  ClipRect(&whole);
  ForeColor(blackColor);
  FrameRect(item == kSweepSourcePaneItem ? &gSweepPreview.sourcePane : &gSweepPreview.pathPane);
  SetPort(saved);
}

// Builds the transform from the press point (sx, sy) to the mouse (mx, my): mode 0 moves, mode 1
// rotates about the origin, and other modes scale about it. The result applies to the points as
// they were at the press, not to the previous step.
void SweepDragTransform(std::int16_t mode, double sx, double sy, double mx, double my, bool shift, bool noSnap,
                        double out[6]) {
  out[0] = 1, out[1] = 0, out[2] = 0, out[3] = 0, out[4] = 1, out[5] = 0;
  if (mode == 0) {
    double dx = mx - sx, dy = my - sy;
    // Shift keeps the larger of the two movements and sets the other to zero; on a tie the
    // horizontal one stays.
    if (shift) (std::fabs(dx) >= std::fabs(dy) ? dy : dx) = 0;
    double x = 0, y = 0;
    // SnapSourceOffset returns where the snapping spot would land, and taking that off puts it
    // exactly on the origin. A point at (10, 0) moved by -9.8 would land at 0.2, so dx becomes
    // -10.
    if (!noSnap && SnapSourceOffset(dx, dy, &x, &y)) dx -= x, dy -= y;
    out[2] = dx, out[5] = dy;
  } else if (mode == 1) {
    const double start = -LineAngle2D(0, 0, sx, sy);
    double angle = -(start + LineAngle2D(0, 0, mx, my));
    // Rounds to steps of pi/12, or 15 degrees. An angle of 0.5 gives 1.91, which rounds to 2 and
    // yields 0.5236, or 30 degrees.
    if (shift) angle = std::floor(angle * 3.8197186342054885 + 0.5) * 0.2617993877991494;
    const double c = std::cos(angle), s = std::sin(angle);
    out[0] = c, out[1] = s, out[3] = -s, out[4] = c;
  } else {
    const double start = std::hypot(sx, sy);
    // The ratio of the distances from the origin: a press at (3, 4) dragged to (6, 8) gives 10 / 5
    // = 2. A press on the origin gives 1, which avoids dividing by zero.
    double f = start > 0 ? std::hypot(mx, my) / start : 1;
    // A factor near zero would collapse the shape to a point that no later scaling could open
    // again.
    if (f < 0.00001) f = 1;
    out[0] = f, out[4] = f;
  }
}

// Looks for something that the offset would bring near the origin, first points, then centroids,
// then segments, so a nearby corner wins over the line through it. On success x and y hold its
// shifted position; on 0 they are left untouched.
std::int16_t SnapSourceOffset(double dx, double dy, double* x, double* y) {
  const std::vector<SweepEditPoint>& pts = gSweepPreview.points;
  std::int32_t ch = 0, cv = 0;
  SourcePanePixel(0, 0, &ch, &cv);
  const std::int32_t first = std::max<std::int32_t>(gSweepPreview.editFirst, 0);
  const std::int32_t last = std::min<std::int32_t>(gSweepPreview.editLast, static_cast<std::int32_t>(pts.size()) - 1);
  double best = 1e300;
  bool found = false;
  for (std::int32_t i = first; i <= last; ++i) {
    const double px = pts[i].x + dx, py = pts[i].y + dy;
    std::int32_t h = 0, v = 0;
    SourcePanePixel(px, py, &h, &v);
    if (std::abs(h - ch) > kSweepSnapPixels || std::abs(v - cv) > kSweepSnapPixels) continue;
    const double d = std::hypot(double(h - ch), double(v - cv));
    if (d < best) best = d, *x = px, *y = py, found = true;
  }
  if (found) return 1;
  // Centroids are tried in order and the first one within reach is taken, without comparing
  // distances.
  for (int k = 0; k < 2; ++k) {
    if (!(gSweepPreview.editMask & (1 << k))) continue;
    const double px = gSweepPreview.centroids[k][0] + dx, py = gSweepPreview.centroids[k][1] + dy;
    std::int32_t h = 0, v = 0;
    SourcePanePixel(px, py, &h, &v);
    if (std::abs(h - ch) <= kSweepSnapPixels && std::abs(v - cv) <= kSweepSnapPixels) {
      *x = px, *y = py;
      return 1;
    }
  }
  // Segments: the foot of the perpendicular from the origin, within 4 pixels of this pane.
  const double tolerance = kSweepSnapPixels * gPreviewMapping.viewWidth / gPreviewMapping.pixelWidth;
  best = tolerance;
  const bool closed = gSweepState.sourceClosed != 0;
  std::int32_t outlineStart = first;
  for (std::int32_t i = first; i <= last; ++i) {
    if (!pts[i].continues) outlineStart = i;
    // Testing i == last first keeps the read of pts[i + 1] inside the range. The last point of a
    // closed outline pairs with that outline's start, and that of an open one has no segment.
    const bool endsOutline = i == last || !pts[i + 1].continues;
    std::int32_t j = i + 1;
    if (endsOutline) {
      if (!closed) continue;
      j = outlineStart;
    }
    double fx = 0, fy = 0, d = 0;
    if (ProjectPointOnSegment2D(0, 0, pts[i].x + dx, pts[i].y + dy, pts[j].x + dx, pts[j].y + dy, tolerance, &fx,
                                &fy, &d) == 1 &&
        d < best)
      best = d, *x = fx, *y = fy, found = true;
  }
  return found ? 1 : 0;
}

// Tracks the mouse with an XOR outline and writes the transform into the points only on release,
// so rounding does not build up from step to step. A click without movement changes nothing.
// Returns 1 only when the automatic rebuild after a move returned 0.
std::int16_t DragSourceShape(DialogPtr dialog, std::int16_t mode) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  SelectPreviewPane(0);
  Point mouse{};
  GetMouse(&mouse);
  double sx = 0, sy = 0;
  SourcePanePoint(mouse.h, mouse.v, &sx, &sy);
  const Rect inner = insetPane(gSweepPreview.sourcePane);
  ClipRect(&inner);
  // In XOR mode a second drawing of the same shape removes the first, so the tracking needs no
  // erasing of the pane.
  PenMode(patXor);
  PmForeColor(15);
  double transform[6] = {1, 0, 0, 0, 1, 0};
  bool moved = false;
  Point last = mouse;
  const std::int32_t first = gSweepPreview.editFirst, end = gSweepPreview.editLast;
  while (StillDown()) {
    GetMouse(&mouse);
    if (mouse.h == last.h && mouse.v == last.v) {
      AwaitTrackingInput();
      continue;
    }
    last = mouse;
    // Keys are read again at each movement, so pressing or releasing one takes effect at the next
    // mouse move.
    KeyMap keys;
    GetKeys(keys);
    const bool shift = (keys[4] & 0x01) != 0, noSnap = (keys[4] & 0x08) != 0;
    double mx = 0, my = 0;
    SourcePanePoint(mouse.h, mouse.v, &mx, &my);
    // Removes the previous outline, so it must run while transform still holds the old values. On
    // the first pass there is none, but DrawSourcePane also ends with the origin cross, so the
    // cross is drawn once here to keep its XOR drawings in pairs.
    if (moved)
      DrawSourcePane(dialog, transform, 0, first, end, 0);
    else
      DrawPreviewOriginCross();
    SweepDragTransform(mode, sx, sy, mx, my, shift, noSnap, transform);
    DrawSourcePane(dialog, transform, 0, first, end, 0);
    moved = true;
  }
  // Ends the XOR mode before the pane is redrawn normally.
  PenNormal();
  if (moved) {
    std::vector<SweepEditPoint>& pts = gSweepPreview.points;
    for (std::int32_t i = std::max<std::int32_t>(first, 0); i <= end && i < static_cast<std::int32_t>(pts.size()); ++i)
      applyTransform(transform, pts[i].x, pts[i].y, &pts[i].x, &pts[i].y);
    for (int k = 0; k < 2; ++k)
      if (gSweepPreview.editMask & (1 << k))
        applyTransform(transform, gSweepPreview.centroids[k][0], gSweepPreview.centroids[k][1],
                       &gSweepPreview.centroids[k][0], &gSweepPreview.centroids[k][1]);
    InvalRect(&gSweepPreview.sourcePane);
  }
  Rect whole{-32000, -32000, 32000, 32000};
  ClipRect(&whole);
  SetPort(saved);
  RedrawUserItem(dialog, kSweepSourcePaneItem);
  if (!moved) return 0;
  // Stays set when autoRegenerate is off, recording that the result no longer matches the edited
  // source.
  gSweepPreview.needsRegeneration = 1;
  if (gSweepPreview.autoRegenerate && !RegenerateSweepPreview(dialog, 1, 0)) return 1;
  return 0;
}

// GetMouse reports in the current port's coordinates, so the dialog is made current just for that
// call. The return value is that of DragSourceShape for the source pane and 0 for the path pane.
std::int16_t ClickSweepPane(DialogPtr dialog, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point p{};
  GetMouse(&p);
  SetPort(saved);
  if (item == kSweepSourcePaneItem) {
    // Comes before the drag, which works on editFirst, editLast and editMask.
    SelectSweepEditRange(1);
    return DragSourceShape(dialog, gSweepPreview.dragMode);
  }
  const Rect& pane = gSweepPreview.pathPane;
  // View buttons are tested before the pane itself, so a click on one does not also start the
  // current preview tool.
  if (ClickPreviewViewButton(p.h, p.v, &pane, 0x1ff)) {
    if (gPreviewViewButton) ApplyPreviewViewButton(&pane, FitSweepPreview);
    RedrawUserItem(dialog, kSweepPathPaneItem);
    return 0;
  }
  if (p.h >= pane.left && p.h < pane.right && p.v >= pane.top && p.v < pane.bottom && gPreviewTool != 9 &&
      gPreviewTool != 0) {
    ClickPreviewPane(dialog, p.h, p.v, &pane, DrawSweepPreview);
    RedrawUserItem(dialog, kSweepPathPaneItem);
  }
  return 0;
}

// With recentre set, the mean of the preview's points becomes the centre before they are projected
// for the bounds; without points the old centre stays.
void FitSweepPreview(WindowRecord*, std::int16_t recentre) {
  if (recentre) {
    ModelPoint sum{0, 0, 0};
    double count = 0;
    forEachPreviewPoint([&](const ModelPoint& p) {
      sum.x += p.x, sum.y += p.y, sum.z += p.z;
      ++count;
    });
    if (count > 0) {
      const ModelPoint centre{sum.x / count, sum.y / count, sum.z / count};
      SetPreviewCenter(&centre);
    }
  }
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  // Takes the point by value because ProjectPreviewPoint overwrites it.
  forEachPreviewPoint([&](ModelPoint p) {
    ProjectPreviewPoint(&p);
    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
  });
  FitPreviewToBounds(lo, hi);
}

// Fills the pixel buffer that drawPreviewResult reads. The buffer grows when needed and is kept
// between calls, and a missing object leaves it as it was.
void ProjectPreviewResult(std::int16_t, std::int32_t object, std::int16_t planeFlag) {
  const ObjectRecord* r = SweepPreviewObject(object);
  std::vector<std::int32_t>& px = gSweepPreview.projected;
  if (!r) return;
  if (static_cast<std::int32_t>(px.size()) < 2 * (r->lastPoint + 1)) px.resize(2 * static_cast<std::size_t>(r->lastPoint + 1));
  for (std::int32_t i = 0; i <= r->lastPoint; ++i) {
    ModelPoint q = paneWorld(r->points[i], planeFlag != 0);
    PreviewPointToPane(&q, &px[2 * i], &px[2 * i + 1], 0);
  }
}

// Also handed to ClickPreviewPane as its drawing routine, so it selects the path pane itself. The
// result is projected afresh on each call, which keeps its pixels in step with the current view.
void DrawSweepPreview(DialogPtr dialog, std::int16_t slot, std::int16_t) {
  SelectPreviewPane(1);
  drawPreviewPaths(dialog);
  const ObjectRecord* r = SweepPreviewObject(gSweepState.newObject);
  if (r && r->lastPoint >= 0) {
    ProjectPreviewResult(slot, gSweepState.newObject, resultInPlane() ? 1 : 0);
    drawPreviewResult();
  }
}
