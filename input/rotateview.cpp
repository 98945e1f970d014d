/*
 * Turns a view by dragging and draws the labels on its axes. TrackRotateView saves the view,
 * builds the axes and boxes once as world points, then for each mouse position works out a new eye
 * and target, writes them to the window record and rebuilds the matrices. Two buffers show the
 * figure in turn: the old one is erased with its stored pixels, then the other is projected
 * through the new matrices. After the loop figure and cross are erased, and a cancel or failure
 * restores the saved view.
 */
#include "input/rotateview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "base/appsettings.h"
#include "base/errors.h"
#include "base/eventstate.h"
#include "input/toolinput.h"
#include "input/transformdrag.h"
#include "model/projection.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/arbitraryplane.h"
#include "views/camera.h"
#include "views/drawhelpers.h"
#include "views/feedback.h"
#include "views/rulers.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kRotateLabelList = 2048;
constexpr std::int16_t kRotateLabelSize = 9;
constexpr std::int16_t kRotatePickingInput = 13;
constexpr double kRotateDegree = std::numbers::pi / 180;

ModelPoint RotateSub(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ModelPoint RotateAdd(const ModelPoint& a, const ModelPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// p turned by angle about the unit axis through c.
ModelPoint RotateAboutLine(const ModelPoint& p, const ModelPoint& c, const ModelPoint& axis, double angle) {
  // Rodrigues' formula: the part of v along the axis stays, the rest turns. The axis must have
  // length 1. A quarter turn of v = (1, 0, 0) about (0, 0, 1) gives cross = (0, 1, 0) and so r =
  // (0, 1, 0).
  const ModelPoint v = RotateSub(p, c);
  const double co = std::cos(angle), si = std::sin(angle);
  const double d = axis.x * v.x + axis.y * v.y + axis.z * v.z;
  const ModelPoint cross{axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x};
  const ModelPoint r{v.x * co + cross.x * si + axis.x * d * (1 - co), v.y * co + cross.y * si + axis.y * d * (1 - co),
                     v.z * co + cross.z * si + axis.z * d * (1 - co)};
  return RotateAdd(c, r);
}

bool RotateKeyDown(int key) {
  // The key map holds one bit per key: key 34 is bit 2 of byte 4. It is read anew at each call, so
  // a key may change during a drag.
  KeyMap keys;
  GetKeys(keys);
  return (keys[key >> 3] >> (key & 7)) & 1;
}

struct RotateFigure {
  PreviewBuffer figure{};
  // second holds the copied geometry and shared is attached to it; these two are drawn, figure is
  // not.
  PreviewBuffer second{};
  PreviewBuffer shared{};
  // Set once both drawn buffers exist; the cleanup after the loop goes by it.
  bool made = false;
};

// With reproject the pixels come from the current matrices; without it the stored ones are drawn
// again, which erases the figure even after the view has changed. The labels come second because
// they read the buffer's screenPoints.
void DrawRotateBuffer(std::int16_t window, PreviewBuffer* b, bool reproject) {
  *b->active = reproject ? 1 : 0;
  DrawPreviewInWindow(window, b, srcXor);
  DrawAxisLabels(window, b, 2, -1);
}

}  // namespace

void DrawAxisLabels(std::int16_t window, const PreviewBuffer* buffer, std::int16_t order, std::int16_t skipAxis) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !buffer || !buffer->screenPoints) return;
  WindowRecord& w = gWindowRecords[window];
  if (!w.window || !buffer->lastPoint || *buffer->lastPoint < 5) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  const std::int16_t font = GetPortTextFont(CurrentPort()), face = GetPortTextFace(CurrentPort());
  const std::int16_t size = GetPortTextSize(CurrentPort());
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(kRotateLabelSize);
  TextMode(srcXor);
  for (std::int16_t j = 0; j < 3; ++j) {
    if (skipAxis != -1 && j == skipAxis) continue;
    // With order 1 the first and third axes trade labels.
    const std::int16_t named = order == 1 ? static_cast<std::int16_t>(2 - j) : j;
    for (int end = 0; end < 2; ++end) {
      // Axis j starts at point 2j and ends at 2j + 1. For j = 1 these are points 2 and 3, with
      // strings 4 and 3 of the list; with order 1, j = 0 takes strings 6 and 5.
      const std::int32_t p = 2 * j + end;
      unsigned char text[256] = {};
      GetIndString(text, kRotateLabelList, static_cast<std::int16_t>(2 * named + (end == 0 ? 2 : 1)));
      HookMoveTo(buffer->screenPoints[2 * p],
                 buffer->screenPoints[2 * p + 1]);
      DrawString(text);
    }
  }
  TextMode(srcOr);
  TextFont(font);
  TextFace(face);
  TextSize(size);
  if (saved) SetPort(saved);
}

