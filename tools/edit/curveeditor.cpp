/*
 * Runs the interactive editing of a quick curve's control points and knots in a modal loop.
 * EditQuickCurveControls waits for input, lets HitTestCurvePart turn the cursor and modifier keys
 * into a part code and an index, prepares the action in SetUpDrag and then repeats DragStep or
 * performs a single insert, delete or type change. The actions alter the global control, knot and
 * mark arrays, after which RedrawAfterAction evaluates the curve and replaces the inverted
 * drawing. The helpers share the running state through gEditor, which must be set while they are
 * called; EndEditor has to run before it is reset.
 */
#include "tools/edit/curveeditor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "input/toolinput.h"
#include "model/cmesh.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/project.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "platform/win32/gdi.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/curvedraw.h"
#include "tools/edit/quickcurves.h"
#include "ui/dialogkit.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

// Another name for gEditAction, so a write here changes that variable too. It holds the part code
// set by SetPartCode and goes back to -1 when the editor ends.
std::int16_t& gCurveEditPart = gEditAction;

// The index of another control line that was clicked, set when code 11 ends the edit. It is reset
// to -1 when an edit starts, so a caller can tell this ending from a double click, which also
// returns 1.
std::int16_t gCurveEditPickedLine = -1;

namespace {

constexpr double kSame = 1e-7;
constexpr std::int32_t kAperture = 5;
// While a knot is dragged the cursor may be this many pixels off its segment; beyond that DragKnot
// leaves the knot where it is.
constexpr std::int32_t kKnotReach = 25;
constexpr std::int16_t kPointTypeDialog = 5057;
constexpr std::int16_t kDragStep = 13;
// Key-map bits of GetKeys.
constexpr int kShiftKey = 32, kOptionKey = 34, kControlKey = 35, kCommandKey = 47;

bool Down(const KeyMap keys, int bit) { return (keys[bit >> 3] >> (bit & 7)) & 1; }

bool Same(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame && std::fabs(a.z - b.z) <= kSame;
}
ModelPoint At(const ControlPointMark& m) { return {m.x, m.y, m.z}; }
void Put(ControlPointMark& m, const ModelPoint& p) { m.x = p.x, m.y = p.y, m.z = p.z; }
ModelPoint Plus(const ModelPoint& a, const ModelPoint& b, double f = 1) {
  return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z};
}
ModelPoint Minus(const ModelPoint& a, const ModelPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(const ModelPoint& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

std::int32_t L() { return gCurveControlPoints.last; }
std::int32_t Wrap(std::int32_t i) { return WrapCurveIndex(i, L()); }
bool KnotTypes(std::int16_t type) { return type == 6 || type == 7; }

Point Project(std::int16_t window, const ModelPoint& p) {
  ModelPoint q = p;
  Point w{};
  WorldToWindowPoint(window, &q, &w);
  return w;
}

// The cursor per part code (code -1: the tool's own).
std::int16_t CursorOf(std::int16_t code) {
  switch (code) {
    case 0: return 3001;
    case 1: return 3004;
    case 2: return 3010;
    case 3: return 3002;
    case 4: return 3008;
    case 5: return 3009;
    case 6: return 3011;
    case 8: return 3005;
    case 9: case 10: return 3023;
    case 11: return 3022;
    case 12: return 3006;
    case 13: return 3007;
    case 15: return 3014;
    default: return 0;
  }
}

// What the editor keeps while it runs.
struct EditorState {
  QuickCurveEdit args;
  std::int16_t code = -1;
  // What the index counts depends on the code: a control point, the first point of a segment, a
  // knot, a vertex of gCurvePolyline for codes 2, 6 and 10, or another line for code 11.
  std::int32_t index = -1;
  Point cursor{-10000, -10000};
  std::uint32_t keyWord = 0;
  ModelPoint startCursor{};
  std::int32_t dragged[2] = {-1, -1};
  std::int32_t dragCount = 0;
  ModelPoint startPositions[2]{};
  // Slot k of opposite, knot and distances belongs together: the point that turns, the knot it
  // turns about and its distance from that knot at the start of the drag. A -1 in either index
  // means that the slot turns nothing.
  std::int32_t opposite[2] = {-1, -1};
  std::int32_t knot[2] = {-1, -1};
  double distances[2] = {0, 0};
  std::int32_t first = -1, last = -1;
  // True while only the stretch affected by the action, first to last, is evaluated and redrawn
  // instead of the whole curve.
  bool sectional = false;
  std::int32_t savedLastFace = -1;
  UpdateCallback previousUpdate = nullptr;
  // The line as it stood, drawn while the edited object is hidden (window positions).
  std::vector<Point> reference;
};
EditorState* gEditor = nullptr;

void DrawEditReference(const EditorState& s) {
  if (s.reference.empty()) return;
  BeginFeedbackDrawing(s.args.window);
  HookMoveTo(s.reference[0].h, s.reference[0].v);
  for (std::size_t i = 1; i < s.reference.size(); ++i) HookLineTo(s.reference[i].h, s.reference[i].v);
}

std::uint32_t KeyWord(const KeyMap keys) {
  return (Down(keys, kShiftKey) ? 1u : 0u) | (Down(keys, kOptionKey) ? 2u : 0u) | (Down(keys, kControlKey) ? 4u : 0u) |
         (Down(keys, kCommandKey) ? 8u : 0u);
}

void SetPartCode(std::int16_t code, std::int16_t previous) {
  if (code >= 0) {
    SetCursorKind(kToolCursorKind);
    ::SetCursor(GetCursor(CursorOf(code)));
  }
  if (code == previous) return;
  if (code < 0) {
    SetCursorKind(-1);
    SetCursorKind(kToolCursorKind);
  }
  gCurveEditPart = code;
  ShowToolPrompt(1, -2);
}

// The knot carried by control point i when its knot mark lies on it, else -1.
std::int32_t KnotOnPoint(std::int32_t i, bool closed, std::int16_t type) {
  const std::int32_t l = L();
  if (!closed && (i == 0 || i == l)) return -1;
  const ModelPoint p = gCurveControlPoints[i];
  std::int32_t candidates[2] = {-1, -1};
  // Type 6 has one knot for each pair, stored at the even index, so points 4 and 5 both ask knot
  // 4. For type 7 point i may carry the knot of the segment after it, i, or of the one before it,
  // i - 1.
  if (type == 6)
    candidates[0] = i % 2 == 0 ? i : Wrap(i - 1);
  else
    candidates[0] = i, candidates[1] = Wrap(i - 1);
  for (std::int32_t k : candidates)
    if (k >= 0 && k <= gKnotMarks.last && Same(At(gKnotMarks[k]), p)) return k;
  return -1;
}

// The foot of the perpendicular from (h, v) on the segment a-b in pixels: within it
// and nearer than reach.
bool NearSegment(std::int32_t h, std::int32_t v, Point a, Point b, double reach, double* distance, double* along) {
  double fx, fy, d;
  const std::int16_t inside = ProjectPointOnSegment2D(h, v, a.h, a.v, b.h, b.v, reach, &fx, &fy, &d);
  if (distance) *distance = d;
  if (along) {
    const double len = std::hypot(b.h - a.h, b.v - a.v);
    *along = len > 0 ? std::hypot(fx - a.h, fy - a.v) / len : 0;
  }
  return inside != 0;
}

// -------------------------------------------------------------------------------------
// Drawing of the whole curve or of the edited range

// The controls are shown or hidden as the edit's context says, the same at every
// drawing, so that each drawing in XOR is undone by the next.
void DrawAllControls(bool project) {
  const EditorState& s = *gEditor;
  DrawCurveControls(s.args.window, s.args.closed, project, true, 0, s.args.curveType, s.args.context);
}

void DrawRangeControls(bool project) {
  const EditorState& s = *gEditor;
  DrawCurveControlsRange(s.args.window, s.args.closed, project, true, 0, s.args.curveType, s.first, s.last,
                         s.args.context);
}

// After an action: the new curve evaluated and drawn over the old. 0 when evaluating failed.
std::int16_t RedrawAfterAction(bool controlsErased) {
  EditorState& s = *gEditor;
  const std::int16_t w = s.args.window;
  if (s.sectional) {
    // Evaluation comes before the drawing, so a failure returns without touching what is on the
    // screen. After it the old controls and the old section are erased at their stored positions,
    // and only then are the new ones projected and drawn; in another order the old positions would
    // be lost.
    if (!EvaluateCurveSections(w, s.args.closed, 2, s.args.curveType, s.first, s.last)) return 0;
    BeginFeedbackDrawing(w);
    if (!controlsErased) DrawRangeControls(false);
    BeginFeedbackDrawing(w);
    RedrawStoredSectionPolyline(gSectionScreenPoints.last);
    DrawSectionPolyline(w);
    DrawRangeControls(true);
    return 1;
  }
  const std::int32_t oldLast = gCurveScreenPoints.last;
  if (!EvaluateQuickCurve(w, s.args.closed, 2, s.args.curveType)) return 0;
  // DeletePoint and InsertPoint have already erased the controls, because they move array entries;
  // erasing again here would bring them back.
  if (!controlsErased) DrawAllControls(false);
  BeginFeedbackDrawing(w);
  RedrawStoredCurvePolyline(oldLast, s.args.closed);
  DrawCurvePolyline(w, s.args.closed);
  DrawAllControls(true);
  return 1;
}

// -------------------------------------------------------------------------------------
// Actions

void DragPoints(const ModelPoint& cursor, double factor) {
  EditorState& s = *gEditor;
  const std::int16_t type = s.args.curveType;
  const bool closed = s.args.closed;
  const std::int32_t l = L();
  // The move is taken from the start of the drag and applied to the start positions, so rounding
  // does not build up over the steps and returning the cursor to its start restores the dragged
  // points.
  const ModelPoint move = Minus(cursor, s.startCursor);
  for (std::int32_t k = 0; k < s.dragCount; ++k) {
    const std::int32_t i = s.dragged[k];
    ModelPoint p = Plus(s.startPositions[k], move, factor);
    Put(gControlMarks[i], p);
    if (gCurveSnapToControls) {
      // The snap compares the fresh position; the mark keeps the drawn one for erasing.
      const Point w = Project(s.args.window, p);
      // SnapControlPoint compares window positions stored in the marks, so the new position is put
      // in for the call and the old one restored afterwards. Without the restore the next erase
      // would draw at a place where nothing stands.
      const std::int32_t h = gControlMarks[i].h, v = gControlMarks[i].v;
      gControlMarks[i].h = w.h, gControlMarks[i].v = w.v;
      ModelPoint snapped{};
      const std::int16_t hit = SnapControlPoint(&snapped, s.args.window, i, closed, type);
      gControlMarks[i].h = h, gControlMarks[i].v = v;
      if (hit) p = snapped, Put(gControlMarks[i], p);
    }
    gCurveControlPoints[i] = p;
  }
  // Rotate & Move: the opposite point turns about the knot, keeping its distance.
  const bool rotate = (s.code == 4 || s.code == 5 || s.code == 6) && KnotTypes(type) &&
                      !(type == 6 && s.dragCount == 2 && s.dragged[0] % 2 == 0) &&
                      !(!closed && s.dragCount == 1 && (s.dragged[0] == 0 || s.dragged[0] == l));
  // Turning is left out for a type 6 pair starting at an even index, since its knot lies between
  // the two dragged points and no outer partner remains, and for the single end point of an open
  // curve.
  if (rotate)
    for (std::int32_t k = 0; k < 2; ++k) {
      const std::int32_t p = s.opposite[k], kn = s.knot[k];
      if (p < 0 || kn < 0) continue;
      const std::int32_t moved = s.dragCount == 2 ? s.dragged[k] : s.dragged[0];
      const ModelPoint K = At(gKnotMarks[kn]);
      const ModelPoint toPoint = Minus(gCurveControlPoints[moved], K);
      const double t = Length(toPoint);
      double h = 1;
      // Below this distance the direction from knot to dragged point is undefined, so the partner
      // stays where it is and h remains 1, which puts the knot on the dragged point.
      if (t >= 0.001) {
        const double sd = s.distances[k];
        gCurveControlPoints[p] = Plus(K, toPoint, -sd / t);
        Put(gControlMarks[p], gCurveControlPoints[p]);
        h = sd / (sd + t);
      }
      // gCurveKnots[i] is the fraction of the way from control i to control i + 1, and h is the
      // fraction from the partner to the dragged point. With sd = 6 and t = 2, h is 0.75: a
      // partner before the dragged point stores 0.75 under its own index, one after it stores 0.25
      // under the dragged index. The second condition covers the wrap from l to 0.
      if (p == moved + 1 || (moved == l && p == 0))
        gCurveKnots[moved] = 1 - h;
      else
        gCurveKnots[p] = h;
    }
  if (!closed && KnotTypes(type))
    for (std::int32_t k = 0; k < s.dragCount; ++k) {
      // The end knots of an open curve sit on its end points and follow them; the last one is
      // stored at l - 1, the index of the final segment.
      if (s.dragged[k] == 0) Put(gKnotMarks[0], gCurveControlPoints[0]);
      if (s.dragged[k] == l && l >= 1) Put(gKnotMarks[l - 1], gCurveControlPoints[l]);
    }
  BuildControlMarks(closed, type);
}

void DragKnot(Point cursor) {
  EditorState& s = *gEditor;
  const std::int32_t i = s.index;
  const Point a = Project(s.args.window, gCurveControlPoints[i]);
  const Point b = Project(s.args.window, gCurveControlPoints[Wrap(i + 1)]);
  double distance, g;
  if (!NearSegment(cursor.h, cursor.v, a, b, kKnotReach, &distance, &g)) return;
  const ModelPoint pa = gCurveControlPoints[i], pb = gCurveControlPoints[Wrap(i + 1)];
  // The knot slides on the segment from control i to the next: g = 0.25 sets it a quarter of the
  // way along and is also stored as its parameter.
  Put(gKnotMarks[i], Plus(pa, Minus(pb, pa), g));
  gCurveKnots[i] = g;
  if (gCurveSnapToControls) {
    const Point w = Project(s.args.window, At(gKnotMarks[i]));
    const std::int32_t h = gKnotMarks[i].h, v = gKnotMarks[i].v;
    gKnotMarks[i].h = w.h, gKnotMarks[i].v = w.v;
    ModelPoint snapped{};
    std::int16_t end = -1;
    const std::int16_t hit = SnapKnotToEnds(&snapped, s.args.window, i, &end);
    gKnotMarks[i].h = h, gKnotMarks[i].v = v;
    // Snapping stores exactly 0 or 1 rather than the nearby fraction, so that the knot coincides
    // with the control point instead of lying almost on it.
    if (hit && end >= 0) gCurveKnots[i] = end == 0 ? 0 : 1.0;
  }
  BuildControlMarks(s.args.closed, s.args.curveType);
}

// Deletes control point index: 1, 0 on failure, -1 when refused (too few points left).
// A refused delete keeps a Cubic's filler: without it the pairs would not add up.
std::int16_t DeletePoint() {
  EditorState& s = *gEditor;
  const std::int16_t type = s.args.curveType;
  const std::int32_t step = CurveStep(type);
  // L() is the last index, so with step 1 a curve of three points is refused and one of four may
  // lose a point; with step 2 four points are refused.
  if (L() <= step + 1) {
    SysBeep(1);
    return -1;
  }
  // The marks are erased before the arrays shift, because the stored window positions move along
  // with them and the polygon would no longer match what is on the screen.
  DrawAllControls(false);
  std::int32_t i = s.index, count = 1;
  const std::int32_t l = L();
  if (i == l - 1 && Same(gCurveControlPoints[l], gCurveControlPoints[i])) count = 2;
  auto remove = [&](auto& array) {
    for (std::int32_t k = i; k + count <= array.last; ++k) array[k] = array[k + count];
    array.last -= count;
  };
  remove(gCurveControlPoints);
  remove(gControlMarks);
  if (type >= 7) {
    gCurveSections.last = l;
    remove(gCurveSections);
  }
  if (type == 7) {
    gCurveKnots.last = l;
    remove(gCurveKnots);
  }
  gCurveBaseLast -= count;
  if (!RefillQuickCurveControls(s.args.closed, type, i > L() ? L() : i)) return 0;
  BuildControlMarks(s.args.closed, type);
  return 1;
}

bool InsertPoint(const ModelPoint& point) {
  EditorState& s = *gEditor;
  const std::int16_t type = s.args.curveType;
  DrawAllControls(false);
  const std::int32_t l = L(), i = s.index;
  if (!EnsureControlPointRoom(l, 1, type)) return false;
  auto open = [&](auto& array, std::int32_t last) {
    // Entries move from the end downwards so that none is overwritten before it is copied. With i
    // = 2 and last = 4, entry 4 goes to 5 and 3 to 4, leaving slot 3 for the new point.
    for (std::int32_t k = last; k > i; --k) array[k + 1] = array[k];
    array.last = last + 1;
  };
  open(gCurveControlPoints, l);
  open(gControlMarks, gControlMarks.last);
  if (type >= 7) {
    if (gCurveSections.capacity <= l + 1 && !GrowCurveSections(l, 1)) return false;
    open(gCurveSections, l);
  }
  if (type == 7) {
    if (gCurveKnots.capacity <= l + 1 && !GrowCurveKnots(l, 1)) return false;
    open(gCurveKnots, l);
  }
  ++gCurveBaseLast;
  gCurveControlPoints[i + 1] = point;
  Put(gControlMarks[i + 1], point);
  const Point w = Project(s.args.window, point);
  gControlMarks[i + 1].h = w.h, gControlMarks[i + 1].v = w.v;
  if (!RefillQuickCurveControls(s.args.closed, type, i)) return false;
  BuildControlMarks(s.args.closed, type);
  return true;
}

// The nearest control element to a polyline point: a point or a pair.
void NearestControl(const ModelPoint& q, bool* pair, std::int32_t* index) {
  const EditorState& s = *gEditor;
  const std::int32_t l = L(), step = CurveStep(s.args.curveType);
  double best = 1000.0;
  *pair = false;
  *index = 0;
  const std::int32_t end = s.args.closed ? l : l - step;
  // With step 2 the search looks at the points 1 and 2, 3 and 4 and so on, the neighbours from two
  // different pairs; with step 1 it looks at each segment in turn.
  for (std::int32_t c = step - 1; c <= end; c += step) {
    const ModelPoint pc = gCurveControlPoints[c], pn = gCurveControlPoints[Wrap(c + 1)];
    const double d0 = Length(Minus(q, pc)), d1 = Length(Minus(q, pn));
    // The midpoint decides between a point and a pair. For controls at x = 0 and 10 and q at (4,
    // 1), the distances are about 4.1, 6.1 and 1.4, so the pair is taken; at (1, 1) the first
    // point is nearest and is taken alone.
    const double dm = Length(Minus(q, Plus(pc, Minus(pn, pc), 0.5)));
    double d;
    bool isPair;
    std::int32_t idx;
    if (d1 > d0 && dm > d0)
      d = d0, isPair = false, idx = c;
    else if ((d1 > d0 && dm <= d0) || (d1 <= d0 && d1 >= dm))
      d = dm, isPair = true, idx = c;
    else
      d = d1, isPair = false, idx = c + 1;
    if (d < best) best = d, *pair = isPair, *index = idx;
  }
  if (*index > l) *index = s.args.closed ? 0 : l;
}

// The knot and the opposite point of a point turned by Rotate & Move.
void RotatePartners(std::int32_t v, int slot, bool firstOfPair, bool single) {
  EditorState& s = *gEditor;
  const bool closed = s.args.closed;
  const std::int32_t l = L();
  // An index lookup that wraps on a closed curve and gives -1 beyond the ends of an open one, so
  // that DragPoints skips a partner that does not exist.
  auto valid = [&](std::int32_t i) { return closed ? Wrap(i) : (i < 0 || i > l ? -1 : i); };
  std::int32_t kn, opp;
  if (s.args.curveType == 6) {
    if (v % 2 == 0)
      kn = valid(v), opp = valid(v + 1);
    else
      kn = valid(v - 1), opp = valid(v - 1);
  } else if (single) {
    // A single type 7 point lies between two knots, so both slots are filled: for v = 4 the points
    // 3 and 5 turn about the knots 3 and 4.
    s.knot[0] = valid(v - 1), s.opposite[0] = valid(v - 1);
    s.knot[1] = valid(v), s.opposite[1] = valid(v + 1);
    for (int k = 0; k < 2; ++k)
      s.distances[k] = s.knot[k] >= 0 && s.opposite[k] >= 0
                           ? Length(Minus(gCurveControlPoints[s.opposite[k]], At(gKnotMarks[s.knot[k]])))
                           : 0;
    return;
  } else if (firstOfPair) {
    // For a dragged pair the partners are the points outside it: with 3 and 4 dragged, point 2
    // turns about knot 2 and point 5 about knot 4.
    kn = valid(v - 1), opp = valid(v - 1);
  } else {
    kn = valid(v), opp = valid(v + 1);
  }
  s.knot[slot] = kn;
  s.opposite[slot] = opp;
  s.distances[slot] = kn >= 0 && opp >= 0 ? Length(Minus(gCurveControlPoints[opp], At(gKnotMarks[kn]))) : 0;
}

// What the drag of the code starts from. The code 2 and 6 choose their element.
void SetUpDrag(const ModelPoint& world) {
  EditorState& s = *gEditor;
  const std::int16_t type = s.args.curveType;
  const std::int32_t l = L();
  s.dragCount = 0;
  s.opposite[0] = s.opposite[1] = s.knot[0] = s.knot[1] = -1;
  std::int16_t sectionCode = s.code;
  std::int32_t sectionIndex = s.index;
  switch (s.code) {
    case 0: case 4:
      s.dragged[0] = s.index, s.dragCount = 1;
      break;
    case 1: case 5:
      s.dragged[0] = s.index, s.dragged[1] = Wrap(s.index + 1), s.dragCount = 2;
      break;
    case 2: case 6: {
      bool pair;
      std::int32_t idx;
      const std::int32_t v = s.index < 0 ? 0 : s.index > gCurvePolyline.last ? gCurvePolyline.last : s.index;
      NearestControl(gCurvePolyline[v], &pair, &idx);
      s.dragged[0] = idx, s.dragCount = 1;
      if (pair) s.dragged[1] = s.args.closed ? Wrap(idx + 1) : (idx + 1 > l ? l : idx + 1), s.dragCount = 2;
      // CopyAffectedCurveSection is given the code of a point or segment action instead, since the
      // index is now that of a control: code 6 on a pair becomes 5, code 2 on a point becomes 0.
      sectionCode = static_cast<std::int16_t>((pair ? 1 : 0) + (s.code == 6 ? 4 : 0));
      sectionIndex = idx;
      break;
    }
    default:
      break;
  }
  s.startCursor = world;
  for (std::int32_t k = 0; k < s.dragCount; ++k) s.startPositions[k] = gCurveControlPoints[s.dragged[k]];
  if ((s.code == 4 || s.code == 5 || s.code == 6) && KnotTypes(type)) {
    if (s.dragCount == 1)
      RotatePartners(s.dragged[0], 0, false, type == 7);
    else
      for (int k = 0; k < 2; ++k) RotatePartners(s.dragged[k], k, k == 0, false);
  }
  if (s.code == 9 || s.code == 10) {
    if (GrowSavedControlPoints(-1, gControlMarks.capacity))
      for (std::int32_t i = 0; i <= l; ++i) gSavedControlPoints[i] = gCurveControlPoints[i];
    gSavedControlPoints.last = l;
  }
  if (s.sectional) {
    std::int32_t first = 0, last = 0;
    if (!CopyAffectedCurveSection(s.args.window, type, sectionCode, s.args.closed, sectionIndex, &first, &last))
      s.sectional = false;
    s.first = first, s.last = last;
  }
}

// One drag step at the cursor. 0 when evaluating failed.
std::int16_t DragStep(Point local, const ModelPoint& world) {
  EditorState& s = *gEditor;
  switch (s.code) {
    case 0: case 1: case 4: case 5: DragPoints(world, 1); break;
    // Dragging the curve itself moves its controls farther than the cursor: a cursor move of 4
    // shifts a single point by 5 under code 2 and otherwise by 6.
    case 2: case 6: DragPoints(world, s.code == 2 && s.dragCount == 1 ? 1.25 : 1.5); break;
    case 3: DragKnot(local); break;
    case 9: case 10: {
      const ModelPoint move = Minus(world, s.startCursor);
      for (std::int32_t i = 0; i <= L() && i <= gSavedControlPoints.last; ++i)
        gCurveControlPoints[i] = Plus(gSavedControlPoints[i], move);
      if (!RefillQuickCurveControls(s.args.closed, s.args.curveType, -1)) return 0;
      BuildControlMarks(s.args.closed, s.args.curveType);
      break;
    }
    default: break;
  }
  return RedrawAfterAction(false);
}

// The next input in the normal pen mode (other windows may be drawn meanwhile), then
// the inverting mode again for the feedback.
std::int16_t WaitForInput(WindowPtr port, std::int16_t step, Point* local, ModelPoint* world) {
  SetPort(port);
  PenMode(patCopy);
  ModelPoint view{};
  const std::int16_t input = TrackToolInput(gEditor->args.window, 0, 1, step, local, &view, world);
  SetPort(port);
  PenMode(patXor);
  return input;
}

// The end steps of the editor, whatever its result.
void EndEditor() {
  EditorState& s = *gEditor;
  const std::int16_t type = s.args.curveType;
  const std::int32_t l = L();
  const std::int32_t h = s.args.closed ? 0 : l - 1;
  BeginFeedbackDrawing(s.args.window);
  // The feedback is drawn a last time at its stored window positions to take it off, so this must
  // come before FreeEditArrays.
  if (gControlMarks.items) DrawAllControls(false);
  BeginFeedbackDrawing(s.args.window);
  if (gCurveScreenPoints.items) RedrawStoredCurvePolyline(gCurveScreenPoints.last, s.args.closed);
  DrawEditReference(s);
  // A filler ending a type 6 curve is cut off again: the last point must be a copy of its
  // neighbour, or of the first point when closed, and lie beyond gCurveBaseLast. Both tests are
  // needed, since a real point may coincide too.
  if (type == 6 && l >= 1 && h >= 0 && Same(gCurveControlPoints[l], gCurveControlPoints[h]) && gCurveBaseLast < l)
    gCurveControlPoints.last = gCurveBaseLast;
  FreeEditArrays();
  if (s.args.context == 2) {
    if (gWindowRecords && s.args.window >= 0) {
      ProjectModel& project = gWindowRecords[s.args.window].project;
      if (project.objects && s.args.object >= 0 && s.args.object <= *project.lastObject)
        project.objects[s.args.object].lastFace = s.savedLastFace;
    }
    DimPaletteTool(5, -1, -1, 1);
  }
  SetUpdateCallback(s.previousUpdate);
  PenNormal();
  gCurveEditPart = -1;
}

void FeedbackUpdate(WindowPtr window) {
  const EditorState* s = gEditor;
  if (!s) return;
  const std::int16_t slot = s->args.window;
  UpdateWithFeedback(window, s->previousUpdate, slot, [slot] {
    if (!gEditor) return;
    DrawEditReference(*gEditor);
    RedrawCurveEditFeedback(slot, true);
  });
}

}  // namespace

// -------------------------------------------------------------------------------------

void RedrawCurveEditFeedback(std::int16_t window, bool project) {
  if (!gEditor || window != gEditor->args.window) return;
  BeginFeedbackDrawing(window);
  DrawCurveControls(window, gEditor->args.closed, project, true, 1, gEditor->args.curveType, gEditor->args.context);
  PenNormal();
}

std::int16_t HitTestCurvePart(std::int16_t window, std::int16_t curveType, bool closed, std::int32_t* hitIndex,
                              std::int16_t context, std::int32_t h, std::int32_t v, const KeyMap keys,
                              std::int16_t previousCode) {
  const WindowRecord& w = gWindowRecords[window];
  const win32::RECT& r = w.drawingRect;
  // Outside the drawing area no part is hit and hitIndex keeps its old value, so it may be used
  // only with a code other than -1.
  if (h < r.left || h >= r.right || v < r.top || v >= r.bottom) {
    SetCursorKind(kArrowCursorKind);
    if (previousCode != -1) gCurveEditPart = -1, ShowToolPrompt(1, -2);
    return -1;
  }
  std::int32_t best = kAperture;
  std::int16_t part = -1;
  std::int32_t hit = -1;
  const std::int32_t l = L();
  const bool shown = CurveControlsShown(context) && context != 1;
  if (shown) {
    for (std::int32_t i = 0; i <= gControlMarks.last; ++i) {
      const std::int32_t dh = std::abs(h - gControlMarks[i].h), dv = std::abs(v - gControlMarks[i].v);
      // The distance is the larger of the two axis distances, and best shrinks with each hit:
      // after one at 3 and 1 the next mark must be within 2 on both axes. At equal distance the
      // earlier mark stays.
      if (dh < best && dv < best) best = dh > dv ? dh : dv, part = 0, hit = i;
    }
    // Command looks through a control point to the knot lying on it, which could not be reached
    // otherwise because control marks are tested first.
    if (part == 0 && KnotTypes(curveType) && Down(keys, kCommandKey)) {
      const std::int32_t k = KnotOnPoint(hit, closed, curveType);
      if (k >= 0) part = 3, hit = k;
    }
    if (part == -1 && KnotTypes(curveType)) {
      const std::int32_t step = CurveStep(curveType);
      const std::int32_t lastKnot = closed ? gKnotMarks.last : gKnotMarks.last - 1;
      for (std::int32_t i = 0; i <= lastKnot; i += step) {
        const std::int32_t dh = std::abs(h - gKnotMarks[i].h), dv = std::abs(v - gKnotMarks[i].v);
        if (dh < best && dv < best) best = dh > dv ? dh : dv, part = 3, hit = i;
      }
    }
    if (part == -1) {
      double nearest = kAperture;
      const std::int32_t segments = closed ? l + 1 : l;
      for (std::int32_t i = 0; i < segments; ++i) {
        const ControlPointMark& a = gControlMarks[i];
        const ControlPointMark& b = gControlMarks[Wrap(i + 1)];
        double d;
        if (NearSegment(h, v, Point{a.h, a.v}, Point{b.h, b.v}, nearest, &d, nullptr) && d < nearest)
          nearest = d, part = 1, hit = i;
      }
    }
  }
  if (part == -1 && gCurvePolyline.last >= 0) {
    std::int32_t bestPixel = kAperture;
    for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) {
      const Point p = Project(window, gCurvePolyline[i]);
      const std::int32_t dh = std::abs(h - p.h), dv = std::abs(v - p.v);
      if (dh < bestPixel && dv < bestPixel) bestPixel = dh > dv ? dh : dv, part = 2, hit = i;
    }
    if (part == -1) {
      double nearest = kAperture;
      const std::int32_t n = gCurvePolyline.last + (closed ? 1 : 0);
      Point a = Project(window, gCurvePolyline[0]);
      for (std::int32_t i = 0; i < n; ++i) {
        const Point b = Project(window, gCurvePolyline[i + 1 > gCurvePolyline.last ? 0 : i + 1]);
        double d;
        if (NearSegment(h, v, a, b, nearest, &d, nullptr) && d < nearest) nearest = d, part = 2, hit = i;
        a = b;
      }
    }
  }
  // Nothing of this curve: another control line of the text ends the edit and is taken.
  if (part == -1 && context == 3 && gEditor && gEditor->args.otherLineAt) {
    const std::int16_t line = gEditor->args.otherLineAt(Point{h, v});
    if (line >= 0) part = 11, hit = line;
  }
  // Control adds 4, Shift 8 and Option 12 to the part; a segment, part 1, becomes 5, 9 or 13.
  // Command on a knot gives 15. With several keys down the first matching line decides, and a
  // combination without an action leaves the plain part.
  std::int16_t code = part;
  const bool knotTypes = KnotTypes(curveType);
  if (part == 11)
    code = 11;
  else if (part == 3 && Down(keys, kCommandKey) && knotTypes)
    code = 15;
  else if (Down(keys, kControlKey) && part != 3 && part >= 0 && knotTypes)
    code = static_cast<std::int16_t>(part + 4);
  else if (Down(keys, kShiftKey) && part >= 0 && part <= 2)
    code = static_cast<std::int16_t>(part + 8);
  else if (Down(keys, kOptionKey) && part != 2 && part >= 0)
    code = part == 3 ? (knotTypes ? 15 : 3) : static_cast<std::int16_t>(part + 12);
  *hitIndex = hit;
  SetPartCode(code, previousCode);
  return code;
}

