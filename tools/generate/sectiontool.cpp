/*
 * Cuts picked objects with planes in three ways: a flat section by a picked face, a split into two
 * solids, and contour lines at a series of levels. SectionTool chooses the way from gSectionMode.
 * The first two share the picking helpers, which sort the list so that the last entry cuts the
 * ones before it. Objects are converted in place to the cutting plane's coordinates and back, so
 * each conversion must be undone before the reference planes are restored. Undo steps are counted
 * in gUndoStepCount and joined into one compound step.
 */
#include "tools/generate/sectiontool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/duplicate.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "solids/sectionengine.h"
#include "solids/solidbool.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/openings.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kSectionMessages = 133;
constexpr std::int16_t kSectionCannotGenerate = 8;
constexpr std::int16_t kSectionBadCutter = 24;
constexpr std::int16_t kSectionBadContourObject = 36;
constexpr std::int16_t kSectionBadLevels = 42;

// Looks the object up afresh on each call, which matters after a new object has been made, since
// references taken earlier may no longer hold.
ObjectRecord& SectionObject(std::int16_t window, std::int32_t index) {
  return gWindowRecords[window].project.objects[index];
}

bool SectionHasOpenOutline(const ObjectRecord& o) {
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    // Only the first segment is tested: in a closed outline it has a previous one, in an open
    // outline it has none.
    const std::int32_t s = o.outlines[k].firstSegment;
    if (s >= 0 && o.segments[s].previous < 0) return true;
  }
  return false;
}

// Overwrites the object's own points, so a call with toPlane true needs a matching call with false
// and the same plane.
void SectionToPlane(const ReferencePlane* plane, ObjectRecord& o, bool toPlane) {
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    if (toPlane)
      WorldToPlane(plane, &o.points[p], false);
    else
      PlaneToWorld(plane, &o.points[p]);
  }
}

// Picks the operands and the cutting entity: 1 with the list sorted by pick order
// (the last entry cuts), 0 after the operation ended.
std::int16_t PickSectionOperands(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  // With an empty list the click picks the first operand and the user is asked for more. With a
  // list already there, the click only adds the cutter.
  const std::int16_t before = static_cast<std::int16_t>(w.pickList->last + 1);
  if (before == 0) {
    if (!PickEntitiesFromClick(window, h, v, 0, 1, kPickObject)) {
      ClearPickList(window, w.pickList, 1);
      return 0;
    }
    ShowToolPrompt(-1, -2);
    PickMoreEntities(window, 1, 1, kPickObject);
  } else if (!PickEntitiesFromClick(window, h, v, 0, 1, -1)) {
    return 0;
  }
  // At least two entries are needed, one to be cut and one to cut. A list the user had picked
  // beforehand is kept on failure.
  if (w.pickList->last < 1 || w.pickList->last + 1 < before) {
    ShowError(kSectionMessages, kSectionCannotGenerate);
    if (before == 0) ClearPickList(window, w.pickList, 1);
    return 0;
  }
  QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
  return 1;
}

// The cutting outline of the last pick entry, or -1 after O.24.
std::int32_t SectionCuttingOutline(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  // An outline pick is used directly, a face pick gives its first outline, and an object pick
  // gives the first outline of its first face.
  const PickEntry& e = w.pickList->entries[w.pickList->last];
  std::int32_t outline = -1;
  if (e.object >= 0) {
    const ObjectRecord& o = SectionObject(window, e.object);
    if (e.kind == kPickOutline && e.link == -1)
      outline = e.subEntity;
    else if (e.kind == kPickFace && e.subEntity >= 0 && e.subEntity <= o.lastFace)
      outline = o.faces[e.subEntity].firstOutline;
    else if (IsObjectPick(e.kind) && o.lastFace >= 0)
      outline = o.faces[0].firstOutline;
    if (outline >= 0) {
      // Turns down an outline without segments, and an open one of just two segments. The second
      // of those only marks the end point, so the outline is a single line and fixes no plane.
      const std::int32_t s = o.outlines[outline].firstSegment;
      const std::int32_t second = s >= 0 ? o.segments[s].next : -1;
      if (s < 0 || (o.segments[s].previous < 0 && second >= 0 && o.segments[second].next < 0)) outline = -1;
    }
  }
  if (outline < 0) {
    ShowError(kSectionMessages, kSectionBadCutter);
    ClearPickList(window, w.pickList, 1);
  }
  return outline;
}

