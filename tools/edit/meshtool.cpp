/*
 * Cuts picked geometry into a mesh: DoMeshTool walks the pick list, works out an object, face,
 * outline and segment for each entry, and meshes one object per undo step. For each one
 * SetMeshFrame lays the window's arbitrary plane on the face, MapObjectToFrame takes the points
 * into that plane, the mesher works there, and the points are mapped back. The plane must stay set
 * between the two mappings, since both read it from the window. gUndoStepCount carries the number
 * of steps and decides at the end whether a compound step is written.
 */
#include "tools/edit/meshtool.h"

#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "input/faceplane.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/pickqueries.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/facemesh.h"
#include "tools/options/modelingdialogs.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

constexpr std::int16_t kMeshMessages = 139;

// Compares axis by axis with a tolerance of 1e-7, so points that differ only by the rounding of a
// trip through plane coordinates still count as one.
bool MeshToolSamePoint(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7;
}

}  // namespace

// Only the first segment of each outline is examined: at the head of an open chain it has no
// previous link, in a ring it has one. An outline without a first segment is passed over and does
// not count as open.
bool ObjectHasOpenOutline(std::int16_t window, std::int32_t object) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    const std::int32_t s = o.outlines[k].firstSegment;
    if (s >= 0 && o.segments[s].previous < 0) return true;
  }
  return false;
}

// Rewrites the points in place, so a call with toPlane true has to be matched by one with false
// while the same arbitrary plane is still set. An object whose lastPoint is -1 has no points and
// is left as it is.
void MapObjectToFrame(std::int16_t window, std::int32_t object, bool toPlane) {
  const ReferencePlane* plane = WindowReferencePlane(window, kPlaneCodeArbitrary);
  ObjectRecord& o = gWindowRecords[window].project.objects[object];
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    if (toPlane)
      WorldToPlane(plane, &o.points[p], false);
    else
      PlaneToWorld(plane, &o.points[p]);
  }
}

std::int16_t SetMeshFrame(std::int16_t window, std::int32_t object, std::int32_t outline,
                          std::int32_t firstSegment, std::int16_t toolId, std::int16_t* previousCode,
                          std::int16_t* closed) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  // The outline's first segment is changed only to steer the plane routine, so the old value is
  // kept here and written back on each way out of the function.
  const std::int32_t savedFirst = o->outlines[outline].firstSegment;
  if (firstSegment >= 0) o->outlines[outline].firstSegment = firstSegment;
  std::int16_t kind = 0;
  const std::int16_t set = SetPlaneToPickedFace(window, object, outline, toolId, previousCode, &kind, closed);
  o = &gWindowRecords[window].project.objects[object];
  if (!set) {
    o->outlines[outline].firstSegment = savedFirst;
    return 0;
  }
  if (gMeshDirection == 1) {
    const ReferencePlane* plane = WindowReferencePlane(window, kPlaneCodeArbitrary);
    const std::int32_t first = o->outlines[outline].firstSegment;
    const std::int32_t after = o->segments[first].next >= 0 ? o->segments[first].next : first;
    const ModelPoint p = o->points[o->segments[after].startPoint];
    const double ca = std::cos(gMeshAltitude);
    // Altitude and azimuth are in radians and give a point 100 units from p: both at 0 lead to
    // (p.x + 100, p.y, p.z), an azimuth of pi/2 to (p.x, p.y + 100, p.z).
    ModelPoint d{p.x + 100 * ca * std::cos(gMeshAzimuth), p.y + 100 * ca * std::sin(gMeshAzimuth),
                 p.z + 100 * std::sin(gMeshAltitude)};
    WorldToPlane(plane, &d, true);
    // A quarter turn within the plane: a direction of (3, 4) gives (-4, 3), perpendicular to it
    // and equally long.
    ModelPoint r{-d.y, d.x, 0};
    ModelPoint origin{0, 0, 0};
    PlaneToWorld(plane, &d);
    PlaneToWorld(plane, &r);
    PlaneToWorld(plane, &origin);
    o->outlines[outline].firstSegment = savedFirst;
    // The face plane has done its work once the three points are in world coordinates. It is
    // restored before the next temporary plane is set, so that previousCode then receives the code
    // of the window's own plane again.
    RestoreReferencePlanes(window, *previousCode);
    // A direction along the face's normal has no part within the plane, so r falls on the origin
    // and three points no longer fix a plane.
    if (MeshToolSamePoint(d, origin) || MeshToolSamePoint(r, origin)) {
      ShowError(kMeshMessages, 40);
      return -40;
    }
    SetTempPlaneThroughPoints(window, &d, &origin, &r, previousCode);
    return 1;
  }
  o->outlines[outline].firstSegment = savedFirst;
  return 1;
}