std::int16_t SnapControlPoint(ModelPoint* result, std::int16_t, std::int32_t index, bool closed,
                              std::int16_t curveType) {
  const std::int32_t l = L();
  const ControlPointMark& m = gControlMarks[index];
  struct Candidate {
    bool knot;
    std::int32_t i;
  };
  Candidate c[2] = {{false, -1}, {false, -1}};
  // An end point of an open curve of these types can snap just to its neighbour. Otherwise a type
  // 6 point tries the knot of its pair and the adjacent control of the next pair: point 5 tries
  // knot 4 and control 6, point 4 tries knot 4 and control 3. Type 7 point 5 tries knots 4 and 5.
  if (!closed && KnotTypes(curveType) && (index == 0 || index == l)) {
    c[0] = {false, index == 0 ? 1 : l - 1};
  } else if (curveType == 6) {
    if (index % 2)
      c[0] = {true, Wrap(index - 1)}, c[1] = {false, Wrap(index + 1)};
    else
      c[0] = {true, index}, c[1] = {false, Wrap(index - 1)};
  } else if (curveType == 7) {
    c[0] = {true, Wrap(index - 1)}, c[1] = {true, index};
  } else {
    c[0] = {false, closed ? Wrap(index - 1) : index - 1}, c[1] = {false, closed ? Wrap(index + 1) : index + 1};
  }
  for (const Candidate& k : c) {
    if (k.i < 0 || k.i > l) continue;
    const ControlPointMark& t = k.knot ? gKnotMarks[k.i] : gControlMarks[k.i];
    if (std::abs(m.h - t.h) < kCurveSnapAperture && std::abs(m.v - t.v) < kCurveSnapAperture) {
      *result = At(t);
      return 1;
    }
  }
  return 0;
}

