/*
 * Inserts a drawn line into the picked face as a dividing outline, a raised or sunk face, a hole
 * or an opening. InsertShapeIntoFace snaps and classifies the line, then acts by kind, and reports
 * the faces through the first pick list entry and gOtherInsertFace. Edits in place first take a
 * backup and a journal step, so that a later failure can go back. Holes in well-formed objects,
 * closed face lines over the boundary and raised faces that fail their checks go through
 * BooleanInsert, which replaces the object by its combination with an extrusion.
 */
#include "tools/generate/insertshape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/picklist.h"
#include "materials/mapping.h"
#include "model/activetool.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/heights.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/classify.h"
#include "solids/facecuts.h"
#include "solids/solidbool.h"
#include "solids/worktables.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/graphicheight.h"
#include "tools/generate/insertchecks.h"
#include "tools/generate/insertsegment.h"
#include "tools/generate/openings.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"
#include "views/planes.h"

namespace {

bool ShapePointsCoincide(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7;
}

void ShapeRemoveObject(std::int16_t window, std::int32_t index, std::int16_t erase) {
  ProjectModel& project = gWindowRecords[window].project;
  // The group node is read from the object's record, so it has to go before the object is deleted.
  RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, erase);
}

// The line's extrusion by the height, made without journalling; -1 none.
std::int32_t ShapeExtrusion(std::int16_t window, const ModelPoint* line, std::int16_t last, std::int16_t closed,
                            double height) {
  // The builder is given a copy, so the caller's line stays as it was drawn.
  std::vector<ModelPoint> copy(line, line + last + 1);
  PointPairList list{last, static_cast<std::int16_t>(last + 1), copy.data(), nullptr};
  const std::int32_t closedFlag = closed;
  const std::int32_t source = BuildShapeFromInputLine(window, &list, &closedFlag, 0);
  if (source < 0) return -1;
  const std::int32_t extrusion = BuildDerivativeObject(window, kCodeExtrusion, source, height, 0, 0, 0, 1, 1);
  // The flat source is only a step on the way and goes whether or not the extrusion could be made.
  ShapeRemoveObject(window, source, 1);
  return extrusion;
}

// Calls f(outline) for each outline of the face's ring.
template <class F>
void ForEachFaceRing(const ObjectRecord& o, std::int32_t face, F f) {
  const std::int32_t first = o.faces[face].firstOutline;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= o.lastOutline; ++g) {
    f(k);
    k = o.outlines[k].next;
    if (k == first) break;
  }
}

// The points of the face's outlines, by index, once each.
std::vector<std::int32_t> FacePointIndices(const ObjectRecord& o, std::int32_t face) {
  // Kept in the order of first meeting. The caller saves the old positions in the same order, and
  // entry i of both lists must mean the same point.
  std::vector<std::int32_t> out;
  ForEachFaceRing(o, face, [&](std::int32_t k) {
    ForEachOutlineSegment(o, k, [&](std::int32_t s) {
      const std::int32_t p = o.segments[s].startPoint;
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
      return true;
    });
  });
  return out;
}

