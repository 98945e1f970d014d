/*
 * Places a source shape, or copies of it, along a path picked by one of its segments. DoPlaceTool
 * takes the two operands, PrepareSourceShape lays the shape into a local frame once, and
 * PlaceCopyAt maps it from there into a frame built at a position on the path. The positions come
 * from clicks, from path vertices and midpoints, or from walking the path by length. In the
 * copying modes PlaceRun keeps a hidden template and the list of finished copies, and
 * gUndoStepCount follows the steps so that they can be grouped.
 */
#include "tools/edit/place.h"

#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "input/segmentplane.h"
#include "input/toolinput.h"
#include "model/activetool.h"
#include "model/cmesh.h"
#include "model/groups.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/sound.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/macros.h"
#include "tools/edit/objectcopy.h"
#include "tools/options/inputdialogs.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/arbitraryplane.h"
#include "views/objectdraw.h"
#include "views/planes.h"

// Raised by each PlaceCopyAt call, failed ones included, and reset when the tool starts. It
// decides how often the macro is applied to a copy.
std::int32_t gPlaceCounter = 0;
// 0 repeats the distance between two picked positions, 1 divides it, 2 fits it to the whole path,
// 3 divides the whole path, 4 places at segment starts and 5 at segment midpoints. The end-to-end
// methods are stored shifted by 2 to share this one range.
std::int16_t gPlaceMethod = 0;

