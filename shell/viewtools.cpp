/*
 * Carries out the mouse tools that change a window's view or its reference planes: turning the
 * view, moving, turning or tilting a plane, shifting a plane's origin, zooming and panning.
 * MovePlaneOrRotateView does the plane and rotation work in four modes: it settles what is being
 * turned or moved, follows the pointer with an exclusive-or figure, then applies the resulting
 * angle or displacement and rebuilds the view matrices. Planes are stored as the world end points
 * of their three axis lines, so changing one means moving those ends and then calling
 * ComputePlaneFrame. During a drag the input plane, active plane and tool input globals may be
 * changed temporarily, and they are put back before the result is applied or the drag is
 * cancelled.
 */
#include "shell/viewtools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "input/pickcalls.h"
#include "input/picking.h"
#include "input/rotateview.h"
#include "input/screendrag.h"
#include "input/toolinput.h"
#include "input/transformdrag.h"
#include "model/lines2d.h"
#include "model/projection.h"
#include "model/windows.h"
#include "shell/windowstrip.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolprompts.h"
#include "views/arbitraryplane.h"
#include "views/camera.h"
#include "views/feedback.h"
#include "views/namedplanes.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"
#include "views/zoomsettings.h"

namespace {

constexpr std::int16_t kErrors = 128;
constexpr std::int16_t kNoAxis = 18;
// While a drag runs, gToolInputKind and the kind passed to TrackToolInput both carry this value.
constexpr std::int16_t kViewDragLoop = 13;
constexpr std::int16_t kArbitraryPlaneIcon = 73;
constexpr std::int16_t kOtherOrientationIcon = 79;

// Turns about world axis t (0 x, 1 y, 2 z) the way the view angles turn.
void TurnAbout(ModelPoint* p, int axis, double t) {
  const double c = std::cos(t), s = std::sin(t);
  // The copy is needed because both new coordinates are computed from the old pair. A positive t
  // about z takes (1, 0, 0) to (0, -1, 0) at a quarter turn.
  const ModelPoint q = *p;
  if (axis == 0) p->y = q.y * c + q.z * s, p->z = q.z * c - q.y * s;
  if (axis == 1) p->x = q.x * c - q.z * s, p->z = q.x * s + q.z * c;
  if (axis == 2) p->x = q.x * c + q.y * s, p->y = q.y * c - q.x * s;
}

double Snap(double a, double limit) { return std::fabs(a) < limit ? 0.0 : a; }

// The two coordinates of the input plane the rotation angle is measured in.
void PlaneCoordinates(std::int16_t plane, const ModelPoint& p, double* u, double* v) {
  // The mask lets plane numbers 4 to 7 share the pairs of 0 to 3. The pairs run cyclically, so
  // plane 1 lies across x, plane 2 across y and plane 0 across z, which matches the (t + 1) % 3
  // used when an axis t is picked.
  switch (plane & 3) {
    case 1: *u = p.y, *v = p.z; return;
    case 2: *u = p.z, *v = p.x; return;
    default: *u = p.x, *v = p.y; return;
  }
}

bool Shown(std::int16_t slot) {
  // Checks the record table and the range before indexing, so a slot of -1 or a closed window
  // answers false.
  return gWindowRecords && slot >= 0 && slot < gWindowSlotCount && gWindowRecords[slot].window;
}

bool Perspective(const WindowRecord& w) { return (w.projectionKind & kPerspective) != 0; }

void InvalidateDrawing(std::int16_t slot) { InvalidateWindowDrawing(slot); }

void SetDisplayFlags(WindowRecord& w, std::int16_t plane) {
  // Clears all the flags first, so that just one plane is left displayed, with 2 or 1 depending on
  // the window's axis flags.
  for (std::int16_t& flag : w.planeDisplay) flag = 0;
  w.planeDisplay[plane & 3] = (w.viewWords[kAxisFlagsWord] & kPlaneDisplayTwo) ? 2 : 1;
}

// Waits for the next click: 0 with the world point, 1 cancelled (a view or plane
// change from a menu counts as a cancel), 5 typed values.
std::int16_t NextClick(std::int16_t slot, ModelPoint* world) {
  for (;;) {
    Point local{};
    ModelPoint view{};
    const std::int16_t r = TrackToolInput(slot, 1, 1, kViewDragLoop, &local, &view, world);
    // Taking back has nothing to undo while a single point is awaited, so the wait simply starts
    // again.
    if (r == kInputTakeBack) continue;
    if (r == kInputPoint || r == kInputTyped) return r;
    return kInputCancelled;
  }
}

// The axes or plane outline that follows the pointer: the template keeps the world
// points of the start, the two halves (sharing their points) are drawn alternately so
// the previous position can be erased in exclusive-or.
struct DragFigure {
  PreviewBuffer figure{};
  PreviewBuffer first{};
  PreviewBuffer second{};
  // Set only once both halves exist. FreeDragFigure relies on it to tell whether there are halves
  // to release besides the template.
  bool made = false;
  int shown = 0;
  PreviewBuffer* Shown() { return shown == 0 ? &first : &second; }
  PreviewBuffer* Other() { return shown == 0 ? &second : &first; }
};

void AddFigurePoint(PreviewBuffer* b, const ModelPoint& p, bool draw) {
  // lastPoint and lastSegment hold the index of the last entry in use, not a count, hence the
  // increment before storing. An end value of 0 starts a new line at this point, and 1 draws to it
  // from the previous one.
  const std::int16_t i = ++*b->lastPoint;
  b->worldPoints[i] = p;
  b->pointLinks[i] = 1;
  const std::int16_t e = ++*b->lastSegment;
  b->segmentStarts[e] = i;
  b->segmentEnds[e] = draw ? 1 : 0;
}

// Rotate View: the three world axes with segments for the two spanning the input plane
// (the rotation axis stays, unlabelled), then the model's boxes.
bool BuildViewFigure(std::int16_t slot, std::int16_t t, PreviewBuffer* b) {
  if (InitPreviewBuffer(b) != 0 || GrowPreviewBuffer(b, 6) != 0) return false;
  const WindowRecord& w = gWindowRecords[slot];
  for (std::int16_t a = 0; a < 3; ++a) {
    // Axis a occupies points 2a and 2a + 1. All three axes are stored, including the rotation
    // axis, because the points are turned together and the labels need them.
    b->worldPoints[2 * a] = w.worldAxes[a].worldStart;
    b->worldPoints[2 * a + 1] = w.worldAxes[a].worldEnd;
    b->pointLinks[2 * a] = b->pointLinks[2 * a + 1] = 1;
  }
  *b->lastPoint = 5;
  // Each axis takes two segment entries, a start and a drawn end. For t = 2 the axes are 0 and 1,
  // using points 0, 1 and then 2, 3.
  for (std::int16_t a : {static_cast<std::int16_t>((t + 1) % 3), static_cast<std::int16_t>((t + 2) % 3)}) {
    const std::int16_t e = ++*b->lastSegment;
    b->segmentStarts[e] = static_cast<std::int16_t>(2 * a), b->segmentEnds[e] = 0;
    b->segmentStarts[e + 1] = static_cast<std::int16_t>(2 * a + 1), b->segmentEnds[e + 1] = 1;
    ++*b->lastSegment;
  }
  BuildModelBoxesPreview(slot, b);
  return true;
}

// The plane tools: the plane's x and y axis lines, its grid rectangle and its z axis
// line, from the working grid extents.
bool BuildPlaneFigure(const ReferencePlane& plane, PreviewBuffer* b) {
  if (InitPreviewBuffer(b) != 0 || GrowPreviewBuffer(b, 11) != 0) return false;
  const double* e = plane.workingGridExtents;
  // Points 0-1 are the x axis, 2-3 the y axis, 4-8 the rectangle closed by repeating its first
  // corner, and 9-10 the z axis. The origin drag in mode 3 rewrites points 0-3, 9 and 10 by
  // number, so this order must not change on its own.
  const ModelPoint local[11] = {{e[0], 0, 0},    {e[3], 0, 0},    {0, e[1], 0},    {0, e[4], 0},
                                {e[0], e[1], 0}, {e[3], e[1], 0}, {e[3], e[4], 0}, {e[0], e[4], 0},
                                {e[0], e[1], 0}, {0, 0, e[2]},    {0, 0, e[5]}};
  for (int i = 0; i < 11; ++i) {
    ModelPoint p = local[i];
    PlaneToWorld(&plane, &p);
    // Points 0, 2, 4 and 9 begin the four separate lines; the others are drawn to from the point
    // before.
    AddFigurePoint(b, p, !(i == 0 || i == 2 || i == 4 || i == 9));
  }
  return true;
}

// The two halves, sharing their world points, filled from the template.
std::int16_t MakeFigureHalves(DragFigure* f) {
  // The halves get the template's full capacity, so any point index valid there is valid here too.
  // On failure the halves are released here and made stays false, leaving the caller only the
  // template to free; the codes 6 and 7 tell which step failed.
  if (InitPreviewBuffer(&f->first) != 0 || GrowPreviewBuffer(&f->first, *f->figure.pointCapacity) != 0) {
    FreePreviewBuffer(&f->first);
    return 6;
  }
  if (SharePreviewBuffer(&f->second, &f->first) != 0) {
    FreePreviewBuffer(&f->first);
    return 7;
  }
  // The last index plus one gives the number of entries to copy.
  const std::int32_t points = *f->figure.lastPoint + 1, entries = *f->figure.lastSegment + 1;
  std::memcpy(f->first.worldPoints, f->figure.worldPoints, sizeof(ModelPoint) * points);
  std::memcpy(f->first.pointLinks, f->figure.pointLinks, sizeof(std::int16_t) * points);
  std::memcpy(f->first.segmentStarts, f->figure.segmentStarts, sizeof(std::int16_t) * entries);
  std::memcpy(f->first.segmentEnds, f->figure.segmentEnds, sizeof(std::int16_t) * entries);
  *f->first.lastPoint = *f->figure.lastPoint;
  *f->first.lastSegment = *f->figure.lastSegment;
  f->made = true;
  return 0;
}

// One half in exclusive-or; reproject takes its pixels from the world points anew
// (drawing), otherwise its last pixels are used (erasing). Rotate View labels the axes.
void DrawFigureHalf(std::int16_t slot, PreviewBuffer* b, bool reproject, std::int16_t labelSkip) {
  // Drawing the same pixels twice in exclusive-or restores the screen, so each drawing must be
  // matched by one erasing before the figure is freed. A negative labelSkip draws no labels, and
  // the caller's port is restored.
  GrafPtr saved = CurrentPort();
  *b->active = reproject ? 1 : 0;
  DrawPreviewInWindow(slot, b, srcXor);
  if (labelSkip >= 0) DrawAxisLabels(slot, b, 2, labelSkip);
  if (saved) SetPort(saved);
}

void FreeDragFigure(DragFigure* f) {
  if (f->made) {
    // The sharing half is released before the first half, which owns the shared points. The
    // template is freed whether or not halves were made, so this also serves after a failed build.
    ReleaseSharedPreviewBuffer(&f->second);
    FreePreviewBuffer(&f->first);
    f->made = false;
  }
  FreePreviewBuffer(&f->figure);
}

}  // namespace

