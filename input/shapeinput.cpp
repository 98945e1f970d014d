/*
 * Turns clicked or typed points into closed rectangles, circles and ellipses, previews the shape
 * while the cursor moves, and appends the finished outline to a point list. TrackClosedShapeInput
 * runs the whole session: it takes the first point, collects the others step by step, and redraws
 * the preview through two buffers used in turn. BuildShape picks the geometry for the current
 * kind; the builders work in the 2D coordinates of the input plane and store world points plus the
 * segment entries that join them. The window record, the marker queue and the tool globals are
 * changed during a session, so each exit after set-up passes through the clean-up at its end.
 */
#include "input/shapeinput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/errors.h"
#include "base/units.h"
#include "input/preview.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/toolsettings.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/feedback.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The message group given to ShowError; the two numbers below select the message for three points
// that give no circle and for a later point that coincides with the first.
constexpr std::int16_t kShapeMessages = 128;
constexpr std::int16_t kColinearCircle = 33;
constexpr std::int16_t kPointsNotUnique = 35;

// Also covers a window table that does not exist yet, so callers may index gWindowRecords once
// this returns true.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

ModelPoint ToPlane(const ReferencePlane* plane, ModelPoint p) {
  WorldToPlane(plane, &p, false);
  return p;
}

ModelPoint ToWorld(const ReferencePlane* plane, ModelPoint p) {
  PlaneToWorld(plane, &p);
  return p;
}

// Appends a world point to the buffer; false when it is full.
bool AppendPoint(PreviewBuffer* b, const ModelPoint& p) {
  // lastPoint is an index, not a count: -1 means empty, and a capacity of 4 takes indices 0 to 3.
  if (*b->lastPoint + 1 >= *b->pointCapacity) return false;
  b->worldPoints[++*b->lastPoint] = p;
  return true;
}

// Stores which point an entry refers to and its code: 0 opens a run of points, 1 marks those that
// follow. Entries beyond the capacity are dropped. lastSegment can only grow here, so a caller
// that starts a new shape sets it to -1 first.
void SetEntry(PreviewBuffer* b, std::int32_t i, std::int16_t point, std::int16_t command) {
  if (i >= *b->segmentCapacity) return;
  b->segmentStarts[i] = point;
  b->segmentEnds[i] = command;
  *b->lastSegment = static_cast<std::int16_t>(std::max<std::int32_t>(*b->lastSegment, i));
}

// Averages in plane coordinates and keeps the depth of the first point, so the result lies at a's
// height above the plane even when b does not.
ModelPoint Midpoint(const ReferencePlane* plane, const ModelPoint& a, const ModelPoint& b) {
  const ModelPoint pa = ToPlane(plane, a), pb = ToPlane(plane, b);
  return ToWorld(plane, ModelPoint{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, pa.z});
}

// The two buffers that tracking alternates between: one holds the shape on screen while the other
// receives the next. The reference points into the window table and is looked up again for each
// use.
PreviewBuffer& Buffer(std::int16_t window, std::int16_t index) {
  WindowRecord& w = gWindowRecords[window];
  return index == 0 ? w.dragPreview : w.sharedPreview;
}

// The tolerance for comparing points follows the accuracy of the current unit format; 1e-6 stands
// in when there is no format or its accuracy is not positive, since a zero tolerance would make no
// two points equal.
double LengthAccuracy() {
  const double a = gCurrentUnitFormat ? gCurrentUnitFormat->accuracy : 0;
  return a > 0 ? a : 1e-6;
}

