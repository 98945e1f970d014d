/*
 * Flattens picked objects onto the active plane and leaves the results as new objects.
 * ProjectObjectsFlat duplicates an object and moves the copy's points into the plane. It then
 * keeps the copy or, when gNewObjectsStatus is 1, has FaceToProjectionObject build a separate
 * object from each face and deletes the copy. Both routes count their results in gUndoStepCount,
 * which is reset at the start and decides the error message and the compound undo step at the end.
 */
#include "tools/generate/projection.h"

#include <cmath>

#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/colors.h"
#include "model/duplicate.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tools/generate/derivativetool.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

// Objects are passed around by index and looked up again through this after steps that may grow
// the array, because an older pointer could then be stale.
ObjectRecord* projectionObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

// A segment without a mate borders one face only, so a single one makes the copy open. An object
// without segments counts as open too.
bool projectionCopyClosed(const ObjectRecord* o) {
  if (o->lastSegment < 0) return false;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].mate < 0) return false;
  return true;
}

// Twice the signed area of the outline seen in the plane (0 xy, 1 yz, 2 zx, 3 arbitrary).
double projectionOutlineArea(std::int16_t window, const ObjectRecord* o, std::int32_t outline, std::int16_t plane) {
  const std::int32_t first = o->outlines[outline].firstSegment;
  const ReferencePlane* arbitrary = WindowReferencePlane(window, 3);
  // Adds one cross product per edge. In plane 0 the unit square (0,0), (1,0), (1,1), (0,1) gives 0
  // + 1 + 1 + 0 = 2, twice its area. The reverse direction gives -2, so callers compare the
  // absolute value.
  double sum = 0;
  std::int32_t guard = 0;
  for (std::int32_t s = first; s >= 0 && guard <= o->lastSegment; ++guard) {
    const std::int32_t n = o->segments[s].next;
    if (n < 0) break;
    ModelPoint p = o->points[o->segments[s].startPoint], q = o->points[o->segments[n].startPoint];
    switch (plane) {
      case 1: sum += q.z * p.y - p.z * q.y; break;
      case 2: sum += q.x * p.z - q.z * p.x; break;
      case 3:
        // Both ends are turned into plane coordinates, and the xy formula below then serves for
        // the arbitrary plane as well.
        WorldToPlane(arbitrary, &p, true);
        WorldToPlane(arbitrary, &q, true);
        [[fallthrough]];
      default: sum += q.y * p.x - q.x * p.y; break;
    }
    s = n;
    if (s == first) break;
  }
  return sum;
}

void removeProjectionObject(std::int16_t window, std::int32_t index) {
  ProjectModel& project = gWindowRecords[window].project;
  // The group node is unlinked first, while the object still holds its index.
  RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, 0);
  // The count drops only if the object is the newest, since lowering it otherwise would cut off a
  // later object.
  if (index == *project.lastObject) --*project.lastObject;
}

}  // namespace