// Whether the face's points, moved from `from` to where they are now, passed through
// or onto another face of the object: a face sunk through the solid's far side (or
// raised into a face of its own) leaves faces crossing each other, which no check of
// the outlines sees. The faces the move itself made or left (the face, its walls, the
// face around it) touch the moved points and are not looked at.
bool FaceMovedThroughTheObject(const ObjectRecord& o, const std::vector<std::int32_t>& points,
                               const std::vector<ModelPoint>& from) {
  // Compares positions, not indices, with both the old and the new places: a wall of the raised
  // face has points at both, and the face around it has the old ones.
  auto touchesTheMove = [&](std::int32_t f) {
    bool touch = false;
    ForEachFaceRing(o, f, [&](std::int32_t k) {
      ForEachOutlineSegment(o, k, [&](std::int32_t s) {
        const ModelPoint& q = o.points[o.segments[s].startPoint];
        for (std::size_t i = 0; i < points.size() && !touch; ++i)
          touch = ShapePointsCoincide(q, from[i]) || ShapePointsCoincide(q, o.points[points[i]]);
        return !touch;
      });
    });
    return touch;
  };
  constexpr double kOnPlane = 1e-7;
  // The face tests use the polygon buffers: grown here, given back here.
  const bool ownBuffers = gPolygonVertices == nullptr;
  // Frees the buffers on every way out, including the return from inside the loops.
  struct GiveBack {
    bool own;
    ~GiveBack() {
      if (own) FreePolygonBuffers();
    }
  } giveBack{ownBuffers};
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    if (o.faces[f].firstOutline < 0 || touchesTheMove(f)) continue;
    Plane plane{};
    if (!OutlinePlaneChecked(&o, o.faces[f].firstOutline, &plane)) continue;
    const double normal[3] = {plane.a, plane.b, plane.c};
    const std::int16_t axis = DominantAxis(normal);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const ModelPoint& a = from[i];
      const ModelPoint& b = o.points[points[i]];
      // The side of the plane the point was on before the move, and below the side it is on now.
      const double da = plane.a * a.x + plane.b * a.y + plane.c * a.z - plane.d;
      const double db = plane.a * b.x + plane.b * b.y + plane.c * b.z - plane.d;
      // Both positions clearly on one side mean the plane was not reached; touching it within 1e-7
      // goes on to the face test.
      if ((da > kOnPlane && db > kOnPlane) || (da < -kOnPlane && db < -kOnPlane)) continue;
      // Where the path meets the plane: from 3 to -1 it is 3 / 4, so t is 0.75. A path running
      // within the plane has no such place, and its end is tested instead.
      const double t = std::fabs(da - db) < kOnPlane ? 1.0 : da / (da - db);
      const ModelPoint x = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      // Inside, on the face's edge, or not known for want of memory: the move is not kept.
      if (PointInObjectFace(&x, &o, f, axis) != 0) return true;
    }
  }
  return false;
}

}  // namespace

// The direction comes from the window through OffsetAlongArbitraryNormal, not from the face's own
// plane. A negative distance moves back, which is how a raise is taken back; distances under 1e-5
// and face indices out of range do nothing.
void OffsetFacePoints(std::int16_t window, ObjectRecord* object, std::int32_t face, double distance) {
  if (std::fabs(distance) < 1e-5 || face < 0 || face > object->lastFace) return;
  const SegmentRecord* s = object->segments;
  const std::int32_t firstOutline = object->faces[face].firstOutline;
  std::int32_t outline = firstOutline;
  for (std::int32_t k = 0; outline >= 0 && k <= object->lastOutline; ++k) {
    const std::int32_t first = object->outlines[outline].firstSegment;
    std::int32_t current = first;
    // Bounded by the number of segments, in case the links never return to the first one.
    for (std::int32_t steps = 0; current >= 0 && steps <= object->lastSegment; ++steps) {
      OffsetAlongArbitraryNormal(window, distance, &object->points[s[current].startPoint]);
      current = s[current].next;
      if (current == first) break;
    }
    outline = object->outlines[outline].next;
    if (outline == firstOutline) break;
  }
}

// The picked face keeps its place only if its first outline holds the segment where the line
// starts and order is 0; otherwise the two change places. With either face missing there is
// nothing to exchange.
void SwapInsertFaces(const ObjectRecord* o, std::int32_t* picked, std::int32_t* other, const std::int32_t snap[2],
                     std::int16_t order) {
  if (*picked < 0 || *other < 0) return;
  bool found = false;
  ForEachOutlineSegment(*o, o->faces[*picked].firstOutline, [&](std::int32_t s) {
    found = found || s == snap[0];
    return !found;
  });
  if (!found || order) std::swap(*picked, *other);
}

