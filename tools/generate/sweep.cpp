/*
 * Sweeps one or more picked sources along a picked path and makes one object per source, or per
 * pair of sources for type 1. SweepAlongPath completes the pick list, gives out roles by pick
 * order, and works on temporary copies of path and sources. framePath sets a temporary plane from
 * the path and converts the path copy into it; points are then generated directly or through the
 * preview, faces built, mates checked and the object recorded for undo. Globals such as
 * gSweepState and gSweepSingleSegmentPath carry settings between these steps and must be set
 * before the step that reads them. After the path is copied, every exit goes through endSweep.
 */
#include "tools/generate/sweep.h"

#include <algorithm>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "input/operandpicks.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/controllines.h"
#include "solids/sweepcopies.h"
#include "solids/triangulate.h"
#include "solids/weld.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/openings.h"
#include "tools/generate/sweepdialog.h"
#include "tools/generate/sweepfaces.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"
#include "views/planes.h"

// Cleared before each source is generated; when set after a failure, the loop goes on to the next
// source instead of ending.
std::uint8_t gSweepAborted = 0;

namespace {

// Callers hold on to indices and look the record up again after steps that may grow the object
// array.
ObjectRecord* sweepDriverObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// One operand as the roles take it: kind and sub-entity, a single-segment object
// counting as its segment.
struct SweepOperand {
  std::int16_t kind;
  std::int32_t object;
  std::int32_t sub;
};

SweepOperand sweepOperandOf(std::int16_t window, const PickEntry& e) {
  SweepOperand op{OperandKind(e.kind), e.object, e.subEntity};
  const ObjectRecord* o = sweepDriverObject(window, e.object);
  // An open line of two points picked as a whole object: one outline, two segment records, the
  // first without a predecessor.
  if (op.kind == kPickObject && o->lastOutline == 0 && o->lastSegment == 1 && o->segments[0].previous < 0)
    op.kind = kPickSegment, op.sub = 0;
  return op;
}

// All three projections must vanish. Points in a plane seen edge-on look collinear in one
// projection although they do span a plane.
bool sweepFrameCollinear(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c) {
  return OrientationInCoordinatePlane(1, &a, &b, &c) == 0 && OrientationInCoordinatePlane(2, &a, &b, &c) == 0 &&
         OrientationInCoordinatePlane(3, &a, &b, &c) == 0;
}

// Converts in place into plane 3, the temporary one, so that plane must already be set.
void pathToPlane(std::int16_t window, std::int32_t pathCopy) {
  const ReferencePlane* plane = WindowReferencePlane(window, 3);
  ObjectRecord* path = sweepDriverObject(window, pathCopy);
  for (std::int32_t p = 0; p <= path->lastPoint; ++p) WorldToPlane(plane, &path->points[p], false);
}

// Frames the path copy (in world coordinates) and converts it; searchOff takes the
// first vertex off the line of the first two instead of the third.
std::int16_t framePath(std::int16_t window, std::int32_t pathCopy, std::int16_t closed, std::int16_t* saved,
                       bool searchOff) {
  const std::uint8_t type = gSweepOptions.sweepType;
  // A boundary sweep or a straight path takes its plane from the face pick on the copy; one
  // segment alone fixes no plane through three points.
  if (type == 3 || gSweepSingleSegmentPath) {
    std::int16_t kind = -1, ring = 0;
    if (!SetPlaneToPickedFace(window, pathCopy, 0, 214, saved, &kind, &ring)) {
      ShowError(kSweepMessages, 12);
      return 0;
    }
    // The pick can succeed without leaving a temporary plane, and the conversion below needs one.
    if (!gTempPlaneActive) {
      ShowError(kSweepMessages, 12);
      return 0;
    }
    pathToPlane(window, pathCopy);
    return 1;
  }
  const ObjectRecord* path = sweepDriverObject(window, pathCopy);
  const std::vector<std::int32_t> order = SweepOutlinePoints(path, 0);
  if (order.size() < 3) {
    ShowError(kSweepMessages, 12);
    return 0;
  }
  ModelPoint a{}, b{}, c{};
  bool found = true;
  // A closed path is framed about its first vertex: for order 0, 1, 2, 3 the points are 3, 0 and
  // 1. An open one starts from its first three vertices.
  if (closed) {
    a = path->points[order.back()], b = path->points[order[0]], c = path->points[order[1]];
  } else {
    a = path->points[order[0]], b = path->points[order[1]], c = path->points[order[2]];
    if (searchOff) {
      found = false;
      // Passes over vertices in line with the first two. For (0,0,0), (1,0,0), (2,0,0), (2,1,0)
      // the third point becomes the fourth vertex.
      for (std::size_t i = 2; i < order.size(); ++i)
        if (!sweepFrameCollinear(a, b, path->points[order[i]])) {
          c = path->points[order[i]];
          found = true;
          break;
        }
    }
  }
  if (!found || sweepFrameCollinear(a, b, c)) {
    ShowError(kSweepMessages, 12);
    return 0;
  }
  // May move a, b and c, which are copies, so the path itself stays as it is.
  if ((type == 0 || type == 1) && gSweepOptions.keepPerpendicular && !KeepFramePerpendicular(window, closed, &a, &b, &c))
    return 0;
  SetTempPlaneThroughPoints(window, &a, &b, &c, saved);
  pathToPlane(window, pathCopy);
  return 1;
}

// Whether the source copy's plane faces the way the faces are built.
std::int16_t sweepFaceOrientation(const ObjectRecord* source, std::int16_t axisKind) {
  Plane plane{};
  if (!OutlinePlaneChecked(source, 0, &plane)) return 1;
  switch (axisKind) {
    case 2: return plane.a < 0 ? 0 : 1;
    case 3: return plane.b > 0 ? 0 : 1;
    default: return plane.c < 0 ? 0 : 1;
  }
}

void addDistinct(std::vector<std::int32_t>& list, std::int32_t object) {
  if (object >= 0 && std::find(list.begin(), list.end(), object) == list.end()) list.push_back(object);
}

}  // namespace