void RemoveSectionHelper(std::int16_t window, std::int32_t index) {
  ProjectModel& project = gWindowRecords[window].project;
  // An index of -1 or one past the last object is ignored, so callers can pass helpers that were
  // never made.
  if (index < 0 || index > *project.lastObject) return;
  // The group node is removed first, while the object's record can still tell which one it is.
  if (project.objects[index].groupNode >= 0) RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, 0);
}

}  // namespace

void ObjectBoundingBox(const ObjectRecord* o, ModelPoint* lo, ModelPoint* hi) {
  constexpr double kFar = 3.4028234663852886e38;
  *lo = {kFar, kFar, kFar};
  *hi = {-kFar, -kFar, -kFar};
  // An object without points leaves the box inside out, with lo above hi.
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) {
    const ModelPoint& q = o->points[p];
    lo->x = std::min(lo->x, q.x), lo->y = std::min(lo->y, q.y), lo->z = std::min(lo->z, q.z);
    hi->x = std::max(hi->x, q.x), hi->y = std::max(hi->y, q.y), hi->z = std::max(hi->z, q.z);
  }
}

// The mean of the points, not of the area or volume, so a densely divided region pulls it closer.
// Without points the result is the origin and nothing is divided by zero.
void ObjectCentroid(const ObjectRecord* o, ModelPoint* out) {
  *out = {0, 0, 0};
  const double n = o->lastPoint + 1;
  for (std::int32_t p = 0; p <= o->lastPoint; ++p)
    out->x += o->points[p].x / n, out->y += o->points[p].y / n, out->z += o->points[p].z / n;
}

// Works out start, step and count for levels between minimum and maximum, from either a fixed step
// or a fixed number of increments. Returns 0 when no level fits.
std::int16_t ContourLevels(double minimum, double maximum, double* start, double* step, std::int32_t* count) {
  if (gContourSpacingMode == 0) {
    *step = gSectionLengths[0];
    if (*step <= 0) return 0;  // no levels can be counted from a step of zero or less
    if (gContourStartMode == 0) {
      // The first level is a multiple of the step, rounded towards zero: with a step of 10, a
      // minimum of 25 starts at 20 and one of -25 at -20.
      const double m = std::fabs(minimum);
      // An upper bound for j, so the search ends even if rounding upsets the comparison.
      const double top = std::trunc(m / *step + 2);
      double j = 0;
      while ((j + 1) * *step <= m && j < top) ++j;
      *start = minimum < 0 ? -j * *step : j * *step;
    } else if (gContourStartMode == 1) {
      *start = minimum + gSectionLengths[1];
    } else {
      *start = gSectionLengths[2];
    }
    // The start counts as a level too: from 20 in steps of 10 up to 57 gives trunc(4.7) = 4
    // levels, at 20, 30, 40 and 50. The count is capped at a million before use.
    const double c = std::trunc((maximum - *start) / *step + 1);
    if (*start > maximum || c < 1) return 0;
    *count = c > 1e6 ? 1000000 : ClampToInteger<std::int32_t>(c);
    return 1;
  }
  // n increments give n + 1 levels between the two inset ends. From 0 to 100 with insets of 10 and
  // n = 4, the step is 20 and the levels are 10, 30, 50, 70 and 90.
  const std::int32_t n = gContourIncrementCount;
  if (n < 1) return 0;
  *start = minimum + gSectionLengths[3];
  const double end = maximum - gSectionLengths[4];
  if (end < *start || *start > maximum || end < minimum) return 0;
  *count = n + 1;
  *step = (end - *start) / n;
  return 1;
}