// Computes the angles without storing them in the window. If ProjectToView leaves the axis ends as
// they are, a turn g about z keeps the z end on its axis and moves the x end to (cos g, -sin g),
// which gives the angles 0, 0 and g.
void RotateParallelView(std::int16_t slot, std::int16_t t, double g, double angles[3]) {
  WindowRecord& w = gWindowRecords[slot];
  ModelPoint z = w.worldAxes[2].worldEnd, x = w.worldAxes[0].worldEnd;
  // The axes turned by g, seen by the current view, give the new angles.
  TurnAbout(&z, t, g);
  TurnAbout(&x, t, g);
  ProjectToView(slot, &z);
  ProjectToView(slot, &x);
  // The angles are taken in the order y, x, z, and each turn is undone before the next is read.
  // After the first two the z axis points straight along view z, so what remains in the x axis is
  // the turn about z. Angles under 0.01 radian, about 0.57 degrees, become 0, and the undoing uses
  // that rounded value.
  const double y = Snap(-std::atan2(z.x, z.z), 0.01);
  TurnAbout(&z, 1, -y);
  TurnAbout(&x, 1, -y);
  const double ax = Snap(std::atan2(z.y, z.z), 0.01);
  TurnAbout(&x, 0, -ax);
  const double az = Snap(-std::atan2(x.y, x.x), 0.01);
  angles[0] = ax, angles[1] = y, angles[2] = az;
}

