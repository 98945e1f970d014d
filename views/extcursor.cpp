/*
 * Draws a cross of lines with an optional box at the cursor, inverted over one window's contents.
 * AttachExtendedCursor names the window, and MoveExtendedCursor then computes the lines, erases
 * the previous cross by drawing it again, and draws the new one. Because erasing relies on exact
 * repetition, the set on the screen must stay unchanged until it has been redrawn.
 * ShowExtendedCursor and ReleaseExtendedCursor erase before they change the state. Apart from
 * ExtendedCursorWindow and ComputeCursorLines, the public functions do nothing while the cursor is
 * switched off.
 */
#include "views/extcursor.h"

#include <algorithm>
#include <cmath>

#include "model/lines2d.h"
#include "model/windows.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/windows.h"
#include "views/projector.h"
#include "views/viewstate.h"

// Bit 1 switches the cursor on, 4 selects short lines instead of lines across the view, and 8 adds
// the box. The starting 10 has the box chosen but the cursor off.
std::uint8_t gExtendedCursorFlags = 10;
// Full length of a short line in pixels; half goes to each side of the point.
std::int16_t gExtendedCursorSize = 40;

namespace {

constexpr std::uint8_t kNothingDrawn = 255;
constexpr Point kNoPoint{-1, -1};

std::int16_t gCursorWindow = -1;
std::uint8_t gCursorHidden = 0;
// Index in gSets of the cross on the screen, or kNothingDrawn.
std::uint8_t gCurrentSet = kNothingDrawn;
CursorLineSet gSets[2];
ModelPoint gLastPoint{0, 0, 0};
RgnHandle gBandClip = nullptr;  // kind-18 windows: the port less its scroll-bar bands
RgnHandle gSavedClip = nullptr;

bool On() { return (gExtendedCursorFlags & 1) != 0; }

bool WindowOf(std::int16_t slot) {
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window;
}

bool IsNoLine(const Point (&line)[2]) {
  return line[0].h == -1 && line[0].v == -1 && line[1].h == -1 && line[1].v == -1;
}

// Exclusive-or: the same set drawn twice leaves every pixel as it was. Lines leave
// out their end points, so the box's corners are inverted once each.
void DrawSet(std::int16_t slot, const CursorLineSet& set) {
  WindowRecord& w = gWindowRecords[slot];
  GrafPtr saved = CurrentPort();
  if (saved != w.window) SetPort(w.window);
  // The pen mode is read first so that the window's own mode can be put back after the inverted
  // drawing.
  const std::int16_t mode = GetPortPenMode(w.window);
  PenMode(srcXor);
  const bool bands = w.kind == kSecondWindowKind;
  if (bands) {
    if (!gBandClip) gBandClip = NewRgn();
    if (!gSavedClip) gSavedClip = NewRgn();
    Rect port{};
    GetPortRect(&port, w.window);
    port.right -= 15;
    port.bottom -= 15;
    GetClip(gSavedClip);
    RectRgn(gBandClip, &port);
    SetClip(gBandClip);
  }
  for (const auto& line : set.lines) {
    if (IsNoLine(line)) continue;
    DrawingHooks.MoveTo(gCurrentPortDC, line[0].h, line[0].v, nullptr);
    DrawingHooks.LineTo(gCurrentPortDC, line[1].h, line[1].v);
  }
  if (gExtendedCursorFlags & 8) {
    DrawingHooks.MoveTo(gCurrentPortDC, set.box[0].h, set.box[0].v, nullptr);
    for (int i = 1; i < 5; ++i) DrawingHooks.LineTo(gCurrentPortDC, set.box[i].h, set.box[i].v);
  }
  if (bands) SetClip(gSavedClip);
  PenMode(mode);
  if (saved != w.window) SetPort(saved);
}

// Erases the cross when one is drawn; true when it was.
bool EraseCross() {
  // With the window gone there is nothing to erase, so only the state is reset.
  if (gCurrentSet == kNothingDrawn || !WindowOf(gCursorWindow)) {
    gCurrentSet = kNothingDrawn;
    return false;
  }
  if (!gCursorHidden) DrawSet(gCursorWindow, gSets[gCurrentSet]);
  gCurrentSet = kNothingDrawn;
  return true;
}

void Lines3D(std::int16_t slot, const ModelPoint& point, CursorLineSet* set) {
  const WindowRecord& w = gWindowRecords[slot];
  // Codes 4 to 7 fold onto planes 0 to 3, so 6 means plane 2; anything still out of range uses
  // plane 0.
  const std::int16_t code = w.activePlane > 3 ? static_cast<std::int16_t>(w.activePlane - 4) : w.activePlane;
  const ReferencePlane& plane = w.planes[code >= 0 && code <= 3 ? code : 0];
  views::Projector projector(w, slot);
  ModelPoint local = point;
  WorldToPlane(&plane, &local, false);
  // World units per pixel. A view 200 wide over 400 pixels gives 0.5, so a cursor size of 40
  // reaches 20 pixels, or 10 units, each way. A window without width gives 0.
  const double unit = w.pixelWidth > 0 ? w.viewWidth / w.pixelWidth : 0;
  auto toView = [&](ModelPoint p) {
    PlaneToWorld(&plane, &p);
    projector.Project(&p);
    return p;
  };
  auto along = [&](int axis, double d) {
    ModelPoint p = local;
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) += d;
    return toView(p);
  };
  double box = 0;
  if (gExtendedCursorFlags & 4) {
    const double half = unit * (gExtendedCursorSize / 2.0);
    for (int axis = 0; axis < 3; ++axis) {
      set->lines[axis][0] = projector.Map(along(axis, -half));
      set->lines[axis][1] = projector.Map(along(axis, half));
    }
    box = unit * std::min(gExtendedCursorSize / 2.0, 6.0);
  } else {
    const double x0 = w.viewRect[0], y0 = w.viewRect[1], x1 = w.viewRect[2], y1 = w.viewRect[3];
    // The four edges of the view: bottom, right, top, left.
    const double edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}, {x0, y0, x0, y1}};
    for (int axis = 0; axis < 3; ++axis) {
      set->lines[axis][0] = set->lines[axis][1] = kNoPoint;
      // Points 20 units to either side show which way the plane's axis runs in the view; crossings
      // with the view's edges then become the line's ends.
      const ModelPoint a = along(axis, -20), b = along(axis, 20);
      if (std::fabs(a.x - b.x) <= 1e-5 && std::fabs(a.y - b.y) <= 1e-5) continue;  // pointing at the viewer
      int kept = 0;
      for (const auto& e : edges) {
        double x = 0, y = 0;
        if (!IntersectSegments2D(a.x, a.y, b.x, b.y, e[0], e[1], e[2], e[3], 1e-4, &x, &y, 2)) continue;
        // An edge with equal x values is vertical and is checked by y, the others by x.
        const bool within = e[0] == e[2] ? (y >= e[1] && y <= e[3]) : (x >= e[0] && x <= e[2]);
        if (!within) continue;
        set->lines[axis][kept] = projector.Map(ModelPoint{x, y, 0});
        if (++kept == 2) break;
      }
      // One crossing alone makes no line, so a half-filled entry is marked as empty again.
      if (kept < 2) set->lines[axis][0] = set->lines[axis][1] = kNoPoint;
    }
    box = unit * 6;
  }
  // The box lies in the plane's first two axes, and the fifth corner repeats the first to close
  // the outline.
  const double corners[5][2] = {{box, -box}, {-box, -box}, {-box, box}, {box, box}, {box, -box}};
  for (int i = 0; i < 5; ++i)
    set->box[i] = projector.Map(toView(ModelPoint{local.x + corners[i][0], local.y + corners[i][1], local.z}));
}