// Compares axis by axis, not by distance: with an accuracy of 0.01, points 0.009 apart on each
// axis count as the same.
bool SamePoint(const ModelPoint& a, const ModelPoint& b) {
  const double e = LengthAccuracy();
  return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

// The points of one input session, in world coordinates: p0 the first point, p1 the second one of
// a three-point kind, c the point being tracked and m the centre. BuildShape derives m for the
// circular kinds; p1 is meaningful only from the second step on.
struct ShapeState {
  std::int16_t window;
  std::int16_t kind;
  ModelPoint p0{}, p1{}, c{}, m{};
};

// The shape of the kind for the current point into the buffer; false when it cannot
// be made (three colinear points of a circle).
bool BuildShape(ShapeState& st, PreviewBuffer* b, std::int16_t* count) {
  const ReferencePlane* plane = GetInputPlane(st.window);
  *count = 0;
  switch (st.kind) {
    case 1:
      BuildRectanglePreview(st.window, &st.p0, &st.c, b);
      // The rectangle builders reset and fill only the points, so the segment entries have to be
      // set separately. count stays 0 for rectangles.
      SetClosedLoopSegments(b);
      return true;
    case 2:
      BuildThreePointRectanglePreview(st.window, &st.p0, &st.p1, &st.c, b);
      SetClosedLoopSegments(b);
      return true;
    default:
      break;
  }
  // The circular shapes: the start, the centre and whether it is an ellipse.
  const ModelPoint* start = &st.p0;
  std::int16_t ellipse = 0;
  switch (st.kind) {
    case 3:
    case 8:
      // With the centre given first, the tracked point lies on the rim and becomes the start of
      // the outline. Otherwise p0 and c are opposite ends and the centre lies halfway between
      // them.
      if (st.kind == 8 || gCircleInputMethod == 0) {
        st.m = st.p0;
        start = &st.c;
      } else {
        st.m = Midpoint(plane, st.p0, st.c);
      }
      break;
    case 9:
      st.m = Midpoint(plane, st.p0, st.c);
      break;
    case 10: {
      const ModelPoint a = ToPlane(plane, st.p0), q = ToPlane(plane, st.p1), c = ToPlane(plane, st.c);
      ModelPoint centre{};
      // Leaves before m or the buffer is touched, so the centre of the last good circle survives a
      // refused point.
      if (!CircleThroughThreePoints2D(&a, &q, &c, &centre)) return false;
      centre.z = a.z;
      st.m = ToWorld(plane, centre);
      break;
    }
    case 11:
      // p0 and p1 fix the first half-axis and c the other. Here p1 is the centre; in kind 12 p0
      // and p1 are the two ends of the axis, so the centre is their midpoint.
      st.m = st.p1;
      ellipse = 1;
      break;
    case 12:
      st.m = Midpoint(plane, st.p0, st.p1);
      ellipse = 1;
      break;
    default:
      return false;
  }
  BuildCircularShape(st.window, start, &st.m, &st.c, gArcDirection, 1, ellipse, b, count);
  // Must follow the build, because the arc generator may change the number of segments, and the
  // entries have to match the points really produced.
  SetPolylineSegments(b, *count, 1);
  return true;
}

}  // namespace

// Typed coordinates take precedence and are returned as they are; the cursor is then neither
// tracked nor shown in the readout.
ModelPoint FirstInputPoint(std::int16_t window, std::int32_t h, std::int32_t v) {
  double typed[3] = {0, 0, 0};
  if (TakeTypedCoordinates(typed)) return ModelPoint{typed[0], typed[1], typed[2]};
  ModelPoint p{0, 0, 0};
  TrackCursorPoint(window, h, v, 1, nullptr, nullptr, &p);
  ShowCursorCoordinates(&p, nullptr, 1);
  return p;
}

// A plane taken from a snapped face overrides the window's own plane, whichever window is asked
// for. An inputPlane outside 0 to 3 falls back to plane 0. The pointer refers to live storage, so
// it is fetched anew after tracking, and the window index must be valid.
const ReferencePlane* GetInputPlane(std::int16_t window) {
  if (gSnapFacePlaneSet) return &gSnapFacePlane;
  const WindowRecord& w = gWindowRecords[window];
  const std::int16_t k = w.inputPlane >= 0 && w.inputPlane <= 3 ? w.inputPlane : 0;
  return &w.planes[k];
}