// Turns the eye and the centre of interest about the world axis, so the model stays put and the
// viewer moves. That is why the caller passes -g here but g to RotateParallelView.
void RotatePerspectiveView(std::int16_t slot, std::int16_t t, double g) {
  WindowRecord& w = gWindowRecords[slot];
  ModelPoint up{};
  auto frame = [&](ModelPoint wv, double* a1, double* a2) {
    *a1 = -std::atan2(wv.x, wv.y);
    RotateAboutAxis(1, *a1, &wv);
    *a2 = -std::atan2(wv.y, wv.z);
  };
  // A turn about z changes only the first angle of the line of sight and leaves the picture
  // upright. About x or y the picture can also lean, so a point above the centre of interest is
  // carried along to measure it.
  if (t != 2) {
    const ModelPoint wv{w.centreOfInterest.x - w.viewPoint.x, w.centreOfInterest.y - w.viewPoint.y,
                        w.centreOfInterest.z - w.viewPoint.z};
    double a1, a2;
    frame(wv, &a1, &a2);
    // Starts as straight up in the viewing frame and is taken back to world by undoing the two
    // angles in reverse order. The length 1000 does not matter, since only its direction is read
    // at the end.
    up = ModelPoint{0, 1000, 0};
    RotateAboutAxis(3, -a2, &up);
    RotateAboutAxis(1, -a1, &up);
    up.x += w.centreOfInterest.x, up.y += w.centreOfInterest.y, up.z += w.centreOfInterest.z;
  }
  TurnAbout(&w.viewPoint, t, g);
  TurnAbout(&w.centreOfInterest, t, g);
  if (t != 2) {
    TurnAbout(&up, t, g);
    ModelPoint u{up.x - w.centreOfInterest.x, up.y - w.centreOfInterest.y, up.z - w.centreOfInterest.z};
    const ModelPoint wv{w.centreOfInterest.x - w.viewPoint.x, w.centreOfInterest.y - w.viewPoint.y,
                        w.centreOfInterest.z - w.viewPoint.z};
    double a1, a2;
    frame(wv, &a1, &a2);
    // Brings the carried up direction into the new viewing frame, with the angles applied in their
    // forward order.
    RotateAboutAxis(1, a1, &u);
    RotateAboutAxis(3, a2, &u);
    // Zero when the carried direction is still upright, otherwise the lean that spin must take up.
    // Differences under 1e-6 are dropped so that rounding does not gather in spin over many turns.
    const double a = std::atan2(u.x, u.y);
    if (std::fabs(a) >= 1e-6) w.spin += a;
  }
}

