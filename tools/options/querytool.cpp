/*
 * Shows the measurements of picked points, segments, outlines and faces, and lets some of their
 * values be edited. RunQueryTool puts the picked entity in gQueryObject and gQueryEntityIndex,
 * then opens the dialog for its kind, whose procedure passes messages to RunOptionDialog with a
 * table of open, check, click and finish handlers. The handlers share one file-level state for
 * points and segments and another for outlines and faces, so both are saved and put back around a
 * nested Query Object dialog. Edits go straight into the model while a dialog is open, and the
 * finish handlers settle the undo step. Areas are measured in a temporary plane laid through the
 * outline's own corners.
 */
#include "tools/options/querytool.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/strings.h"
#include "base/units.h"
#include "display/lightpicking.h"
#include "display/lights.h"
#include "input/picking.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/journalmark.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/planes.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogclicks.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "views/objectdraw.h"
#include "views/planes.h"

// Zero selects the narrow plane test, nonzero the test against StrictPlanarityTolerance. The check
// box changes it at once, and cancelling the dialog puts the old value back.
std::uint8_t gStrictPlanarity = 0;
// Unit 2 converts to square feet or metres; other values show the area as it was computed.
std::uint8_t gOutlineAreaUnit = 2, gFaceAreaUnit = 2, gHoleAreaUnit = 2;
// Both are kept unconverted, so a change of unit can reformat them without measuring again.
double gQueryArea = 0, gQueryHoleArea = 0;
// Allocated when an outline or face dialog opens and freed when it finishes. Null means there are
// no rows, which the drawing, filter and colour code test before using them.
QueryRow* gQueryRows = nullptr;
// Index of the last row, not a count: 4 for an outline, 7 for a face, -1 without rows.
std::int16_t gQueryRowLast = -1;