// Returns the new object's index, -1 for a face left out, or -2 when memory or building failed.
// The caller goes on after -1 and stops at -2.
std::int32_t FaceToProjectionObject(std::int16_t window, std::int32_t flatCopy, std::int32_t face, std::int16_t view,
                                    std::int16_t plane) {
  {
    const ObjectRecord* o = projectionObject(window, flatCopy);
    // Side faces of a closed object seen edge-on collapse to lines, so an area under 1e-7 drops
    // them. Faces of open objects, and those projected with view set, are kept whatever their
    // area.
    if (view == 0 && projectionCopyClosed(o) &&
        std::fabs(projectionOutlineArea(window, o, o->faces[face].firstOutline, plane)) < 1e-7)
      return -1;
  }
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return -2;
  }
  // Counted first: a failed reservation gives back the newest slot, which must be this one.
  const std::int32_t index = ++*project.lastObject;
  std::int32_t outlines = 0;
  const std::int32_t segments = CountFaceSegments(projectionObject(window, flatCopy), face, &outlines);
  if (ReserveNewObjectArrays(window, index, 1, outlines + 1, segments + 5, segments + 5)) return -2;
  ObjectRecord* target = projectionObject(window, index);
  const std::int32_t newFace = AppendFace(target, target->lastOutline + 1, 0, 1);
  if (newFace < 0) {
    removeProjectionObject(window, index);
    return -2;
  }
  const ObjectRecord* source = projectionObject(window, flatCopy);
  const std::int32_t firstOutline = source->faces[face].firstOutline;
  std::int32_t firstNew = -1, lastNew = -1;
  for (std::int32_t outline = firstOutline, guard = 0; outline >= 0 && guard <= source->lastOutline; ++guard) {
    const std::int32_t first = source->outlines[outline].firstSegment;
    const bool closed = first >= 0 && source->segments[first].previous >= 0;
    // Remembers where this outline's points begin: they occupy before + 1 to before + n, which is
    // what AppendOutlineOfPoints is given.
    const std::int32_t before = target->lastPoint;
    std::int32_t n = 0;
    for (std::int32_t s = first, g = 0; s >= 0 && g <= source->lastSegment; ++g) {
      if (GrowObjectPoints(target, 1)) {
        ReportMemoryError(kPartPoints, 1);
        // The half-built object is removed again on each failure from here on, so no partial face
        // stays in the project.
        removeProjectionObject(window, index);
        return -2;
      }
      target->points[++target->lastPoint] = source->points[source->segments[s].startPoint];
      ++n;
      s = source->segments[s].next;
      if (s == first) break;
    }
    const std::int32_t added = AppendOutlineOfPoints(target, newFace, 0, n, before, closed ? 1 : 0);
    if (added < 0) {
      removeProjectionObject(window, index);
      return -2;
    }
    if (firstNew < 0) firstNew = added;
    if (lastNew >= 0) {
      target->outlines[lastNew].next = added;
      target->outlines[added].previous = lastNew;
    }
    lastNew = added;
    outline = source->outlines[outline].next;
    if (outline == firstOutline) break;
  }
  if (firstNew >= 0) {
    // Closes the outlines into a ring. With outlines A and B, A.previous becomes B and B.next
    // becomes A. A single outline is linked to itself.
    target->outlines[firstNew].previous = lastNew;
    target->outlines[lastNew].next = firstNew;
    target->faces[newFace].firstOutline = firstNew;
  }
  SetObjectAttributeShort(target, gWindowRecords[window].colorTable->currentColor, kTagColor);
  target->flagsWord = 1;
  AddNewObjectToGroupTree(window);
  DrawNewObjectInViews(window, index);
  RecordUndoStep(window, kStepCreated, index);
  ++gUndoStepCount;
  return index;
}

void ProjectObjectsFlat(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t view) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, kPickObject, &local, 0);
  }
  const std::int16_t plane = ActivePlaneIndex(window);
  const ReferencePlane* active = WindowReferencePlane(window, plane);
  gUndoStepCount = 0;
  // Unsuitable picks are only noted here, so the user sees one message at the end instead of one
  // for each pick.
  bool improper = false;
  for (std::int16_t e = 0; e <= w.pickList->last; ++e) {
    const PickEntry entry = w.pickList->entries[e];
    if (!IsObjectPick(entry.kind) || entry.object < 0) {
      improper = true;
      continue;
    }
    const std::int32_t copy = DuplicateObject(window, entry.object);
    if (copy < 0) continue;
    // With status 0 the copy is itself the result and is recorded now. With status 1 the recording
    // is left to FaceToProjectionObject.
    if (gNewObjectsStatus == 0) {
      RecordUndoStep(window, kStepCreated, copy);
      ++gUndoStepCount;
    }
    ObjectRecord* o = projectionObject(window, copy);
    for (std::int32_t p = 0; p <= o->lastPoint; ++p) {
      ModelPoint& point = o->points[p];
      if (view)
        ProjectToView(window, &point);
      else
        WorldToPlane(active, &point, false);
      // In plane coordinates z is the distance from the plane, so setting it to 0 drops the point
      // onto the plane before it goes back to world space.
      point.z = 0;
      PlaneToWorld(active, &point);
    }
    SetObjectAttributeShort(o, w.colorTable->currentColor, kTagColor);
    if (gNewObjectsStatus == 1) {
      // The copy is looked up again on each turn because the previous face may have grown the
      // object array.
      for (std::int32_t f = 0; f <= projectionObject(window, copy)->lastFace; ++f)
        if (FaceToProjectionObject(window, copy, f, view, plane) == -2) break;
      ProjectModel& project = w.project;
      // The copy served only as the source of the faces, so it is removed even when building them
      // stopped early.
      RemoveGroupNode(project.groupNodes, project.objects[copy].groupNode);
      DeleteObject(window, copy, 0);
    } else {
      DrawNewObjectInViews(window, copy);
    }
    if (gUndoStepCount <= 0)
      ShowError(kGenerationMessages, 62);
    else
      ApplyOperandStatus(window, entry.object);
  }
  if (improper) ShowError(kGenerationMessages, 22);
  // Several created objects are tied into one compound step so that they are undone together. A
  // single one needs no wrapper.
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  if (w.pickList->last == 0) ClearPickList(window, w.pickList, 1);
}