// Moves a to the origin and solves for the point equally far from the three points. For (0,0),
// (2,0) and (0,2), d is 8 and the centre is (1,1). Returns 0 and leaves centre unset when the
// points are colinear or two of them coincide.
std::int16_t CircleThroughThreePoints2D(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c,
                                        ModelPoint* centre) {
  const double bx = b->x - a->x, by = b->y - a->y, cx = c->x - a->x, cy = c->y - a->y;
  const double d = 2 * (bx * cy - by * cx);
  const double scale = std::max({std::fabs(bx), std::fabs(by), std::fabs(cx), std::fabs(cy), 1e-300});
  // d grows with the square of the lengths, so the limit is scaled likewise; a fixed limit would
  // refuse small circles or accept nearly straight large ones.
  if (std::fabs(d) <= 1e-12 * scale * scale) return 0;
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  centre->x = a->x + (cy * b2 - by * c2) / d;
  centre->y = a->y + (bx * c2 - cx * b2) / d;
  centre->z = a->z;
  return 1;
}

// Appends n + 1 points for n segments, so a closed shape ends with a repeat of its first point. On
// entry count is the number of segments for a full turn; on return it is the number used for this
// sweep.
void GenerateArcPoints(std::int16_t window, const ModelPoint* centre, double a, double b, double phi, double sweep,
                       std::int16_t closed, std::int16_t direction, std::int16_t* count, std::int16_t halfStep,
                       PreviewBuffer* buffer) {
  // Positive direction runs towards smaller angles, so the sweep is turned into a travel length.
  // With direction 1 and a sweep of +90 degrees, w becomes -90 and then 270: the arc goes the long
  // way round.
  double w = direction > 0 ? -sweep : sweep;
  if (w < 0) w += kTwoPi;
  // A sweep of almost nothing means that start and end coincide, which is taken as a full turn.
  if (w <= 0.01 || closed) w = kTwoPi;
  const std::int16_t full = std::max<std::int16_t>(*count, 1);
  // Segments are shared out by angle: 36 for a full turn gives 9 for a quarter, hence 10 points.
  // At least 2 remain, so a short arc still bends.
  std::int32_t n = ClampToInteger<std::int32_t>(std::floor(w / kTwoPi * full + 0.5));
  n = std::clamp<std::int32_t>(n, 2, 32000);
  *count = static_cast<std::int16_t>(n);
  const double delta = w / n * direction;
  // Starting half a step back puts the middle of a side, instead of a corner, in the direction of
  // phi.
  const double t0 = halfStep ? -delta / 2 : 0;
  const bool model = gWindowRecords[window].kind == kModelWindowKind;
  const ReferencePlane* plane = GetInputPlane(window);
  const double cp = std::cos(phi), sp = std::sin(phi);
  for (std::int32_t i = 0; i <= n; ++i) {
    const double t = t0 + i * delta;
    // An ellipse with half-axes a and b turned by phi. When a equals b the point lies at the angle
    // phi - t: phi 0 and t 90 degrees give (0,-1) for radius 1.
    ModelPoint p{centre->x + a * std::cos(t) * cp + b * std::sin(t) * sp,
                 centre->y + a * std::cos(t) * sp - b * std::sin(t) * cp, centre->z};
    if (model) PlaneToWorld(plane, &p);
    if (!AppendPoint(buffer, p)) break;
  }
}