std::int16_t SnapKnotToEnds(ModelPoint* result, std::int16_t, std::int32_t knotIndex, std::int16_t* whichEnd) {
  *whichEnd = -1;
  const ControlPointMark& m = gKnotMarks[knotIndex];
  const std::int32_t ends[2] = {knotIndex, Wrap(knotIndex + 1)};
  for (std::int16_t e = 0; e < 2; ++e) {
    const ControlPointMark& t = gControlMarks[ends[e]];
    if (std::abs(m.h - t.h) < kCurveSnapAperture && std::abs(m.v - t.v) < kCurveSnapAperture) {
      *result = At(t);
      *whichEnd = e;
      return 1;
    }
  }
  return 0;
}

std::int16_t KnotPointType(std::int32_t knotIndex) {
  const ModelPoint K = At(gKnotMarks[knotIndex]);
  const bool onA = Same(K, gCurveControlPoints[knotIndex]), onB = Same(K, gCurveControlPoints[Wrap(knotIndex + 1)]);
  // 0 means that both controls lie on the knot, 1 the first, 2 the second and 3 neither. These
  // numbers index the table in ApplyPointType.
  return onA && onB ? 0 : onA ? 1 : onB ? 2 : 3;
}

void ReshapeAroundKnot(std::int32_t knotIndex, std::int16_t currentCode, std::int16_t kind, std::int16_t curveType) {
  const std::int32_t a = knotIndex, b = Wrap(knotIndex + 1);
  const ModelPoint K = At(gKnotMarks[a]);
  ModelPoint& pa = gCurveControlPoints[a];
  ModelPoint& pb = gCurveControlPoints[b];
  if (currentCode == 1) {
    // pb is mirrored through the knot: with K = 5 and pb = 8, pa becomes 2 and the knot is the
    // midpoint.
    pa = Minus(Plus(K, K), pb);
  } else if (currentCode == 2) {
    pb = Minus(Plus(K, K), pa);
  } else if (currentCode == 0) {
    const ModelPoint qPrev = curveType == 7 ? At(gKnotMarks[Wrap(a - 1)]) : gCurveControlPoints[Wrap(a - 1)];
    const ModelPoint qNext = curveType == 7 ? At(gKnotMarks[b]) : gCurveControlPoints[Wrap(b + 1)];
    // With both controls on the knot there is no direction to mirror, so each goes a quarter of
    // the way to its neighbour and both are shifted to put their midpoint back on K. For K = 10
    // and neighbours 2 and 14 this gives 8 and 11 with midpoint 9.5, then 8.5 and 11.5.
    ModelPoint A = Plus(pa, Minus(qPrev, pa), 0.25), B = Plus(pb, Minus(qNext, pb), 0.25);
    const ModelPoint shift = Minus(K, Plus(A, Minus(B, A), 0.5));
    A = Plus(A, shift), B = Plus(B, shift);
    if (kind == 1 || kind == 3) pa = A;
    if (kind == 2 || kind == 3) pb = B;
  }
  Put(gControlMarks[a], pa);
  Put(gControlMarks[b], pb);
}