std::int16_t TrackRotateView(std::int16_t window, std::int32_t clickX, std::int32_t clickY, std::int16_t showPrompt) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !gWindowRecords[window].window) return 0;
  WindowRecord& w = gWindowRecords[window];
  if (w.standardView != -1) {
    ShowError(128, 28);
    return 0;
  }
  BuildViewMatrices(&w);
  const ModelPoint savedClick = gLastClickPoint;
  gLastClickPoint = ModelPoint{0, 0, 0};
  InvalidateRulers(window, 2);

  RotateFigure f;
  if (InitPreviewBuffer(&f.figure) != 0 || GrowPreviewBuffer(&f.figure, 6) != 0) {
    FreePreviewBuffer(&f.figure);
    ReportMemoryError(30, 5);
    gLastClickPoint = savedClick;
    return 0;
  }
  // The axes go in before the boxes because DrawAxisLabels expects them at points 0 to 5. Axis 1
  // fills points and segment entries 2 and 3. lastPoint and lastSegment are last indexes, so 5
  // means six.
  for (int a = 0; a < 3; ++a) {
    f.figure.worldPoints[2 * a] = w.worldAxes[a].worldStart;
    f.figure.worldPoints[2 * a + 1] = w.worldAxes[a].worldEnd;
    f.figure.pointLinks[2 * a] = f.figure.pointLinks[2 * a + 1] = 0;
    f.figure.segmentStarts[2 * a] = static_cast<std::int16_t>(2 * a);
    f.figure.segmentEnds[2 * a] = 0;
    f.figure.segmentStarts[2 * a + 1] = static_cast<std::int16_t>(2 * a + 1);
    f.figure.segmentEnds[2 * a + 1] = 1;
  }
  *f.figure.lastPoint = 5;
  *f.figure.lastSegment = 5;
  BuildModelBoxesPreview(window, &f.figure);

  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = kRotatePickingInput;
  double savedRect[4], savedAngles[3];
  std::copy(w.viewRect, w.viewRect + 4, savedRect);
  std::copy(w.viewAngles, w.viewAngles + 3, savedAngles);
  const ModelPoint savedEye = w.viewPoint, savedCentre = w.centreOfInterest;
  const double savedSpin = w.spin;
  if (w.projectionKind & kPerspective) {
    // The perspective bit is off just while the eye and target are derived and is back before the
    // loop, so a cancel need not restore projectionKind.
    w.projectionKind = static_cast<std::int16_t>(w.projectionKind & ~kPerspective);
    // The parallel view centred on the target first, at the camera's distance.
    CenterViewOnTarget(window);
    double rect[4];
    std::copy(w.viewRect, w.viewRect + 4, rect);
    // The drag turns the eye and centre the parallel view gives.
    SetEyeAndTargetFromView(window);
    std::copy(rect, rect + 4, w.viewRect);
    w.projectionKind = static_cast<std::int16_t>(w.projectionKind | kPerspective);
    BuildViewMatrices(&w);
    CenterViewOnTarget(window);
  } else {
    double rect[4];
    std::copy(w.viewRect, w.viewRect + 4, rect);
    SetEyeAndTargetFromView(window);
    std::copy(rect, rect + 4, w.viewRect);
    BuildViewMatrices(&w);
  }
  const double t0 = w.viewAngles[0] / kRotateDegree;
  // The base of the turn. Each move applies the whole mouse distance to this pair instead of
  // adding to the last result, so rounding errors do not build up.
  ModelPoint keptEye = w.viewPoint, keptCentre = w.centreOfInterest;

  // The centre of the turn.
  Point first{};
  ModelPoint centre{0, 0, 0};
  {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    Point local{static_cast<std::int16_t>(clickX), static_cast<std::int16_t>(clickY)};
    GlobalToLocal(&local);
    first = local;
    if (saved) SetPort(saved);
  }
  // Mouse distances are measured from the press, even when typed coordinates put the centre and
  // its cross elsewhere.
  const Point clickLocal = first;
  if (gCoordinatesTyped) {
    TrackCursorPoint(window, clickX, clickY, 1, nullptr, nullptr, &centre);
    WorldToWindowPoint(window, &centre, &first);
  } else {
    Point wp{};
    TrackCursorPoint(window, clickX, clickY, 0, &wp, nullptr, &centre);
    first = clickLocal;
  }
  {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    DrawWindowCross(window, first.h, first.v, 4, srcXor);
    if (saved) SetPort(saved);
  }
  if (showPrompt) ShowToolPrompt(-1, -1);

  // The drag ends when step reaches 3. The first point makes the figure and leaves step at 2, with
  // or without a click; the next click makes it 3.
  std::int16_t step = 1, shown = 0;
  bool cancelled = false, failed = false, zooming = false;
  for (;;) {
    Point where{};
    ModelPoint world{};
    const std::int16_t result = TrackToolInput(window, 0, 1, kRotatePickingInput, &where, nullptr, &world);
    if (gCurrentWindow != window && gCurrentWindow >= 0) {
      cancelled = true;
      break;
    }
    if (result >= 1 && result <= 4) {
      SysBeep(2);
      cancelled = true;
      break;
    }
    if (result != kInputPoint) continue;
    if (gClickCount >= 1) ++step;
    const double dx = clickLocal.h - where.h, dy = clickLocal.v - where.v;
    if (RotateKeyDown(34)) {
      // Entering or leaving this mode makes the view reached so far the new base, so the other
      // mode carries on from there.
      if (!zooming) {
        zooming = true;
        keptEye = w.viewPoint;
        keptCentre = w.centreOfInterest;
      }
      if (std::fabs(dy) > 0.001) {
        // The eye's distance changes by 1% a pixel: 50 pixels up give 1.5 times, 50 down half. The
        // floor of 0.05, reached at 95 down, keeps the eye from meeting or passing the target.
        const double factor = std::max(dy * 0.01 + 1, 0.05);
        w.centreOfInterest = keptCentre;
        w.viewPoint = RotateAdd(keptCentre, ModelPoint{(keptEye.x - keptCentre.x) * factor,
                                                       (keptEye.y - keptCentre.y) * factor,
                                                       (keptEye.z - keptCentre.z) * factor});
        SetViewFromEyeAndTarget(window);
        BuildViewMatrices(&w);
      }
    } else {
      if (zooming) {
        zooming = false;
        keptEye = w.viewPoint;
        keptCentre = w.centreOfInterest;
      }
      // With t0 at 60 and the mouse 80 pixels up, t0 - tilt would be -20; the clamp makes it 0.5,
      // so tilt becomes 59.5.
      double turn = dx, tilt = dy;
      if (RotateKeyDown(32)) {
        if (std::fabs(dy) >= std::fabs(dx))
          turn = 0;
        else
          tilt = 0;
      }
      // The view's tilt stays between 0.5 and 179.5 degrees.
      tilt = t0 - std::clamp(t0 - tilt, 0.5, 179.5);
      ModelPoint eye = keptEye, target = keptCentre;
      ModelPoint h{target.x - eye.x, target.y - eye.y, 0};
      double len = std::hypot(h.x, h.y);
      // Looking straight up or down leaves no horizontal direction to normalise, so viewAngles[2]
      // supplies one. h must have length 1 because across serves as a rotation axis.
      if (len < 1e-12) {
        h = ModelPoint{std::sin(w.viewAngles[2]), std::cos(w.viewAngles[2]), 0};
        len = 1;
      }
      h = ModelPoint{h.x / len, h.y / len, 0};
      // The horizontal line perpendicular to the view direction: raising the eye turns
      // the direction of view downward.
      const ModelPoint across{h.y, -h.x, 0};
      // Tilt goes before turn: across is perpendicular to the kept direction and would itself have
      // to be turned if the order were swapped. Eye and target get the same rotations, which keeps
      // their distance.
      if (tilt != 0) {
        eye = RotateAboutLine(eye, centre, across, -tilt * kRotateDegree);
        target = RotateAboutLine(target, centre, across, -tilt * kRotateDegree);
      }
      if (turn != 0) {
        const ModelPoint up{0, 0, 1};
        eye = RotateAboutLine(eye, centre, up, turn * kRotateDegree);
        target = RotateAboutLine(target, centre, up, turn * kRotateDegree);
      }
      w.viewPoint = eye;
      w.centreOfInterest = target;
      SetViewFromEyeAndTarget(window);
      BuildViewMatrices(&w);
    }
    // The closing click has already had its position applied to the view. The figure on the screen
    // is still the one before it and is erased after the loop.
    if (step >= 3) break;
    // The figure: the first move makes the two buffers, later moves trade them.
    if (!f.made) {
      if (InitPreviewBuffer(&f.second) != 0 || GrowPreviewBuffer(&f.second, *f.figure.pointCapacity) != 0) {
        // made is still false here, so the cleanup after the loop passes this buffer by; it has to
        // be freed now.
        FreePreviewBuffer(&f.second);
        ReportMemoryError(30, 6);
        failed = true;
        break;
      }
      *f.second.flagCell = 0;
      *f.second.previewMode = 0;
      if (SharePreviewBuffer(&f.shared, &f.second) != 0) {
        FreePreviewBuffer(&f.second);
        ReportMemoryError(30, 7);
        failed = true;
        break;
      }
      const std::int32_t points = *f.figure.lastPoint + 1, entries = *f.figure.lastSegment + 1;
      std::memcpy(f.second.worldPoints, f.figure.worldPoints, sizeof(ModelPoint) * points);
      std::memcpy(f.second.pointLinks, f.figure.pointLinks, sizeof(std::int16_t) * points);
      std::memcpy(f.second.segmentStarts, f.figure.segmentStarts, sizeof(std::int16_t) * entries);
      std::memcpy(f.second.segmentEnds, f.figure.segmentEnds, sizeof(std::int16_t) * entries);
      *f.second.lastPoint = *f.figure.lastPoint;
      *f.second.lastSegment = *f.figure.lastSegment;
      f.made = true;
      gLastClickPoint = ModelPoint{0, 0, 0};
      DrawRotateBuffer(window, &f.second, true);
      shown = 0;
      InvalidateRulers(window, 2);
      if (step == 1) step = 2;
      continue;
    }
    // shown is 0 while second is on the screen and 1 while shared is. Each keeps its own pixels,
    // which the erase needs once the matrices have changed.
    PreviewBuffer* previous = shown == 0 ? &f.second : &f.shared;
    PreviewBuffer* current = shown == 0 ? &f.shared : &f.second;
    DrawRotateBuffer(window, previous, false);
    DrawRotateBuffer(window, current, true);
    shown = static_cast<std::int16_t>(1 - shown);
  }

  gToolInputKind = savedKind;
  {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    DrawWindowCross(window, first.h, first.v, 4, srcXor);
    if (saved) SetPort(saved);
  }
  gLastClickPoint = savedClick;
  InvalidateRulers(window, 2);
  if (f.made) {
    // Erased from stored pixels, since the matrices may be newer than the figure. shared is
    // released before second, to which it is attached.
    DrawRotateBuffer(window, shown == 0 ? &f.second : &f.shared, false);
    ReleaseSharedPreviewBuffer(&f.shared);
    FreePreviewBuffer(&f.second);
  }
  FreePreviewBuffer(&f.figure);
  if (cancelled || failed) {
    std::copy(savedRect, savedRect + 4, w.viewRect);
    std::copy(savedAngles, savedAngles + 3, w.viewAngles);
    w.viewPoint = savedEye;
    w.centreOfInterest = savedCentre;
    w.spin = savedSpin;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    return 0;
  }
  BuildViewMatrices(&w);
  return 1;
}