// Re-expresses the extents from an origin moved by dx, dy, so the grid stays where it is while
// still reaching the origin. With -10 to 10, a move of 4 gives -14 to 6, a move of 15 gives -25 to
// 0 and a move of -12 gives 0 to 22.
void ShiftGridExtents(double e[6], double dx, double dy) {
  auto shift = [](double* lo, double* hi, double d) {
    if (*lo > d) {
      *hi -= d;
      *lo = 0;
    } else if (d <= *hi) {
      *lo -= d;
      *hi -= d;
    } else {
      *lo -= d;
      *hi = 0;
    }
  };
  shift(&e[0], &e[3], dx);
  shift(&e[1], &e[4], dy);
}

// Turns the six axis ends in the plane's own x and y, keeping their distance from it. A positive g
// takes the plane's (1, 0) towards (0, -1).
void RotatePlaneAboutNormal(std::int16_t slot, std::int16_t p, double g) {
  WindowRecord& w = gWindowRecords[slot];
  ReferencePlane& plane = w.planes[p & 3];
  const double c = std::cos(g), s = std::sin(g);
  for (AxisLineRecord& line : plane.axes)
    for (ModelPoint* q : {&line.worldStart, &line.worldEnd}) {
      ModelPoint l = *q;
      WorldToPlane(&plane, &l, false);
      const double x = c * l.x + s * l.y, y = c * l.y - s * l.x;
      l.x = x, l.y = y;
      PlaneToWorld(&plane, &l);
      *q = l;
    }
  // Runs after the last end has been moved, so that all six are converted with the frame the plane
  // had before the turn.
  ComputePlaneFrame(&plane);
}