// Returns the last section object built, or -1. If building fails for one operand the loop stops,
// but sections already made stay and are recorded.
std::int32_t GenerateSection2D(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (!PickSectionOperands(window, h, v)) return -1;
  const std::int32_t outline = SectionCuttingOutline(window);
  if (outline < 0) return -1;
  SpinBusyCursor(0);
  gUndoStepCount = 0;
  const std::int32_t cutter = w.pickList->entries[w.pickList->last].object;
  std::int16_t previousCode = 0;
  // The fourth plane is set to the cutting face, so in its coordinates the cut lies at z = 0.
  SetTempPlaneOnFace(window, &SectionObject(window, cutter), outline, &previousCode);
  const ReferencePlane* plane = &w.planes[3];
  SectionToPlane(plane, SectionObject(window, cutter), true);
  std::int32_t result = -1, sectioned = 0;
  // The last entry is the cutter and is left out.
  for (std::int16_t i = 0; i < w.pickList->last; ++i) {
    // The entry is copied, so it does not depend on the list while objects are being made.
    const PickEntry e = w.pickList->entries[i];
    // The cutter may also be picked as an operand. It is already in plane coordinates, and a
    // second conversion would spoil it.
    if (!IsObjectPick(e.kind) || e.object < 0 || e.object == cutter) continue;
    // The first section always starts a new object; later ones do so only when the option asks for
    // it.
    const std::int16_t newObject = gNewObjectStatusOption == 1 || result < 0 ? 1 : 0;
    ObjectRecord& operand = SectionObject(window, e.object);
    // Skipped before its points are converted, so there is nothing to undo.
    if (SectionHasOpenOutline(operand)) continue;
    SectionToPlane(plane, operand, true);
    std::int16_t shift = 0;
    // A vertex lying in the cutting plane makes the cut ambiguous. The cutter is then raised by
    // 0.001 for this operand and lowered again afterwards.
    for (std::int32_t p = 0; p <= operand.lastPoint && !shift; ++p)
      if (std::fabs(operand.points[p].z) < 1e-8) shift = 1;
    ObjectRecord& cut = SectionObject(window, cutter);
    if (shift)
      for (std::int32_t p = 0; p <= cut.lastPoint; ++p) cut.points[p].z += 0.001;
    Plane cp{};
    std::int32_t built = -1;
    if (OutlinePlaneChecked(&cut, outline, &cp)) {
      const double n[3] = {cp.a, cp.b, cp.c};
      const std::int16_t axis = DominantAxis(n);
      // The sign of the outline's turn along the dominant axis is passed on, so the cut knows
      // which way the cutter faces.
      const std::int16_t orientation = OutlineOrientation(&cut, outline, axis) < 0 ? -1 : 1;
      SectionObjectByPlane(&SectionObject(window, e.object), &cp, axis, orientation);
      built = BuildSectionObject(window, 3, plane, shift, newObject, 1, 0);
    }
    // The project may have moved when the new object was made.
    SectionToPlane(plane, SectionObject(window, e.object), false);
    ObjectRecord& cutAgain = SectionObject(window, cutter);
    if (shift)
      for (std::int32_t p = 0; p <= cutAgain.lastPoint; ++p) cutAgain.points[p].z -= 0.001;
    // Leaving the loop here is possible because operand and cutter have just been put back.
    if (built < 0) break;
    result = built;
    ApplyOperandStatus(window, e.object);
    ++sectioned;
  }
  // The cutter goes back to the world while the temporary plane is still in force; restoring the
  // planes first would leave it to be converted with another plane.
  SectionToPlane(plane, SectionObject(window, cutter), false);
  RestoreReferencePlanes(window, previousCode);
  if (sectioned > 0) ApplyOperandStatus(window, cutter);
  // A single step stands by itself; only several need a compound.
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  ClearPickList(window, w.pickList, 1);
  gSectionEdges.clear();
  gSectionChains.clear();
  SpinBusyCursor(2);
  return result;
}