std::int16_t DoMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  gUndoStepCount = 0;
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
  }
  if (w.pickList->last < 0) {
    ShowError(kMeshMessages, 18);
    return 0;
  }
  // An object may be named once only. Meshing it for the first entry could leave the face and
  // segment indices of a second entry pointing at something else, so the whole list is refused
  // before any object has changed.
  for (std::int16_t i = 0; i <= w.pickList->last; ++i)
    for (std::int16_t j = i + 1; j <= w.pickList->last; ++j)
      if (w.pickList->entries[i].object >= 0 && w.pickList->entries[i].object == w.pickList->entries[j].object) {
        ShowError(kMeshMessages, 41);
        ClearPickList(window, w.pickList, 1);
        return 0;
      }
  SpinBusyCursor(0);
  std::int16_t ok = 1;
  // Stays true after failures in the direction, the journal or the mesher, so the steps of earlier
  // objects are still grouped: if the third of three objects fails to mesh, the count is back at 2
  // and a compound step is written. The refusals that come before those stages clear it.
  bool compound = true;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object < 0) continue;
    const std::int32_t journalBefore = w.journalEnd ? *w.journalEnd : 0;
    if (ObjectHasOpenOutline(window, e.object)) {
      ShowError(kMeshMessages, 18);
      ok = 0, compound = false;
      break;
    }
    // The optional blocks are freed after a successful mesh, so the question is put only when
    // there are some, and before anything has been changed.
    if (HasObjectBlocks(&w.project.objects[e.object], kBlockAll) && AskKeepDubiousResult(15) != 1) {
      ok = 0, compound = false;
      break;
    }
    ObjectRecord* o = &w.project.objects[e.object];
    std::int16_t whole = 0;
    std::int32_t face = -1, segment = -1, outline = -1;
    switch (e.kind) {
      case kPickOutline:
        outline = e.subEntity;
        face = o->outlines[outline].face;
        segment = FindPickedSegment(window, e.object, o, outline);
        break;
      case kPickFace:
        face = e.subEntity;
        outline = o->faces[face].firstOutline;
        segment = FindPickedSegment(window, e.object, o, outline);
        break;
      case kPickObject:
      case kPickAreaObject:
        // A whole-object pick names no face, so face 0 stands in, and whole is set when there are
        // at least two faces (lastFace is the last index).
        whole = o->lastFace > 0 ? 1 : 0;
        face = 0;
        segment = FindSegmentNearClick(o, CachedProjection(window, e.object), e.click1[0], e.click1[1]);
        break;
      default:
        ShowError(kMeshMessages, 18);
        ok = 0, compound = false;
        break;
    }
    if (!ok) break;
    // A segment found near the click decides the outline, even over the one picked. Without it,
    // whole-object picks use the first outline of face 0, while outline and face picks keep their
    // own.
    if (segment >= 0)
      outline = o->segments[segment].outline;
    else if (outline < 0 || e.kind == kPickObject || e.kind == kPickAreaObject)
      outline = o->faces[0].firstOutline;
    if (outline < 0 || face < 0) {
      ShowError(kMeshMessages, 18);
      ok = 0, compound = false;
      break;
    }
    std::int16_t previousCode = 0, closed = 0;
    const std::int16_t frame = SetMeshFrame(window, e.object, outline, segment, 340, &previousCode, &closed);
    if (frame == 0) {
      ok = 0, compound = false;
      break;
    }
    // SetMeshFrame has already shown its message and restored the planes in this case, so there is
    // nothing to put back here.
    if (frame < 0) {
      ok = 0;
      break;
    }
    // Not meshed without its step: a failure could not take the change back.
    if (!JournalStep(window, kStepObjectChanged, e.object)) {
      ok = 0;
      break;
    }
    ++gUndoStepCount;
    MapObjectToFrame(window, e.object, true);
    double minimum[3], maximum[3], step[3];
    std::int32_t count[3];
    o = &w.project.objects[e.object];
    const std::int16_t meshed =
        MeshObjectFaces(window, e.object, o, closed, whole, face, minimum, maximum, count, step, 1);
    // The points are mapped back only on success. On failure the undo brings back the object as it
    // was journalled, before the first mapping, so its points are in world coordinates already.
    if (meshed) {
      MapObjectToFrame(window, e.object, false);
      RedrawObjectInViews(window, e.object, 2);
      FreeObjectBlocks(&w.project.objects[e.object], kBlockAll);
    } else {
      // The journalled object comes back; its step no longer counts.
      UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
      --gUndoStepCount;
      ShowError(kMeshMessages, 19);
    }
    if (w.journalEnd && *w.journalEnd != journalBefore) RefreshUndoMenuText(window);
    RestoreReferencePlanes(window, previousCode);
    if (!meshed) {
      ok = 0;
      break;
    }
  }
  if (compound && gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  ClearPickList(window, w.pickList, 1);
  SpinBusyCursor(2);
  return ok;
}