void ApplyPointType(std::int32_t knotIndex, std::int16_t curveType, std::int16_t c, std::int16_t d) {
  if (c == d || c < 0 || c > 3 || d < 0 || d > 3) return;
  const std::int32_t a = knotIndex, b = Wrap(knotIndex + 1);
  const ModelPoint K = At(gKnotMarks[a]);
  struct Steps {
    std::int8_t reshape;  // 0 none, else the kind (any for types 1 and 2)
    bool pa, pb;
    double k;  // -1 unchanged
  };
  // Rows are the present type, columns the wanted one. From 1 to 3 the entry mirrors pa through
  // the knot and sets the parameter to 0.5, as the knot is then the midpoint.
  static constexpr Steps kTable[4][4] = {
      {{0, false, false, -1}, {2, false, false, -1}, {1, false, false, 1.0}, {3, false, false, 0.5}},
      {{0, false, true, -1}, {0, false, false, -1}, {1, false, true, 1.0}, {1, false, false, 0.5}},
      {{0, true, false, 0}, {1, true, false, 0}, {0, false, false, -1}, {1, false, false, 0.5}},
      {{0, true, true, 0}, {0, true, false, 0}, {0, false, true, 1.0}, {0, false, false, -1}},
  };
  const Steps& s = kTable[c][d];
  // Reshaping has to come first, as it mirrors the control that the next lines may put on the
  // knot: from 1 to 2, pa is taken from the old pb before pb becomes K.
  if (s.reshape) ReshapeAroundKnot(a, c, s.reshape, curveType);
  if (s.pa) gCurveControlPoints[a] = K, Put(gControlMarks[a], K);
  if (s.pb) gCurveControlPoints[b] = K, Put(gControlMarks[b], K);
  if (s.k >= 0) gCurveKnots[a] = s.k;
}

