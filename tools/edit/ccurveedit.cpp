/*
 * Edits a controlled curve in a window by mouse: control points, knots and weights appear as
 * handles that can be dragged, and points can be inserted or deleted. EditCurveControlPoints runs
 * the input loop, hit-tests the pointer against the handles, changes the shared work arrays
 * (gCurveControlPoints, gCurveKnots, gCurveWeights) and has the curve sampled again. Feedback is
 * drawn in XOR, so drawing the same thing twice removes it. gCurveHandlesState therefore keeps the
 * window positions last drawn, and the old handles must be erased before new positions are placed.
 * The window's update callback repaints from the same stored positions.
 */
#include "tools/edit/ccurveedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/busy.h"
#include "input/toolinput.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/project.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/curvedraw.h"
#include "tools/edit/curveeditor.h"
#include "ui/dialogkit.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace {

// In window pixels, and compared with a strict less-than: a marker is hit when both offsets from
// its centre are at most 4.
constexpr std::int32_t kHandleAperture = 5;
constexpr std::int16_t kHandleDragStep = 13;
// Bit numbers in a KeyMap. The watched-key mask subtracts 32 from them, so a key added here has to
// lie in 32 to 63.
constexpr int kHandleShiftKey = 32, kHandleOptionKey = 34, kHandleControlKey = 35;

// The map is addressed by byte, then by bit from the low end: key 34 is byte 4, bit 2.
bool HandleKeyDown(const KeyMap keys, int bit) { return (keys[bit >> 3] >> (bit & 7)) & 1; }

// The handle arrays grow with the control points (vectors), so insertions never
// write past them.
struct CurveEditHandles {
  // These marks hold both world and window coordinates; the window part is what an XOR erase has
  // to repeat exactly.
  std::vector<ControlPointMark> controls;
  std::vector<ControlPointMark> knots;
  // For each knot marker, the index of the polygon edge it lies on; parallel to knots.
  std::vector<std::int32_t> knotSegments;
  std::vector<ControlPointMark> weights;
  std::vector<CurvePointClass> classes;
  // World length along the control polygon per unit of knot value.
  double knotScale = 1;
  // World distance from a control point to its weight handle when the weight is 1.
  double weightScale = 1;
  bool drawn = false;
};
CurveEditHandles gCurveHandlesState;

// What the window's update callback needs to draw the edit's feedback again.
struct CurveEditRedraw {
  std::int16_t window = -1;
  std::int32_t object = -1;
  bool closed = false;
  bool reference = false;  // the line as it was, drawn while the object is hidden
  std::int16_t curveType = 0;
  // The callback that was installed before the edit; it is passed on during updates and put back
  // at the end.
  UpdateCallback previous = nullptr;
};
// Points at a local of the running EditCurveControlPoints, or is null when no edit runs. It must
// be reset before that function returns, or an update would read a dead stack frame.
CurveEditRedraw* gCurveEditRedraw = nullptr;