namespace {

constexpr std::int16_t kQueryErrors = 128;
constexpr std::int16_t kQueryTexts = 1054;
constexpr std::int32_t kQueryObjectDialog = 6005;
constexpr double kSquareFeetPerSquareInch = 0.006944444444444444;
constexpr double kSquareMetresPerSquareCentimetre = 0.0001;

// GetIndString fills a Pascal string, so the first byte is the length and the characters start one
// byte later.
std::string QueryText(std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, kQueryTexts, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Falls back to the current dialog depth when the dialog has no level of its own.
std::int16_t QueryDialogLevel(DialogPtr d) {
  const std::int16_t level = GetDialogLevel(d);
  return level >= 0 ? level : gDialogDepth;
}

// A segment passes only if its start point is in range too, so callers may index the points array
// with it directly. A negative link, as at an open end, fails here as well.
bool QueryValidSegment(const ObjectRecord& o, std::int32_t s) {
  return s >= 0 && s <= o.lastSegment && o.segments[s].startPoint >= 0 && o.segments[s].startPoint <= o.lastPoint;
}

// The axes are compared one by one, not by distance: points 0.000009 apart on both x and y still
// count as the same point.
bool QueryPointsDiffer(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) >= 1e-5 || std::fabs(a.y - b.y) >= 1e-5 || std::fabs(a.z - b.z) >= 1e-5;
}

bool QueryMetric() { return gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1; }

double QueryAreaInUnit(double area, std::uint8_t unit) {
  if (unit != 2) return area;
  return area * (QueryMetric() ? kSquareMetresPerSquareCentimetre : kSquareFeetPerSquareInch);
}

// The first three consecutive corners of the outline that are pairwise distinct (1e-5)
// and not on one line; false when the walk returns to its start or reaches an open end
// without them.
bool FirstCorners(const ObjectRecord& o, std::int32_t outline, ModelPoint corners[3]) {
  if (outline < 0 || outline > o.lastOutline) return false;
  const std::int32_t start = o.outlines[outline].firstSegment;
  std::int32_t s = start;
  // The step limit ends the walk on links that loop without coming back to the start segment.
  for (std::int32_t steps = 0; QueryValidSegment(o, s) && steps <= o.lastSegment; ++steps) {
    const std::int32_t s1 = o.segments[s].next;
    const std::int32_t s2 = QueryValidSegment(o, s1) ? o.segments[s1].next : -1;
    if (!QueryValidSegment(o, s1) || !QueryValidSegment(o, s2)) return false;
    corners[0] = o.points[o.segments[s].startPoint];
    corners[1] = o.points[o.segments[s1].startPoint];
    corners[2] = o.points[o.segments[s2].startPoint];
    // Corners that coincide or lie on one line define no plane, so the window of three moves on by
    // one segment. On a square whose first side is split by an extra midpoint, the first three
    // corners are collinear and the second three are taken.
    if (QueryPointsDiffer(corners[0], corners[1]) && QueryPointsDiffer(corners[1], corners[2]) &&
        QueryPointsDiffer(corners[0], corners[2]) && !PointsCollinear(&corners[0], &corners[1], &corners[2]))
      return true;
    s = s1;
    if (s == start) return false;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbers

void FormatQueryNumber(double value, char* text, std::size_t size) {
  // Six decimals are used without a unit format; otherwise the format's count is held between 0
  // and 16.
  int decimals = gCurrentUnitFormat ? gCurrentUnitFormat->lengthDecimals : 6;
  decimals = decimals < 0 ? 0 : decimals > 16 ? 16 : decimals;
  // The largest double has 309 digits before the point, so with a sign, the point and 16 decimals
  // the text still fits.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  // The test for a point protects whole numbers: with 0 decimals, 100 would otherwise lose its
  // zeros. 12.500000 becomes 12.5, and a point left at the end, as in "3.", is dropped as well.
  if (!(gCurrentUnitFormat && gCurrentUnitFormat->lengthTrailingZeros) && std::strchr(buffer, '.')) {
    TrimTrailingZeros(buffer);
    const std::size_t n = std::strlen(buffer);
    if (n && buffer[n - 1] == '.') buffer[n - 1] = 0;
  }
  // Room for the separators: one per three digits.
  if (std::strlen(buffer) * 4 / 3 + 2 < sizeof buffer) InsertThousandsSeparators(buffer);
  // A number too long for the caller's buffer switches to exponent form with at most 6 decimals,
  // so the magnitude stays readable where cutting off digits would change it.
  if (std::strlen(buffer) + 1 > size) std::snprintf(buffer, sizeof buffer, "%.*e", decimals > 6 ? 6 : decimals, value);
  std::snprintf(text, size, "%s", buffer);
}

void FormatQueryCount(long value, char* text, std::size_t size) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%ld", value);
  InsertThousandsSeparators(buffer);
  std::snprintf(text, size, "%s", buffer);
}

// ---------------------------------------------------------------------------------------------
// Area and perimeter

double OutlineAreaInPlane(const ObjectRecord* object, std::int32_t outline, const ReferencePlane* plane,
                          std::int32_t* edges, double* perimeter) {
  // Walks the ring of segments once and sums cross products in plane coordinates. The result is
  // signed by the direction of travel, which is what lets FaceAreaInOwnPlane subtract holes by
  // plain addition.
  const ObjectRecord& o = *object;
  *edges = 0;
  if (perimeter) *perimeter = 0;
  if (outline < 0 || outline > o.lastOutline) return 0;
  const std::int32_t first = o.outlines[outline].firstSegment;
  if (!QueryValidSegment(o, first)) return 0;
  double sum = 0;
  std::int32_t s = first;
  ModelPoint p = o.points[o.segments[s].startPoint];
  WorldToPlane(plane, &p, false);
  for (std::int32_t steps = 0; steps <= o.lastSegment; ++steps) {
    const std::int32_t next = o.segments[s].next;
    // The edge count and perimeter keep what was walked so far: an open chain of four points
    // reports 3 edges and their length, with area 0.
    if (!QueryValidSegment(o, next)) return 0;  // an open outline has no area
    ModelPoint q = o.points[o.segments[next].startPoint];
    WorldToPlane(plane, &q, false);
    // Each term is twice the signed area of the triangle made by the edge and the plane's origin.
    // A unit square walked (0,0), (1,0), (1,1), (0,1) gives 0, -1, -1, 0, so the area is -1;
    // walked the other way it is +1.
    sum += q.x * p.y - q.y * p.x;
    // The length is taken in the plane, so any part of an edge that rises out of the plane is not
    // counted.
    if (perimeter) *perimeter += std::sqrt((p.y - q.y) * (p.y - q.y) + (p.x - q.x) * (p.x - q.x));
    ++*edges;
    if (next == first) return sum / 2;
    s = next;
    p = q;
  }
  return sum / 2;
}

double FaceAreaInOwnPlane(std::int16_t window, const ObjectRecord* object, std::int32_t face, std::int32_t* edges,
                          std::int32_t* holes, double* holeArea, double* perimeter, std::int32_t outline) {
  // An outline of 0 or more measures that outline alone and ignores the face; a negative one
  // measures the whole face, holes included. The counts are cleared first, so each early return
  // leaves zeros behind.
  const ObjectRecord& o = *object;
  *edges = 0;
  *holes = 0;
  *holeArea = 0;
  if (perimeter) *perimeter = 0;
  std::int32_t first = outline;
  if (outline < 0) {
    if (face < 0 || face > o.lastFace) return 0;
    first = o.faces[face].firstOutline;
  }
  if (first < 0 || first > o.lastOutline) return 0;
  // The plane of the first three distinct, non-collinear corners of the first outline.
  ModelPoint corners[3]{};
  if (!FirstCorners(o, first, corners)) return 0;
  std::int16_t previous = 0;
  // This replaces the window's temporary plane, read from slot 3 below. The previous setting must
  // go back through RestoreReferencePlanes, so a return added between the two calls would leave
  // the window on the wrong plane.
  SetTempPlaneThroughPoints(window, &corners[1], &corners[0], &corners[2], &previous);
  const ReferencePlane* plane = &gWindowRecords[window].planes[3];
  double total = 0, holesSum = 0;
  std::int32_t k = first, walked = 0;
  // The outline list may end with a negative link or circle back to the first; the step limit
  // covers links that do neither.
  for (std::int32_t steps = 0; k >= 0 && k <= o.lastOutline && steps <= o.lastOutline; ++steps) {
    std::int32_t n = 0;
    double length = 0;
    const double area = OutlineAreaInPlane(&o, k, plane, &n, perimeter ? &length : nullptr);
    *edges += n;
    // The perimeter takes in the edges of the holes as well as the outer outline.
    if (perimeter) *perimeter += length;
    // The first outline is the outer boundary and the ones after it are holes, so the hole count
    // is one less than the number walked.
    if (walked > 0) holesSum += area;
    total += area;
    ++walked;
    if (outline >= 0) break;
    k = o.outlines[k].next;
    if (k == first) break;
  }
  *holes = walked - 1;
  // The overall sign depends only on which way the outer outline runs, so both sums flip together.
  // An outer area of -100 with a hole of +20 totals -80 and becomes 80, with a hole area of -20.
  // The returned area thus already excludes holes that run against the outer outline.
  if (total < 0) {
    total = -total;
    holesSum = -holesSum;
  }
  *holeArea = holesSum;
  RestoreReferencePlanes(window, previous);
  return total;
}

// Tests every outline of the face against a plane taken from the first one. The two modes differ
// in how that plane is found as well as in the tolerance; an invalid face or outline counts as not
// planar.
bool QueryFacePlanar(const ObjectRecord* object, std::int32_t face, bool strict) {
  const ObjectRecord& o = *object;
  if (face < 0 || face > o.lastFace) return false;
  const std::int32_t first = o.faces[face].firstOutline;
  if (first < 0 || first > o.lastOutline) return false;
  Plane plane{};
  if (!strict) return OutlinePlaneChecked(&o, first, &plane) && FaceWithinPlaneNarrow(&o, face, &plane);
  // The plane of the first corners, to the accuracy the numbers are shown with.
  if (!CornerPlaneOfOutline(&o, first, &plane)) return false;
  return FaceWithinPlaneTolerance(&o, face, &plane, StrictPlanarityTolerance()) != 0;
}

// Returns 0 and leaves the output untouched when the outline has no three usable corners.
std::int16_t CornerPlaneOfOutline(const ObjectRecord* object, std::int32_t outline, Plane* out) {
  ModelPoint corners[3]{};
  if (!FirstCorners(*object, outline, corners)) return 0;
  return PlaneOfThreePoints(&corners[0], &corners[1], &corners[2], out);
}

// One ten-thousandth of the display accuracy: the default of 0.001 gives 0.0000001, and an
// accuracy of 0.01 gives 0.000001.
double StrictPlanarityTolerance() { return (gCurrentUnitFormat ? gCurrentUnitFormat->accuracy : 0.001) * 0.0001; }

// ---------------------------------------------------------------------------------------------
// The tool

void RunQueryTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.pickList) return;
  bool own = false;
  // An existing selection of entities or lights is queried as it stands. With neither, the tool
  // picks at the click and remembers that the pick is its own, so it can clear it at the end.
  if (w.pickList->last < 0 && !AnyLightSelected(window)) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
    if (w.pickList->last < 0) return;
    own = true;
  }
  // The comparison function reads its list from gPartitionPickList, so that global points here
  // during the sort and is put back afterwards. A last index above 0 means there are at least two
  // entries to order.
  if (w.pickList->last > 0) {
    PickList* saved = gPartitionPickList;
    gPartitionPickList = w.pickList;
    QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
    gPartitionPickList = saved;
  }
  // The list is tested again on each pass and the entry is copied, because a dialog runs in
  // between and the list may not be the same afterwards.
  for (std::int16_t i = 0; w.pickList && i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object == -1) continue;
    std::int32_t dialog = 0;
    switch (e.kind) {
      case kPickPoint: dialog = 6001; break;
      case kPickSegment: dialog = 6002; break;
      // An outline that carries a link gets no dialog and is passed over without a message.
      case kPickOutline: dialog = e.link == -1 ? 6003 : 0; break;
      case kPickFace: dialog = 6004; break;
      case kPickObject: case kPickAreaObject: dialog = 6005; break;
      // Groups and holes report an error, and the walk then goes on to the next entry.
      case kPickGroup:
      case kPickHole: ShowError(kQueryErrors, 31); break;
      default: break;
    }
    if (!dialog) continue;
    // These two globals are the dialog's input and must be set before RunDialog. An area object
    // has no sub-entity, so its index is -1.
    gQueryObject = e.object;
    gQueryEntityIndex = e.kind == kPickAreaObject ? -1 : e.subEntity;
    const std::int32_t result = RunDialog(dialog);
    // The tool's own pick loses its highlight with the dialog.
    if (own && w.window) {
      SetPort(w.window);
      InvalidateObjectArea(window, e.object);
    }
    // Result 1 moves on to the next entry; any other result, such as the 0 set on cancelling, ends
    // the series.
    if (result != 1) break;
  }
  EditSelectedLights(window);  // the selected lights are queried in Light Parameters
  if (own) {
    if (w.pickList) ClearPickList(window, w.pickList, 1);
    DeselectAllLights(window, 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Journal positions of the query dialogs

namespace {

// Returns -1 when the window has no journal.
std::int32_t JournalNewest(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  return w.journalNewest ? *w.journalNewest : -1;
}

}  // namespace

std::int32_t QueryJournalPosition(std::int16_t window) { return JournalNewest(window); }

// ---------------------------------------------------------------------------------------------
// Query Point and Query Segment

namespace querypoints {

// Zero ends each list. The order matters: a field's position gives the axis by its remainder
// modulo 3, and positions 3 to 5 belong to the segment's second point.
constexpr std::int16_t kPointFields[] = {8, 9, 10, 0};
constexpr std::int16_t kSegmentFields[] = {8, 9, 10, 14, 15, 16, 0};
constexpr std::int16_t kPointObjectButton = 11, kSegmentObjectButton = 20, kLengthItem = 19;

// State of the open point or segment dialog. It holds indices and no object pointer, so the object
// is looked up again at each use.
struct PointsState {
  bool segment = false;
  std::int16_t window = -1;
  // The journal before the dialog's own step, and after it.
  JournalMark p0, p1;
  bool nestedChanged = false;
  // The text each field showed on opening, which Finish compares to decide whether anything
  // changed.
  char opened[6][256] = {};
  // The text last accepted in each field, which Check compares to tell whether the user has typed
  // something new.
  char kept[6][256] = {};
};
PointsState gPoints;

const std::int16_t* FieldsOf() { return gPoints.segment ? kSegmentFields : kPointFields; }

ObjectRecord* QueriedObject() {
  if (gPoints.window < 0 || gQueryObject < 0) return nullptr;
  return &gWindowRecords[gPoints.window].project.objects[gQueryObject];
}

// The point index behind field n (0-5): the start point, then the next segment's.
std::int32_t PointOfField(int n) {
  const ObjectRecord* o = QueriedObject();
  if (!o) return -1;
  if (!gPoints.segment) return gQueryEntityIndex >= 0 && gQueryEntityIndex <= o->lastPoint ? gQueryEntityIndex : -1;
  std::int32_t s = gQueryEntityIndex;
  if (!QueryValidSegment(*o, s)) return -1;
  // A segment stores just its start point, so its end is the start of the next segment. An open
  // end has no next one and gives -1.
  if (n >= 3) {
    s = o->segments[s].next;
    if (!QueryValidSegment(*o, s)) return -1;
  }
  return o->segments[s].startPoint;
}

int FieldIndex(std::int16_t field) {
  for (int n = 0; FieldsOf()[n]; ++n)
    if (FieldsOf()[n] == field) return n;
  return -1;
}

// Returns a reference into the model, so assigning to it moves the point at once. The field must
// have a valid point, which Open ensures before it reads any. In the segment dialog item 15 is
// field 4, the y of the second point.
double& Coordinate(ObjectRecord* o, int n) {
  ModelPoint& p = o->points[PointOfField(n)];
  return (n % 3) == 0 ? p.x : (n % 3) == 1 ? p.y : p.z;
}

void ShowSegmentLength(DialogPtr d) {
  if (!gPoints.segment) return;
  const ObjectRecord* o = QueriedObject();
  const std::int32_t a = PointOfField(0), b = PointOfField(3);
  // The length is measured in space and stays 0 when either end is missing.
  double length = 0;
  if (o && a >= 0 && b >= 0) {
    const ModelPoint& p = o->points[a];
    const ModelPoint& q = o->points[b];
    length = std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
  }
  char text[256] = {};
  FormatValueByKind(&length, text, kValueLengthAligned);
  SetDialogText(d, kLengthItem, text);
}

void Open(DialogPtr d, std::int32_t id) {
  gPoints = PointsState{};
  gPoints.segment = id == 6002;
  gPoints.window = gCurrentWindow;
  ObjectRecord* o = QueriedObject();
  // Without a valid object and points there is nothing to show, so the dialog ends as cancelled
  // before any journal mark is taken.
  if (!o || PointOfField(0) < 0 || (gPoints.segment && PointOfField(3) < 0)) {
    SetDialogResult(QueryDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  // The step is recorded before any edit because Check writes straight into the object, and the
  // step has to hold the old coordinates. The marks on either side let Finish drop the step and
  // let Click cut back to just after it.
  gPoints.p0 = MarkJournal(gPoints.window);
  gUndoStepCount = 0;
  RecordUndoStep(gPoints.window, kStepObjectChanged, gQueryObject);
  gUndoStepCount = 1;
  gPoints.p1 = MarkJournal(gPoints.window);
  for (int n = 0; FieldsOf()[n]; ++n) {
    const double value = Coordinate(o, n);
    SetDialogNumber(d, FieldsOf()[n], &value, kValueLengthAligned);
    // The text is read back from the field, so later comparisons are made against exactly what is
    // displayed.
    GetDialogText(d, FieldsOf()[n], gPoints.opened[n]);
    std::memcpy(gPoints.kept[n], gPoints.opened[n], sizeof gPoints.kept[n]);
  }
  ShowSegmentLength(d);
  SetFocusedField(d, 8);
}

// Returns 1 when the field's text is refused and 0 when it is accepted or unchanged.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  const int n = FieldIndex(field);
  ObjectRecord* o = QueriedObject();
  if (n < 0 || !o) return 0;
  double value = Coordinate(o, n);
  if (GetDialogLengthAbove(d, field, &value, " ", -DBL_MAX) != kFieldStored) return 1;
  char text[256] = {};
  GetDialogText(d, field, text);
  // An untouched coordinate keeps its exact stored value.
  if (std::strcmp(text, gPoints.kept[n]) == 0) return 0;
  // Comparing texts above matters because the display rounds: a stored 1/3 shown as 0.333 would
  // otherwise be overwritten with 0.333 just by passing through the field. Only a new text reaches
  // this write.
  Coordinate(QueriedObject(), n) = value;
  // The field is rewritten in the standard format and read back as the new reference, so checking
  // it again finds no change.
  SetDialogNumber(d, field, &value, kValueLengthAligned);
  GetDialogText(d, field, gPoints.kept[n]);
  ShowSegmentLength(d);
  if (gPoints.segment) InvalidateDialogItem(d, kLengthItem);
  return 0;
}

// Stops at the first refused field and moves the focus there; fields before it have already been
// stored.
std::int16_t CheckAll(DialogPtr d) {
  for (int n = 0; FieldsOf()[n]; ++n) {
    if (Check(d, FieldsOf()[n])) {
      SetFocusedField(d, FieldsOf()[n]);
      return 1;
    }
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item != (gPoints.segment ? kSegmentObjectButton : kPointObjectButton)) return;
  // Pending coordinates are stored first, so Query Object works on the current shape; a refused
  // field keeps it from opening.
  if (CheckAll(d)) return;
  // The nested dialog may overwrite gPoints, so the whole state is copied and put back.
  // nestedChanged is set after that, or the copy would erase it.
  const PointsState saved = gPoints;
  const std::int32_t result = RunDialog(kQueryObjectDialog);
  gPoints = saved;
  if (result == 1) gPoints.nestedChanged = true;
  // The step recorded on opening covers what Query Object changed.
  ReturnToJournalMark(gPoints.p1, false);
  SetPort(d);
  FocusField(d, FocusedField(d));
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  // Cancelling goes back to the mark before the step recorded on opening, since accepted fields
  // have already changed the model.
  if (!accepted) {
    ReturnToJournalMark(gPoints.p0, true);
    SetDialogResult(QueryDialogLevel(d), 0);
    return 0;
  }
  // A refused field returns before any result is set.
  if (CheckAll(d)) return 1;
  // The comparison uses the opening texts, because the kept ones follow each accepted edit and
  // would always match here.
  bool changed = false;
  for (int n = 0; FieldsOf()[n]; ++n) {
    char text[256] = {};
    GetDialogText(d, FieldsOf()[n], text);
    if (std::strcmp(text, gPoints.opened[n]) != 0) changed = true;
  }
  // Accepting without a change drops the opening step, so the user gets no undo entry that does
  // nothing.
  if (!changed && !gPoints.nestedChanged) {
    ReturnToJournalMark(gPoints.p0, false);
    gUndoStepCount = 0;
  } else {
    RedrawObjectInViews(gPoints.window, gQueryObject, 3);
  }
  SetDialogResult(QueryDialogLevel(d), 1);
  return 0;
}

// The point and segment dialogs share their handlers; Open tells them apart by dialog id, and the
// field list sets how many coordinates are checked.
constexpr OptionDialog kPointDialog = {Open, Check, Click, Finish, kPointFields};
constexpr OptionDialog kSegmentDialog = {Open, Check, Click, Finish, kSegmentFields};

}  // namespace querypoints

win32::INT_PTR QueryPointDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(querypoints::kPointDialog, d, m, w, l);
}
win32::INT_PTR QuerySegmentDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(querypoints::kSegmentDialog, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// Query Outline and Query Face

namespace querysurfaces {
// Declared early because Open and Click call it ahead of its definition near the end.
void AttachSurfacePopups(DialogPtr d);

constexpr std::int16_t kWarningColor = 12;

// State of the open outline or face dialog. The kept members hold the units, strictness, colour
// and smoothing found on opening, which Finish needs for cancelling and for the undo step.
struct SurfaceState {
  bool face = false;
  std::int16_t window = -1;
  std::int32_t faceIndex = -1;
  std::uint8_t keptUnits[3] = {};
  std::uint8_t keptStrict = 0;
  std::int16_t keptColor = 0;
  std::uint8_t keptSmooth = 0;
  std::int32_t edges = 0, holes = 0;
  double perimeter = 0;
  Rect swatch{};  // the face colour's box, arrow included
};
SurfaceState gSurface;

// Row indices of the two dialogs.
constexpr std::int16_t kOutlineItems[] = {8, 9, 19, 17, 18};
// Positions in these lists are the row numbers used below. Face rows are closure, edges, holes, a
// blank, planarity, perimeter, area and hole area; outline rows are closure, edges, planarity,
// perimeter and area.
constexpr std::int16_t kFaceItems[] = {14, 15, 16, 17, 30, 27, 28, 29};
constexpr std::int16_t kOutlineStrict = 23, kOutlineQueryObject = 22;
constexpr std::int16_t kFaceQueryObject = 34, kUseObjectColor = 35, kFaceStrict = 36;
constexpr std::int16_t kFaceColorTitle = 13, kFaceSwatch = 39;

ObjectRecord* SurfaceObject() {
  if (gSurface.window < 0 || gQueryObject < 0) return nullptr;
  return &gWindowRecords[gSurface.window].project.objects[gQueryObject];
}

// The rows must exist: there is no null test here.
QueryRow& Row(int index) { return gQueryRows[index]; }

// The colour is stored with the row because it is applied later, when the item is painted and
// RowsTextColor looks it up.
void SetRow(DialogPtr d, int index, const char* text, std::int16_t color) {
  QueryRow& r = Row(index);
  // A row holds what fits of the text.
  std::snprintf(r.text, sizeof r.text, "%.*s", static_cast<int>(sizeof r.text - 1), text);
  r.color = color;
  SetDialogText(d, r.item, r.text);
}

// Keeps the row's present colour, so changing the unit does not clear a planarity warning.
void SetAreaRow(DialogPtr d, int index, double area, std::uint8_t unit) {
  char text[128];
  FormatQueryNumber(QueryAreaInUnit(area, unit), text, sizeof text);
  SetRow(d, index, text, Row(index).color);
}

// The same pair of tests as QueryFacePlanar, applied to a single outline.
bool OutlinePlanar(const ObjectRecord& o, std::int32_t outline, bool strict) {
  Plane plane{};
  if (!strict) return OutlinePlaneChecked(&o, outline, &plane) && OutlineWithinPlaneNarrow(&o, outline, &plane);
  return CornerPlaneOfOutline(&o, outline, &plane) &&
         OutlineWithinPlaneTolerance(&o, outline, &plane, StrictPlanarityTolerance()) != 0;
}

void SetPlanarityRows(DialogPtr d) {
  const ObjectRecord* o = SurfaceObject();
  if (!o) return;
  const bool planar = gSurface.face ? QueryFacePlanar(o, gSurface.faceIndex, gStrictPlanarity)
                                    : OutlinePlanar(*o, gQueryEntityIndex, gStrictPlanarity);
  const std::int16_t color = planar ? 1 : kWarningColor;
  const int planarRow = gSurface.face ? 4 : 2;
  SetRow(d, planarRow, QueryText(planar ? 3 : 4).c_str(), color);
  // An outline has one area row, listed twice so both dialogs fit the same loop; a face has rows
  // for its area and its hole area. They take the warning colour too, since an area measured in
  // the plane of three corners is exact only when the rest lies in that plane.
  static constexpr int kAreaRows[2][2] = {{4, 4}, {6, 7}};
  for (const int row : kAreaRows[gSurface.face ? 1 : 0]) {
    Row(row).color = color;
    InvalidateDialogItem(d, Row(row).item);
  }
}

const WindowColorTable* SurfaceColors() { return gSurface.window >= 0 ? gWindowRecords[gSurface.window].colorTable : nullptr; }

// The face's own colour, else its object's.
std::int16_t FaceShownColor() {
  const ObjectRecord* o = SurfaceObject();
  if (!o) return 0;
  // Zero stands for no colour of its own, in which case the object's colour shows through.
  const std::int16_t own = GetFaceAttributeShort(o, gSurface.faceIndex, kTagColor, 0);
  return own ? own : GetObjectAttributeShort(o, kTagColor);
}

void DrawFaceSwatch(DialogPtr, std::int16_t) {
  if (gQueryRows && gSurface.face) DrawColorSwatch(&gSurface.swatch, SurfaceColors(), FaceShownColor(), 1);
}

// From item 13's right edge, 19 pixels wide, down to two pixels below it.
void SetFaceColorSwatchRect(DialogPtr d) {
  Rect title{};
  GetDialogItemRect(d, kFaceColorTitle, &title);
  gSurface.swatch = PlaceColorSwatchItem(d, kFaceSwatch, Rect{title.right, title.top, title.right + 19, title.bottom + 2},
                                         DrawFaceSwatch);
}

// The button removes the face's own colour, so it is active only while there is one.
void ShowUseObjectColor(DialogPtr d) {
  const ObjectRecord* o = SurfaceObject();
  SetItemActive(d, kUseObjectColor, o && GetFaceAttributeShort(o, gSurface.faceIndex, kTagColor, 0) != 0);
}

void Open(DialogPtr d, std::int32_t id) {
  gSurface = SurfaceState{};
  gSurface.face = id == 6004;
  gSurface.window = gCurrentWindow;
  ObjectRecord* o = SurfaceObject();
  // The entity index counts faces in one dialog and outlines in the other, so it is checked
  // against the matching limit; -1 as a limit rejects everything.
  const std::int32_t limit = o ? (gSurface.face ? o->lastFace : o->lastOutline) : -1;
  if (!o || gQueryEntityIndex < 0 || gQueryEntityIndex > limit) {
    SetDialogResult(QueryDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  // Eight rows cover the larger face dialog. Finish owns the release.
  gQueryRows = new (std::nothrow) QueryRow[8];
  if (!gQueryRows) {
    SysBeep(1);
    SetDialogResult(QueryDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  const std::int16_t* items = gSurface.face ? kFaceItems : kOutlineItems;
  gQueryRowLast = static_cast<std::int16_t>(gSurface.face ? 7 : 4);
  for (int i = 0; i <= gQueryRowLast; ++i) gQueryRows[i] = QueryRow{items[i], 1, " "};
  gSurface.keptUnits[0] = gOutlineAreaUnit, gSurface.keptUnits[1] = gFaceAreaUnit;
  gSurface.keptUnits[2] = gHoleAreaUnit, gSurface.keptStrict = gStrictPlanarity;
  std::int32_t outline = gQueryEntityIndex;
  double holeArea = 0;
  if (gSurface.face) {
    gSurface.faceIndex = gQueryEntityIndex;
    outline = o->faces[gSurface.faceIndex].firstOutline;
    // The final -1 asks for the whole face; the outline dialog below passes a face of -1 and its
    // outline instead.
    gQueryArea = FaceAreaInOwnPlane(gSurface.window, o, gSurface.faceIndex, &gSurface.edges, &gSurface.holes,
                                    &holeArea, &gSurface.perimeter, -1);
    // Holes that run against the outer outline come back negative, and the dialog shows their
    // size.
    gQueryHoleArea = std::fabs(holeArea);
    gSurface.keptColor = GetFaceAttributeShort(o, gSurface.faceIndex, kTagColor, 0);
    gSurface.keptSmooth = GetFaceAttributeByte(o, gSurface.faceIndex, kTagFaceSmoothing, 0);
  } else {
    gSurface.faceIndex = o->outlines[outline].face;
    gQueryArea = std::fabs(FaceAreaInOwnPlane(gSurface.window, o, -1, &gSurface.edges, &gSurface.holes, &holeArea,
                                              &gSurface.perimeter, outline));
  }
  const std::int32_t firstSegment = outline >= 0 && outline <= o->lastOutline ? o->outlines[outline].firstSegment : -1;
  // A first segment with no predecessor marks the outline as open, and so does an invalid first
  // segment.
  const bool open = !QueryValidSegment(*o, firstSegment) || o->segments[firstSegment].previous < 0;
  SetRow(d, 0, QueryText(open ? 1 : 2).c_str(), open ? kWarningColor : 1);
  char text[128];
  FormatQueryCount(gSurface.edges, text, sizeof text);
  SetRow(d, 1, text, 1);
  char length[kUnitTextSize];
  FormatLength(gSurface.perimeter, length, kLengthAligned);
  if (gSurface.face) {
    FormatQueryCount(gSurface.holes, text, sizeof text);
    SetRow(d, 2, text, 1);
    SetRow(d, 3, " ", 1);
    SetRow(d, 5, length, 1);
    SetPlanarityRows(d);
    SetAreaRow(d, 6, gQueryArea, gFaceAreaUnit);
    SetAreaRow(d, 7, gQueryHoleArea, gHoleAreaUnit);
    ShowCheckBox(d, kFaceStrict, gStrictPlanarity);
    ShowUseObjectColor(d);
    SetFaceColorSwatchRect(d);
  } else {
    SetRow(d, 3, length, 1);
    SetPlanarityRows(d);
    SetAreaRow(d, 4, gQueryArea, gOutlineAreaUnit);
    ShowCheckBox(d, kOutlineStrict, gStrictPlanarity);
  }
  // Comes after the rows are filled, once the units, hole count and swatch are set.
  AttachSurfacePopups(d);
}

void Click(DialogPtr d, std::int16_t item) {
  ObjectRecord* o = SurfaceObject();
  if (!o) return;
  if (item == (gSurface.face ? kFaceStrict : kOutlineStrict)) {
    // Takes effect at once, so the planarity row and area colours are worked out again; the areas
    // themselves do not depend on it.
    gStrictPlanarity = gStrictPlanarity ? 0 : 1;
    SetPlanarityRows(d);
    ShowCheckBox(d, item, gStrictPlanarity);
  } else if (item == (gSurface.face ? kFaceQueryObject : kOutlineQueryObject)) {
    // The nested dialog may change these globals, so the state and the rows are held in locals
    // meanwhile. The pop-ups come off before it runs and are attached again afterwards, along with
    // the swatch item.
    const SurfaceState saved = gSurface;
    QueryRow* rows = gQueryRows;
    const std::int16_t last = gQueryRowLast;
    RemoveDialogPopups(d);
    RunDialog(kQueryObjectDialog);
    gSurface = saved, gQueryRows = rows, gQueryRowLast = last;
    SetPort(d);
    if (gSurface.face) SetFaceColorSwatchRect(d);
    AttachSurfacePopups(d);
  } else if (gSurface.face && item == kUseObjectColor) {
    // Zero removes the face's own colour. The model changes now, and Finish compares it with the
    // kept colour to record or revert.
    SetFaceAttributeShort(o, gSurface.faceIndex, 0, kTagColor);
    SetItemActive(d, kUseObjectColor, false);
    InvalidateDialogItem(d, kFaceSwatch);
  }
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  ObjectRecord* o = SurfaceObject();
  if (gSurface.face && o) {
    const std::int16_t color = GetFaceAttributeShort(o, gSurface.faceIndex, kTagColor, 0);
    const std::uint8_t smooth = GetFaceAttributeByte(o, gSurface.faceIndex, kTagFaceSmoothing, 0);
    const bool changed = color != gSurface.keptColor || smooth != gSurface.keptSmooth;
    // The dialog has already edited the face. With a kept colour of 3 and a new one of 7, the face
    // goes back to 3, the step is recorded, and 7 is set again; on cancelling it simply stays at
    // 3.
    if (changed) {
      // The step must hold the face as it was: the kept values go back for it.
      SetFaceAttributeShort(o, gSurface.faceIndex, gSurface.keptColor, kTagColor);
      SetFaceAttributeByte(o, gSurface.faceIndex, gSurface.keptSmooth, kTagFaceSmoothing);
      if (accepted) {
        RecordUndoStep(gSurface.window, kStepObjectChanged, gQueryObject);
        // Looked up again after recording, so the writes below do not rely on the earlier pointer.
        o = SurfaceObject();
        SetFaceAttributeShort(o, gSurface.faceIndex, color, kTagColor);
        SetFaceAttributeByte(o, gSurface.faceIndex, smooth, kTagFaceSmoothing);
        ++gUndoStepCount;
      }
      RedrawObjectInViews(gSurface.window, gQueryObject, 4);
    }
  }
  // Units and strictness last beyond the dialog when accepted; cancelling restores those found on
  // opening.
  if (!accepted) {
    gOutlineAreaUnit = gSurface.keptUnits[0], gFaceAreaUnit = gSurface.keptUnits[1];
    gHoleAreaUnit = gSurface.keptUnits[2], gStrictPlanarity = gSurface.keptStrict;
  }
  RemoveDialogPopups(d);
  delete[] gQueryRows;
  // Cleared after the release so that late drawing or colour requests find no rows.
  gQueryRows = nullptr;
  gQueryRowLast = -1;
  SetDialogResult(QueryDialogLevel(d), accepted ? 1 : 0);
  return 0;
}

// The null entries are the field check and field list, as these dialogs have no editable number
// fields. The table serves faces too, because Open recognises them by dialog id 6004.
constexpr OptionDialog kOutlineDialog = {Open, nullptr, Click, Finish, nullptr};

}  // namespace querysurfaces

win32::INT_PTR QueryOutlineDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  // Text colours are answered here, ahead of the general dialog handling.
  if (m == win32::WM_CTLCOLORSTATIC) return QueryRowTextColor(d, w, l);
  return RunOptionDialog(querysurfaces::kOutlineDialog, d, m, w, l);
}
win32::INT_PTR QueryFaceDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  if (m == win32::WM_CTLCOLORSTATIC) return QueryRowTextColor(d, w, l);
  return RunOptionDialog(querysurfaces::kOutlineDialog, d, m, w, l);
}

win32::INT_PTR QueryRowTextColor(win32::HWND d, win32::WPARAM w, win32::LPARAM l) {
  // Turns the last index into a count, or passes 0 when there are no rows.
  return RowsTextColor(d, w, l, gQueryRows, gQueryRows ? gQueryRowLast + 1 : 0, gCurrentWindow);
}

win32::INT_PTR RowsTextColor(win32::HWND d, win32::WPARAM w, win32::LPARAM l, const QueryRow* rows, int count,
                             std::int16_t window) {
  // The default procedure supplies the background brush, which is returned in every case; a
  // matching row changes only the text colour.
  const auto brush = static_cast<win32::INT_PTR>(win32::DefWindowProcA(d, win32::WM_CTLCOLORSTATIC, w, l));
  if (!rows || window < 0 || !gWindowRecords) return brush;
  const WindowColorTable* table = gWindowRecords[window].colorTable;
  for (int i = 0; i < count; ++i) {
    const QueryRow& r = rows[i];
    if (win32::GetDlgItem(d, r.item) != reinterpret_cast<win32::HWND>(l)) continue;
    // A colour outside the table leaves the default text colour. Components are 16 bits wide and
    // Windows takes 8, so 65535 becomes 255.
    if (table && r.color >= 0 && r.color < kFixedColorCount) {
      const RGBColor& c = table->fixedColors[r.color];
      win32::SetTextColor(reinterpret_cast<win32::HDC>(w), win32::RGB(c.red >> 8, c.green >> 8, c.blue >> 8));
    }
    break;
  }
  return brush;
}

// ---------------------------------------------------------------------------------------------
// Pop-ups of the query dialogs

namespace querypopups {

constexpr std::int16_t kAreaMenu = 263, kHoleMenu = 304, kShadingMenu = 268;

// Sets a unit menu's items to the unit system's names (STR# 1054 first, count).
void SetUnitItems(std::int16_t menuId, std::int16_t englishFirst, std::int16_t metricFirst, std::int16_t count) {
  MenuHandle menu = GetMenuHandle(menuId);
  if (!menu) return;
  const std::int16_t first = QueryMetric() ? metricFirst : englishFirst;
  // Menu items count from 1 and the loop from 0. For an area menu in metric units, strings 27 and
  // 28 go to items 1 and 2; the count also stops at the menu's own length.
  for (std::int16_t i = 0; i < count && i < CountMItems(menu); ++i) {
    unsigned char text[256];
    GetIndString(text, kQueryTexts, static_cast<std::int16_t>(first + i));
    SetMenuItemText(menu, static_cast<std::int16_t>(i + 1), text);
  }
}

}  // namespace querypopups

void InstallQueryUnitPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot,
                           bool volume) {
  // The pop-up's own menu is named once it is installed.
  if (InstallDialogPopup(dialog, menuId, titleItem, slot) != 0) return;
  if (volume)
    querypopups::SetUnitItems(menuId, 29, 32, 3);
  else
    querypopups::SetUnitItems(menuId, 25, 27, 2);
}

std::int16_t TrackQueryPopup(DialogPtr dialog, const EventRecord* event, std::int16_t slot, std::int16_t current,
                             std::int16_t* chosen) {
  return ClickDialogPopup(dialog, event, slot, current, chosen);
}

// Offers a mouse press to each pop-up in turn. One that takes it returns 1 with the item set to
// -1, so the press is not handled as a button click; whatever is left goes to the default filter.
std::int16_t QuerySurfaceFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace querysurfaces;
  std::int16_t chosen = 0;
  if (event && event->what == mouseDown && gQueryRows && SurfaceObject()) {
    ObjectRecord* o = SurfaceObject();
    if (!gSurface.face) {
      if (TrackQueryPopup(dialog, event, 1, gOutlineAreaUnit, &chosen)) {
        // A choice of 0 leaves the unit alone. The text is converted from the stored area each
        // time, so switching back and forth adds no rounding.
        if (chosen > 0) gOutlineAreaUnit = static_cast<std::uint8_t>(chosen), SetAreaRow(dialog, 4, gQueryArea, gOutlineAreaUnit);
        if (item) *item = -1;
        return 1;
      }
    } else {
      if (TrackQueryPopup(dialog, event, 1, gFaceAreaUnit, &chosen)) {
        if (chosen > 0) gFaceAreaUnit = static_cast<std::uint8_t>(chosen), SetAreaRow(dialog, 6, gQueryArea, gFaceAreaUnit);
        if (item) *item = -1;
        return 1;
      }
      if (TrackQueryPopup(dialog, event, 2, gHoleAreaUnit, &chosen)) {
        if (chosen > 0) gHoleAreaUnit = static_cast<std::uint8_t>(chosen), SetAreaRow(dialog, 7, gQueryHoleArea, gHoleAreaUnit);
        if (item) *item = -1;
        return 1;
      }
      // Smooth shading of a face without holes only.
      const std::uint8_t smooth = GetFaceAttributeByte(o, gSurface.faceIndex, kTagFaceSmoothing, 0);
      // Menu items 1 and 2 stand for smoothing 0 and 1, hence the subtraction below.
      if (gSurface.holes == 0 && TrackQueryPopup(dialog, event, 3, static_cast<std::int16_t>(smooth ? 2 : 1), &chosen)) {
        if (chosen > 0) SetFaceAttributeByte(o, gSurface.faceIndex, static_cast<std::uint8_t>(chosen - 1), kTagFaceSmoothing);
        if (item) *item = -1;
        return 1;
      }
      Point where{};
      if (ColorSwatchHit(dialog, event, gSurface.swatch, &where)) {
        const std::int16_t shown = FaceShownColor();
        const std::int16_t color = TrackColorPopup(dialog, &gSurface.swatch, where, SurfaceColors(), shown);
        // Picking the colour already shown writes nothing, so a face that follows its object's
        // colour goes on following it.
        if (color > 0 && color != shown) {
          SetFaceAttributeShort(o, gSurface.faceIndex, color, kTagColor);
          InvalidateDialogItem(dialog, kFaceSwatch);
        }
        ShowUseObjectColor(dialog);
        if (item) *item = -1;
        return 1;
      }
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

namespace querysurfaces {

void DrawSurfacePopups(DialogPtr d, std::int16_t) {
  if (!gQueryRows) return;
  if (!gSurface.face) {
    DrawDialogPopup(d, 1, gOutlineAreaUnit, 1);
    return;
  }
  DrawDialogPopup(d, 1, gFaceAreaUnit, 1);
  DrawDialogPopup(d, 2, gHoleAreaUnit, 1);
  const ObjectRecord* o = SurfaceObject();
  const std::uint8_t smooth = o ? GetFaceAttributeByte(o, gSurface.faceIndex, kTagFaceSmoothing, 0) : 0;
  // The last argument is -1 instead of 1 for a face with holes, matching the filter, which does
  // not track this pop-up then.
  DrawDialogPopup(d, 3, static_cast<std::int16_t>(smooth ? 2 : 1), gSurface.holes == 0 ? 1 : -1);
}

void AttachSurfacePopups(DialogPtr d) {
  if (!gSurface.face) {
    InstallQueryUnitPopup(d, querypopups::kAreaMenu, 24, 1, false);
    SetDialogUserItem(d, 24, DrawSurfacePopups);
    return;
  }
  InstallQueryUnitPopup(d, querypopups::kAreaMenu, 37, 1, false);
  InstallQueryUnitPopup(d, querypopups::kHoleMenu, 38, 2, false);
  // Installed directly because its items are not unit names and must keep their own text.
  InstallDialogPopup(d, querypopups::kShadingMenu, 17, 3);
  // One user item draws the pop-ups in slots 1 to 3, so the other title items need no drawing
  // procedure.
  SetDialogUserItem(d, 37, DrawSurfacePopups);
}

}  // namespace querysurfaces