// Restarts the buffer and fills it. A closed shape holds just the outline; an open one holds the
// start, the arc, the centre and the end, the order SetPolylineSegments relies on. Besides its
// arguments it reads the tool globals for the point count and the circle options.
void BuildCircularShape(std::int16_t window, const ModelPoint* start, const ModelPoint* centre,
                        const ModelPoint* end, std::int16_t direction, std::int16_t closed, std::int16_t ellipse,
                        PreviewBuffer* buffer, std::int16_t* countOut) {
  *buffer->lastPoint = -1;
  *buffer->lastSegment = -1;
  if (!closed) AppendPoint(buffer, *start);
  const ReferencePlane* plane = GetInputPlane(window);
  const ModelPoint s = ToPlane(plane, *start), m = ToPlane(plane, *centre), e = ToPlane(plane, *end);
  double phi = LineAngle2D(m.x, m.y, s.x, s.y);
  const double sweep = closed ? kTwoPi : LineAngle2D(m.x, m.y, e.x, e.y) - phi;
  const double r = std::hypot(s.x - m.x, s.y - m.y);
  double a = r, b = r;
  if (ellipse) {
    double fx = 0, fy = 0, d = 0;
    // The second half-axis is the distance of the end point from the line through start and
    // centre: start (4,0), centre (0,0) and end (1,2) give a = 4 and b = 2.
    ProjectPointOnLine2D(e.x, e.y, s.x, s.y, m.x, m.y, 0, &fx, &fy, &d);
    b = d;
  }
  std::int16_t n = gShapePointCount;
  std::int16_t halfStep = 0;
  if (gToolInputKind == 3 && closed) {
    const bool throughSegment = gConstructThrough == 1;
    if (gCircleInputMethod == 1) {
      // The box's sides stay on the plane's axes.
      a = (e.x - s.x) / 2;
      b = (e.y - s.y) / 2;
      phi = 0;
    } else if (throughSegment && n > 2) {
      // Enlarges the radius so that the sides, not the corners, touch the circle: 4 sides on
      // radius 1 need corners at 1.414. Two segments are excluded because the cosine of 90 degrees
      // is 0.
      a = b = r / std::cos(std::numbers::pi / n);
    }
    halfStep = throughSegment ? 1 : 0;
  }
  GenerateArcPoints(window, &m, a, b, phi, sweep, closed, direction, &n, halfStep, buffer);
  if (countOut) *countOut = n;
  if (!closed) {
    AppendPoint(buffer, *centre);
    AppendPoint(buffer, *end);
  }
}

void BuildRectanglePreview(std::int16_t window, const ModelPoint* p0, const ModelPoint* c, PreviewBuffer* buffer) {
  const ReferencePlane* plane = GetInputPlane(window);
  const ModelPoint a = ToPlane(plane, *p0), q = ToPlane(plane, *c);
  // Opposite corners in plane coordinates, so the sides follow the plane's axes: (0,0) and (4,3)
  // give (0,0), (0,3), (4,3), (4,0).
  const ModelPoint corners[4] = {a, {a.x, q.y, a.z}, q, {q.x, a.y, q.z}};
  *buffer->lastPoint = -1;
  for (const ModelPoint& p : corners) AppendPoint(buffer, ToWorld(plane, p));
}

void BuildThreePointRectanglePreview(std::int16_t window, const ModelPoint* p0, const ModelPoint* p1,
                                     const ModelPoint* c, PreviewBuffer* buffer) {
  const ReferencePlane* plane = GetInputPlane(window);
  const ModelPoint a = ToPlane(plane, *p0), b = ToPlane(plane, *p1), q = ToPlane(plane, *c);
  double fx = 0, fy = 0, d = 0;
  ProjectPointOnSegment2D(q.x, q.y, a.x, a.y, b.x, b.y, 0, &fx, &fy, &d);
  const ModelPoint f{fx, fy, a.z};
  // The second point gives the direction of the base, while its length comes from the foot f of
  // the third. With (0,0), (10,0) and (6,3) the foot is (6,0), and the corners are (0,0), (6,0),
  // (6,3), (0,3).
  const ModelPoint corners[4] = {a, f, q, {a.x - f.x + q.x, a.y - f.y + q.y, q.z}};
  *buffer->lastPoint = -1;
  for (const ModelPoint& p : corners) AppendPoint(buffer, ToWorld(plane, p));
}

void SetClosedLoopSegments(PreviewBuffer* buffer) {
  *buffer->lastSegment = -1;
  for (std::int16_t i = 0; i < 4; ++i) SetEntry(buffer, i, i, i == 0 ? 0 : 1);
  // A fifth entry leads back to point 0, closing the loop without a fifth point.
  SetEntry(buffer, 4, 0, 1);
}