std::int16_t ReframeSweepPath(std::int16_t window, std::int32_t pathCopy, std::int16_t closed,
                              std::int16_t* savedPlane) {
  // Without the search, an open path whose first three vertices are in line is refused here, while
  // SweepAlongPath looks further along it. The copy must be in world coordinates on entry.
  return framePath(window, pathCopy, closed, savedPlane, false);
}

// Returns the index of the last object made, or -1 when there is none. A source that fails later
// does not remove the objects made before it.
std::int32_t SweepAlongPath(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t prepickedLast = w.pickList->last;
  gSweepCheckCrossing = 1;
  gSweepDubiousAsked = 0;
  // These indices may still name copies from an earlier sweep.
  gSweepState.secondSource = -1;
  gSweepState.secondPath = -1;
  gUndoStepCount = 0;
  const std::uint8_t type = gSweepOptions.sweepType;
  // wanted is compared with the index of the last entry, so 1 means two picks. Type 2 needs two
  // paths after the sources: with three sources picked beforehand (last 2) it becomes 4, five
  // entries in all.
  std::int16_t wanted = 1;
  if (type == 2)
    wanted = static_cast<std::int16_t>(std::max(prepickedLast + 2, 2));
  else if (type == 1)
    wanted = 2;

  if (!PickEntitiesFromClick(window, h, v, 0, 1, -1) || w.pickList->last < 0) {
    // A selection made before the tool was used is kept on this error; only a list that started
    // empty is cleared.
    if (prepickedLast < 0) ClearPickList(window, w.pickList, 1);
    return -1;
  }
  if (w.pickList->last < wanted) {
    ShowToolPrompt(-1, -2);
    if (!PickMoreEntities(window, static_cast<std::int16_t>(wanted - w.pickList->last), 1, gCurrentPickLevel)) {
      ClearPickList(window, w.pickList, 1);
      return -1;
    }
  }
  PickList* list = w.pickList;
  if (list->last < 1 || list->last < prepickedLast) {
    ShowError(kSweepMessages, 10);
    if (prepickedLast < 0) ClearPickList(window, list, 1);
    return -1;
  }
  // The comparison function has no argument for the list, so it is handed over in a global for the
  // length of the sort.
  gPartitionPickList = list;
  QuickSortRange(0, list->last, PartitionPickListByOrder);
  gPartitionPickList = nullptr;
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (list->entries[i].kind == kPickPoint || list->entries[i].kind == kPickGroup || list->entries[i].object < 0) {
      ShowError(kSweepMessages, 11);
      if (prepickedLast < 0) ClearPickList(window, list, 1);
      return -1;
    }

  // Roles by pick order.
  std::vector<SweepOperand> sources;
  SweepOperand path = sweepOperandOf(window, list->entries[list->last]);
  SweepOperand secondPath{-1, -1, -1};
  std::int16_t lastSource = list->last - 1;
  // The last pick is the path, except in type 2, where it is the second path and the one before it
  // the first. Four picks then give sources 0 and 1, path 2 and second path 3.
  if (type == 2) {
    if (list->last < 2) {
      ShowError(kSweepMessages, 10);
      if (prepickedLast < 0) ClearPickList(window, list, 1);
      return -1;
    }
    secondPath = path;
    path = sweepOperandOf(window, list->entries[list->last - 1]);
    lastSource = list->last - 2;
  }
  for (std::int16_t i = 0; i <= lastSource; ++i) sources.push_back(sweepOperandOf(window, list->entries[i]));
  // Remembers that the path was picked as a whole object but counts as a segment, which decides
  // the exchange of the two paths below.
  const bool pathPickedAsObjectSegment =
      IsObjectPick(list->entries[type == 2 ? list->last - 1 : list->last].kind) && path.kind == kPickSegment;

  // With the preview shown, a copy draws in the colour of the object it was copied from.
  auto previewColour = [&](std::int32_t copy, std::int32_t picked) {
    if (!gSweepOptions.showPreview || copy < 0 || picked < 0) return;
    const std::int16_t colour = GetObjectAttributeShort(sweepDriverObject(window, picked), kTagColor);
    SetObjectAttributeShort(sweepDriverObject(window, copy), colour, kTagColor);
  };
  // The path copy.
  gSweepFilterPoints = type != 2;
  std::int32_t pathPoints = 0, pathOutline = 0;
  std::int16_t pathClosed = 0;
  std::int32_t pathCopy = PrepareSweepPath(window, path.object, path.sub, path.kind, &pathPoints, &pathOutline, &pathClosed);
  if (pathCopy < 0) {
    ClearPickList(window, gWindowRecords[window].pickList, 1);
    return -1;
  }
  previewColour(pathCopy, path.object);
  std::int32_t secondPathCopy = -1;
  // The common way out once the path copy exists. It captures the copies by reference, so it still
  // deletes the right ones after they were exchanged. framed must be true once the path is in
  // plane coordinates; its points go back to world before the planes are restored, because the
  // conversion needs plane 3.
  auto endSweep = [&](std::int32_t made, std::int16_t saved, bool framed,
                      const std::vector<std::int32_t>& statusObjects) -> std::int32_t {
    SpinBusyCursor(2);
    if (framed && gTempPlaneActive) {
      const ReferencePlane* plane = WindowReferencePlane(window, 3);
      ObjectRecord* p = sweepDriverObject(window, pathCopy);
      for (std::int32_t k = 0; k <= p->lastPoint; ++k) PlaneToWorld(plane, &p->points[k]);
      RestoreReferencePlanes(window, saved);
    }
    DeleteTemporaryObject(window, pathCopy);
    DeleteTemporaryObject(window, secondPathCopy);
    gSweepState.secondPath = -1;
    ClearPickList(window, gWindowRecords[window].pickList, 1);
    if (made >= 0) {
      // Once per distinct operand, after every source was copied.
      for (std::int32_t object : statusObjects)
        if (ObjectSlotInUse(sweepDriverObject(window, object))) ApplyOperandStatus(window, object);
      // Several steps are bound into one, so a single undo takes back the whole sweep. The count
      // started at 0 above and includes just this operation.
      if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
      RefreshUndoMenuText(window);
    }
    return made;
  };
  const std::vector<std::int32_t> none;
  // framePath reads this flag, so it is settled before the path is framed.
  gSweepSingleSegmentPath = path.kind == kPickSegment || (sweepDriverObject(window, pathCopy)->lastOutline == 0 &&
                                                           sweepDriverObject(window, pathCopy)->lastSegment == 1);
  if (type == 2) {
    if (!CheckSweepOperandPair(window, pathCopy, path.kind, secondPath.object, secondPath.kind, 0))
      return endSweep(-1, 0, false, none);
    std::int32_t n2 = 0, outline2 = 0;
    std::int16_t closed2 = 0;
    secondPathCopy = PrepareSweepPath(window, secondPath.object, secondPath.sub, secondPath.kind, &n2, &outline2, &closed2);
    if (secondPathCopy < 0) return endSweep(-1, 0, false, none);
    previewColour(secondPathCopy, secondPath.object);
    // Both paths need the same number of points to be joined one to one. With 5 and 8 points the
    // path of 5 is resampled to 8.
    if (n2 != pathPoints) {
      const bool firstFewer = pathPoints < n2;
      const std::int32_t fewer = firstFewer ? pathCopy : secondPathCopy;
      const std::int32_t more = firstFewer ? secondPathCopy : pathCopy;
      if (ResampleLineLikeReference(window, fewer, firstFewer ? pathPoints : n2, std::max(pathPoints, n2), more, true) < 0)
        return endSweep(-1, 0, false, none);
      pathPoints = std::max(pathPoints, n2);
    }
    const bool secondSegment = secondPath.kind == kPickSegment;
    // A straight first path gives no plane of its own, so the other path takes the lead and the
    // flag is cleared to let framePath use its vertices.
    if (pathPickedAsObjectSegment && !secondSegment) {
      std::swap(pathCopy, secondPathCopy);
      std::swap(path, secondPath);
      gSweepSingleSegmentPath = 0;
    }
    // Counted again from the copy that now leads, after any resampling or exchange.
    pathPoints = sweepDriverObject(window, pathCopy)->lastPoint + 1;
    gSweepState.secondPath = secondPathCopy;
  }

  // The path's frame; coincident points are refused first, whatever frame they would give.
  std::int16_t saved = 0;
  if (!ValidateSweepPath(sweepDriverObject(window, pathCopy), 0, type)) return endSweep(-1, saved, false, none);
  if (!framePath(window, pathCopy, pathClosed, &saved, true)) return endSweep(-1, saved, false, none);
  gSweepPathOrientation = 1;
  // For an open boundary path the line through its two ends is kept as slope and intercept, along
  // with the path's turning sense. This works in x and y alone because the path is already in
  // plane coordinates, which is also why the failure exit passes framed as true.
  if (type == 3 && !pathClosed) {
    const ObjectRecord* p = sweepDriverObject(window, pathCopy);
    if (!CheckPathChord(p, 0)) {
      ShowError(kSweepMessages, 27);
      return endSweep(-1, saved, true, none);
    }
    const std::vector<std::int32_t> order = SweepOutlinePoints(p, 0);
    const ModelPoint& a = p->points[order.front()];
    const ModelPoint& b = p->points[order.back()];
    std::int16_t kind = 0;
    LineThroughPoints2D(a.x, a.y, b.x, b.y, &gSweepChordSlope, &gSweepChordIntercept, &kind);
    gSweepPathOrientation = OutlineOrientation(p, 0, 1) < 0 ? -1 : 1;
  }

  std::int32_t lastMade = -1;
  std::vector<std::int32_t> statusObjects;
  // Type 1 consumes sources in pairs, and the loop condition leaves an odd last one unused: of
  // three sources only 0 and 1 are swept.
  const std::size_t stride = type == 1 ? 2 : 1;
  SpinBusyCursor(0);
  for (std::size_t si = 0; si + stride - 1 < sources.size(); si += stride) {
    const SweepOperand& src = sources[si];
    gSweepFilterPoints = type != 1;
    std::int32_t n = 0, outlines = 1;
    std::int16_t sourceClosed = 0, axisKind = 1;
    ModelPoint reference{};
    std::int32_t sourceCopy = PrepareSweepSource(window, src.object, src.sub, src.kind, &n, &sourceClosed, &outlines,
                                                 &axisKind, &reference);
    // -2 skips just this source; another negative result ends the loop and keeps what was already
    // made.
    if (sourceCopy == -2) continue;
    if (sourceCopy < 0) break;
    previewColour(sourceCopy, src.object);
    std::int32_t secondCopy = -1;
    // The copies belong to one turn of the loop, so each way out of the turn calls this. The
    // global index is reset with them so that it does not name a deleted copy.
    auto dropCopies = [&]() {
      DeleteTemporaryObject(window, sourceCopy);
      DeleteTemporaryObject(window, secondCopy);
      gSweepState.secondSource = -1;
    };
    if (type == 1) {
      const SweepOperand& second = sources[si + 1];
      std::int32_t n2 = 0, outlines2 = 1;
      std::int16_t closed2 = 0, kind2 = 1;
      ModelPoint ref2{};
      secondCopy = PrepareSweepSource(window, second.object, second.sub, second.kind, &n2, &closed2, &outlines2, &kind2,
                                      &ref2);
      if (secondCopy == -2) {
        dropCopies();
        continue;
      }
      if (secondCopy < 0) {
        dropCopies();
        break;
      }
      previewColour(secondCopy, second.object);
      if (!CheckSweepOperandPair(window, sourceCopy, src.kind, secondCopy, second.kind, 1)) {
        dropCopies();
        break;
      }
      // The two sources are matched like the two paths: the one with fewer points is resampled,
      // and n becomes the larger count.
      if (n2 != n) {
        const bool firstFewer = n < n2;
        if (ResampleLineLikeReference(window, firstFewer ? sourceCopy : secondCopy, std::min(n, n2), std::max(n, n2),
                                      firstFewer ? secondCopy : sourceCopy, true) < 0) {
          dropCopies();
          break;
        }
        n = std::max(n, n2);
      }
      gSweepState.secondSource = secondCopy;
    }
    // A closed source ends the sweep with a message, whereas one that does not suit the boundary
    // is merely passed over.
    if (type == 3) {
      if (sourceClosed) {
        ShowError(kSweepMessages, 28);
        dropCopies();
        break;
      }
      if (!AcceptBoundarySource(window, pathCopy, sourceCopy, 0, axisKind)) {
        dropCopies();
        continue;
      }
    }
    ProjectModel& project = gWindowRecords[window].project;
    if (GrowObjectArray(window, 1) != 0) {
      ReportMemoryError(4, *project.lastObject);
      dropCopies();
      break;
    }
    // The slot is counted only after the array has grown; from here on a failure has to delete it.
    const std::int32_t made = ++*project.lastObject;
    std::int32_t faces = 0, outlineCount = 0, segments = 0, points = 0;
    if (!SweepResultCounts(pathClosed, pathPoints, sourceClosed, n, outlines, &faces, &outlineCount, &segments,
                           &points) ||
        ReserveNewObjectArrays(window, made, faces + 1, outlineCount + 1, segments + 2, points) != 0) {
      DeleteObject(window, made, 0);
      dropCopies();
      break;
    }
    AddNewObjectToGroupTree(window);
    gSweepPathChanged = 0;
    gSweepAborted = 0;
    std::int16_t generated = 0;
    if (gSweepOptions.showPreview) {
      // The preview takes its input from this record rather than from arguments, so it is filled
      // afresh for each source.
      gSweepState = {made,     saved,        secondCopy, secondPathCopy, 0,         axisKind,  pathPoints,
                     sourceClosed, outlines, n,          sourceCopy,     pathCopy, pathClosed};
      ShowSweepCopy(window, pathCopy, false);
      ShowSweepCopy(window, sourceCopy, false);
      generated = RunSweepPreview(window);
      ShowSweepCopy(window, pathCopy, true);
      ShowSweepCopy(window, sourceCopy, true);
      // The preview may have set the plane anew, and endSweep must restore the one recorded last.
      saved = static_cast<std::int16_t>(gSweepState.savedPlane);
      if (generated) {
        Plane plane{};
        if (OutlinePlaneChecked(sweepDriverObject(window, sourceCopy), 0, &plane)) {
          const double normal[3] = {plane.a, plane.b, plane.c};
          // Fewer than three points give no area to judge by, so the axis kind is taken again from
          // the plane's normal.
          if (sweepDriverObject(window, sourceCopy)->lastPoint < 2) axisKind = DominantAxis(normal);
        }
      }
    } else {
      generated = GenerateSweepPoints(window, sourceCopy, made, 0, outlines, axisKind, &reference, pathPoints, n,
                                      pathClosed, pathCopy, &saved);
    }
    if (!generated) {
      DeleteTemporaryObject(window, made);
      dropCopies();
      // Failure in the preview, or an abort, concerns this source alone; otherwise the remaining
      // sources are given up as well.
      if (gSweepOptions.showPreview || gSweepAborted) continue;
      break;
    }
    // Generating the points may have altered the path or the source, so the turning sense and the
    // fit to the boundary are checked a second time before faces are built.
    if (type == 3) {
      const ObjectRecord* p = sweepDriverObject(window, pathCopy);
      if (!pathClosed) gSweepPathOrientation = OutlineOrientation(p, 0, 1) < 0 ? -1 : 1;
      if (!AcceptBoundarySource(window, pathCopy, sourceCopy, 0, static_cast<std::int16_t>(gSweepState.axisKind))) {
        DeleteTemporaryObject(window, made);
        dropCopies();
        continue;
      }
    }
    // The builder follows the shape of the source: boundary, open or closed. Only the closed one
    // needs the facing of the source's plane and the number of outlines.
    std::int16_t ok = 1;
    const std::int32_t P = pathPoints;
    if (type == 3) {
      ok = BuildBoundarySweepFaces(window, made, pathClosed, P, n);
    } else if (!sourceClosed) {
      ok = BuildOpenSourceFaces(window, sourceCopy, made, pathClosed, P, n);
    } else {
      ok = BuildClosedSourceFaces(window, sourceCopy, made, pathClosed,
                                  sweepFaceOrientation(sweepDriverObject(window, sourceCopy), axisKind), P, 0,
                                  outlines, n);
    }
    ObjectRecord* result = sweepDriverObject(window, made);
    // In these two cases the points are still in plane coordinates, and they must reach world
    // before the temporary plane is given up.
    if ((type == 3 || gSweepSingleSegmentPath) && gTempPlaneActive) {
      const ReferencePlane* plane = WindowReferencePlane(window, 3);
      for (std::int32_t p = 0; p <= result->lastPoint; ++p) PlaneToWorld(plane, &result->points[p]);
    }
    if (ok && type != 3 && gSweepSingleSegmentPath && src.kind == kPickSegment) CompactObjectTopology(result);
    if (ok) {
      const std::int16_t mated = LinkMateSegments(result);
      // An open result is kept as a surface when the option asks for one (a Boundary
      // Sweep's source is always open).
      if (!mated && (sourceClosed || !gSweepOptions.openSourceSurface)) ok = 0;
    }
    if (ok && type == 3) OrientSolidFaces(window, result);
    if (ok && gSweepOptions.triangulateNonPlanar) ok = TriangulateObject(window, made, 1, 0, nullptr) ? 1 : 0;
    if (!ok) {
      DeleteTemporaryObject(window, made);
      dropCopies();
      break;
    }
    // Recorded only now that the object is complete, so the failures above need to delete the
    // object but no undo step.
    RecordUndoStep(window, kStepCreated, made);
    ++gUndoStepCount;
    SetObjectAttributeShort(sweepDriverObject(window, made), w.colorTable->currentColor, kTagColor);
    DrawNewObjectInViews(window, made);
    RedrawObjectInViews(window, made, 2);
    dropCopies();
    // Only collected here, because a later source may come from the same object and must still
    // find it unchanged; endSweep applies the status at the end.
    addDistinct(statusObjects, src.object);
    if (type == 1) addDistinct(statusObjects, sources[si + 1].object);
    lastMade = made;
    SpinBusyCursor(1);
  }
  // Added even when nothing was made; endSweep ignores the list if lastMade is still -1.
  addDistinct(statusObjects, path.object);
  if (type == 2) addDistinct(statusObjects, secondPath.object);
  return endSweep(lastMade, saved, true, statusObjects);
}