namespace {

constexpr std::int16_t kPlaceMessages = 140;
constexpr std::int16_t kPlaceNoOperands = 14;
constexpr std::int16_t kPlaceNoShapeFrame = 15;
constexpr std::int16_t kPlaceOtherObject = 16;
constexpr std::int16_t kPlaceBadSource = 17;
constexpr std::int16_t kPlacePastEnd = 18;
constexpr std::int16_t kPlaceBadPath = 19;
constexpr std::int16_t kPlacePickingInput = 13;
// An increment below this places nothing further: the positions are at one place.
constexpr double kPlaceSmallestIncrement = 1e-9;
constexpr std::int32_t kPlaceMostCopies = 32767;  // the largest count the options take

using PlaceVec = ModelPoint;

PlaceVec PlaceSub(const PlaceVec& a, const PlaceVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
PlaceVec PlaceAdd(const PlaceVec& a, const PlaceVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
PlaceVec PlaceScale(const PlaceVec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double PlaceDot(const PlaceVec& a, const PlaceVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double PlaceLength(const PlaceVec& a) { return std::sqrt(PlaceDot(a, a)); }
PlaceVec PlaceCross(const PlaceVec& a, const PlaceVec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector shorter than 1e-12 gives the zero vector instead of a division by almost nothing, so a
// caller can meet a result without direction.
PlaceVec PlaceUnit(const PlaceVec& a) {
  const double l = PlaceLength(a);
  return l > 1e-12 ? PlaceScale(a, 1 / l) : PlaceVec{0, 0, 0};
}

const ObjectRecord& PlaceObject(std::int16_t window, std::int32_t object) {
  return gWindowRecords[window].project.objects[object];
}

ModelPoint SegmentStart(const ObjectRecord& o, std::int32_t s) { return o.points[o.segments[s].startPoint]; }

// The segments of the path's first outline in order from its first segment.
std::vector<std::int32_t> PathSegmentOrder(const ObjectRecord& o) {
  // The result is empty when the object has no face or outline. For an open line the last entry is
  // the end record, which has a start point but no next segment. The size test ends the walk even
  // if the links never lead back to the first segment.
  std::vector<std::int32_t> order;
  if (o.lastFace < 0) return order;
  const std::int32_t outline = o.faces[0].firstOutline;
  if (outline < 0) return order;
  const std::int32_t first = o.outlines[outline].firstSegment;
  for (std::int32_t s = first; s >= 0 && static_cast<std::int32_t>(order.size()) <= o.lastSegment;) {
    order.push_back(s);
    s = o.segments[s].next;
    if (s == first) break;
  }
  return order;
}

// Only the first segment's previous link is tested: at the head of an open line it is negative.
bool PathClosed(const ObjectRecord& o) {
  if (o.lastFace < 0 || o.faces[0].firstOutline < 0) return false;
  const std::int32_t first = o.outlines[o.faces[0].firstOutline].firstSegment;
  return first >= 0 && o.segments[first].previous >= 0;
}

// The end record of an open line counts as 0, so sums over the path's segments need no special
// case for it.
double SegmentLength(const ObjectRecord& o, std::int32_t s) {
  const std::int32_t n = o.segments[s].next;
  return n < 0 ? 0 : PlaceLength(PlaceSub(SegmentStart(o, n), SegmentStart(o, s)));
}

// The points of an object and of its control records, for putting back after a failure.
struct PlaceShapeBackup {
  std::vector<ModelPoint> points;
  // Entry i holds the control points of record i followed by its curve points in one run; Restore
  // takes them out in the same order.
  std::vector<std::vector<ModelPoint>> controls;
  void Save(const ObjectRecord& o) {
    points.assign(o.points, o.points + o.lastPoint + 1);
    controls.clear();
    for (std::int32_t i = 0; o.controls && i <= o.lastControl; ++i) {
      const ControlRecord& c = o.controls[i];
      std::vector<ModelPoint> v;
      if (c.controlPoints) v.insert(v.end(), c.controlPoints, c.controlPoints + c.lastControlPoint + 1);
      if (c.curvePoints) v.insert(v.end(), c.curvePoints, c.curvePoints + c.lastCurvePoint + 1);
      controls.push_back(std::move(v));
    }
  }
  void Restore(ObjectRecord& o) const {
    // Relies on the object having the same arrays and counts as when it was saved: coordinates may
    // have changed in between, but not the structure.
    for (std::size_t p = 0; p < points.size(); ++p) o.points[p] = points[p];
    for (std::size_t i = 0; i < controls.size(); ++i) {
      ControlRecord& c = o.controls[i];
      std::size_t k = 0;
      for (std::int16_t p = 0; c.controlPoints && p <= c.lastControlPoint; ++p) c.controlPoints[p] = controls[i][k++];
      for (std::int16_t p = 0; c.curvePoints && p <= c.lastCurvePoint; ++p) c.curvePoints[p] = controls[i][k++];
    }
  }
};

// Every point of the shape and of its control records.
template <typename F>
void ForEachShapePoint(ObjectRecord& o, F f) {
  // The function receives references, so what it assigns changes the shape itself.
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) f(o.points[p]);
  for (std::int32_t i = 0; o.controls && i <= o.lastControl; ++i) {
    ControlRecord& c = o.controls[i];
    for (std::int16_t p = 0; c.controlPoints && p <= c.lastControlPoint; ++p) f(c.controlPoints[p]);
    for (std::int16_t p = 0; c.curvePoints && p <= c.lastCurvePoint; ++p) f(c.curvePoints[p]);
  }
}

// The midpoint of the points 100 units from V towards A and towards C, on the left of
// the turn in the dominant projection; false when the three points lie on one line.
bool PlaceBisectorPoint(const ModelPoint& a, const ModelPoint& v, const ModelPoint& c, ModelPoint* out) {
  const PlaceVec va = PlaceSub(a, v), vc = PlaceSub(c, v);
  const PlaceVec n = PlaceCross(va, vc);
  const double la = PlaceLength(va), lc = PlaceLength(vc);
  // The cross product is as long as both sides multiplied by the sine of the angle, so this
  // refuses a sine of 1e-9 or less whatever the lengths, and sides of no length before they are
  // divided by.
  if (la < 1e-12 || lc < 1e-12 || PlaceLength(n) <= 1e-9 * la * lc) return false;
  const PlaceVec m = PlaceAdd(v, PlaceScale(PlaceAdd(PlaceScale(va, 100 / la), PlaceScale(vc, 100 / lc)), 0.5));
  // The turn A-V-C seen along the dominant axis of the plane's normal.
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Keeps the point on one side of the path as corners alternate. With V at the origin and A at
  // (-10, 0, 0), C at (0, 10, 0) gives n.z = -100 and keeps (-50, 50, 0); C at (0, -10, 0) gives
  // n.z = 100, and (-50, -50, 0) is flipped to (50, 50, 0), on the left again.
  const double turn = az >= ax && az >= ay ? -n.z : ax >= ay ? -n.x : -n.y;
  *out = turn < 0 ? PlaceSub(PlaceScale(v, 2), m) : m;
  return true;
}

// The three frame points of the plane through S, X and B: its local (0, 1000, 0),
// (0, 0, 0) and (0, 0, 1000) in world coordinates.
void PlaceFrameFromPlane(std::int16_t window, const ModelPoint& s, const ModelPoint& x, const ModelPoint& b,
                         ModelPoint frame[3]) {
  std::int16_t previous = 0;
  SetTempPlaneThroughPoints(window, &s, &x, &b, &previous);
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  // The local x axis runs from X to S along the path and is left out here; the y and z axes make a
  // frame that stands across the path.
  frame[0] = {0, 1000, 0};
  frame[1] = {0, 0, 0};
  frame[2] = {0, 0, 1000};
  for (int i = 0; i < 3; ++i) PlaneToWorld(plane, &frame[i]);
  RestoreReferencePlanes(window, previous);
}

// 1 with the frame, 0 when the segment stands alone, -1 at a straight corner.
std::int16_t PathFrameBetweenBisectors(std::int16_t window, std::int32_t path, std::int32_t g, const ModelPoint& x,
                                       ModelPoint frame[3]) {
  const ObjectRecord& o = PlaceObject(window, path);
  const std::int32_t next = o.segments[g].next;
  const std::int32_t prev = o.segments[g].previous;
  const std::int32_t after = next >= 0 ? o.segments[next].next : -1;
  // Without a next segment, or with no neighbour at either end, there is no corner to take a
  // bisector from.
  if (next < 0 || (prev < 0 && after < 0)) return 0;
  ModelPoint s = SegmentStart(o, g);
  const ModelPoint e = SegmentStart(o, next);
  ModelPoint bs{}, be{}, b{};
  if (prev >= 0 && !PlaceBisectorPoint(SegmentStart(o, prev), s, e, &bs)) return -1;
  if (after >= 0 && !PlaceBisectorPoint(s, e, SegmentStart(o, after), &be)) return -1;
  if (prev >= 0 && after >= 0) {
    // Between two corners the guide point slides from one bisector point to the other: a quarter
    // of the way along the segment, t is 0.25 and b is a quarter of the way from bs to be.
    const double len = PlaceLength(PlaceSub(e, s));
    const double t = len > 0 ? PlaceLength(PlaceSub(x, s)) / len : 0;
    b = PlaceAdd(bs, PlaceScale(PlaceSub(be, bs), t));
  } else if (after >= 0) {
    // With a corner at one end only, halfway between the plain end and the bisector point is still
    // off the segment's line, as three points that fix a plane must be.
    b = PlaceScale(PlaceAdd(s, be), 0.5);
  } else {
    b = PlaceScale(PlaceAdd(bs, e), 0.5);
  }
  // At the segment's start, s and x would coincide and give no plane. Mirroring the end about x
  // keeps s on the same line: x (0, 0, 0) and e (10, 0, 0) give s (-10, 0, 0).
  if (std::fabs(x.x - s.x) <= 1e-7 && std::fabs(x.y - s.y) <= 1e-7 && std::fabs(x.z - s.z) <= 1e-7)
    s = PlaceSub(PlaceScale(x, 2), e);
  PlaceFrameFromPlane(window, s, x, b, frame);
  return 1;
}

// The nearest vertex (with a segment before and after it) among the segment's start
// and the next two points, within the snap distance: the frame turned onto its
// bisector, and the mitre factor. 0 when none is near.
bool SnapToPathVertex(std::int16_t window, std::int32_t path, std::int32_t g, const ModelPoint& x, ModelPoint frame[3],
                      double* mitre) {
  const ObjectRecord& o = PlaceObject(window, path);
  // The candidates are tried in path order and the first within the snap distance is taken; later
  // ones are not compared with it.
  std::int32_t h = g;
  for (int k = 0; k < 3 && h >= 0; ++k, h = o.segments[h].next) {
    const SegmentRecord& s = o.segments[h];
    if (s.previous < 0 || s.next < 0) continue;
    const ModelPoint v = SegmentStart(o, h);
    if (PlaceLength(PlaceSub(v, x)) > gPlaceSnapDistance) continue;
    const ModelPoint p = SegmentStart(o, s.previous), n = SegmentStart(o, s.next);
    ModelPoint b{};
    // A straight corner has no bisector, so the frame and the mitre factor stay as the caller set
    // them.
    if (!PlaceBisectorPoint(p, v, n, &b)) return false;
    PlaceVec xd = PlaceUnit(PlaceSub(b, v));
    const PlaceVec oldX = PlaceSub(frame[0], frame[1]), oldY = PlaceSub(frame[2], frame[1]);
    // A bisector can be followed in two directions. The one on the side of the old axis is taken,
    // here and for the y axis below, so that snapping does not flip the shape over.
    if (PlaceDot(xd, oldX) < 0) xd = PlaceScale(xd, -1);
    PlaceVec yd = PlaceUnit(PlaceCross(PlaceSub(p, v), PlaceSub(n, v)));
    if (PlaceDot(yd, oldY) < 0) yd = PlaceScale(yd, -1);
    frame[1] = v;
    frame[0] = PlaceAdd(v, PlaceScale(xd, 1000));
    frame[2] = PlaceAdd(v, PlaceScale(yd, 1000));
    // The bisector point in the plane of the corner, its x along the way back.
    const PlaceVec along = PlaceUnit(PlaceSub(p, v)), bv = PlaceSub(b, v);
    const double bx = PlaceDot(bv, along);
    // The factor is one over the sine of half the corner angle, which widens the section as a
    // mitre needs. At a right angle bx and by are both 50, giving the square root of 2, about
    // 1.414. When by is nearly 0 the factor stays 1.
    const double by = PlaceLength(PlaceSub(bv, PlaceScale(along, bx)));
    *mitre = by > 0.001 ? std::sqrt((bx / by) * (bx / by) + 1) : 1;
    return true;
  }
  return false;
}

// The selected macro turned k times about its origin, in the copy's local frame.
void ApplyPlaceMacro(ObjectRecord& o, std::int32_t k) {
  // A missing macro, an index outside the table or a count of 0 or less leaves the shape as it is.
  if (gPlaceMacroIndex < 0 || gPlaceMacroIndex > gMacroTable.last || !gMacroTable.macros || k <= 0) return;
  const TransformationMacro& macro = gMacroTable.macros[gPlaceMacroIndex];
  Matrix4 m, temp;
  // Everything is gathered into one matrix, so each point is transformed once whatever k is. For k
  // = 2 the product is the shift to the origin, the macro twice, and the shift back.
  MakeTranslationMatrix(&m, &macro.origin);
  for (std::int32_t i = 0; i < k; ++i) {
    MultiplyMatrices(&m, &macro.matrix, &temp);
    m = temp;
  }
  const ModelPoint back{-macro.origin.x, -macro.origin.y, -macro.origin.z};
  Matrix4 t;
  MakeTranslationMatrix(&t, &back);
  MultiplyMatrices(&m, &t, &temp);
  ForEachShapePoint(o, [&](ModelPoint& p) { TransformPoint(&temp, &p); });
}

// The point nearest the click on the segment, snapped as the window snaps.
ModelPoint PathPointAtClick(std::int16_t window, std::int32_t path, std::int32_t g, Point click) {
  const ObjectRecord& o = PlaceObject(window, path);
  const std::int32_t next = o.segments[g].next;
  const ModelPoint a = SegmentStart(o, g);
  // The end record of an open line has no far end, so both ends of the stretch become its start
  // point.
  const ModelPoint b = next >= 0 ? SegmentStart(o, next) : a;
  ModelPoint out = a;
  NearestSegmentPointToClick(window, click, &a, &b, &out);
  return out;
}

struct PlacePick {
  std::int32_t object = -1;
  std::int32_t segment = -1;
  Point click{};
};

// Waits for a single click that picks a segment; a miss beeps and waits again. False
// on a cancel or on a double or triple click.
bool WaitForSegmentPick(std::int16_t window, std::int16_t clickKind, PlacePick* out) {
  // The tool input state is global; both exits from the loop lead to the lines that put it back.
  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = kPlacePickingInput;
  gToolInputActive = 1;
  bool picked = false;
  for (;;) {
    Point where{};
    ModelPoint view{}, world{};
    const std::int16_t input = TrackToolInput(window, clickKind, 1, 0, &where, &view, &world);
    if (input == kInputCancelled || input == kInputOtherShape) break;
    if (input != kInputPoint) continue;
    if (gClickCount == 2 || gClickCount == 3) break;
    if (gClickCount != 1) continue;
    // Emptied before each attempt, so that the last entry examined below comes from this click and
    // not from an earlier pick.
    ClearPickList(window, gWindowRecords[window].pickList, 1);
    Point at = where;
    PickEntityAtPoint(window, kPickSegment, &at, 0);
    const PickList* list = gWindowRecords[window].pickList;
    if (list->last >= 0 && list->entries[list->last].kind == kPickSegment) {
      out->object = list->entries[list->last].object;
      out->segment = list->entries[list->last].subEntity;
      out->click = where;
      picked = true;
      break;
    }
    SysBeep(2);
  }
  gToolInputActive = 0;
  gToolInputKind = savedKind;
  return picked;
}

// The state of one copying run. Duplicate, PlaceCopyAt and Drop belong together: a copy either
// gets placed or is taken out again with its undo step.
struct PlaceRun {
  std::int16_t window = 0;
  std::int32_t path = -1;
  std::int32_t templ = -1;
  // The template's real last face, which the caller must store before the first Hide, since Show
  // writes it back.
  std::int32_t templFaces = -1;
  std::vector<std::int32_t> copies;

  void Hide() {
    // With a last face of -1, code that goes through the faces finds none, which keeps the
    // template out of sight without deleting it.
    if (templ >= 0) gWindowRecords[window].project.objects[templ].lastFace = -1;
  }
  void Show() {
    if (templ >= 0) gWindowRecords[window].project.objects[templ].lastFace = templFaces;
  }
  // A copy of the template with its undo step; -1 when none could be made.
  std::int32_t Duplicate() {
    // Shown for the moment of copying, because a duplicate of the hidden template would come out
    // without faces as well.
    Show();
    const std::int32_t copy = DuplicateObject(window, templ);
    Hide();
    if (copy < 0) return -1;
    RecordUndoStep(window, kStepCreated, copy);
    ++gUndoStepCount;
    return copy;
  }
  void Drop(std::int32_t copy) {
    // This takes back the newest step, so Drop must be called before anything else is recorded
    // after the copy.
    DiscardLastUndoStep(window);
    --gUndoStepCount;
    ProjectModel& p = gWindowRecords[window].project;
    // The node is removed while the object's record still holds its index, before the object is
    // deleted.
    if (p.objects[copy].groupNode >= 0) RemoveGroupNode(p.groupNodes, p.objects[copy].groupNode);
    DeleteObject(window, copy, 0);
  }
  // A new copy placed at the position; false when none was made.
  bool CopyAt(const PathPosition& at, Point click, bool given) {
    const std::int32_t copy = Duplicate();
    if (copy < 0) return false;
    // With given true the position's point is used as it stands; otherwise the point is worked out
    // from the click on the segment.
    if (!PlaceCopyAt(window, copy, path, at.segment, click, given ? &at.point : nullptr)) {
      Drop(copy);
      return false;
    }
    DrawNewObjectInViews(window, copy);
    copies.push_back(copy);
    return true;
  }
  void RemoveTemplate() {
    // The index is reset after the deletion, so a second call does nothing.
    if (templ < 0) return;
    Show();
    ProjectModel& p = gWindowRecords[window].project;
    if (p.objects[templ].groupNode >= 0) RemoveGroupNode(p.groupNodes, p.objects[templ].groupNode);
    DeleteObject(window, templ, 0);
    templ = -1;
  }
};

std::int16_t PlaceReport(std::int16_t window, std::int16_t message) {
  ShowError(kPlaceMessages, message);
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  return 0;
}

// +1 when the second position lies ahead of the first along the path's next links
// (on a ring: when that way round is not the longer), else -1.
std::int16_t PathDirectionBetween(std::int16_t window, std::int32_t path, const PathPosition& first,
                                  const PathPosition& second) {
  const double s1 = PathArcPosition(window, path, &first), s2 = PathArcPosition(window, path, &second);
  if (!PathClosed(PlaceObject(window, path))) return s2 >= s1 ? 1 : -1;
  const double t = PathLength(window, path);
  // On a ring of length 100 with positions 90 and 10, ahead is 20 and back is 80, so the direction
  // is forward. Adding the length first keeps the values given to fmod from going negative, and a
  // tie goes forward.
  const double ahead = std::fmod(s2 - s1 + t, t), back = std::fmod(s1 - s2 + t, t);
  return ahead <= back ? 1 : -1;
}

double PathDistanceBetween(std::int16_t window, std::int32_t path, const PathPosition& first,
                           const PathPosition& second, std::int16_t direction) {
  const double s1 = PathArcPosition(window, path, &first), s2 = PathArcPosition(window, path, &second);
  // On the same ring, going forward from 90 to 10 gives -80, and one length added makes it 20. On
  // an open path a negative distance becomes 0.
  double d = direction == 1 ? s2 - s1 : s1 - s2;
  if (d < 0 && PathClosed(PlaceObject(window, path))) d += PathLength(window, path);
  return d < 0 ? 0 : d;
}

// One step along the path from a position; backward steps start from the next segment.
bool StepAlongPath(std::int16_t window, std::int32_t path, const PathPosition& from, std::int16_t direction,
                   double distance, PathPosition* out) {
  // A backward walk heads for the start of the previous segment. A position inside a segment must
  // therefore begin from the one after it, so that the start of its own segment is the first point
  // reached.
  std::int32_t segment = from.segment;
  if (direction != 1) {
    const std::int32_t next = PlaceObject(window, path).segments[segment].next;
    if (next >= 0) segment = next;
  }
  return AdvanceAlongPath(window, path, segment, direction, distance, &from.point, out) != 0;
}

}  // namespace

// A segment with a mate is joined to another one, so objects with joined faces are refused as
// source or path, and so is an object without faces.
std::int16_t IsUnmatedObject(std::int16_t window, std::int32_t object) {
  const ObjectRecord& o = PlaceObject(window, object);
  if (o.lastFace < 0) return 0;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].mate >= 0) return 0;
  return 1;
}

// On a ring the closing segment is included, since the last segment's next link leads to the
// first.
double PathLength(std::int16_t window, std::int32_t path) {
  const ObjectRecord& o = PlaceObject(window, path);
  double total = 0;
  for (std::int32_t s : PathSegmentOrder(o)) total += SegmentLength(o, s);
  return total;
}

double PathArcPosition(std::int16_t window, std::int32_t path, const PathPosition* position) {
  const ObjectRecord& o = PlaceObject(window, path);
  double total = 0;
  for (std::int32_t s : PathSegmentOrder(o)) {
    // Measured straight from the segment's start, so the point is expected to lie on the segment
    // named with it.
    if (s == position->segment) return total + PlaceLength(PlaceSub(position->point, SegmentStart(o, s)));
    total += SegmentLength(o, s);
  }
  // A segment that is not on the path's first outline gives the full length.
  return total;
}

// Walks from point to point, using up the distance, and answers 0 when an open path ends first.
// For a distance of 15 over two sides of 10, the first leaves 5 and the second stops at 5 / 10,
// its middle.
std::int16_t AdvanceAlongPath(std::int16_t window, std::int32_t path, std::int32_t segment, std::int16_t direction,
                              double distance, const ModelPoint* from, PathPosition* out) {
  const ObjectRecord& o = PlaceObject(window, path);
  std::int32_t current = segment;
  ModelPoint point = *from;
  double r = distance;
  for (std::int32_t guard = 0; guard <= o.lastSegment + 1; ++guard) {
    const std::int32_t n = direction == 1 ? o.segments[current].next : o.segments[current].previous;
    if (n < 0) return 0;
    const ModelPoint target = SegmentStart(o, n);
    const double d = PlaceLength(PlaceSub(target, point));
    // Pieces of no length are passed over: they hold no point to stop at.
    if (d > 1e-12 && d >= r) {
      // Walking backward, the stretch just crossed belongs to the segment that starts at its far
      // end, which is n.
      out->segment = direction == 1 ? current : n;
      out->point = PlaceAdd(point, PlaceScale(PlaceSub(target, point), r / d));
      return 1;
    }
    r -= d;
    point = target;
    current = n;
    // Back at the starting segment the walk gives up, so one step never goes more than once round
    // a ring.
    if (current == segment) return 0;
  }
  return 0;
}

// Moves the shape itself into local coordinates, with the reference point as the origin. It is
// meant to run once per shape, since copies of a prepared shape are already in that frame. The
// points are not touched until the frame has been found, so a result of 0 leaves the shape
// unchanged.
std::int16_t PrepareSourceShape(std::int16_t window, std::int32_t object) {
  ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (o.lastFace < 0 || o.faces[0].firstOutline < 0) return 0;
  const std::int32_t outline = o.faces[0].firstOutline;
  std::vector<ModelPoint> pts;
  const std::int32_t first = o.outlines[outline].firstSegment;
  for (std::int32_t s = first; s >= 0 && static_cast<std::int32_t>(pts.size()) <= o.lastSegment;) {
    pts.push_back(SegmentStart(o, s));
    s = o.segments[s].next;
    if (s == first) break;
  }
  if (pts.size() < 2) return 0;
  const bool open = o.segments[first].previous < 0;
  // Stays at the world origin when the alignment is none of the three cases.
  ModelPoint r{0, 0, 0};
  switch (gPlaceAlignment) {
    case 1: {
      // An open line's end record repeats no point; a ring's points are each counted once.
      for (const ModelPoint& p : pts) r = PlaceAdd(r, p);
      r = PlaceScale(r, 1.0 / static_cast<double>(pts.size()));
      break;
    }
    case 2:
      r = pts.front();
      break;
    case 3:
      // An open line takes the middle between its two ends; a ring has no ends and takes its first
      // point.
      r = open ? PlaceScale(PlaceAdd(pts.front(), pts.back()), 0.5) : pts.front();
      break;
    default:
      break;
  }
  // The plane of the outline, closed for the computation (Newell's sums).
  PlaceVec n{0, 0, 0};
  // For a unit square in the level plane, running counter-clockwise from the origin, the sums are
  // (0, 0, 2): twice the area, with the sign showing the turning.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const ModelPoint& p = pts[i];
    const ModelPoint& q = pts[(i + 1) % pts.size()];
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  n = PlaceUnit(n);
  ModelPoint frame[3];
  // A level outline has no single line where it meets a lower level, so the world axes serve
  // instead. A shape without area also comes here, as its normal is zero.
  if (std::fabs(n.x) <= 0.01 && std::fabs(n.y) <= 0.01) {
    frame[0] = PlaceAdd(r, {100, 0, 0});
    frame[1] = r;
    frame[2] = PlaceAdd(r, {0, 100, 0});
  } else {
    // The shape's segments met with the level 100 below the reference point.
    const double level = r.z - 100;
    std::vector<ModelPoint> hits;
    // An open shape counts as closed here: its closing side may be the one that meets it.
    for (std::size_t i = 0; i < pts.size() && hits.size() < 2; ++i) {
      const ModelPoint& p = pts[i];
      const ModelPoint& q = pts[(i + 1) % pts.size()];
      const double dz = q.z - p.z;
      if (std::fabs(dz) < 1e-9) continue;
      // Not limited to 0 to 1, so a side counts as an endless line: from z 0 to z 50 with the
      // level at -100, t is -2. Level sides never meet it and were skipped above.
      const double t = (level - p.z) / dz;
      hits.push_back(PlaceAdd(p, PlaceScale(PlaceSub(q, p), t)));
    }
    // Two separate crossings are needed to give the direction of the level line; with fewer, no
    // frame can be built.
    if (hits.size() < 2 || PlaceLength(PlaceSub(hits[0], hits[1])) < 1e-9) return 0;
    // The order that keeps the shape's turning: its frame's normal points as the outline's.
    ModelPoint f0 = hits[0], f1 = hits[1];
    const PlaceVec xAxis = PlaceSub(f0, f1), yAxis = PlaceSub(r, f1);
    if (PlaceDot(PlaceCross(xAxis, yAxis), n) > 0) std::swap(f0, f1);
    // Seen from the reference point the first axis is f0 - f1, which is level, and the second is r
    // - f1, which rises by 100.
    frame[0] = PlaceAdd(f0, PlaceSub(r, f1));
    frame[1] = r;
    frame[2] = PlaceSub(PlaceScale(r, 2), f1);
  }
  std::int16_t previous = 0;
  SetTempPlaneThroughPoints(window, &frame[0], &frame[1], &frame[2], &previous);
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  ForEachShapePoint(gWindowRecords[window].project.objects[object],
                    [&](ModelPoint& p) { WorldToPlane(plane, &p, false); });
  RestoreReferencePlanes(window, previous);
  return 1;
}

// Expects the shape in the local frame of PrepareSourceShape and leaves it in world coordinates,
// so it must not run twice on the same copy.
std::int16_t PlaceCopyAt(std::int16_t window, std::int32_t copy, std::int32_t path, std::int32_t segment, Point click,
                         const ModelPoint* given) {
  double mitre = 1;
  ++gPlaceCounter;
  bool snap = gPlaceSnapToPoints != 0 || gPlaceMethod == 4;
  const ObjectRecord& p = PlaceObject(window, path);
  std::int32_t g = segment;
  // The end record of an open line has no stretch of its own, so the segment leading to it is
  // used.
  if (p.segments[g].next < 0) g = p.segments[g].previous;
  if (g < 0) return 0;
  const ModelPoint x = given ? *given : PathPointAtClick(window, path, g, click);
  ModelPoint frame[3];
  const std::int32_t next = p.segments[g].next;
  // One stretch alone has no corner at either end, so its frame comes from the segment and the
  // click instead of from bisectors.
  const bool single = p.segments[g].previous < 0 && p.segments[next].next < 0;
  std::int16_t found = single ? -1 : PathFrameBetweenBisectors(window, path, g, x, frame);
  // The ways out with 0 come before the shape is altered, though the counter has already been
  // raised.
  if (found == 0) return 0;
  if (found < 0) {
    // A straight corner next to the segment gives no dependable bisector, so snapping is dropped
    // for this placement.
    if (!single) snap = false;
    if (!PlaneFromSegmentAndClick(window, path, click, &x, g, &frame[0], &frame[1], &frame[2], 0, 1)) return 0;
  }
  if (snap) SnapToPathVertex(window, path, g, x, frame, &mitre);

  ObjectRecord& o = gWindowRecords[window].project.objects[copy];
  // Done while the shape is still in local coordinates, where x runs across the path and the
  // origin lies on it.
  if (mitre != 1) ForEachShapePoint(o, [&](ModelPoint& q) { q.x *= mitre; });
  std::int16_t previous = 0;
  SetTempPlaneThroughPoints(window, &frame[0], &frame[1], &frame[2], &previous);
  // The third placement gets the macro twice, or three times when the first copy is transformed
  // too; without that option the first copy is left out.
  if (gPlaceApplyMacro && (gPlaceTransformFirstCopy || gPlaceCounter > 1))
    ApplyPlaceMacro(o, gPlaceCounter - 1 + (gPlaceTransformFirstCopy ? 1 : 0));
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  ForEachShapePoint(gWindowRecords[window].project.objects[copy], [&](ModelPoint& q) { PlaneToWorld(plane, &q); });
  RestoreReferencePlanes(window, previous);
  RefreshUndoMenuText(window);
  return 1;
}

void DoPlaceTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  PickList* list = gWindowRecords[window].pickList;
  // With an empty list the click picks the source and a second click is awaited for the path. With
  // a source already selected, this click picks the path.
  if (list->last < 0) {
    if (!PickEntitiesFromClick(window, h, v, 0, 2, -1)) {
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      return;
    }
    if (gWindowRecords[window].pickList->last < 0) {
      PlaceReport(window, kPlaceNoOperands);
      return;
    }
    ShowToolPrompt(-1, -2);
    if (!PickMoreEntities(window, 1, 1, kPickSegment)) {
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      return;
    }
  } else {
    PickEntitiesFromClick(window, h, v, 0, 1, kPickSegment);
  }
  list = gWindowRecords[window].pickList;
  // Exactly two entries are wanted, the source and the path, and the last index is then 1.
  if (list->last != 1) {
    PlaceReport(window, kPlaceNoOperands);
    return;
  }
  PickList* savedPartition = gPartitionPickList;
  gPartitionPickList = list;
  // The sort by order decides the roles: entry 0 is taken as the source and entry 1 as the path.
  QuickSortRange(0, 1, PartitionPickListByOrder);
  gPartitionPickList = savedPartition;
  const PickEntry sourceEntry = list->entries[0], pathEntry = list->entries[1];
  if (pathEntry.kind != kPickSegment || sourceEntry.object < 0) {
    PlaceReport(window, kPlaceNoOperands);
    return;
  }
  const std::int32_t source = sourceEntry.object, path = pathEntry.object;
  if (!IsUnmatedObject(window, source)) {
    PlaceReport(window, kPlaceBadSource);
    return;
  }
  if (!IsUnmatedObject(window, path)) {
    PlaceReport(window, kPlaceBadPath);
    return;
  }
  gUndoStepCount = 0;
  gPlaceCounter = 0;
  gPlaceMethod = static_cast<std::int16_t>(gPlaceMultiMode == 1 ? gPlaceEndToEndMethod + 2 : gPlaceBetweenMethod);
  const Point firstClick{static_cast<std::int16_t>(pathEntry.click1[0]), static_cast<std::int16_t>(pathEntry.click1[1])};
  PathPosition first{pathEntry.subEntity, PathPointAtClick(window, path, pathEntry.subEntity, firstClick)};
  PlaceRun run;
  run.window = window;
  run.path = path;
  bool meshMade = false;

  // Shared ending of the copying modes. Each return made once a template exists goes through it,
  // so the hidden object does not stay behind in the project.
  auto finish = [&] {
    if (gPlaceGenerateCMesh && run.copies.size() >= 2) {
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      // The mesh options are global settings of the user; they are changed for this one call and
      // put back after it.
      const std::uint8_t savedInterface = gCMeshInterface, savedType = gCMeshObjectType;
      gCMeshInterface = 1;
      if (PathClosed(PlaceObject(window, path))) gCMeshObjectType = 3;
      for (std::int32_t copy : run.copies)
        AddToPickList(window, gWindowRecords[window].pickList, 0, 0, 0, 0, kPickObject, copy, -1, nullptr);
      const std::int32_t stepsBefore = gUndoStepCount;
      if (CreateCMeshTool(window, 0, 0, 0) >= 0) {
        meshMade = true;
        // Written from the saved count, whatever the mesh tool left in it, so that the copies and
        // the mesh can be grouped together.
        gUndoStepCount = stepsBefore + 1;
      }
      gCMeshInterface = savedInterface;
      gCMeshObjectType = savedType;
    }
    // Outside mode 3, and without a mesh, each copy stays a step that can be undone by itself.
    if (gUndoStepCount >= 2 && (gTransformCopyMode == 3 || meshMade))
      RecordUndoStep(window, kStepCompound, gUndoStepCount);
    run.RemoveTemplate();
    ClearPickList(window, gWindowRecords[window].pickList, 1);
  };

  if (gTransformCopyMode == 0 || gTransformCopyMode == 4) {
    ObjectRecord& o = gWindowRecords[window].project.objects[source];
    PlaceShapeBackup backup;
    backup.Save(o);
    RecordUndoStep(window, kStepCoordinates, source);
    if (!PrepareSourceShape(window, source)) {
      DiscardLastUndoStep(window);
      PlaceReport(window, kPlaceNoShapeFrame);
      return;
    }
    if (!PlaceCopyAt(window, source, path, first.segment, firstClick, nullptr)) {
      // By now the source lies in the local frame, so it has to be put back from the backup. The
      // failure above needs no such thing, as the points had not moved yet.
      backup.Restore(gWindowRecords[window].project.objects[source]);
      DiscardLastUndoStep(window);
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      return;
    }
    RedrawObjectInViews(window, source, 3);
    ClearPickList(window, gWindowRecords[window].pickList, 1);
    return;
  }

  if (gTransformCopyMode == 1) {
    const std::int32_t firstCopy = DuplicateObject(window, source);
    if (firstCopy < 0) return finish();
    RecordUndoStep(window, kStepCreated, firstCopy);
    ++gUndoStepCount;
    if (!PrepareSourceShape(window, firstCopy)) {
      run.Drop(firstCopy);
      PlaceReport(window, kPlaceNoShapeFrame);
      return finish();
    }
    // The template is taken while the first copy is still in the local frame; once placed, that
    // copy could not serve for further ones.
    run.templ = DuplicateObject(window, firstCopy);
    if (run.templ < 0) return finish();
    run.templFaces = PlaceObject(window, run.templ).lastFace;
    run.Hide();
    std::int32_t copy = firstCopy;
    std::int32_t onPath = path;
    PathPosition at = first;
    Point click = firstClick;
    for (;;) {
      if (PlaceCopyAt(window, copy, onPath, at.segment, click, nullptr)) {
        DrawNewObjectInViews(window, copy);
        run.copies.push_back(copy);
      } else {
        run.Drop(copy);
      }
      ClearPickList(window, gWindowRecords[window].pickList, 1);
      PlacePick pick;
      if (!WaitForSegmentPick(window, 2, &pick)) break;
      // Each click may name a different path object, so the check is made again for each one.
      if (!IsUnmatedObject(window, pick.object)) {
        ShowError(kPlaceMessages, kPlaceBadPath);
        break;
      }
      copy = run.Duplicate();
      if (copy < 0) break;
      onPath = pick.object;
      run.path = onPath;
      at = PathPosition{pick.segment, {}};
      click = pick.click;
    }
    return finish();
  }

  // Repeat Copy and Multi-Copy: copies of a prepared template.
  run.templ = DuplicateObject(window, source);
  if (run.templ < 0) return finish();
  if (!PrepareSourceShape(window, run.templ)) {
    PlaceReport(window, kPlaceNoShapeFrame);
    return finish();
  }
  run.templFaces = PlaceObject(window, run.templ).lastFace;
  run.Hide();
  const bool repeat = gTransformCopyMode == 2;
  const std::int16_t method = repeat ? 0 : gPlaceMethod;
  // Methods 0 and 1 start with a copy at the picked position. Method 2 uses its two picks only to
  // measure a distance and starts at the beginning of the path.
  if (repeat || method <= 1) run.CopyAt(first, firstClick, false);

  std::int16_t direction = 1;
  PathPosition second = first;
  Point secondClick = firstClick;
  bool haveSecond = false;
  if (repeat || method <= 2) {
    ClearPickList(window, gWindowRecords[window].pickList, 1);
    PlacePick pick;
    if (!WaitForSegmentPick(window, 2, &pick)) return finish();
    if (pick.object != path) {
      ShowError(kPlaceMessages, kPlaceOtherObject);
      return finish();
    }
    second = PathPosition{pick.segment, PathPointAtClick(window, path, pick.segment, pick.click)};
    secondClick = pick.click;
    haveSecond = true;
    direction = PathDirectionBetween(window, path, first, second);
  }
  const double total = PathLength(window, path);
  const double between = haveSecond ? PathDistanceBetween(window, path, first, second, direction) : 0;
  // Counts spaces between copies, and a setting below 1 is taken as 1.
  std::int32_t n = gPlaceCount < 1 ? 1 : gPlaceCount;
  double increment = 0;
  switch (method) {
    case 0: increment = between; break;
    case 1: increment = between / n; break;
    // Rounds the picked distance so that it fits the path evenly: a path of 100 with 30 between
    // the picks holds 3 whole spaces, so the increment becomes 100 / 3, about 33.3.
    case 2:
      // More placements than a typed count may ask for is refused as too small an increment.
      if (between >= kPlaceSmallestIncrement && ConvertToInteger(std::floor(total / between), &n) &&
          n <= kPlaceMostCopies)
        increment = n > 0 ? total / n : 0;
      break;
    case 3: increment = total / n; break;
    default: break;
  }
  // The negated test also catches a value that is not a number. Methods 4 and 5 use no increment
  // and pass by.
  if (method <= 3 && !(increment >= kPlaceSmallestIncrement)) {
    SysBeep(2);
    if (repeat && haveSecond) run.CopyAt(second, secondClick, false);
    return finish();
  }

  const ObjectRecord& pathObject = PlaceObject(window, path);
  const std::vector<std::int32_t> order = PathSegmentOrder(pathObject);
  const bool closed = PathClosed(pathObject);
  auto pastEnd = [&] { ShowError(kPlaceMessages, kPlacePastEnd); };

  if (repeat) {
    run.CopyAt(second, secondClick, false);
    PathPosition last = second;
    for (;;) {
      Point where{};
      ModelPoint view{}, world{};
      // Where the click falls does not matter: each single click adds one more copy at the same
      // distance beyond the last.
      const std::int16_t input = TrackToolInput(window, 2, 1, 0, &where, &view, &world);
      if (input == kInputPoint && (gClickCount == 2 || gClickCount == 3)) break;
      if (input != kInputPoint || gClickCount != 1) {
        if (input == kInputViewChanged) continue;
        SysBeep(2);
        break;
      }
      PathPosition next{};
      if (!StepAlongPath(window, path, last, direction, increment, &next)) {
        pastEnd();
        break;
      }
      if (!run.CopyAt(next, Point{}, true)) break;
      last = next;
    }
    return finish();
  }

  if (method <= 1) {
    PathPosition last = first;
    // With method 1 and n of 4 there are five copies, the one already placed at the first pick and
    // four more.
    for (std::int32_t k = 1; k <= n; ++k) {
      PathPosition next{};
      if (method == 1 && k == n) {
        // The last copy takes the picked position itself, so rounding added up over the steps can
        // neither shift it nor carry it past an open end.
        next = second;
      } else if (!StepAlongPath(window, path, last, direction, increment, &next)) {
        pastEnd();
        break;
      }
      if (!run.CopyAt(next, Point{}, true)) break;
      last = next;
      SpinBusyCursor(0);
      if (UserAborted()) break;
    }
  } else if (method <= 3 && !order.empty()) {
    PathPosition last{order.front(), SegmentStart(pathObject, order.front())};
    if (run.CopyAt(last, Point{}, true)) {
      for (std::int32_t k = 1; k <= n; ++k) {
        PathPosition next{};
        if (k == n) {
          // On a ring the last position is the first one again. With n of 4 a ring gets four
          // copies and an open path five.
          if (closed) break;
          next = PathPosition{order.back(), SegmentStart(PlaceObject(window, path), order.back())};
        } else if (!StepAlongPath(window, path, last, 1, increment, &next)) {
          pastEnd();
          break;
        }
        if (!run.CopyAt(next, Point{}, true)) break;
        last = next;
        SpinBusyCursor(0);
        if (UserAborted()) break;
      }
    }
  } else if (method == 4 || method == 5) {
    // The order holds segment indices and was taken before copying began; the record is looked up
    // anew each time, since copies are added to the same objects.
    for (std::int32_t s : order) {
      const ObjectRecord& o = PlaceObject(window, path);
      PathPosition at{s, SegmentStart(o, s)};
      if (method == 5) {
        const std::int32_t next = o.segments[s].next;
        // An end record has no stretch to halve. An open line of three points therefore gets three
        // positions with method 4 and two with method 5.
        if (next < 0) continue;
        at.point = PlaceScale(PlaceAdd(SegmentStart(o, s), SegmentStart(o, next)), 0.5);
      }
      if (!run.CopyAt(at, Point{}, true)) break;
      SpinBusyCursor(0);
      // The copies made before the user stopped are kept and go through the same ending as a full
      // run.
      if (UserAborted()) break;
    }
  }
  SpinBusyCursor(2);
  finish();
}