// Writes the tilted axes into the arbitrary plane, number 3, and makes that plane active. It
// expects planes[3] to hold the frame the drag was measured in, since the turn is done in that
// frame's x and y.
void TiltPlane(std::int16_t slot, std::int16_t q, std::int16_t t, double g, const ModelPoint kept[6]) {
  WindowRecord& w = gWindowRecords[slot];
  ReferencePlane& arbitrary = w.planes[3];
  ModelPoint points[6];
  for (int k = 0; k < 3; ++k) {
    // When plane 3 itself was picked, its own axes were overwritten by the rebuild before the
    // drag, so the ends saved then are used. Any other plane still holds its original axes.
    points[2 * k] = q == 3 ? kept[2 * k] : w.planes[q].axes[k].worldStart;
    points[2 * k + 1] = q == 3 ? kept[2 * k + 1] : w.planes[q].axes[k].worldEnd;
  }
  const double c = std::cos(g), s = std::sin(g);
  for (int k : {static_cast<int>(t), 2})
    for (int e = 0; e < 2; ++e) {
      ModelPoint l = points[2 * k + e];
      WorldToPlane(&arbitrary, &l, false);
      const double x = c * l.x + s * l.y, y = c * l.y - s * l.x;
      l.x = x, l.y = y;
      PlaneToWorld(&arbitrary, &l);
      points[2 * k + e] = l;
    }
  for (int k = 0; k < 3; ++k) {
    arbitrary.axes[k].worldStart = points[2 * k];
    arbitrary.axes[k].worldEnd = points[2 * k + 1];
  }
  ComputePlaneFrame(&arbitrary);
  InvalidateDrawing(slot);
  BuildViewMatrices(&w);
  // The grid extents are set only while the flag is clear. The flag is set below, so later tilts
  // keep the extents the plane already has.
  if (!w.arbitraryPlaneFlag) {
    SetPlaneGridExtents(&w, 3, 0);
  }
  if (q != 3) {
    // The icons are compared with the active plane as it was before the tilt, so this must come
    // before activePlane is changed.
    if (w.activePlane != 3 && w.activePlane != 7 && w.window) SetStripIconState(slot, kArbitraryPlaneIcon, 1);
    if (w.activePlane >= 4 && w.activePlane <= 7 && w.window) SetStripIconState(slot, kOtherOrientationIcon, 0);
    w.activePlane = 3;
    SetDisplayFlags(w, 3);
    if (w.projectionKind & kPerspective) ResyncPerspectiveFromAngles(slot);
  }
  w.arbitraryPlaneFlag = 1;
  ClearCurrentNamedPlane(slot);
}

