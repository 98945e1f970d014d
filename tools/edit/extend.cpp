/*
 * Gathers segments and then a face in the pick list, takes the face's plane, and replaces one end
 * of each segment with the point where its line meets that plane. Sorting by pick order must leave
 * the face as the last entry, since everything before it is read as a segment. Each segment gets
 * its own undo step, and several are folded into one.
 */
#include "tools/edit/extend.h"

#include <cmath>

#include "base/errors.h"
#include "input/operandpicks.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/undo.h"
#include "model/windows.h"
#include "ui/toolprompts.h"
#include "views/objectdraw.h"

void DoExtendTool(std::int16_t window, std::int32_t clickH, std::int32_t clickV) {
  PickList* list = gWindowRecords[window].pickList;
  const bool prepicked = list->last >= 0;
  if (!prepicked) {
    PickEntitiesFromClick(window, clickH, clickV, 0, 1, kPickSegment);
    if (gWindowRecords[window].pickList->last < 0) return;
    ShowToolPrompt(-1, -1);
    PickMoreEntities(window, 1, 2, kPickFace);
  } else {
    // Segments were picked before: the click picks the face.
    PickEntitiesFromClick(window, clickH, clickV, 0, 2, kPickFace);
  }
  list = gWindowRecords[window].pickList;
  const std::int16_t c = list->last;
  // A segment and a face make c at least 1; with less there is nothing to extend.
  if (c <= 0) {
    if (!prepicked) ClearPickList(window, list, 1);
    return;
  }
  PickList* saved = gPartitionPickList;
  // The sort is given only indexes, so the list reaches the partition routine through this global,
  // restored afterwards.
  gPartitionPickList = list;
  QuickSortRange(0, c, PartitionPickListByOrder);
  gPartitionPickList = saved;
  const PickEntry faceEntry = list->entries[c];
  ProjectModel& project = gWindowRecords[window].project;
  Plane plane{};
  bool havePlane = faceEntry.kind == kPickFace && faceEntry.object >= 0 && faceEntry.object <= *project.lastObject;
  if (havePlane) {
    const ObjectRecord* fo = &project.objects[faceEntry.object];
    havePlane = faceEntry.subEntity >= 0 && faceEntry.subEntity <= fo->lastFace &&
                OutlinePlaneChecked(fo, fo->faces[faceEntry.subEntity].firstOutline, &plane);
  }
  std::int32_t steps = 0;
  for (std::int16_t i = 0; havePlane && i < c; ++i) {
    const PickEntry e = gWindowRecords[window].pickList->entries[i];
    // Only segments that run to a next segment have an end to move.
    if (e.kind != kPickSegment || e.object < 0 || e.object > *project.lastObject) continue;
    ObjectRecord* o = &project.objects[e.object];
    if (e.subEntity < 0 || e.subEntity > o->lastSegment) continue;
    const std::int32_t next = o->segments[e.subEntity].next;
    if (next < 0) continue;
    const std::int32_t pi = o->segments[e.subEntity].startPoint, qi = o->segments[next].startPoint;
    const ModelPoint p = o->points[pi], q = o->points[qi];
    // Signed offsets from the plane, 0 on it. Only their sizes are compared, so the plane's normal
    // need not have unit length.
    const double dp = plane.a * p.x + plane.b * p.y + plane.c * p.z - plane.d;
    const double dq = plane.a * q.x + plane.b * q.y + plane.c * q.z - plane.d;
    ModelPoint x;
    if (!IntersectLineWithPlane(&plane, &p, &q, &x, dp)) {
      ShowError(kEditMessages, 32);
      continue;
    }
    RecordUndoStep(window, kStepObjectChanged, e.object);
    ++steps;
    o = &gWindowRecords[window].project.objects[e.object];
    // With offsets 5 and 2 the second end moves; a tie also moves the second. Other segments using
    // the same point index follow.
    o->points[std::fabs(dp) >= std::fabs(dq) ? qi : pi] = x;
    RedrawObjectInViews(window, e.object, 3);
  }
  if (steps > 1) RecordUndoStep(window, kStepCompound, steps);
  ClearPickList(window, gWindowRecords[window].pickList, 1);
}