void Lines2D(std::int16_t slot, const ModelPoint& point, CursorLineSet* set) {
  const WindowRecord& w = gWindowRecords[slot];
  Point p{};
  WorldToWindowPoint(slot, &point, &p);
  std::int32_t box = 6;
  if (gExtendedCursorFlags & 4) {
    const std::int32_t half = gExtendedCursorSize / 2;
    set->lines[0][0] = {p.h, p.v - half};
    set->lines[0][1] = {p.h, p.v + half};
    set->lines[1][0] = {p.h - half, p.v};
    set->lines[1][1] = {p.h + half, p.v};
    // The box never reaches past the lines: size 40 gives half 20 and a box of 6, size 8 gives a
    // box of 4.
    box = half > 5 ? 6 : half;
  } else {
    Rect port{};
    GetPortRect(&port, w.window);
    set->lines[0][0] = {p.h, port.top};
    set->lines[0][1] = {p.h, port.bottom - 15};
    set->lines[1][0] = {port.left, p.v};
    set->lines[1][1] = {port.right - 15, p.v};
  }
  // There are two directions here, so the third line is marked for DrawSet to skip.
  set->lines[2][0] = set->lines[2][1] = kNoPoint;
  const std::int32_t corners[5][2] = {{box, -box}, {-box, -box}, {-box, box}, {box, box}, {box, -box}};
  for (int i = 0; i < 5; ++i) set->box[i] = {p.h + corners[i][0], p.v + corners[i][1]};
}

}  // namespace