// Finds the face of the result that came from one face of the tool. Lying in the same plane is not
// enough, as several faces may do so; it must also share a point with the tool face's first
// outline. The first match wins, and -1 means none.
std::int32_t FindTouchingCoplanarFace(std::int16_t window, std::int32_t result, std::int32_t tool,
                                      std::int32_t toolFace) {
  const ProjectModel& project = gWindowRecords[window].project;
  const ObjectRecord& t = project.objects[tool];
  const ObjectRecord& r = project.objects[result];
  Plane plane{};
  if (toolFace > t.lastFace || !OutlinePlaneChecked(&t, t.faces[toolFace].firstOutline, &plane)) return -1;
  std::vector<ModelPoint> toolPoints;
  ForEachOutlineSegment(t, t.faces[toolFace].firstOutline, [&](std::int32_t s) {
    toolPoints.push_back(t.points[t.segments[s].startPoint]);
    return true;
  });
  for (std::int32_t f = 0; f <= r.lastFace; ++f) {
    const std::int32_t first = r.faces[f].firstOutline;
    Plane other{};
    if (first < 0 || !OutlinePlaneChecked(&r, first, &other) || !ComparePlanes(&plane, &other)) continue;
    bool touch = false;
    for (std::int32_t k = first, g = 0; k >= 0 && g <= r.lastOutline && !touch; ++g) {
      ForEachOutlineSegment(r, k, [&](std::int32_t s) {
        for (const ModelPoint& p : toolPoints) touch = touch || ShapePointsCoincide(p, r.points[r.segments[s].startPoint]);
        return !touch;
      });
      k = r.outlines[k].next;
      if (k == first) break;
    }
    if (touch) return f;
  }
  return -1;
}

// Returns the new object's index, -1 on failure, or kInsertRefused when the reason has already
// been shown. A toolSource of 0 or more is extruded in place of the line and is used up by the
// call, even if the extrusion fails.
std::int32_t BooleanInsert(std::int16_t operation, std::int16_t window, std::int32_t object, const ModelPoint* line,
                           std::int16_t last, std::int16_t closed, std::int32_t toolSource) {
  WindowRecord& w = gWindowRecords[window];
  SpinBusyCursor(1);
  // In input mode 1 the height is not known yet, so the tool is built 1000000 high and then set by
  // dragging.
  const double height = gHeightInputMode == 1 ? 1000000.0 : gCurrentHeight;
  std::int32_t extrusion = -1;
  if (toolSource >= 0) {
    extrusion = BuildDerivativeObject(window, kCodeExtrusion, toolSource, height, 0, 0, 0, 1, 1);
    ShapeRemoveObject(window, toolSource, 1);
  } else {
    extrusion = ShapeExtrusion(window, line, last, closed, height);
  }
  if (extrusion < 0) {
    SpinBusyCursor(2);
    return -1;
  }
  double used = height;
  if (gHeightInputMode == 1) {
    // The starting height for the drag; AdjustGeneratedHeight puts the chosen height in its place.
    double dragged = 2 * (gEnclosureTopThickness + gEnclosureBaseThickness);
    // Anything but 0 ends the insertion, and the tool goes before the object has been touched.
    if (AdjustGeneratedHeight(window, extrusion, 0, 0, &dragged, gShapeObjectType) != 0) {
      ShapeRemoveObject(window, extrusion, 0);
      SpinBusyCursor(2);
      return -1;
    }
    used = dragged;
  }
  // A hole drills along the face's outward normal when its height is negative; any other
  // height leaves the tool outside the object, and the difference would change nothing.
  if (operation == 2 && !(used < 0)) {
    ShapeRemoveObject(window, extrusion, 1);
    SpinBusyCursor(2);
    ShowError(kInsertMessages, kHoleOutward);
    return kInsertRefused;
  }
  gSingleResultObject = 1;
  std::int32_t extra1 = -1, extra2 = -1;
  const std::int32_t result =
      BooleanSolidObjects(window, operation, object, extrusion, w.project.objects[object].flagsWord, &extra1, &extra2);
  // Set back at once, so that the setting holds for this one operation only.
  gSingleResultObject = 0;
  if (result >= 0) {
    // The sign of the height decides which end of the tool is looked for first: 5 gives face 1 and
    // then face 0, while -5 gives 0 and then 1.
    const std::int32_t firstFace = used > 0 ? 1 : 0, secondFace = used > 0 ? 0 : 1;
    // Has to happen while the tool still exists, because its faces are what the result is compared
    // with.
    std::int32_t a = FindTouchingCoplanarFace(window, result, extrusion, firstFace);
    std::int32_t b = FindTouchingCoplanarFace(window, result, extrusion, secondFace);
    // One face found serves as both; with neither found the pick list is cleared, since its face
    // index belongs to the old object.
    if (b < 0) b = a;
    if (a < 0) a = b;
    if (a < 0) {
      ClearPickList(window, w.pickList, 1);
    } else {
      if (w.pickList->last >= 0) {
        w.pickList->entries[0].object = result;
        w.pickList->entries[0].subEntity = a;
      }
      gOtherInsertFace = b;
    }
  }
  ShapeRemoveObject(window, extrusion, 1);
  if (result < 0) {
    SpinBusyCursor(2);
    return -1;
  }
  // The old object is journalled before its removal, while there is still something to record, and
  // the step is counted for the compound step made later.
  RecordUndoStep(window, kStepObjectRemoved, object);
  ++gUndoStepCount;
  ShapeRemoveObject(window, object, 1);
  DrawNewObjectInViews(window, result);
  SpinBusyCursor(2);
  return result;
}