ModelPoint HandleMinus(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
ModelPoint HandlePlus(const ModelPoint& a, const ModelPoint& b, double t = 1) {
  return {a.x + b.x * t, a.y + b.y * t, a.z + b.z * t};
}
double HandleLength(const ModelPoint& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector comes back as zero instead of being divided by its length; callers test for that
// to detect coinciding points.
ModelPoint HandleUnit(const ModelPoint& a) {
  const double l = HandleLength(a);
  return l > 0 ? ModelPoint{a.x / l, a.y / l, a.z / l} : ModelPoint{0, 0, 0};
}
ModelPoint HandleCross(const ModelPoint& a, const ModelPoint& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Works on a copy because the projection takes a pointer to non-const, while the mark must keep
// the world position given.
ControlPointMark MarkAt(std::int16_t window, const ModelPoint& p) {
  ModelPoint q = p;
  Point w{};
  WorldToWindowPoint(window, &q, &w);
  return {p.x, p.y, p.z, w.h, w.v};
}

std::int32_t HandleCount() { return gCurveControlPoints.last + 1; }
const ModelPoint& HandlePoint(std::int32_t i) { return gCurveControlPoints[i]; }

// The control polygon's edges: n - 1 open, n closed.
std::int32_t PolygonEdges(bool closed) { return closed ? HandleCount() : HandleCount() - 1; }
// Edge e runs from point e to the next one, with wrap-around, so a closed polygon's last edge
// leads back to point 0.
double PolygonEdgeLength(std::int32_t e) {
  return HandleLength(HandleMinus(HandlePoint((e + 1) % HandleCount()), HandlePoint(e)));
}

// Lays the knots along the control polygon by arc length, scaled so that the last knot falls on
// its end. With edges of length 3 and 5 and a last knot of 4, the scale is 2; knot value 2 then
// lies at length 4, past the first edge and 1/5 of the way along the second, so its segment is 1.
void PlaceKnotMarkers(std::int16_t window, bool closed) {
  CurveEditHandles& s = gCurveHandlesState;
  s.knots.clear();
  s.knotSegments.clear();
  if (gCurveKnots.last < 0 || HandleCount() < 2) return;
  double total = 0;
  for (std::int32_t e = 0; e < PolygonEdges(closed); ++e) total += PolygonEdgeLength(e);
  const double lastKnot = gCurveKnots[gCurveKnots.last];
  // A last knot of zero or a polygon without length gives no usable ratio, and a scale of 0 would
  // break the division in AdjustKnotByDrag.
  s.knotScale = lastKnot != 0 && total > 0 ? total / lastKnot : 1.0;
  for (std::int32_t k = 0; k <= gCurveKnots.last; ++k) {
    const double at = gCurveKnots[k] * s.knotScale;
    double walked = 0;
    std::int32_t e = 0;
    // The fallback when rounding puts a knot just past the summed length and no edge claims it:
    // the polygon's end, on its last edge.
    ModelPoint p = closed ? HandlePoint(0) : HandlePoint(HandleCount() - 1);
    std::int32_t segment = PolygonEdges(closed) - 1;
    for (; e < PolygonEdges(closed); ++e) {
      const double len = PolygonEdgeLength(e);
      if (walked + len >= at) {
        const ModelPoint a = HandlePoint(e), b = HandlePoint((e + 1) % HandleCount());
        // A negative knot value is held at the start of the first edge, and an edge of no length
        // puts the marker on its start point instead of dividing by zero.
        p = HandlePlus(a, HandleMinus(b, a), len > 0 ? std::max(0.0, at - walked) / len : 0);
        segment = e;
        break;
      }
      walked += len;
    }
    s.knots.push_back(MarkAt(window, p));
    s.knotSegments.push_back(segment);
  }
}

bool HandlesCoincide(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= 1e-7 && std::fabs(a.y - b.y) <= 1e-7 && std::fabs(a.z - b.z) <= 1e-7;
}

// Points on a line in space are collinear in each coordinate plane, and one plane is not enough:
// (0,0,0), (1,0,0), (2,0,5) look straight in xy but turn in xz.
bool HandlesCollinear(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  for (std::int16_t code = 0; code < 3; ++code)
    if (OrientationInCoordinatePlane(code, &a, &b, &c) != 0) return false;
  return true;
}

// The frame of the plane through a point's previous neighbour, the point and its next
// neighbour: x toward the previous neighbour, y toward the next one's side. Three points
// on a line lie in the plane through them that is nearest to the world's xy.
struct HandlePlane {
  // x and y are perpendicular unit vectors, so World undoes Local for a point in the plane; Local
  // drops whatever part lies off it.
  ModelPoint origin, x, y;
  void Local(const ModelPoint& p, double* u, double* v) const {
    const ModelPoint d = HandleMinus(p, origin);
    *u = d.x * x.x + d.y * x.y + d.z * x.z;
    *v = d.x * y.x + d.y * y.y + d.z * y.z;
  }
  ModelPoint World(double u, double v) const { return HandlePlus(HandlePlus(origin, x, u), y, v); }
};

// Builds the frame with a substitute for each degenerate case, so callers get usable axes even
// when points coincide or lie on one line.
HandlePlane PlaneThroughNeighbours(const ModelPoint& previous, const ModelPoint& p, const ModelPoint& next) {
  HandlePlane f{p, HandleUnit(HandleMinus(previous, p)), {0, 0, 0}};
  // With the previous neighbour on the point itself, x continues the line from the next neighbour
  // through the point; if that is zero too, world x is taken.
  if (HandleLength(f.x) < 1e-12) f.x = HandleUnit(HandleMinus(p, next));
  if (HandleLength(f.x) < 1e-12) f.x = {1, 0, 0};
  ModelPoint normal = HandleUnit(HandleCross(f.x, HandleMinus(next, p)));
  // On a straight run the cross product vanishes. The normal is then world z less its part along
  // x: for x = (1,0,0) it is (0,0,1), which makes y (0,1,0). A vertical x leaves nothing of world
  // z, so world x is used in its place.
  if (HandleLength(normal) < 1e-9) {
    const double along = f.x.z;
    normal = HandleUnit(ModelPoint{-along * f.x.x, -along * f.x.y, 1 - along * f.x.z});
    if (HandleLength(normal) < 1e-9) normal = HandleUnit(ModelPoint{1 - f.x.x * f.x.x, -f.x.x * f.x.y, -f.x.x * f.x.z});
  }
  // Crossing in this order turns y to the side where the next neighbour lies, so that neighbour's
  // v is not negative.
  f.y = HandleCross(normal, f.x);
  return f;
}

}  // namespace

// Gives each point a kind and the neighbours that shape its handle: 0 plain, 1 on its successor, 2
// on its predecessor, 3 inside a straight run. For points A, B, B, C, the first B is kind 1 with
// next = C, and the second is kind 2 with previous = A.
void ClassifyControlPoints(bool closed) {
  CurveEditHandles& s = gCurveHandlesState;
  const std::int32_t n = HandleCount();
  s.classes.assign(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)), CurvePointClass{0, 0, 0});
  if (n <= 0) return;
  // The remainder of a negative number is negative in C++, so n is added before the second
  // remainder: with n = 5, index -2 becomes 3.
  auto wrap = [n](std::int32_t i) { return ((i % n) + n) % n; };
  for (std::int32_t i = 0; i < n; ++i) {
    CurvePointClass& c = s.classes[static_cast<std::size_t>(i)];
    const bool withPrevious = n > 1 && HandlesCoincide(HandlePoint(i), HandlePoint(wrap(i - 1)));
    const bool withNext = n > 1 && HandlesCoincide(HandlePoint(i), HandlePoint(wrap(i + 1)));
    // Coinciding with the predecessor wins over coinciding with the successor, so the middle one
    // of three equal points is kind 2.
    c.kind = withPrevious ? 2 : withNext ? 1 : 0;
    c.previous = wrap(withPrevious ? i - 2 : i - 1);
    c.next = wrap(withNext ? i + 2 : i + 1);
  }
  // Collinear runs: a point whose neighbours lie on its line, and the run that stays on it.
  for (std::int32_t i = 0; i < n; ++i) {
    CurvePointClass& c = s.classes[static_cast<std::size_t>(i)];
    // Kind 2 is kept because its weight handle is derived from its predecessor's; kind 1 may still
    // become 3.
    if (c.kind == 2 || n < 3) continue;
    // An open curve's end points have a neighbour on one side, so the wrapped one must not make
    // them part of a straight run.
    if (!closed && (i == 0 || i == n - 1)) continue;
    if (HandlesCollinear(HandlePoint(c.previous), HandlePoint(i), HandlePoint(c.next))) c.kind = 3;
  }
}