// Turns the auxiliary object into a rectangle in the cutting plane that reaches past all operands,
// and sets the depth for its extrusion. Needs the fourth plane to be on the cutting face already.
std::int16_t BuildCuttingRectangle(std::int16_t window, std::int32_t auxiliary, double* depth) {
  WindowRecord& w = gWindowRecords[window];
  const ReferencePlane* plane = &w.planes[3];
  // The joined box of the operands in the plane's coordinates.
  ModelPoint lo{}, hi{};
  bool first = true;
  for (std::int16_t i = 0; i < w.pickList->last; ++i) {
    const PickEntry& e = w.pickList->entries[i];
    if (e.object < 0) continue;
    ObjectRecord& o = SectionObject(window, e.object);
    // Each operand is converted only while it is measured, so one listed twice does no harm.
    SectionToPlane(plane, o, true);
    ModelPoint a, b;
    ObjectBoundingBox(&o, &a, &b);
    SectionToPlane(plane, o, false);
    if (first) {
      lo = a, hi = b, first = false;
    } else {
      lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
      hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
  }
  if (first || !(hi.z * lo.z < 0)) return 0;  // the operands must straddle the plane
  *depth = 1.2 * hi.z;
  // The cutting rectangle, 1.2 times the operands' extent in the plane.
  ModelPoint corners[4] = {{lo.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}, {hi.x, lo.y, 0}};
  // Scaling about the centre adds a tenth of the extent on each side: 0 to 10 becomes -1 to 11.
  // The depth also passes the highest point by a fifth, so no face of the box coincides with an
  // operand's outermost faces.
  const ModelPoint c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0};
  for (ModelPoint& p : corners) {
    p.x = c.x + (p.x - c.x) * 1.2, p.y = c.y + (p.y - c.y) * 1.2;
    PlaneToWorld(plane, &p);
  }
  ObjectRecord& r = SectionObject(window, auxiliary);
  // Empties the object so that the points added below get the indices 0 to 3.
  r.lastFace = r.lastOutline = r.lastSegment = r.lastPoint = -1;
  // The appenders report a memory failure themselves.
  for (const ModelPoint& p : corners)
    if (AddObjectPoint(&r, &p) < 0) return 0;
  const std::int32_t ids[4] = {0, 1, 2, 3};
  return AddFace(&r, 4, ids) == 1 ? 1 : 0;
}

// Splits each operand with a box standing on the cutting plane, into a part outside the box and a
// part inside it. Returns 1 only if every cut and every merge succeeded.
std::int16_t GenerateSection3D(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (!PickSectionOperands(window, h, v)) return 0;
  const std::int32_t outline = SectionCuttingOutline(window);
  if (outline < 0) return 0;
  const std::int32_t cutter = w.pickList->entries[w.pickList->last].object;
  std::int16_t previousCode = 0, kind = 0, closed = 0;
  // Nothing has been made yet at this point, so clearing the list is all that is left to do on
  // failure.
  if (!SetPlaneToPickedFace(window, cutter, outline, 216, &previousCode, &kind, &closed)) {
    ClearPickList(window, w.pickList, 1);
    return 0;
  }
  SpinBusyCursor(0);
  // The helper starts as the cutting face's 2D surface; it becomes the cutting rectangle.
  double height = 0, depth = 0;
  std::int16_t pending = 0;
  // Remembers the count so that exactly the steps added by the helper are discarded.
  const std::int32_t stepsBefore = gUndoStepCount;
  std::int32_t helper = GenerateDerivativeFromEntity(window, cutter, outline, 216, kPickOutline, outline,
                                                     kSourceOutline, kCodeSurface2D, 0, -1, 0, &height, 1, 1, -1,
                                                     &pending, h, v);
  // The helper goes again without a trace in the journal.
  for (; gUndoStepCount > stepsBefore; --gUndoStepCount) DiscardLastUndoStep(window);
  if (helper < 0) helper = -1;
  std::int16_t ok = 0;
  std::int32_t box = -1;
  std::vector<std::int32_t> outside, inside;
  if (helper >= 0 && BuildCuttingRectangle(window, helper, &depth)) {
    // The box reaches from the cutting plane to beyond the operands' highest point, so it encloses
    // everything on that side.
    box = BuildDerivativeObject(window, kCodeExtrusion, helper, depth, 0, 0, 0, 1, 1);
    if (box >= 0) {
      // Counting starts after both helpers are built, so the compound step covers only the cuts
      // and what follows them.
      gUndoStepCount = 0;
      ok = 1;
      for (std::int16_t i = 0; i < w.pickList->last; ++i) {
        const PickEntry e = w.pickList->entries[i];
        if (!IsObjectPick(e.kind) || e.object < 0) continue;
        std::int32_t part = -1, unused = -1;
        // The return value is the part outside the box; the part inside comes back through the
        // argument.
        const std::int32_t rest = BooleanSolidObjects(window, 3, e.object, box, 11, &part, &unused);
        // Both parts are needed, as the two lists are later read side by side with the same index.
        if (rest < 0 || part < 0) {
          // What was made so far stays, and is shown.
          for (std::size_t k = 0; k < outside.size() && gNewObjectStatusOption != 1; ++k)
            DrawNewObjectInViews(window, outside[k]), DrawNewObjectInViews(window, inside[k]);
          ok = 0;
          break;
        }
        outside.push_back(rest);
        inside.push_back(part);
        ApplyOperandStatus(window, e.object);
      }
      if (!outside.empty()) {
        ApplyOperandStatus(window, cutter);
        if (gNewObjectStatusOption == 1)
          for (std::size_t k = 0; k < outside.size(); ++k) DrawNewObjectInViews(window, outside[k]), DrawNewObjectInViews(window, inside[k]);
      }
      // Recorded even after a failed cut, so the parts made before it can be undone together.
      if (gUndoStepCount != 0) RecordUndoStep(window, kStepCompound, gUndoStepCount);
      if (ok && gNewObjectStatusOption == 0 && !outside.empty()) {
        // All outside parts into the first, all inside parts into the first. A part whose
        // merge failed (its faces never reached the first) stays an object of its own.
        std::vector<std::int32_t> gone, kept;
        for (auto* list : {&outside, &inside})
          for (std::size_t k = 1; k < list->size(); ++k) {
            const std::int32_t into = (*list)[0], part = (*list)[k];
            // The face count shows whether the part really arrived, since the return value alone
            // does not tell whether a failed merge had already copied it. After the first failure
            // no more merges are tried, and the remaining parts are kept.
            const std::int32_t facesBefore = w.project.objects[into].lastFace;
            if (ok && MergeObjectInto(window, into, part) < 0) ok = 0;
            if (w.project.objects[into].lastFace > facesBefore)
              gone.push_back(part);
            else
              kept.push_back(part);
          }
        // Sorted downwards, so removing an object does not disturb the lower indices still to be
        // removed.
        std::sort(gone.rbegin(), gone.rend());
        for (std::int32_t g : gone) RemoveSectionHelper(window, g);
        DrawNewObjectInViews(window, outside[0]);
        DrawNewObjectInViews(window, inside[0]);
        for (std::int32_t k : kept) DrawNewObjectInViews(window, k);
      }
    }
  }
  // The helpers go, highest index first.
  if (box > helper) {
    RemoveSectionHelper(window, box);
    RemoveSectionHelper(window, helper);
  } else {
    RemoveSectionHelper(window, helper);
    RemoveSectionHelper(window, box);
  }
  ClearPickList(window, w.pickList, 1);
  // Runs after the helpers are gone and on failure too, so the user's planes come back either way.
  RestoreReferencePlanes(window, previousCode);
  SpinBusyCursor(2);
  return ok;
}