std::int32_t InsertShapeIntoFace(std::int16_t window, ModelPoint* line, std::int16_t last, std::int16_t closed,
                                 std::int16_t faceKind, std::int16_t wellFormed, std::int16_t kind,
                                 std::int16_t prepicked) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) return -1;
  const std::int32_t object = w.pickList->entries[0].object;
  // Kept for the whole call, as a failure later puts this face back into the pick list.
  const std::int32_t startFace = w.pickList->entries[0].subEntity;
  ObjectRecord* o = &w.project.objects[object];
  if (InsertDeclinedForControls(o)) return -1;
  const std::int32_t firstOutline = o->faces[startFace].firstOutline;
  Plane plane{};
  std::int16_t axis = kPlaneXY;
  if (OutlinePlaneChecked(o, firstOutline, &plane)) {
    if (!FaceWithinPlaneWide(o, startFace, &plane)) {
      ShowError(kInsertMessages, 6);
      return -1;
    }
    const double normal[3] = {plane.a, plane.b, plane.c};
    axis = DominantAxis(normal);
  }
  // A click without a line only exchanges the picked face and the other face: with 4 picked and 9
  // as the other, 9 becomes picked and 4 the other, and the next click turns them back.
  if (last < 1 || ShapePointsCoincide(line[0], line[1])) {
    if (gOtherInsertFace >= 0 && gOtherInsertFace <= o->lastFace) w.pickList->entries[0].subEntity = gOtherInsertFace;
    gOtherInsertFace = startFace;
    return object;
  }
  const std::int32_t mark = InsertJournalMark(window);
  const double tolerance = InsertSnapTolerance(window);
  std::int32_t snapKinds[2] = {kSnapNone, kSnapNone}, snapSegments[2] = {-1, -1};
  bool snapped = false;
  // Only an open line has ends to snap, and they are written back into the line. A closed line
  // instead loses trailing repeats of its first point, as long as more than three points remain.
  if (!closed) {
    for (int e = 0; e < 2; ++e) {
      ModelPoint& p = line[e ? last : 0];
      ModelPoint at{};
      // A vertex is tried before an edge; near a corner both would match, and the corner should
      // win.
      if (SnapToFacePoint(o, startFace, &p, axis, &snapSegments[e], &snapKinds[e], &at, tolerance) ||
          SnapToFaceSegment(o, startFace, &p, axis, &snapSegments[e], &snapKinds[e], &at, tolerance)) {
        p = at;
        snapped = true;
      }
    }
  } else {
    while (last >= 3 && ShapePointsCoincide(line[last], line[0])) --last;
  }
  // An open line that touches no boundary could not divide a closed outline.
  if (faceKind != 0 && !closed && !snapped && (kind == kInsertOutline || kind == kInsertFace)) {
    ShowError(kInsertMessages, 7);
    return -1;
  }
  if (!wellFormed && faceKind == 0 && closed) {
    ShowError(kInsertMessages, 8);
    return -1;
  }
  if (!AllocPolygonBuffers()) return -1;
  const std::int16_t result = ClassifyInputLine(o, startFace, axis, line, last, snapKinds, closed,
                                                faceKind != 0 ? 1 : 0, tolerance);
  FreePolygonBuffers();
  // The result codes double as message numbers, so the reason can be shown directly.
  if (result == kLineSelfCrossing || result == kLineOutside || result == kLineSegmentOutside) {
    ShowError(kInsertMessages, result);
    return -1;
  }
  if (result == kLineBufferFull) return -1;
  // An open line may not cross the boundary for any kind. For a closed line each kind decides for
  // itself below.
  if (result == kLineCrossing && !closed) {
    ShowError(kInsertMessages, 15);
    return -1;
  }
  // From the first journal step on, a failure puts the object and the journal back.
  auto fail = [&](std::int16_t message) -> std::int32_t {
    RestoreObjectBackup(&w.project.objects[object]);
    DropInsertSteps(window, mark);
    // The pick may have moved to a new face or object by now, so the original pair is written
    // back.
    if (w.pickList->last >= 0) {
      w.pickList->entries[0].object = object;
      w.pickList->entries[0].subEntity = startFace;
    }
    // Message 0 stays silent.
    if (message) ShowError(kInsertMessages, message);
    return -1;
  };
  // The object's backup comes first: without it a failure later could not put the object
  // back, so the insertion stops there, nothing changed, with the memory alert once.
  auto backedUp = [&] {
    const std::uint32_t told = gMemoryAlertsShown;
    if (SaveObjectBackup(&w.project.objects[object]) == 1) return true;
    // An unchanged count means the backup did not raise the alert itself, so it is raised here.
    if (gMemoryAlertsShown == told) ReportMemoryError(-1, -1);
    return false;
  };
  // The order matters: backup, then the step, and only then are the blocks freed. The selection
  // goes into the step just recorded and so follows it. On false nothing has been journalled.
  auto journalPicked = [&] {
    if (!backedUp()) return false;
    RecordUndoStep(window, kStepPickedChanged, 0);
    ++gUndoStepCount;
    FreeObjectBlocks(&w.project.objects[object], kBlockAll);
    if (prepicked) RecordSelectionIntoLastStep(window);
    return true;
  };
  auto closeBoolean = [&](std::int32_t made) {
    // Several steps are bound together, so that one Undo takes back the whole operation: after
    // three steps a compound step of 3 is added. The selection below then goes into that last
    // step.
    if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
    gUndoStepCount = 0;
    if (prepicked) RecordSelectionIntoLastStep(window);
    return made;
  };
  std::int32_t picked = startFace, other = -1;
  std::int16_t order = 0;
  switch (kind) {
    case kInsertOutline: {
      if (result == kLineCrossing) {
        ShowError(kInsertMessages, 16);
        return -1;
      }
      // A closed line has no snapped end: on an open surface it is refused as well.
      if ((!wellFormed || faceKind == 0) && !snapped) {
        ShowError(kInsertMessages, 10);
        return -1;
      }
      if (!journalPicked()) return -1;
      o = &w.project.objects[object];
      if (faceKind == 0) {
        // A line into an open outline must start or finish at one of its free ends.
        if (snapKinds[0] >= 0 && snapKinds[1] >= 0) return fail(26);
        std::int32_t made = -1;
        if (!SpliceLineIntoOpenOutline(window, object, snapSegments, snapKinds, line, last)) return fail(0);
        if (!MakeFacesOfLooseLoops(&w.project.objects[object], &made)) return fail(0);
        o = &w.project.objects[object];
        // True for an open chain with just one edge: a first segment without a predecessor,
        // followed by one without a successor. Such a chain bounds no area worth picking.
        auto singleSegment = [&](std::int32_t f) {
          const std::int32_t s = o->outlines[o->faces[f].firstOutline].firstSegment;
          return o->segments[s].previous < 0 && o->segments[s].next >= 0 && o->segments[o->segments[s].next].next < 0;
        };
        // Every insertion sets the other face, also when the pick stays where it was.
        const std::int32_t chosen = made >= 0 && !singleSegment(made) ? made : startFace;
        w.pickList->entries[0].subEntity = chosen;
        // No other face is offered when the start face is down to a single edge or is itself the
        // chosen one.
        gOtherInsertFace = singleSegment(startFace) || startFace == chosen ? -1 : startFace;
        // This way out does not pass InsertFinishObject, so the backup is let go here.
        DiscardObjectBackup();
        return object;
      }
      if (!SpliceCutLine(window, object, snapSegments, snapKinds, line, last, closed, &order)) return fail(0);
      if (!RegroupFaceLoops(window, object, &picked, &other, axis, closed)) return fail(0);
      // Regrouping fills picked and other in its own order; this settles which of them stays
      // selected.
      SwapInsertFaces(&w.project.objects[object], &picked, &other, snapSegments, order);
      break;
    }
    case kInsertFace: {
      if (!wellFormed || faceKind == 0) {
        ShowError(kInsertMessages, 4);
        return -1;
      }
      if (result == kLineCrossing) {
        // A closed line over the boundary lies partly off the face and cannot be spliced into it,
        // so its extrusion is united with the object (operation 0).
        const std::int32_t made = BooleanInsert(0, window, object, line, last, closed, -1);
        if (made < 0) return fail(17);
        DiscardObjectBackup();
        return closeBoolean(made);
      }
      if (!journalPicked()) return -1;
      // The first and last segments of the two runs the double cut makes; the walls are built
      // between them.
      std::int32_t firsts[2], lasts[2];
      if (!SpliceDoubleCutLine(window, object, snapSegments, snapKinds, line, last, closed, &order, firsts, lasts))
        return fail(0);
      // An open line's walls go in before compaction renumbers the chains.
      if (!closed && !ConnectRunsWithQuads(&w.project.objects[object], 0, firsts, lasts)) return fail(0);
      if (!RegroupFaceLoops(window, object, &picked, &other, axis, closed)) return fail(0);
      o = &w.project.objects[object];
      if (closed) {
        // Compaction renumbered the records: the chains are found again by their points.
        std::int32_t outlineOne = -1, outlineTwo = -1;
        for (std::int32_t k = 0; k <= o->lastOutline; ++k) {
          if (o->outlines[k].firstSegment < 0) continue;
          // The chain on the newly made face. Its partner is then the outline that passes the same
          // points in the opposite direction.
          if (o->outlines[k].face == other) outlineOne = k;
        }
        for (std::int32_t k = 0; k <= o->lastOutline && outlineOne >= 0; ++k)
          if (k != outlineOne && o->outlines[k].firstSegment >= 0 && OutlinesCoincideReversed(o, outlineOne, k))
            outlineTwo = k;
        if (outlineOne < 0 || outlineTwo < 0) return fail(0);
        std::int32_t f[2], l[2];
        f[0] = o->outlines[outlineOne].firstSegment;
        // In a closed ring the segment before the first is the last.
        l[0] = o->segments[f[0]].previous;
        // Chain two starts at the point facing chain one's first.
        const ModelPoint& head = o->points[o->segments[f[0]].startPoint];
        f[1] = -1;
        ForEachOutlineSegment(*o, outlineTwo, [&](std::int32_t s) {
          if (ShapePointsCoincide(o->points[o->segments[s].startPoint], head)) f[1] = s;
          return f[1] < 0;
        });
        if (f[1] < 0) return fail(0);
        l[1] = o->segments[f[1]].previous;
        if (!ConnectRunsWithQuads(o, closed, f, l)) return fail(0);
      }
      o = &w.project.objects[object];
      // The new face is the one to be raised and selected; the face it was cut from becomes the
      // other.
      picked = other;
      other = startFace;
      const std::vector<std::int32_t> moved = FacePointIndices(*o, picked);
      std::vector<ModelPoint> from;
      // The old positions must be saved before the move overwrites them, as the test below follows
      // each point from old to new.
      for (std::int32_t p : moved) from.push_back(o->points[p]);
      OffsetFacePoints(window, o, picked, gCurrentHeight);
      // The second test reads the outlines as the first left them, and runs only if those were
      // sound.
      if (!CheckRaisedInsertion(o) || FaceMovedThroughTheObject(*o, moved, from)) {
        // Lowered again, so that the shape taken from this face lies in the original plane.
        OffsetFacePoints(window, o, picked, -gCurrentHeight);
        std::int16_t sign = 1;
        std::int32_t* names = w.objectNameCounter;
        const std::int32_t namesBefore = names ? *names : 0;
        // Built before the backup is restored, because restoring removes the face it is taken
        // from.
        const std::int32_t source = BuildSourceShape(window, object, kSourceFace, picked, kCodeSurface2D, &sign, 1);
        // The scratch shape's default name is never seen: its number goes back, so that the
        // insertion's steps keep the counter as it was and Undo puts it back there.
        if (names) *names = namesBefore;
        if (source < 0) return fail(0);
        RestoreObjectBackup(&w.project.objects[object]);
        w.pickList->entries[0].subEntity = startFace;
        // The edit in place is withdrawn completely here, and BooleanInsert records steps of its
        // own.
        DropInsertSteps(window, mark);
        // A face sunk into the solid takes the solid away where it went (a union with
        // the tool would add what lies beyond the far side instead).
        const std::int16_t operation = gHeightInputMode != 1 && gCurrentHeight < 0 ? 2 : 0;
        const std::int32_t made = BooleanInsert(operation, window, object, line, last, closed, source);
        // The object, the journal and the pick were put back above, so this does not go through
        // fail.
        if (made < 0) {
          ShowError(kInsertMessages, 17);
          return -1;
        }
        return closeBoolean(made);
      }
      if (gHeightInputMode == 1) {
        // The raise so far was a trial with the current height. The face goes back, a temporary
        // extrusion is dragged in its place, and the face then moves by the dragged distance.
        OffsetFacePoints(window, o, picked, -gCurrentHeight);
        const std::int32_t extrusion = ShapeExtrusion(window, line, last, closed, 1000000.0);
        if (extrusion < 0) return fail(0);
        double dragged = 2 * (gEnclosureTopThickness + gEnclosureBaseThickness);
        const std::int16_t cancelled = AdjustGeneratedHeight(window, extrusion, 0, 0, &dragged, kCodeExtrusion);
        // The extrusion only served the dragging, so it goes whether or not the drag was
        // cancelled.
        ShapeRemoveObject(window, extrusion, 0);
        if (cancelled != 0) return fail(0);
        OffsetFacePoints(window, &w.project.objects[object], picked, dragged);
      }
      break;
    }
    default: {
      if (faceKind == 0) {
        ShowError(kInsertMessages, 5);
        return -1;
      }
      // Holes and openings need a complete outline, so an open line ends here for both.
      if (!closed) {
        ShowError(kInsertMessages, 18);
        return -1;
      }
      if (kind == kInsertHole) {
        if (result == kLineCrossing && !wellFormed) {
          ShowError(kInsertMessages, 19);
          return -1;
        }
        // In a well-formed object the hole is cut through the body by a difference (operation 2),
        // whether the line lies inside the face or crosses its edge. Otherwise the face merely
        // gets one more outline.
        if (wellFormed) {
          const std::int32_t made = BooleanInsert(2, window, object, line, last, closed, -1);
          // A refused hole has already shown its message, so it passes 0; other failures show 20.
          if (made < 0) return fail(made == kInsertRefused ? 0 : 20);
          DiscardObjectBackup();
          return closeBoolean(made);
        }
        if (!journalPicked()) return -1;
        if (!AddHoleOutline(window, object, startFace, line, last, axis)) return fail(0);
        DiscardObjectBackup();
        return object;
      }
      if (result == kLineCrossing) {
        ShowError(kInsertMessages, 16);
        return -1;
      }
      // As with the other edits in place, the backup comes before the step, so a failure here
      // leaves the journal alone.
      if (!backedUp()) return -1;
      RecordUndoStep(window, kStepObjectChanged, object);
      ++gUndoStepCount;
      FreeObjectBlocks(&w.project.objects[object], kBlockAll);
      if (prepicked) RecordSelectionIntoLastStep(window);
      std::vector<ModelPoint> shape(line, line + last + 1);
      std::int32_t opposite = -1;
      if (!InsertOpening(window, &w.project.objects[object], shape, startFace, &opposite)) return fail(0);
      // The pick stays on the start face; the face InsertOpening reports becomes the one a plain
      // click changes to.
      gOtherInsertFace = opposite;
      DiscardObjectBackup();
      return object;
    }
  }
  // Reached by the outline cut in a closed face and by the face raised in place; the other ways
  // out have set the faces and let the backup go themselves.
  gOtherInsertFace = other;
  w.pickList->entries[0].subEntity = picked;
  // Last of all, because success gives up the backup. On failure it is still held, and fail
  // restores the object and the pick.
  if (!InsertFinishObject(&w.project.objects[object], wellFormed != 0)) return fail(25);
  return object;
}