void ChangePointType(std::int32_t knotIndex, std::int16_t curveType) {
  const std::int16_t c = KnotPointType(knotIndex);
  gPointTypeChoice = c;
  if (RunDialog(kPointTypeDialog) != 1) return;
  ApplyPointType(knotIndex, curveType, c, gPointTypeChoice);
}

std::int16_t EditQuickCurveControls(const QuickCurveEdit& edit) {
  if (!gWindowRecords || edit.window < 0 || edit.window >= gWindowSlotCount || !gWindowRecords[edit.window].window)
    return 0;
  // The section table and the polyline come from the caller's evaluation; without them
  // the curve is evaluated here first.
  if ((!gCurveSections.items || gCurveSections.last != L() || gCurvePolyline.last < 0) &&
      !EvaluateQuickCurve(edit.window, edit.closed, 2, edit.curveType))
    return 0;
  if (!EnsureEditArrays(L() + 1, gCurvePolyline.last + 1)) return 0;
  EditorState state;
  state.args = edit;
  gCurveEditPickedLine = -1;
  EditorState* outer = gEditor;
  gEditor = &state;
  const std::int16_t window = edit.window;
  const std::int16_t type = edit.curveType;
  const bool closed = edit.closed;
  WindowPtr port = gWindowRecords[window].window;

  BuildControlMarks(closed, type);
  SetPort(port);
  PenMode(patXor);
  // The window positions are computed here once, since the reference below copies them and the
  // first drawing passes project as false.
  ProjectControlMarks(window, type);
  if (edit.context == 2) {
    // Kept, so that a window update draws it again and the end takes it away.
    if (!edit.hasStoredControls) {
      for (std::int32_t i = 0; i <= gControlMarks.last; ++i)
        state.reference.push_back(Point{gControlMarks[i].h, gControlMarks[i].v});
    } else {
      const ProjectModel& project = gWindowRecords[window].project;
      if (project.objects && edit.object >= 0 && edit.object <= *project.lastObject) {
        const ObjectRecord& o = project.objects[edit.object];
        for (std::int32_t i = 0; i <= o.lastPoint; ++i) state.reference.push_back(Project(window, o.points[i]));
      }
    }
    if (closed && state.reference.size() > 2) state.reference.push_back(state.reference.front());
    DrawEditReference(state);
  } else if (edit.context == 3) {
    BeginFeedbackDrawing(window);
    if (!edit.hasStoredControls) DrawControlPolygonSolid(closed);
  }
  DrawCurveControls(window, closed, false, true, 1, type, edit.context);
  state.previousUpdate = GetUpdateCallback();
  SetUpdateCallback(FeedbackUpdate);
  if (edit.context == 2) {
    DimPaletteTool(5, -1, 1, 1);
    DimPaletteTool(5, 343, -1, 0);
    ProjectModel& project = gWindowRecords[window].project;
    if (project.objects && edit.object >= 0 && edit.object <= *project.lastObject) {
      state.savedLastFace = project.objects[edit.object].lastFace;
      // A lastFace of -1 hides the object while its curve is edited; EndEditor puts the saved
      // value back.
      project.objects[edit.object].lastFace = -1;
      RedrawObjectInViews(window, edit.object, 3);
    }
  }

  // Moves, clicks and modifier changes all end the wait.
  const std::int16_t savedKind = gToolInputKind;
  const std::uint32_t savedMask = gWatchedKeyMask;
  gToolInputKind = 16;
  // Bits count from key 32: Shift is bit 0, Option 2, Control 3 and Command 15.
  gWatchedKeyMask = (1u << (kShiftKey - 32)) | (1u << (kOptionKey - 32)) | (1u << (kControlKey - 32)) |
                    (1u << (kCommandKey - 32));
  std::int16_t result = 0;
  std::int16_t toolStep = 0;
  for (;;) {
    Point local{};
    ModelPoint world{};
    const std::int16_t input = WaitForInput(port, toolStep, &local, &world);
    if (input == kInputCancelled) {
      SysBeep(1);
      result = 0;
      break;
    }
    if (input != kInputPoint) continue;
    KeyMap keys;
    GetKeys(keys);
    const std::uint32_t word = KeyWord(keys);
    // The part is tested again when the cursor moved, a modifier changed or a click came; other
    // input keeps the code and index and saves projecting the curve.
    if (local.h != state.cursor.h || local.v != state.cursor.v || word != state.keyWord || gClickCount > 0) {
      state.cursor = local;
      state.keyWord = word;
      state.code = HitTestCurvePart(window, type, closed, &state.index, edit.context, local.h, local.v, keys,
                                    state.code);
    }
    const std::int32_t step = CurveStep(type);
    // A short closed curve is evaluated as a whole: with step 2 that is a last index below 12. So
    // are delete, insert and the move of the whole curve, which change the indices or shift the
    // points together.
    state.sectional = !(closed && L() < 6 * step) && state.code != 8 && state.code != 9 && state.code != 10 &&
                      state.code != 12 && state.code != 13;
    if (gClickCount >= 2) {
      result = 1;
      break;
    }
    if (gClickCount != 1 || state.code == -1) continue;

    // A drag (or a single action) on the part.
    if (state.code == 11) {
      gCurveEditPickedLine = static_cast<std::int16_t>(state.index);
      result = 1;
      break;
    }
    SetUpDrag(world);
    toolStep = kDragStep;
    bool failed = false, cancelled = false, ended = false, changed = false;
    const bool repeat = state.code <= 6 || state.code == 9 || state.code == 10;
    if (repeat) {
      for (;;) {
        Point dragLocal{};
        ModelPoint dragWorld{};
        const std::int16_t r = WaitForInput(port, kDragStep, &dragLocal, &dragWorld);
        if (r >= 1 && r <= 4) {
          // Cancelling ends the whole edit with 0, and the points stay as the last step put them;
          // a caller that wants the old curve back must have kept it.
          SysBeep(1);
          cancelled = true;
          break;
        }
        if (r != kInputPoint) continue;
        // A second click before the first move means that the two clicks were a double click on
        // the part, which ends the edit with success.
        if (gClickCount >= 2 && !changed) {
          ended = true;
          break;
        }
        if (dragLocal.h != state.cursor.h || dragLocal.v != state.cursor.v) {
          state.cursor = dragLocal;
          if (!DragStep(dragLocal, dragWorld)) {
            failed = true;
            break;
          }
          changed = true;
        }
        if (gClickCount >= 1) break;
      }
    } else {
      bool erased = false, refused = false;
      switch (state.code) {
        case 8: {
          const std::int16_t deleted = DeletePoint();
          erased = deleted == 1, refused = deleted < 0, failed = deleted == 0;
          break;
        }
        case 12:
        case 13: {
          ModelPoint point = gCurveControlPoints[state.index];
          if (state.code == 13) {
            const ModelPoint pa = gCurveControlPoints[state.index], pb = gCurveControlPoints[Wrap(state.index + 1)];
            const Point a = Project(window, pa), b = Project(window, pb);
            double fx, fy, d;
            ProjectPointOnSegment2D(local.h, local.v, a.h, a.v, b.h, b.v, 500, &fx, &fy, &d);
            const double len = std::hypot(b.h - a.h, b.v - a.v);
            // The dot product gives the signed fraction along the segment: with a at (0, 0), b at
            // (10, 0) and the foot at x = 3 it is 30 / 100 = 0.3.
            const double g = len > 0 ? ((fx - a.h) * (b.h - a.h) + (fy - a.v) * (b.v - a.v)) / (len * len) : 0;
            point = Plus(pa, Minus(pb, pa), g);
          }
          if (InsertPoint(point))
            erased = true;
          else
            failed = true;
          break;
        }
        case 15:
          ChangePointType(state.index, type);
          BuildControlMarks(closed, type);
          break;
        default:
          break;
      }
      if (!failed && !refused && !RedrawAfterAction(erased)) failed = true;
      changed = true;
    }
    toolStep = 0;
    // The section drawn last goes into the polyline, also when the drag was cancelled, so
    // that the curve is erased where it was drawn.
    if (!failed && state.sectional && changed && !SpliceCurveSection(window, type, state.first, state.last))
      failed = true;
    if (failed || cancelled) {
      result = 0;
      break;
    }
    if (ended) {
      result = 1;
      break;
    }
    // The next pass tests the part under the cursor afresh.
    state.cursor = Point{-10000, -10000};
  }
  gToolInputKind = savedKind;
  gWatchedKeyMask = savedMask;
  // EndEditor reads the state through gEditor, so the pointer is reset after it; state is local
  // and must not be pointed to after the return.
  EndEditor();
  gEditor = outer;
  return result;
}