void ComputeCursorLines(std::int16_t slot, const ModelPoint* point, CursorLineSet* set) {
  if (!WindowOf(slot) || !point || !set) return;
  if (gWindowRecords[slot].kind == kSecondWindowKind)
    Lines2D(slot, *point, set);
  else
    Lines3D(slot, *point, set);
}

// Inverts the current cross without changing any state, so a second call undoes the first. A
// caller can take the cross off and put it back this way.
void DrawExtendedCursor(std::int16_t slot) {
  if (!On() || gCursorHidden || slot != gCursorWindow || !WindowOf(slot) || gCurrentSet == kNothingDrawn) return;
  DrawSet(slot, gSets[gCurrentSet]);
}

void MoveExtendedCursor(std::int16_t slot, const ModelPoint* point) {
  if (!On() || gCursorHidden || slot != gCursorWindow || !WindowOf(slot)) return;
  // Without a point the cross is drawn at the last position.
  const ModelPoint target = point ? *point : gLastPoint;
  if (gCurrentSet == kNothingDrawn) {
    ComputeCursorLines(slot, &target, &gSets[0]);
    gCurrentSet = 0;
    DrawSet(slot, gSets[0]);
  } else {
    // The new lines go into the other set (0 and 1 alternate), because the current one is still
    // needed to erase what is on the screen.
    const std::uint8_t next = gCurrentSet ^ 1;
    ComputeCursorLines(slot, &target, &gSets[next]);
    DrawSet(slot, gSets[gCurrentSet]);
    gCurrentSet = next;
    DrawSet(slot, gSets[next]);
  }
  gLastPoint = target;
}

std::int16_t ShowExtendedCursor(std::int16_t hide) {
  if (!On() || (hide != 0) == (gCursorHidden != 0)) return 0;
  if (hide) {
    // Must come before the hidden flag is set: EraseCross skips the drawing when the cursor is
    // hidden, and the cross would stay on the screen.
    EraseCross();
    gCursorHidden = 1;
    SetCursorVisible(1);
  } else {
    gCursorHidden = 0;
    // Showing draws nothing by itself; the next MoveExtendedCursor draws the cross afresh.
    gCurrentSet = kNothingDrawn;
    SetCursorVisible(0);
  }
  return 1;
}

std::int16_t ReleaseExtendedCursor() {
  if (!On() || gCursorWindow < 0) return 0;
  // Erasing needs the window's slot, so the slot is cleared afterwards.
  const bool erased = EraseCross();
  gCursorWindow = -1;
  return erased ? 1 : 0;
}

// Releases the former window first, even when the new slot is negative. Nothing is drawn until the
// first move.
void AttachExtendedCursor(std::int16_t slot) {
  if (!On()) return;
  ReleaseExtendedCursor();
  if (slot < 0) return;
  gCurrentSet = kNothingDrawn;
  gCursorWindow = slot;
}

// Erases the cross and forgets its lines, so that the next move computes them from the window's
// present state.
void ReattachExtendedCursor(std::int16_t slot) {
  if (!On() || slot < 0 || slot != gCursorWindow) return;
  AttachExtendedCursor(slot);
}

std::int16_t ExtendedCursorWindow() { return gCursorWindow; }