// For a closed outline n is the number of segments, and the last entry returns to point 0 instead
// of using the repeated point. The open form expects the n + 4 points of an open circular shape:
// one run from the start through the arc, then a separate line from centre to end.
void SetPolylineSegments(PreviewBuffer* buffer, std::int16_t n, std::int16_t closed) {
  *buffer->lastSegment = -1;
  if (closed) {
    for (std::int16_t i = 0; i < n; ++i) SetEntry(buffer, i, i, i == 0 ? 0 : 1);
    SetEntry(buffer, n, 0, 1);
    return;
  }
  for (std::int32_t i = 0; i <= n + 1; ++i) SetEntry(buffer, i, static_cast<std::int16_t>(i), i == 0 ? 0 : 1);
  SetEntry(buffer, n + 2, static_cast<std::int16_t>(n + 2), 0);
  SetEntry(buffer, n + 3, static_cast<std::int16_t>(n + 3), 1);
}

// Appends points first to last, both included. An empty range succeeds; if the arrays cannot grow,
// it returns 0 with nothing appended. The screen points must already be filled in, as the builders
// here write only world points.
std::int16_t AppendPreviewPoints(PointPairList* list, const PreviewBuffer* buffer, std::int32_t first,
                                 std::int32_t last) {
  if (last < first) return 1;
  const std::int16_t n = static_cast<std::int16_t>(last - first + 1);
  if (GrowPointPairArrays(&list->points, &list->windowPoints, list->last, &list->capacity, n) != 0) return 0;
  for (std::int32_t i = first; i <= last; ++i) {
    const std::int16_t k = ++list->last;
    list->points[k] = buffer->worldPoints[i];
    // The two coordinates are copied in their stored order, without assigning them to named fields
    // of the target.
    const std::int32_t pair[2] = {buffer->screenPoints[2 * i], buffer->screenPoints[2 * i + 1]};
    std::memcpy(&list->windowPoints[k], pair, sizeof pair);
  }
  return 1;
}