// Cuts every picked object at each of its levels. Returns the last object made, or -1 if any entry
// failed, even when others produced contours.
std::int32_t GenerateContourLines(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const bool prepicked = w.pickList->last >= 0;
  if (!prepicked) {
    Point local = WindowLocalPoint(window, h, v);
    if (!PickEntityAtPoint(window, kPickObject, &local, 0) || w.pickList->last < 0) return -1;
  }
  QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
  gUndoStepCount = 0;
  SpinBusyCursor(0);
  std::int32_t lastMade = -1;
  bool anyFailed = false, anyLevel = false;
  // The active plane decides the direction of the levels: 1 stacks them along x, 2 along y, and
  // the others along z. For 3 the object is first converted to that plane's own coordinates.
  const std::int16_t t = ActivePlaneIndex(window);
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    // Checked before the object is converted, so this early return leaves no points in plane
    // coordinates.
    if (!IsObjectPick(e.kind) || e.object < 0 || SectionHasOpenOutline(SectionObject(window, e.object))) {
      ShowError(kSectionMessages, kSectionBadContourObject);
      gSectionEdges.clear();
      gSectionChains.clear();
      SpinBusyCursor(2);
      if (!prepicked) ClearPickList(window, w.pickList, 1);
      return -1;
    }
    const ReferencePlane* plane = &w.planes[3];
    if (t == 3) SectionToPlane(plane, SectionObject(window, e.object), true);
    ObjectRecord* o = &SectionObject(window, e.object);
    // The extremes start from the first point, so far-off coordinates cut no empty levels.
    auto normal = [t](const ModelPoint& p) { return t == 1 ? p.x : t == 2 ? p.y : p.z; };
    double lo = o->lastPoint >= 0 ? normal(o->points[0]) : 0, hi = lo;
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) lo = std::min(lo, normal(o->points[p])), hi = std::max(hi, normal(o->points[p]));
    double start = 0, step = 0;
    std::int32_t count = 0;
    bool entryFailed = false;
    if (!ContourLevels(lo, hi, &start, &step, &count)) {
      ShowError(kSectionMessages, kSectionBadLevels);
      entryFailed = true;
    } else {
      // A level within 0.1 of a vertex is cut a little higher and moved back.
      std::vector<char> marked(static_cast<std::size_t>(count), 0);
      // Counts the unmarked levels, so the search over the points ends once all are marked.
      std::int32_t left = count;
      for (std::int32_t p = 0; p <= o->lastPoint && left > 0; ++p)
        for (std::int32_t j = 0; j < count; ++j)
          if (!marked[static_cast<std::size_t>(j)] && std::fabs(start + j * step - normal(o->points[p])) <= 0.1) {
            marked[static_cast<std::size_t>(j)] = 1;
            --left;
            break;
          }
      for (std::int32_t j = 0; j < count; ++j) {
        const std::int16_t shift = marked[static_cast<std::size_t>(j)] ? 1 : 0;
        // The 0.001 keeps the cut clear of vertices, and the builder is told through shift. A
        // level at 30 with a vertex at 30.05 is cut at 30.001.
        const double level = start + j * step + 0.001 * shift;
        ModelPoint a, b, c;
        // From b, the points a and c lie along the next two axes in cyclic order: y and z, z and
        // x, or x and y. The plane therefore faces the same way along its axis in all three cases.
        if (t == 1)
          a = {level, 100, 0}, b = {level, 0, 0}, c = {level, 0, 100};
        else if (t == 2)
          a = {0, level, 100}, b = {0, level, 0}, c = {100, level, 0};
        else
          a = {100, 0, level}, b = {0, 0, level}, c = {0, 100, level};
        Plane cut{};
        PlaneOfThreePoints(&a, &b, &c, &cut);
        // The cutter numbers its axes 1 for z, 2 for x and 3 for y. Plane 3 uses 1, because its
        // levels run along z in its own coordinates.
        const std::int16_t axis = t == 3 ? 1 : static_cast<std::int16_t>(t + 1);
        SectionObjectByPlane(&SectionObject(window, e.object), &cut, axis, 1);
        std::int32_t made;
        if (gOneObjectPerContour) {
          made = BuildSectionObjectPerLoop(window, t, plane, shift);
        } else {
          // The flag lasts over all entries, so without the new-object option the contours of
          // every picked object gather in the first one.
          const std::int16_t newObject = gNewObjectStatusOption == 1 || !anyLevel ? 1 : 0;
          made = BuildSectionObject(window, t, plane, shift, newObject, 1, 1);
        }
        anyLevel = true;
        // Gives up the remaining levels of this object only; the next entry is still cut.
        if (made < 0) {
          entryFailed = true;
          break;
        }
        // With one object per contour, a result of 0 is not taken as an object made.
        if (made > 0 || !gOneObjectPerContour) lastMade = made;
      }
    }
    // Runs after a failure as well, so the object always returns to the world.
    if (t == 3) SectionToPlane(plane, SectionObject(window, e.object), false);
    // The status option applies only to objects whose levels were all cut.
    if (entryFailed)
      anyFailed = true;
    else
      ApplyOperandStatus(window, e.object);
    gSectionEdges.clear();
    gSectionChains.clear();
  }
  const std::int32_t result = anyFailed ? -1 : lastMade;
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  // A list picked beforehand survives a failure, so the user can change the options and try again.
  if (result >= 0 || !prepicked) ClearPickList(window, w.pickList, 1);
  SpinBusyCursor(2);
  return result;
}

// The generators report their own errors, so their results are dropped here. An unknown mode does
// nothing.
void SectionTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  switch (gSectionMode) {
    case 0:
      GenerateSection2D(window, h, v);
      break;
    case 1:
      GenerateSection3D(window, h, v);
      break;
    case 2:
      GenerateContourLines(window, h, v);
      break;
    default:
      break;
  }
}