// The pointer leads into the class vector and holds until the points are classified again or the
// edit ends; an index out of range gives null.
const CurvePointClass* CurveEditPointClass(std::int32_t i) {
  const CurveEditHandles& s = gCurveHandlesState;
  return i >= 0 && i < static_cast<std::int32_t>(s.classes.size()) ? &s.classes[static_cast<std::size_t>(i)] : nullptr;
}

namespace {

// The handle of point i at weight x the weight scale from it: on the bisector away from
// the angle inside; on the perpendicular to the first edge at an open curve's first
// point, to the edge toward the previous neighbour at its last point and along a
// straight run, both on the curve's left in the neighbours' plane; a point on its
// predecessor goes toward the predecessor's handle.
ModelPoint WeightHandleOf(bool closed, std::int32_t i, const std::vector<ModelPoint>& placed) {
  const CurveEditHandles& s = gCurveHandlesState;
  const std::int32_t n = HandleCount();
  const ModelPoint& p = HandlePoint(i);
  const CurvePointClass& c = s.classes[static_cast<std::size_t>(i)];
  // A point beyond the stored weights counts as weight 1.
  const double weight = i <= gCurveWeights.last ? gCurveWeights[i] : 1.0;
  const double d = weight * s.weightScale;
  // Needs the predecessor's handle already in placed. Point 0 can be kind 2 by wrapping to the
  // last point, whose handle does not exist yet, so it takes the general path.
  if (c.kind == 2 && i > 0) {
    const double before = i - 1 <= gCurveWeights.last ? gCurveWeights[i - 1] : 1.0;
    const ModelPoint& theirs = placed[static_cast<std::size_t>(i - 1)];
    // Coinciding points of practically equal weight share one handle position; otherwise both
    // handles lie on the same ray at different distances.
    if (std::fabs(weight - before) < 0.001) return theirs;
    const ModelPoint toward = HandleUnit(HandleMinus(theirs, p));
    return HandlePlus(p, toward, d);
  }
  const ModelPoint &previous = HandlePoint(c.previous), &next = HandlePoint(c.next);
  const HandlePlane f = PlaneThroughNeighbours(previous, p, next);
  double pu = 0, pv = 0, nu = 0, nv = 0;
  f.Local(previous, &pu, &pv);
  f.Local(next, &nu, &nv);
  const bool first = !closed && i == 0, last = !closed && i == n - 1;
  double hu = 0, hv = 0;
  if (first) {
    // Left of the first edge: the turn (point, next, handle) is not clockwise.
    const double l = std::hypot(nu, nv);
    if (l > 0) hu = -nv / l, hv = nu / l;
  } else if (last || c.kind == 3) {
    // Right of the edge toward the previous neighbour: (point, previous, handle) not counter-clockwise.
    const double l = std::hypot(pu, pv);
    if (l > 0) hu = pv / l, hv = -pu / l;
  } else {
    // Adding the unit vectors toward both neighbours gives the bisector inside the angle, and
    // negating it points outward. With neighbours at (2,0) and (0,3) the sum is (1,1), so the
    // handle direction is about (-0.71, -0.71).
    const double lp = std::hypot(pu, pv), ln = std::hypot(nu, nv);
    const double su = (lp > 0 ? pu / lp : 0) + (ln > 0 ? nu / ln : 0), sv = (lp > 0 ? pv / lp : 0) + (ln > 0 ? nv / ln : 0);
    const double l = std::hypot(su, sv);
    if (l > 1e-12) hu = -su / l, hv = -sv / l;
  }
  // If no direction came out, as when the neighbour needed coincides with the point, the handle
  // goes along y so that it still stands clear of the point.
  if (hu == 0 && hv == 0) hv = 1;
  return f.World(hu * d, hv * d);
}

// Points are handled in ascending order after classification because a coinciding point reads the
// handle placed just before its own.
void PlaceWeightHandles(std::int16_t window, bool closed) {
  CurveEditHandles& s = gCurveHandlesState;
  s.weights.clear();
  ClassifyControlPoints(closed);
  const std::int32_t n = HandleCount();
  std::vector<ModelPoint> placed;
  placed.reserve(static_cast<std::size_t>(std::max<std::int32_t>(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) {
    placed.push_back(WeightHandleOf(closed, i, placed));
    s.weights.push_back(MarkAt(window, placed.back()));
  }
}

void ProjectControlHandles(std::int16_t window) {
  CurveEditHandles& s = gCurveHandlesState;
  s.controls.clear();
  for (std::int32_t i = 0; i < HandleCount(); ++i) s.controls.push_back(MarkAt(window, HandlePoint(i)));
}

// The window's feedback pen in XOR: the control polygon and the weight lines in its
// colour, the curve and the knots with the plain pattern.
void BeginCurveEditPen(std::int16_t window) {
  BeginFeedbackDrawing(window);
  BeginFeedbackPen(&gWindowRecords[window], 0);
}

void EndCurveEditPen() {
  EndFeedbackPen();
  EndFeedbackDrawing();
}

// With project set, the current samples are projected and drawn; without it, the stored screen
// points are drawn again, which is what cancels the old curve in XOR even after the samples or the
// view changed.
void DrawCurveEditCurve(std::int16_t window, bool closed, bool project) {
  PenBlack();
  if (project)
    DrawCurvePolyline(window, closed);
  else
    RedrawStoredCurvePolyline(gCurveScreenPoints.last, closed);
}

// Polygon, knot markers and weight lines, from the stored window positions.
void DrawCurveEditHandles(bool closed, std::int16_t curveType) {
  const CurveEditHandles& s = gCurveHandlesState;
  const std::int32_t n = static_cast<std::int32_t>(s.controls.size());
  UseFeedbackPattern();
  if (n > 0) {
    HookMoveTo(s.controls[0].h, s.controls[0].v);
    for (std::int32_t i = 1; i < n; ++i) HookLineTo(s.controls[i].h, s.controls[i].v);
    // With two points the closing edge would retrace the first one and cancel it in XOR.
    if (closed && n > 2) HookLineTo(s.controls[0].h, s.controls[0].v);
  }
  const std::int32_t k = static_cast<std::int32_t>(s.knots.size());
  PenBlack();
  // A closed curve's knots repeated at both ends (those its periodic vector mirrors)
  // are outlined.
  const std::int32_t p = gCurveWork.degree;
  for (std::int32_t i = 0; i < k; ++i) {
    // With degree 3 and 12 knots, markers 1 to 3 and 9 to 11 are outlined; marker 0 is large but
    // filled.
    const bool repeated = closed && i > 0 && (i <= p || i >= k - p);
    DrawDiamondMarker(s.knots[i].h, s.knots[i].v, i == 0 || repeated ? 6 : 4, !repeated);
  }
  UseFeedbackPattern();
  if (curveType == 1)
    for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(s.weights.size()); ++i) {
      HookMoveTo(s.controls[i].h, s.controls[i].v);
      HookLineTo(s.weights[i].h, s.weights[i].v);
    }
  PenBlack();
}

// A second call with project false removes what the first drew, provided the handles were not
// placed again in between.
void DrawCurveEditFeedback(std::int16_t window, bool closed, std::int16_t curveType, bool project) {
  BeginCurveEditPen(window);
  DrawCurveEditHandles(closed, curveType);
  DrawCurveEditCurve(window, closed, project);
  EndCurveEditPen();
}

// The line as it stood before the edit, dotted in XOR: its points, which are also its
// control polygon when it has no control data yet. Dotted, it does not cancel the control
// polygon drawn over it in XOR, as a solid line would.
void DrawCurveEditReference(const CurveEditRedraw& r) {
  if (!r.reference || !gWindowRecords) return;
  const ProjectModel& project = gWindowRecords[r.window].project;
  if (!project.objects || r.object < 0 || r.object > *project.lastObject) return;
  const ObjectRecord& o = project.objects[r.object];
  BeginCurveEditPen(r.window);
  PenBlack();
  auto at = [&](std::int32_t i) {
    ModelPoint p = o.points[i];
    Point w{};
    WorldToWindowPoint(r.window, &p, &w);
    return w;
  };
  for (std::int32_t i = 0; i < o.lastPoint; ++i) {
    const Point a = at(i), b = at(i + 1);
    DrawDottedFeedbackLine(a.h, a.v, b.h, b.v);
  }
  // Needs at least three points; with two, the closing line would fall on the line already drawn.
  if (r.closed && o.lastPoint > 1) {
    const Point a = at(o.lastPoint), b = at(0);
    DrawDottedFeedbackLine(a.h, a.v, b.h, b.v);
  }
  EndCurveEditPen();
}

// The window's update during the edit: what the update repainted gets the reference
// and the feedback again, from the positions they were drawn at.
void CurveEditUpdate(WindowPtr window) {
  const CurveEditRedraw* r = gCurveEditRedraw;
  if (!r) return;
  // The drawing lambda captures nothing and reads the edit from gCurveEditRedraw. It does not
  // project again, so the repainted part joins up with the XOR feedback still on screen.
  UpdateWithFeedback(window, r->previous, r->window, [] {
    const CurveEditRedraw* e = gCurveEditRedraw;
    if (!e) return;
    DrawCurveEditReference(*e);
    DrawCurveEditFeedback(e->window, e->closed, e->curveType, false);
  });
}

// Cursor resources follow the hit states in order: state 0 is 3001, state 6 is 3007.
std::int16_t CurveEditCursor(std::int16_t state) { return static_cast<std::int16_t>(3001 + state); }

}  // namespace

// Takes the longest side of the control points' bounding box times factor, so handles suit the
// curve's size. A box of 200 by 80 by 0 with factor 0.05 gives 10: weight 1 stands 10 units from
// its point, weight 2.5 stands 25.
double WeightHandleScale(double factor) {
  if (HandleCount() <= 0) return factor;
  ModelPoint lo = HandlePoint(0), hi = lo;
  for (std::int32_t i = 1; i < HandleCount(); ++i) {
    const ModelPoint& p = HandlePoint(i);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  return std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * factor;
}

// Recomputes every stored handle position from the work arrays, so anything on screen from the old
// positions must be erased first. The weight scale comes first because the weight handles are
// measured with it; it can change while an outer point is dragged.
std::int16_t PlaceCurveEditHandles(std::int16_t window, bool closed, std::int16_t curveType) {
  CurveEditHandles& s = gCurveHandlesState;
  s.weightScale = WeightHandleScale(0.05);
  // Coinciding control points give a box of no size; the weight drag divides by this scale.
  if (s.weightScale <= 0) s.weightScale = 1;
  ProjectControlHandles(window);
  if (curveType == 1 || curveType == 2) PlaceKnotMarkers(window, closed);
  else s.knots.clear(), s.knotSegments.clear();
  if (curveType == 1) PlaceWeightHandles(window, closed);
  else s.weights.clear();
  return 1;
}

// Kind 0 is a control point, 1 a knot, anything else a weight. An index out of range yields a
// position far outside the window.
Point CurveEditHandlePosition(std::int16_t kind, std::int32_t i) {
  const CurveEditHandles& s = gCurveHandlesState;
  const std::vector<ControlPointMark>& a = kind == 0 ? s.controls : kind == 1 ? s.knots : s.weights;
  if (i < 0 || i >= static_cast<std::int32_t>(a.size())) return Point{-10000, -10000};
  return Point{a[i].h, a[i].v};
}

// Returns the action under the pointer and the item it applies to: 0 move a point, 1 a knot, 2 a
// weight, 3 an edge, 4 delete a point, 5 duplicate a point, 6 insert on an edge, -1 nothing. The
// index counts in the array that belongs to the state.
std::int16_t HitTestCurveHandles(std::int16_t window, bool closed, std::int32_t* index, std::int16_t arrays,
                                 std::int32_t h, std::int32_t v, const KeyMap keys, std::int16_t previous) {
  const win32::RECT& r = gWindowRecords[window].drawingRect;
  std::int16_t state = -1;
  *index = -1;
  if (h < r.left || h >= r.right || v < r.top || v >= r.bottom) {
    if (previous != -1) SetCursorKind(kArrowCursorKind);
    return -1;
  }
  const CurveEditHandles& s = gCurveHandlesState;
  // Shrinks to the distance of the best hit so far, and a later marker must be strictly nearer. On
  // a tie a control point therefore beats a knot, and a knot beats a weight: at 3 pixels each the
  // point wins, but a knot at 2 pixels takes it.
  std::int32_t best = kHandleAperture;
  auto test = [&](const std::vector<ControlPointMark>& a, std::int32_t count, std::int16_t hitState) {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t dh = std::abs(h - a[i].h), dv = std::abs(v - a[i].v);
      if (dh < best && dv < best) {
        best = std::max(dh, dv);
        state = hitState;
        *index = i;
      }
    }
  };
  test(s.controls, static_cast<std::int32_t>(s.controls.size()), 0);
  // The last knot is left out: the marker scale is derived from it, so its marker stays at the
  // polygon's end whatever its value.
  if (arrays >= 2 && !s.knots.empty()) test(s.knots, static_cast<std::int32_t>(s.knots.size()) - 1, 1);
  if (arrays >= 3) test(s.weights, static_cast<std::int32_t>(s.weights.size()), 2);
  // Edges are tried after all markers have missed; otherwise an edge would compete with the points
  // at its ends.
  if (state < 0) {
    double nearest = kHandleAperture;
    const std::int32_t n = static_cast<std::int32_t>(s.controls.size());
    const std::int32_t edges = closed ? n : n - 1;
    for (std::int32_t e = 0; e < edges && n > 1; ++e) {
      const ControlPointMark &a = s.controls[e], &b = s.controls[(e + 1) % n];
      double fx, fy, d;
      if (ProjectPointOnSegment2D(h, v, a.h, a.v, b.h, b.v, kHandleAperture, &fx, &fy, &d) && d < nearest) {
        nearest = d;
        state = 3;
        *index = e;
      }
    }
  }
  // Control held together with Option turns the insert actions off.
  const bool option = HandleKeyDown(keys, kHandleOptionKey) && !HandleKeyDown(keys, kHandleControlKey);
  const bool shift = HandleKeyDown(keys, kHandleShiftKey);
  if (option && state == 0) state = 5;
  else if (option && state == 3) state = 6;
  else if (shift && !option && state == 0) state = 4;
  if (state != previous) ShowEditActionState(state, state >= 0 ? CurveEditCursor(state) : 0);
  return state;
}

// Keeps the cursor, gEditAction and the prompt in step. A negative state ignores the cursor
// argument, so the hit test can pass 0 for it.
void ShowEditActionState(std::int16_t state, std::int16_t cursor) {
  if (state >= 0) {
    SetCursorKind(kToolCursorKind);
    ::SetCursor(GetCursor(cursor));
  } else {
    SetCursorKind(-1);
    SetCursorKind(kToolCursorKind);
  }
  gEditAction = state;
  ShowToolPrompt(1, -2);
}

// The inverse of the marker placement: arc length back to knot value, held between the
// neighbouring knots so the vector stays non-decreasing. With scale 2, arc length 9 gives 4.5;
// between neighbours 3 and 4 it becomes 4.
double AdjustKnotByDrag(std::int32_t knot, double arcLength) {
  const double scale = gCurveHandlesState.knotScale > 0 ? gCurveHandlesState.knotScale : 1;
  double value = arcLength / scale;
  if (knot > 0) value = std::max(value, gCurveKnots[knot - 1]);
  if (knot < gCurveKnots.last) value = std::min(value, gCurveKnots[knot + 1]);
  return value;
}

// Returns 1 when the point was removed and -1 when refused with a beep, which leaves the arrays
// untouched. At least three points remain, and for degree 3 at least four: five points can lose
// one, four cannot.
std::int16_t DeleteCurveEditPoint(std::int32_t i, std::int16_t curveType) {
  const std::int32_t n = HandleCount();
  const std::uint8_t family = CurveFamily(curveType);
  // A B-spline keeps more points than its degree.
  if (n <= 3 || ((family == 1 || family == 2) && n - 1 <= gCurveWork.degree) || i < 0 || i >= n) {
    SysBeep(1);
    return -1;
  }
  for (std::int32_t k = i; k < n - 1; ++k) gCurveControlPoints[k] = gCurveControlPoints[k + 1];
  --gCurveControlPoints.last;
  if (family == 1 || family == 2) {
    for (std::int32_t k = i; k < gCurveWeights.last; ++k) gCurveWeights[k] = gCurveWeights[k + 1];
    if (gCurveWeights.last >= 0) --gCurveWeights.last;
    // The knot vector shrinks by its last knot, keeping its length in step with the point count;
    // the other knot values stay.
    if (gCurveKnots.last >= 0) --gCurveKnots.last;
  }
  return 1;
}

// Puts a point behind index after and returns 1, or 0 for a bad index or failed growth. For
// B-splines and NURBS, one weight and one knot are added as well, so the three arrays grow
// together.
std::int16_t InsertCurveEditPoint(std::int32_t after, const ModelPoint& point, std::int16_t curveType, bool closed) {
  const std::int32_t n = HandleCount();
  const std::uint8_t family = CurveFamily(curveType);
  if (after < 0 || after >= n) return 0;
  if (!GrowControlPointWork(gCurveControlPoints.last, 1)) return 0;
  // Shifts from the end downward, so no point is overwritten before it was copied.
  for (std::int32_t k = n; k > after + 1; --k) gCurveControlPoints[k] = gCurveControlPoints[k - 1];
  gCurveControlPoints[after + 1] = point;
  ++gCurveControlPoints.last;
  if (family == 1 || family == 2) {
    if (!GrowCurveArray(gCurveWeights, gCurveWeights.last, 1) || !GrowCurveArray(gCurveKnots, gCurveKnots.last, 1))
      return 0;
    const std::int32_t wl = gCurveWeights.last;
    // Between two weighted points the new one takes their mean, 1 and 3 giving 2; past the last
    // weight, as on a closed curve's closing edge, it copies the last.
    const double weight = after + 1 <= wl ? (gCurveWeights[after] + gCurveWeights[after + 1]) / 2
                                          : (wl >= 0 ? gCurveWeights[wl] : 1.0);
    for (std::int32_t k = wl + 1; k > after + 1; --k) gCurveWeights[k] = gCurveWeights[k - 1];
    gCurveWeights[after + 1] = weight;
    gCurveWeights.last = wl + 1;
    const std::int32_t kl = gCurveKnots.last;
    // The new knot continues the last spacing: after 4, 5 comes 6, and after equal end knots comes
    // another equal one.
    const double spacing = kl >= 1 ? gCurveKnots[kl] - gCurveKnots[kl - 1] : 1;
    gCurveKnots[kl + 1] = gCurveKnots[kl] + spacing;
    gCurveKnots.last = kl + 1;
    // The longer vector of a closed curve has to repeat periodically again before it is evaluated.
    if (closed) SyncPeriodicKnots(0, false);
  }
  return 1;
}

// Samples the edited curve again from the work arrays. Room for the samples must exist before the
// B-spline evaluation, while the Bezier branch goes straight to its own evaluator.
std::int16_t ReevaluateEditedCurve(bool closed, std::int16_t curveType) {
  const std::uint8_t family = CurveFamily(curveType);
  if (family == 3) return EvaluateBezierCurve(closed, curveType);
  const std::int32_t samples = std::max<std::int32_t>(gCurveWork.pointCount, 2);
  if (!GrowCurvePointWork(-1, samples + 5)) return 0;
  gCurvePolyline.last = samples - 1;
  return EvaluateBSplineCurve(closed, 0, samples - 1);
}

// Runs the edit until a double click returns 1, or a cancel or failure returns 0. The work arrays
// are changed in place and are not put back on 0, so the caller must drop them then.
std::int16_t EditCurveControlPoints(std::int16_t window, std::int32_t object, bool closed, std::int16_t,
                                    double, std::int16_t curveType, bool hasControl, std::int16_t direction) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !gWindowRecords[window].window) return 0;
  const std::uint8_t family = CurveFamily(curveType);
  // The quick curves (family 4) are not edited here.
  if (family < 1 || family > 3) return 0;
  WindowPtr port = gWindowRecords[window].window;
  // How many kinds of handle the curve has: points, then knots, then weights. The hit test takes
  // this as its limit.
  const std::int16_t arrays = family == 1 ? 3 : family == 2 ? 2 : 1;
  ProjectModel& project = gWindowRecords[window].project;
  std::int32_t savedLastFace = -1;
  if (direction == 2 && object >= 0 && object <= *project.lastObject) {
    savedLastFace = project.objects[object].lastFace;
    // An object without faces is not drawn, which leaves room for the feedback; the old value must
    // be saved first, since it is restored at the end.
    project.objects[object].lastFace = -1;
    RedrawObjectInViews(window, object, 3);
    DimPaletteTool(5, -1, 1, 1);
    DimPaletteTool(5, 343, -1, 0);
  }
  (void)hasControl;
  CurveEditRedraw kept;
  kept.window = window;
  kept.object = object;
  kept.closed = closed;
  kept.curveType = curveType;
  kept.reference = savedLastFace >= 0;
  // Kept so that an edit started inside another would hand the redraw state back.
  CurveEditRedraw* outerRedraw = gCurveEditRedraw;
  gCurveEditRedraw = &kept;
  kept.previous = GetUpdateCallback();
  SetUpdateCallback(CurveEditUpdate);
  SetPort(port);
  PenMode(patXor);
  DrawCurveEditReference(kept);
  PlaceCurveEditHandles(window, closed, curveType);
  // The first drawing projects the samples and so fills the stored screen points that later erases
  // and updates rely on.
  DrawCurveEditFeedback(window, closed, curveType, true);

  const std::int16_t savedKind = gToolInputKind;
  const std::uint32_t savedMask = gWatchedKeyMask;
  gToolInputKind = 16;
  // One bit per key counted from 32: keys 32, 34 and 35 set bits 0, 2 and 3, which is 13.
  gWatchedKeyMask = (1u << (kHandleShiftKey - 32)) | (1u << (kHandleOptionKey - 32)) | (1u << (kHandleControlKey - 32));
  std::int16_t result = 0, state = -1;
  std::int32_t index = -1;
  Point cursor{-10000, -10000};
  // Input is tracked in copy mode. The port and XOR mode are set again afterwards, since the
  // drawing that follows depends on both.
  auto wait = [&](std::int16_t step, Point* local, ModelPoint* world) {
    SetPort(port);
    PenMode(patCopy);
    ModelPoint view{};
    const std::int16_t input = TrackToolInput(window, 0, 1, step, local, &view, world);
    SetPort(port);
    PenMode(patXor);
    return input;
  };
  // Brings the curve up to date after a drag. It returns false when sampling failed, and the
  // caller then ends the edit.
  auto redraw = [&](bool handlesOnly) -> bool {
    // Erase from the stored positions, place anew, draw.
    BeginCurveEditPen(window);
    DrawCurveEditHandles(closed, curveType);
    if (!handlesOnly) DrawCurveEditCurve(window, closed, false);
    if (!handlesOnly && !ReevaluateEditedCurve(closed, curveType)) return false;
    PlaceCurveEditHandles(window, closed, curveType);
    BeginCurveEditPen(window);
    DrawCurveEditHandles(closed, curveType);
    if (!handlesOnly) DrawCurveEditCurve(window, closed, true);
    EndCurveEditPen();
    return true;
  };
  for (;;) {
    Point local{};
    ModelPoint world{};
    const std::int16_t input = wait(0, &local, &world);
    if (input == kInputCancelled) {
      SysBeep(1);
      result = 0;
      break;
    }
    if (input != kInputPoint) continue;
    KeyMap keys;
    GetKeys(keys);
    // The hit test is repeated when the pointer moved or a click came; otherwise the last state
    // and index stand.
    if (local.h != cursor.h || local.v != cursor.v || gClickCount > 0) {
      cursor = local;
      state = HitTestCurveHandles(window, closed, &index, arrays, local.h, local.v, keys, state);
    }
    if (gClickCount >= 2) {
      result = 1;
      break;
    }
    if (gClickCount != 1 || state == -1) continue;
    bool failed = false, cancelled = false;
    // States 4 to 6 act at once on the click; the lower ones start a drag.
    if (state >= 4) {
      std::int16_t done = 1;
      if (state == 4) {
        done = DeleteCurveEditPoint(index, curveType);
      } else {
        ModelPoint point = HandlePoint(index);
        if (state == 6) {
          const ControlPointMark &a = gCurveHandlesState.controls[index],
                                 &b = gCurveHandlesState.controls[(index + 1) % HandleCount()];
          // Finds the click's position along the edge in window space and applies the same
          // fraction to the world points. From (100,50) to (200,50), a click at (130,53) gives t =
          // 3000 / 10000 = 0.3. An edge that projects to one spot is split in the middle.
          const double len2 = double(b.h - a.h) * (b.h - a.h) + double(b.v - a.v) * (b.v - a.v);
          const double t = len2 > 0 ? std::clamp(((local.h - a.h) * double(b.h - a.h) + (local.v - a.v) * double(b.v - a.v)) / len2, 0.0, 1.0) : 0.5;
          const ModelPoint pa = HandlePoint(index), pb = HandlePoint((index + 1) % HandleCount());
          point = HandlePlus(pa, HandleMinus(pb, pa), t);
        }
        // The erase must use the handles as they stand before the insertion.
        done = InsertCurveEditPoint(index, point, curveType, closed);
        if (!done) failed = true;
      }
      // A refused deletion returns -1: nothing is redrawn, it does not count as a failure, and the
      // edit goes on.
      if (done == 1) {
        // Handles were drawn for the old points: erase them from their stored positions.
        BeginCurveEditPen(window);
        DrawCurveEditHandles(closed, curveType);
        DrawCurveEditCurve(window, closed, false);
        if (!ReevaluateEditedCurve(closed, curveType)) failed = true;
        PlaceCurveEditHandles(window, closed, curveType);
        BeginCurveEditPen(window);
        DrawCurveEditHandles(closed, curveType);
        if (!failed) DrawCurveEditCurve(window, closed, true);
        EndCurveEditPen();
      }
    } else {
      // Moves are measured from these starting positions, not from the previous step, so rounding
      // does not build up during a drag.
      const ModelPoint startWorld = world;
      const std::int32_t dragged = index;
      const std::int32_t second = (index + 1) % std::max<std::int32_t>(HandleCount(), 1);
      const ModelPoint startA = HandlePoint(dragged), startB = HandlePoint(second);
      bool changed = false;
      for (;;) {
        Point dragLocal{};
        ModelPoint dragWorld{};
        const std::int16_t r = wait(kHandleDragStep, &dragLocal, &dragWorld);
        if (r >= 1 && r <= 4) {
          SysBeep(1);
          cancelled = true;
          break;
        }
        if (r != kInputPoint) continue;
        // The drag ends where the button came up; a move after that is not the drag's.
        if (!Button()) break;
        if (dragLocal.h != cursor.h || dragLocal.v != cursor.v) {
          cursor = dragLocal;
          BeginCurveEditPen(window);
          // Erases the handles at their old places before any value changes. The curve itself
          // stays as it was until the drag ends, so it is not sampled on each movement.
          DrawCurveEditHandles(closed, curveType);
          const ModelPoint move = HandleMinus(dragWorld, startWorld);
          if (state == 0) {
            gCurveControlPoints[dragged] = HandlePlus(startA, move);
          } else if (state == 3) {
            // Both ends get the same move, so the edge keeps its length and direction.
            gCurveControlPoints[dragged] = HandlePlus(startA, move);
            gCurveControlPoints[second] = HandlePlus(startB, move);
          } else if (state == 1) {
            // The foot on the nearest polygon edge, as an arc length.
            double best = 1000, at = 0, walked = 0;
            const CurveEditHandles& s = gCurveHandlesState;
            const std::int32_t n = static_cast<std::int32_t>(s.controls.size());
            for (std::int32_t e = 0; e < PolygonEdges(closed); ++e) {
              const ControlPointMark &a = s.controls[e], &b = s.controls[(e + 1) % n];
              double fx, fy, d;
              ProjectPointOnSegment2D(dragLocal.h, dragLocal.v, a.h, a.v, b.h, b.v, 1000, &fx, &fy, &d);
              const double len2 = double(b.h - a.h) * (b.h - a.h) + double(b.v - a.v) * (b.v - a.v);
              double t = len2 > 0 ? ((dragLocal.h - a.h) * double(b.h - a.h) + (dragLocal.v - a.v) * double(b.v - a.v)) / len2 : 0;
              t = std::clamp(t, 0.0, 1.0);
              const double dist = std::hypot(a.h + t * (b.h - a.h) - dragLocal.h, a.v + t * (b.v - a.v) - dragLocal.v);
              // The nearest edge wins, and its arc length is the length walked before it plus the
              // part on it. At 0.2 along the second of two edges of length 3 and 5 this is 4, the
              // figure PlaceKnotMarkers would turn back into the same spot.
              if (dist < best) best = dist, at = walked + t * PolygonEdgeLength(e);
              walked += PolygonEdgeLength(e);
            }
            gCurveKnots[dragged] = AdjustKnotByDrag(dragged, at);
            if (closed) SyncPeriodicKnots(dragged, true);
          } else if (state == 2) {
            const ControlPointMark& p = gCurveHandlesState.controls[dragged];
            const ControlPointMark& w = gCurveHandlesState.weights[dragged];
            const double len2 = double(w.h - p.h) * (w.h - p.h) + double(w.v - p.v) * (w.v - p.v);
            const double f = len2 > 0 ? ((dragLocal.h - p.h) * double(w.h - p.h) + (dragLocal.v - p.v) * double(w.v - p.v)) / len2 : 0;
            const double length3 = HandleLength(HandleMinus(ModelPoint{w.x, w.y, w.z}, HandlePoint(dragged)));
            // The pointer's projection on the line from point to handle scales the handle's
            // present length. With scale 10, weight 2 stands 20 units out; pulling to 1.5 times
            // that gives 30 / 10 = 3. Behind the point the fraction is negative and the weight
            // stops at 0.
            gCurveWeights[dragged] = std::max(0.0, f * length3 / gCurveHandlesState.weightScale);
          }
          PlaceCurveEditHandles(window, closed, curveType);
          BeginCurveEditPen(window);
          DrawCurveEditHandles(closed, curveType);
          EndCurveEditPen();
          changed = true;
        }
        if (gClickCount >= 1) break;
      }
      // The curve is sampled after a cancelled drag too, so that it and its stored screen points
      // match the handles before the final erase.
      if (changed && !cancelled) failed = !redraw(false);
      else if (changed) failed = !redraw(false);
    }
    if (failed || cancelled) {
      result = 0;
      break;
    }
    // An impossible position forces a fresh hit test, since the action may have moved or
    // renumbered the handles.
    cursor = Point{-10000, -10000};
  }
  gToolInputKind = savedKind;
  gWatchedKeyMask = savedMask;
  // The feedback and the reference go; the object and the palette come back.
  DrawCurveEditFeedback(window, closed, curveType, false);
  DrawCurveEditReference(kept);
  // The callback and the global pointer must both go back before kept goes out of scope.
  SetUpdateCallback(kept.previous);
  gCurveEditRedraw = outerRedraw;
  // Releases the handle arrays, so positions and classes from this edit are not read by a later
  // one.
  gCurveHandlesState = CurveEditHandles{};
  // Applies when the object was really hidden; the faces are restored, but the object is not
  // redrawn here.
  if (direction == 2 && savedLastFace >= 0 && object <= *project.lastObject) {
    project.objects[object].lastFace = savedLastFace;
    DimPaletteTool(5, -1, -1, 1);
  }
  // Takes the port out of XOR mode, which would otherwise affect the next drawing in it.
  PenNormal();
  gEditAction = -1;
  return result;
}