// Returns 1 when the outline was appended and 0 on cancel, refusal or lack of memory. The outputs
// are optional and are written even after a cancel, but not when the window or list is invalid.
std::int16_t TrackClosedShapeInput(std::int16_t window, std::int32_t h, std::int32_t v, PointPairList* list,
                                   ModelPoint* centreOut, ModelPoint* lastOut) {
  if (!ValidSlot(window) || !list) return 0;
  ShapeState st{window, gToolInputKind};
  const std::int16_t kind = st.kind;
  WindowRecord* w = &gWindowRecords[window];
  const bool model = w->kind == kModelWindowKind;
  const std::int16_t entryCode = w->activePlane;
  w->shapeInput = 1;
  // Plane codes 4 to 7 are worked with as 0 to 3 for the session, so 6 becomes 2. The view
  // matrices depend on the plane and are rebuilt here and again when the entry code is restored.
  if (entryCode >= 4 && entryCode <= 7) {
    w->activePlane = static_cast<std::int16_t>(entryCode - 4);
    gLastCursorPoint = Point{h + 1, v + 1};
    BuildViewMatrices(w);
  }
  if (model) {
    DimPaletteTool(1, -1, 1, 1);
    DimPaletteTool(1, static_cast<std::int16_t>(70 + w->activePlane), -1, 1);
    DimPaletteTool(0, 79, 1, 1);
  }
  RecordSnapHistory(w, 1);
  st.p0 = FirstInputPoint(window, h, v);
  st.c = st.m = st.p0;
  gMarkerQueue.on = 1;
  DrawPointMarker(window, nullptr, &st.p0, 5, 4, 2, 0);
  ShowToolPrompt(2, 2);
  bool cancelled = false, began = false, drawn = false;
  std::int16_t current = 0;
  // A circular outline needs one point more than its segments because the first is repeated. On
  // failure the loop is skipped, but the clean-up below still runs.
  if (BeginDynamicPreview(window, static_cast<std::int16_t>(gShapePointCount + 3), 0) != 0) {
    ReportMemoryError(30, 0);
    cancelled = true;
  } else {
    began = true;
    InstallPreviewRedrawHook(window, current, nullptr);
  }
  // The number of points in the whole shape, the first already taken. step counts the points held
  // so far, so a three-point kind tracks twice.
  const std::int16_t clicks = (kind == 2 || kind >= 10) ? 3 : 2;
  const bool radiusDriven = (kind == 3 && gCircleInputMethod == 0) || kind == 8;
  // The centre marker of kinds 9 and 10: one queued entry that moves with the centre, so
  // that a redraw puts it back and the end erases it with the others.
  bool centreMarker = false;
  std::int32_t centreEntry = -1;  // its queue entry, -1 when it could not be queued
  ModelPoint centreShown{};
  std::int16_t step = 1;
  while (!cancelled) {
    w = &gWindowRecords[window];
    std::int16_t count = 0;
    // Step set-up.
    switch (kind) {
      case 1:
        st.c = st.p0;
        BuildShape(st, &Buffer(window, current), &count);
        break;
      case 2:
        if (step == 1) {
          st.m = st.p0;
          PreviewBuffer& b = Buffer(window, current);
          *b.lastPoint = -1;
          AppendPoint(&b, st.p0);
          AppendPoint(&b, st.p0);
          *b.lastSegment = -1;
          SetEntry(&b, 0, 0, 0);
          SetEntry(&b, 1, 1, 1);
        } else {
          ShowToolPrompt(3, 3);
          BuildShape(st, &Buffer(window, current), &count);
        }
        break;
      case 3:
      case 8:
        st.m = st.p0;
        break;
      case 10:
      case 11:
      case 12:
        if (step >= 2) {
          ShowToolPrompt(3, 3);
          DrawPointMarker(window, nullptr, &st.p1, 5, 4, 2, 0);
          if (kind == 11) st.m = st.p1;
          if (kind == 12) st.m = Midpoint(GetInputPlane(window), st.p0, st.p1);
        }
        break;
      default:
        break;
    }
    // Gives the last step a shape before the cursor moves. For kind 10 the tracked point still
    // equals p1, so this build is refused and the buffer stays as it was.
    if (kind != 1 && kind != 2 && clicks - step == 1) BuildShape(st, &Buffer(window, current), &count);
    SetRelativeOrigin(&gLastClickPoint);
    // Whether a shape was built in this step's buffer, which a refused point falls back to.
    bool circleShown = false;
    // Tracking.
    for (;;) {
      const std::int16_t r = TrackToolInput(window, 0, 1, kind, nullptr, nullptr, &st.c);
      if (r == kInputCancelled || r == kInputOtherShape) {
        SysBeep(1);
        cancelled = true;
        break;
      }
      const ReferencePlane* plane = GetInputPlane(window);
      if (r == kInputTyped && radiusDriven) {
        double values[3] = {0, 0, 0};
        // A typed number is a radius: the rim point is placed that far along the plane's x axis,
        // so centre (2,1) and radius 5 give (7,1).
        ModelPoint centre = ToPlane(plane, st.m);
        const double radius = TakeTypedCoordinates(values) ? values[0] : std::hypot(st.c.x - st.m.x, st.c.y - st.m.y);
        st.c = ToWorld(plane, ModelPoint{centre.x + radius, centre.y, centre.z});
      }
      if (r == kInputPoint || r == kInputTyped) {
        if (radiusDriven)
          ShowReadoutLength(std::hypot(st.c.x - st.m.x, st.c.y - st.m.y, st.c.z - st.m.z));
        else
          ShowCursorCoordinates(&st.c, nullptr, 1);
        // A shape can be shown only once its last point is being tracked; kind 2 is the exception
        // and shows its base line earlier.
        if (step >= clicks - 1 || kind == 2) {
          const std::int16_t previous = current;
          current = static_cast<std::int16_t>(1 - current);
          gPreviewInput.bufferIndex = current;
          PreviewBuffer& b = Buffer(window, current);
          bool made = true;
          if (kind == 2 && step == 1) {
            b.worldPoints[1] = st.c;
          } else {
            if (kind == 9 || (kind == 3 && gCircleInputMethod != 0)) st.m = Midpoint(plane, st.p0, st.c);
            made = BuildShape(st, &b, &count);
          }
          if (!made) {
            // Colinear points: the last circle stays, and a move only draws nothing. A
            // click or a typed point ends the step with that circle (typed points are told
            // why); with no circle shown in this step there is none to end with, and the
            // point is refused with the message and another asked for.
            current = previous;
            gPreviewInput.bufferIndex = current;
            if (r == kInputTyped || gClickCount != 0) {
              if (r == kInputTyped || !circleShown) ShowError(kShapeMessages, kColinearCircle);
              if (circleShown) break;
            }
            continue;
          }
          if (step >= clicks - 1) circleShown = true;
          if (kind == 9 || kind == 10) {
            // The queue is off while the old marker is drawn over, so that this does not add an
            // entry; only the first drawing of the centre is queued.
            gMarkerQueue.on = 0;
            if (centreMarker) DrawPointMarker(window, nullptr, &centreShown, 5, 4, 2, 0);
            centreShown = st.m;
            if (centreEntry >= 0) gMarkerQueue.entries[centreEntry].point = centreShown;
            gMarkerQueue.on = centreMarker ? 0 : 1;
            const std::int32_t queued = gMarkerQueue.last;
            DrawPointMarker(window, nullptr, &centreShown, 5, 4, 2, 0);
            if (!centreMarker && gMarkerQueue.last > queued) centreEntry = gMarkerQueue.last;
            centreMarker = true;
            gMarkerQueue.on = 1;
          }
          PreviewBuffer& own = Buffer(window, 0);
          if (drawn && r != kInputViewChanged) {
            *own.active = 0;
            // Removes the old shape while its buffer is still intact, then shows the new one. The
            // flag of buffer 0 serves both buffers.
            DrawDynamicPreview(window, previous, 2);
          }
          *own.active = 1;
          DrawDynamicPreview(window, current, 2);
          drawn = true;
        }
      }
      if (gClickCount != 0 || r == kInputTyped || gToolInputKind != kind) break;
    }
    if (cancelled) break;
    ++step;
    RecordSnapHistory(&gWindowRecords[window], 0);
    // Runs after each step, so both later points are held against the first.
    if ((kind == 2 || kind == 10) && SamePoint(st.p0, st.c)) {
      ShowError(kShapeMessages, kPointsNotUnique);
      cancelled = true;
      break;
    }
    if (step >= clicks) {
      if (gToolInputKind == kind) DrawPointMarker(window, nullptr, &st.c, 5, 4, 2, 0);
      break;
    }
    if (step == 2) st.p1 = st.c;
  }
  // End.
  if (began && drawn) {
    *Buffer(window, 0).active = 0;
    DrawDynamicPreview(window, current, 2);
  }
  gMarkerQueue.on = 0;
  // A centre marker that found no room in the queue is not covered by the queued drawing below and
  // has to be removed on its own.
  if (centreMarker && centreEntry < 0) DrawPointMarker(window, nullptr, &centreShown, 5, 4, 2, 0);
  DrawQueuedMarkers(5, 4, 2);
  std::int16_t result = cancelled ? 0 : 1;
  if (!cancelled && began) {
    const PreviewBuffer& b = Buffer(window, current);
    const bool rectangle = kind == 1 || kind == 2;
    // Leaves out the repeated closing point: 36 segments end at index 36, and points 0 to 35 are
    // copied. This has to happen before EndDynamicPreview, while the preview is still in place.
    const std::int32_t last = rectangle ? 3 : *b.lastPoint - 1;
    if (!AppendPreviewPoints(list, &b, 0, last)) {
      ReportMemoryError(25, rectangle ? 0 : 1);
      result = 0;
    }
  }
  if (centreOut) *centreOut = kind == 1 || kind == 2 ? st.p0 : st.m;
  if (lastOut) *lastOut = st.c;
  if (began) EndDynamicPreview(window);
  w = &gWindowRecords[window];
  RecordSnapHistory(w, -1);
  w->shapeInput = 0;
  if (w->activePlane != entryCode) {
    w->activePlane = entryCode;
    BuildViewMatrices(w);
  }
  RemovePreviewRedrawHook();
  if (model) {
    DimPaletteTool(1, -1, -1, 1);
    DimPaletteTool(0, 79, -1, 1);
  }
  return result;
}