// Mode 0 rotates the view, 1 moves the active plane in space, 2 turns it about its normal or tilts
// a picked one, and 3 shifts its origin within the plane. x and y are the click in global
// coordinates. Answers 1 when the change was made and 0 when it was cancelled or could not start;
// angles receives the view angles in mode 0 only.
std::int16_t MovePlaneOrRotateView(std::int16_t slot, std::int32_t x, std::int32_t y, double* angles,
                                   std::int16_t mode, std::int16_t interactive) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].window) return 0;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t savedInput = w.inputPlane, savedActive = w.activePlane;
  std::int16_t t = 2, pickedPlane = -1, highlighted = -2;
  std::int16_t p = static_cast<std::int16_t>(w.activePlane & 3);
  ModelPoint base{0, 0, 0};
  bool tilt = false, clickIsStart = true;
  ModelPoint kept[6] = {};
  Point local{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
  {
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    GlobalToLocal(&local);
    SetPort(saved);
  }
  auto restoreHighlight = [&]() {
    if (highlighted == -2) return;
    InvalidatePlaneAxisLine(slot, t, highlighted);
  };
  if (mode == 0) {
    // Without a standard view the click has to pick a world axis to turn about, and the start
    // point is then asked for separately. In a standard view the click itself is the start point.
    if (w.standardView == -1) {
      std::int16_t plane = -1;
      const std::int16_t axis = PickAxisLine(slot, local.h, local.v, &plane, 1, 0);
      if (axis < 0 || plane != -1) {
        // Nothing has been changed or highlighted at this point, so there is nothing to put back.
        ShowError(kErrors, kNoAxis);
        return 0;
      }
      t = axis;
      highlighted = -1;
      DrawPlaneAxisLine(slot, t, 5, -1);
      w.inputPlane = w.activePlane = static_cast<std::int16_t>((t + 1) % 3);
      clickIsStart = false;
    } else {
      // The view number gives both the input plane and the axis across it: 0 gives z, 1 gives x, 2
      // gives y, and 5 masks to 1 and so gives x.
      const std::int16_t c = static_cast<std::int16_t>(w.standardView & 3);
      w.inputPlane = w.activePlane = c;
      t = c == 0 ? 2 : static_cast<std::int16_t>(c - 1);
    }
    BuildViewMatrices(&w);
    base = ModelPoint{0, 0, 0};
  } else if (mode == 2) {
    // A click on the x or y axis line of a plane means a tilt; anything else turns the active
    // plane about its normal. With a typed angle waiting there is no picking.
    if (w.standardView < 0 && !HasTypedInput()) {
      std::int16_t plane = -1;
      const std::int16_t axis = PickAxisLine(slot, local.h, local.v, &plane, 2, 0);
      if ((axis == 0 || axis == 1) && plane >= 0 && plane <= 3) {
        t = axis;
        pickedPlane = plane;
        highlighted = plane;
        DrawPlaneAxisLine(slot, t, 5, plane);
        // Must be saved before the rebuild below replaces plane 3. Both cancelling and tilting
        // plane 3 itself depend on these ends.
        for (int k = 0; k < 3; ++k) {
          kept[2 * k] = w.planes[3].axes[k].worldStart;
          kept[2 * k + 1] = w.planes[3].axes[k].worldEnd;
        }
        w.activePlane = 3;
        RebuildArbitraryPlaneFromPlane(slot, plane, t);
        BuildViewMatrices(&w);
        p = 3;
        tilt = true;
      }
    }
    base = ModelPoint{0, 0, 0};
    PlaneToWorld(&w.planes[p], &base);
  }
  auto putBack = [&]() {
    // Only rotating the view and tilting change these fields for the time of the drag. It runs on
    // success as well as on cancelling.
    if (mode == 0 || tilt) {
      w.inputPlane = savedInput;
      w.activePlane = savedActive;
      BuildViewMatrices(&w);
    }
  };
  auto cancel = [&]() {
    SysBeep(1);
    if (tilt) {
      for (int k = 0; k < 3; ++k) {
        w.planes[3].axes[k].worldStart = kept[2 * k];
        w.planes[3].axes[k].worldEnd = kept[2 * k + 1];
      }
      ComputePlaneFrame(&w.planes[3]);
    }
    putBack();
    restoreHighlight();
    return static_cast<std::int16_t>(0);
  };
  const std::int16_t savedLoop = gToolInputActive, savedKind = gToolInputKind;
  gToolInputActive = 1;
  gToolInputKind = kViewDragLoop;
  // Every return after this point must call it first, or the globals stay set to this drag.
  auto endLoop = [&]() {
    gToolInputActive = savedLoop;
    gToolInputKind = savedKind;
  };
  double g = 0, d[3] = {0, 0, 0};
  ModelPoint start{}, end{};
  bool done = false;
  // A value typed before the first click.
  double typed[3] = {0, 0, 0};
  if (TakeTypedCoordinates(typed)) {
    if (mode == 0 || mode == 2) {
      // Typed angles count the opposite way to g, so they are negated here and again when typed
      // during the drag.
      g = -typed[0];
      done = true;
    } else {
      const bool absolute = (gPromptCoordinateFormat & 1) != 0;
      if (absolute) {
        start = ModelPoint{typed[0], typed[1], typed[2]};
      } else {
        // The move is measured from the previous click: with that at x = 2 and a typed x of 5,
        // d[0] is 3. Mode 1 uses d, mode 3 uses start and end, so both are filled.
        d[0] = typed[0] - gPreviousClickPoint.x, d[1] = typed[1] - gPreviousClickPoint.y;
        d[2] = typed[2] - gPreviousClickPoint.z;
        start = gPreviousClickPoint;
        end = ModelPoint{typed[0], typed[1], typed[2]};
        done = true;
      }
    }
  }
  if (!done) {
    if (!clickIsStart) {
      if (interactive) ShowToolPrompt(-1, -1);
      const std::int16_t r = NextClick(slot, &start);
      if (r == kInputCancelled) {
        endLoop();
        return cancel();
      }
    } else {
      Point at{};
      ModelPoint view{};
      TrackCursorPoint(slot, x, y, 1, &at, &view, &start);
    }
    if (mode == 1 && interactive) RestoreCoordinateEntryMode();
    // Moves are read relative to the start point, rotations relative to the point they turn about.
    gLastClickPoint = (mode == 1 || mode == 3) ? start : base;
    InvalidateRulers(slot, 2);
    // Rotate Plane, the relative moves and Rotate View about a picked axis ask the same
    // question again after the start point: on the line already there, not on a copy of it.
    const bool sameQuestion = mode == 2 || (mode == 0 && !clickIsStart) ||
                              ((mode == 1 || mode == 3) && !(gPromptCoordinateFormat & 1));
    if (interactive) ShowToolPrompt(-1, sameQuestion ? -2 : -1);

    // The figure: built from the start, drawn, then moved with the pointer.
    DragFigure f;
    const bool built = mode == 0 ? BuildViewFigure(slot, t, &f.figure) : BuildPlaneFigure(w.planes[p], &f.figure);
    std::int16_t failure = built ? MakeFigureHalves(&f) : 5;
    if (failure) {
      // Works for any of the failures: 5 leaves only the template, and 6 and 7 have already
      // released the halves.
      FreeDragFigure(&f);
      ReportMemoryError(30, failure);
      endLoop();
      return cancel();
    }
    const std::int16_t labels = mode == 0 ? t : -1;
    DrawFigureHalf(slot, f.Shown(), true, labels);
    // The angle or move the pointer at end makes, shown in the readout.
    auto measure = [&](const ModelPoint& at) {
      switch (mode) {
        case 0: {
          double u0, v0, u1, v1, bu, bv;
          PlaneCoordinates(w.inputPlane, base, &bu, &bv);
          PlaneCoordinates(w.inputPlane, start, &u0, &v0);
          PlaneCoordinates(w.inputPlane, at, &u1, &v1);
          // The angle at the start minus the angle now, both seen from base. Going from 10 to 40
          // degrees gives g = -30 degrees.
          g = LineAngle2D(bu, bv, u0, v0) - LineAngle2D(bu, bv, u1, v1);
          if (interactive) ShowReadoutAngle(g);
          break;
        }
        case 1:
          d[0] = at.x - start.x, d[1] = at.y - start.y, d[2] = at.z - start.z;
          if (interactive) ShowCursorCoordinates(&at, nullptr, 1);
          break;
        case 2: {
          ModelPoint b = base, s0 = start, e0 = at;
          // All three points are flattened into the plane's coordinates, so height above the plane
          // does not affect the angle.
          WorldToPlane(&w.planes[p], &b, true);
          WorldToPlane(&w.planes[p], &s0, true);
          WorldToPlane(&w.planes[p], &e0, true);
          g = LineAngle2D(b.x, b.y, s0.x, s0.y) - LineAngle2D(b.x, b.y, e0.x, e0.y);
          if (interactive) ShowReadoutAngle(-g);
          break;
        }
        default:
          if (interactive) ShowCursorCoordinates(&at, nullptr, 1);
          break;
      }
    };
    // The figure for the pointer at end, into the half about to be drawn.
    auto follow = [&](PreviewBuffer* half, const ModelPoint& at) {
      // Starts from the untouched template each time, and g and d are totals since the start
      // point, so rounding does not build up as the pointer moves.
      if (mode == 0) {
        RotatePreviewPoints(slot, g, &base, &f.figure, half);
      } else if (mode == 2) {
        // Turned about the plane's normal through its origin, as the plane will be.
        const ReferencePlane& plane = w.planes[p];
        const double c = std::cos(g), sn = std::sin(g);
        for (std::int16_t i = 0; i <= *f.figure.lastPoint; ++i) {
          ModelPoint q = f.figure.worldPoints[i];
          WorldToPlane(&plane, &q, false);
          const double qx = c * q.x + sn * q.y, qy = c * q.y - sn * q.x;
          q.x = qx, q.y = qy;
          PlaneToWorld(&plane, &q);
          half->worldPoints[i] = q;
        }
      } else if (mode == 1) {
        TranslatePreviewPoints(d[0], d[1], d[2], &f.figure, half);
      } else {
        const ReferencePlane& plane = w.planes[p];
        ModelPoint b = start, e = at;
        WorldToPlane(&plane, &b, true);
        WorldToPlane(&plane, &e, true);
        // For an x extent of -10 to 10 and dx = 15, the x axis line runs from -10 to 15. The
        // rectangle's points are not rewritten, so the grid stays where it is.
        const double dx = e.x - b.x, dy = e.y - b.y, *x0 = plane.workingGridExtents;
        // The axes through the new origin, reaching it when it lies off the grid.
        const ModelPoint local[6] = {{std::min(x0[0], dx), dy, 0}, {std::max(x0[3], dx), dy, 0},
                                     {dx, std::min(x0[1], dy), 0}, {dx, std::max(x0[4], dy), 0},
                                     {dx, dy, x0[2]},              {dx, dy, x0[5]}};
        const int index[6] = {0, 1, 2, 3, 9, 10};
        for (int i = 0; i < 6; ++i) {
          ModelPoint q = local[i];
          PlaneToWorld(&plane, &q);
          half->worldPoints[index[i]] = q;
        }
      }
    };
    std::int16_t r = kInputPoint;
    for (;;) {
      if (interactive) SetRelativeOrigin(&gLastClickPoint);
      Point lp{};
      ModelPoint view{}, at{};
      r = TrackToolInput(slot, 0, 1, kViewDragLoop, &lp, &view, &at);
      if (r == kInputTakeBack) continue;
      if (r != kInputPoint) break;
      end = at;
      measure(at);
      // Tested after measuring, so the position of the final click is the one that counts.
      if (gClickCount >= 1) break;
      // The order matters: the old half is erased from its stored pixels before follow overwrites
      // the world points both halves share.
      DrawFigureHalf(slot, f.Shown(), false, labels);
      follow(f.Other(), at);
      f.shown = 1 - f.shown;
      DrawFigureHalf(slot, f.Shown(), true, labels);
    }
    DrawFigureHalf(slot, f.Shown(), false, labels);
    FreeDragFigure(&f);
    // The figure is already erased and freed here, so cancelling only has to restore the state.
    if (r != kInputPoint && r != kInputTyped) {
      endLoop();
      return cancel();
    }
    if (r == kInputTyped) {
      TakeTypedCoordinates(typed);
      const ModelPoint typedPoint{typed[0], typed[1], typed[2]};
      if (mode == 0 || mode == 2) {
        g = -typed[0];
      } else if (mode == 1) {
        const bool absolute = (gPromptCoordinateFormat & 1) != 0;
        const ModelPoint from = absolute ? start : gPreviousClickPoint;
        d[0] = typedPoint.x - from.x, d[1] = typedPoint.y - from.y, d[2] = typedPoint.z - from.z;
      } else {
        end = typedPoint;
      }
    }
  }
  endLoop();
  // Comes before the change is applied, so that TiltPlane sees the plane that was active before
  // the drag.
  putBack();
  switch (mode) {
    case 1: {
      ReferencePlane& plane = w.planes[p];
      for (AxisLineRecord& line : plane.axes)
        for (ModelPoint* q : {&line.worldStart, &line.worldEnd}) q->x += d[0], q->y += d[1], q->z += d[2];
      ComputePlaneFrame(&plane);
      break;
    }
    case 3: {
      ReferencePlane& plane = w.planes[p];
      // Start and end in the plane's own coordinates, flattened onto it; a typed end
      // point is taken the same way.
      ModelPoint b = start, e = end;
      WorldToPlane(&plane, &b, true);
      WorldToPlane(&plane, &e, true);
      // Only the extents are shifted here; moving the axes below by the same step in world
      // coordinates leaves the grid in place around the new origin.
      ShiftGridExtents(plane.gridExtents, e.x - b.x, e.y - b.y);
      std::memcpy(plane.workingGridExtents, plane.gridExtents, sizeof plane.gridExtents);
      ModelPoint bw = b, ew = e;
      PlaneToWorld(&plane, &bw);
      PlaneToWorld(&plane, &ew);
      const ModelPoint m{ew.x - bw.x, ew.y - bw.y, ew.z - bw.z};
      for (AxisLineRecord& line : plane.axes)
        for (ModelPoint* q : {&line.worldStart, &line.worldEnd}) q->x += m.x, q->y += m.y, q->z += m.z;
      ComputePlaneFrame(&plane);
      break;
    }
    case 2:
      if (tilt) {
        TiltPlane(slot, pickedPlane, t, g, kept);
        BuildViewMatrices(&w);
      } else {
        RotatePlaneAboutNormal(slot, p, g);
      }
      break;
    default: {
      const std::int16_t code = w.standardView;
      // In standard views 0 to 2 the turn is added to a single view angle; other parallel views
      // get all three worked out anew.
      if (code >= 0 && code <= 2) {
        if (code == 0)
          w.viewAngles[2] += g;
        else
          w.viewAngles[0] += g;
        gStandardViewWindow = -1;
        gLastCursorPoint = Point{-700, -700};
      } else if (w.projectionKind & kPerspective) {
        RotatePerspectiveView(slot, t, -g);
      } else {
        double a[3];
        RotateParallelView(slot, t, g, a);
        std::memcpy(w.viewAngles, a, sizeof a);
      }
      // The caller may pass the window's own angles, which need no copy and which memcpy must not
      // copy onto themselves.
      if (angles && angles != w.viewAngles) std::memcpy(angles, w.viewAngles, sizeof w.viewAngles);
      break;
    }
  }
  BuildViewMatrices(&w);
  return 1;
}

void ZoomTool(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t key, std::int16_t interactive) {
  if (!Shown(slot)) return;
  ModelPoint centre{};
  double factor = 0;
  const std::int16_t dragged = TrackZoomBox(slot, x, y, &centre, &factor, gWindowZoomByCorners, interactive);
  // Zooming out inverts the factor of the dragged box, so 4 becomes 0.25. The test for a positive
  // factor keeps out a division by zero.
  if (dragged && key == 'o' && factor > 0) factor = 1 / factor;
  if (Perspective(gWindowRecords[slot])) {
    // Perspective zooms from the click itself, while a parallel view uses the centre answered by
    // the tracking.
    PerspectiveZoom(slot, x, y, factor);
  } else {
    ZoomAboutPoint(slot, centre.x, centre.y, factor);
  }
}

void PanTool(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t interactive) {
  if (!Shown(slot)) return;
  Point end{};
  // An unfinished pan line leaves the view as it was.
  if (!TrackPanLine(slot, x, y, &end, interactive)) return;
  PanViewByLine(slot, x, y, end);
}
