/*
 * Moves the points of the picked entities object by object. Consecutive pick entries of one object
 * share a DisturbObjectState, whose per-point flags keep a corner that several picked segments or
 * faces have in common from moving twice. When the object changes, the previous one is finished
 * first (normals freed, faces re-triangulated if asked, views redrawn); then the new one gets its
 * origin, normals and undo step before any of its points move. Several steps end up folded into
 * one compound step.
 */
#include "tools/edit/disturb.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "base/errors.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/picklist.h"
#include "input/shapeinput.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/triangulate.h"
#include "solids/weld.h"
#include "toolbox/memory.h"
#include "tools/options/deformoptions.h"
#include "tools/options/modelingdialogs.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace {

constexpr double kDisturbTwoPi = 6.283185307179586;

// object is -1 while none is open. flags has one byte per point: 1 still to move, 0 moved. normals
// is owned here, and origin is in plane coordinates.
struct DisturbObjectState {
  std::int32_t object = -1;
  std::vector<std::uint8_t> flags;
  double* normals = nullptr;
  ModelPoint origin{0, 0, 0};
};

// Re-triangulates the faces that moved; on failure the object comes back from its step.
std::int16_t TriangulateDisturbedFaces(std::int16_t window, std::int32_t objectIndex, const std::vector<std::uint8_t>& flags) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[objectIndex];
  // A mask is needed only if some point stayed put; with every flag cleared a null mask is passed
  // instead.
  bool all = true;
  for (std::uint8_t f : flags)
    if (f) all = false;
  std::vector<std::uint8_t> mask;
  if (!all) {
    mask.assign(static_cast<std::size_t>(o.lastFace + 1), 0);
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const SegmentRecord& g = o.segments[s];
      // A cleared flag means the point moved, so its segment's face is marked. Testing start
      // points is enough, because each corner of a closed outline starts one of its segments:
      // moving one corner of a cube with shared points marks 3 of the 6 faces.
      if (g.startPoint < 0 || g.outline < 0 || flags[static_cast<std::size_t>(g.startPoint)]) continue;
      const std::int32_t face = o.outlines[g.outline].face;
      if (face >= 0 && face <= o.lastFace) mask[static_cast<std::size_t>(face)] = 1;
    }
  }
  if (TriangulateObject(window, objectIndex, 1, gTriangulationMethod, all ? nullptr : mask.data())) return 0;
  UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
  RefreshUndoMenuText(window);
  // The undone move must not stay available to redo, and its step must leave the count, or the
  // compound step would claim one step too many.
  ClearRedoJournal();
  --gUndoStepCount;
  return static_cast<std::int16_t>(0x8000);
}

// Frees the normals and redraws; 0, or the triangulation's failure.
std::int16_t FinishDisturbedObject(std::int16_t window, DisturbObjectState* state) {
  if (state->object < 0) return 0;
  if (state->normals) DisposePtr(reinterpret_cast<Ptr>(state->normals));
  // Nulled because the tool disposes of any normals left in the state at its end.
  state->normals = nullptr;
  std::int16_t result = 0;
  if (gDeformTriangulate) {
    result = TriangulateDisturbedFaces(window, state->object, state->flags);
    if (result == 0) RedrawObjectInViews(window, state->object, 2);
  } else {
    RedrawObjectInViews(window, state->object, 3);
  }
  state->object = -1;
  return result;
}

}  // namespace

void DisturbPoint(ObjectRecord* object, std::int32_t point, bool wave, bool alongNormals, const ModelPoint& origin,
                  const double* normals, const ReferencePlane* plane, std::uint8_t* flags) {
  if (!flags[point]) return;
  // The flag goes down before the mode is looked at, so the point counts as visited even when a
  // wave of no width leaves it in place.
  flags[point] = 0;
  ModelPoint& p = object->points[point];
  if (wave) {
    // A wave of no width has no shape: nothing moves.
    if (!(gWaveWidth > 0)) return;
    WorldToPlane(plane, &p, false);
    // Circular waves spread by distance in the plane's xy; straight ones use the signed x offset,
    // so their crests run parallel to the plane's y axis.
    const double d = gWaveCircular ? std::hypot(p.x - origin.x, p.y - origin.y) : p.x - origin.x;
    const double angle = d / gWaveWidth * kDisturbTwoPi;
    const double c = gWaveCosine ? std::cos(angle) : std::sin(angle);
    // Half the height goes each way from rest. With width 10, height 4 and a sine wave, a point
    // 2.5 from the origin has angle pi/2 and rises 2; one at 7.5 sinks 2.
    p.z += gWaveHeight * 0.5 * (gWaveInverse ? -c : c);
    PlaneToWorld(plane, &p);
    return;
  }
  if (alongNormals) {
    // One random amount scales the whole normal. Range 3 belongs to this mode; ranges 0 to 2 are
    // for the plane's axes.
    const double v = RandomBetween(gDisturbMin[3], gDisturbMax[3]);
    const double* n = normals + 3 * point;
    p.x += v * n[0], p.y += v * n[1], p.z += v * n[2];
    return;
  }
  WorldToPlane(plane, &p, false);
  if (gDisturbAxes[0]) p.x += RandomBetween(gDisturbMin[0], gDisturbMax[0]);
  if (gDisturbAxes[1]) p.y += RandomBetween(gDisturbMin[1], gDisturbMax[1]);
  if (gDisturbAxes[2]) p.z += RandomBetween(gDisturbMin[2], gDisturbMax[2]);
  PlaneToWorld(plane, &p);
}

std::int16_t DoDisturbPointsTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  bool picked = false;
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    // Any current level other than 5 picks as level 4 here. Picks made by this click are cleared
    // at the end, while a list made beforehand is kept.
    const std::int16_t level = gCurrentPickLevel == 5 ? 5 : 4;
    PickEntityAtPoint(window, level, &local, 0);
    if (w.pickList->last < 0) return 0;
    picked = true;
  }
  gUndoStepCount = 0;
  const bool wave = gDisturbWave != 0;
  const bool normals = !wave && gDisturbAlongNormals;
  const ReferencePlane* plane = GetInputPlane(window);
  ModelPoint clickOrigin{0, 0, 0};
  if (wave && !gWaveThroughCentroid) {
    const std::int16_t code = w.activePlane;
    // Plane codes from 4 up are tracked as the code 4 lower (6 as 2) and put back afterwards; the
    // view matrices are rebuilt after each change to agree with the code.
    if (code >= 4) {
      w.activePlane = static_cast<std::int16_t>(code - 4);
      BuildViewMatrices(&w);
    }
    TrackCursorPoint(window, h, v, 0, nullptr, nullptr, &clickOrigin);
    if (code >= 4) {
      w.activePlane = code;
      BuildViewMatrices(&w);
    }
    WorldToPlane(plane, &clickOrigin, false);
  }
  DisturbObjectState state;
  std::set<std::int32_t> declined;
  std::int16_t failed = 0;
  bool stopped = false;
  for (std::int16_t i = 0; i <= w.pickList->last && !stopped; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object < 0 || declined.count(e.object)) continue;
    if (e.object != state.object) {
      // The previous object is finished before anything is asked of this one.
      failed = FinishDisturbedObject(window, &state);
      if (failed) break;
      ObjectRecord* o = &w.project.objects[e.object];
      if (HasObjectBlocks(o, kBlockAll) && AskKeepDubiousResult(14) != 1) {
        // Remembered so that the question is not asked again for each further entry of the same
        // object.
        declined.insert(e.object);
        continue;
      }
      state.object = e.object;
      state.flags.assign(static_cast<std::size_t>(o->lastPoint + 1), 1);
      state.origin = clickOrigin;
      if (wave && gWaveThroughCentroid) {
        ModelPoint mean{0, 0, 0};
        // The centroid is taken over all the object's points, not just the picked ones, so each
        // object has a wave origin of its own.
        for (std::int32_t p = 0; p <= o->lastPoint; ++p)
          mean.x += o->points[p].x, mean.y += o->points[p].y, mean.z += o->points[p].z;
        if (o->lastPoint >= 0) {
          const double n = o->lastPoint + 1.0;
          mean = {mean.x / n, mean.y / n, mean.z / n};
        }
        WorldToPlane(plane, &mean, false);
        state.origin = mean;
      }
      // Computed before any point moves, so that every point follows the undisturbed shape.
      if (normals) {
        double* faceNormals = ComputeFaceNormals(o);
        if (!faceNormals) {
          ReportMemoryError(710, 3);
          // No step has been recorded for this object yet, so it must not reach
          // FinishDisturbedObject, whose failure path undoes the last step.
          state.object = -1;
          break;
        }
        state.normals = ComputePointNormals(o, faceNormals);
        DisposePtr(reinterpret_cast<Ptr>(faceNormals));
        if (!state.normals) {
          ReportMemoryError(710, 2);
          state.object = -1;
          break;
        }
      }
      // Coordinates alone suffice only if the triangulation stays and there are no blocks to free.
      // The step has to come before both the freeing and the moves.
      const bool whole = gDeformTriangulate || HasObjectBlocks(o, kBlockAll);
      RecordUndoStep(window, whole ? kStepObjectChanged : kStepCoordinates, e.object);
      ++gUndoStepCount;
      FreeObjectBlocks(&w.project.objects[e.object], kBlockAll);
    }
    ObjectRecord* o = &w.project.objects[e.object];
    std::uint8_t* flags = state.flags.data();
    auto move = [&](std::int32_t point) {
      if (point >= 0 && point <= o->lastPoint) DisturbPoint(o, point, wave, normals, state.origin, state.normals, plane, flags);
    };
    auto outline = [&](std::int32_t k) {
      const std::int32_t first = o->outlines[k].firstSegment;
      // Ends back at the first segment, at a negative link, or after lastSegment + 1 steps, so a
      // broken ring cannot loop forever.
      for (std::int32_t s = first, n = 0; s >= 0 && n <= o->lastSegment; ++n) {
        move(o->segments[s].startPoint);
        s = o->segments[s].next;
        if (s == first) break;
      }
    };
    switch (e.kind) {
      case kPickPoint:
        move(e.subEntity);
        break;
      case kPickSegment: {
        const SegmentRecord& s = o->segments[e.subEntity];
        move(s.startPoint);
        // A segment's end is the start of the next one; without a next, only its start moves.
        if (s.next >= 0) move(o->segments[s.next].startPoint);
        break;
      }
      case kPickOutline:
        outline(e.subEntity);
        break;
      case kPickFace: {
        const std::int32_t first = o->faces[e.subEntity].firstOutline;
        for (std::int32_t k = first, n = 0; k >= 0 && n <= o->lastOutline; ++n) {
          outline(k);
          k = o->outlines[k].next;
          if (k == first) break;
        }
        break;
      }
      case kPickObject:
      case kPickAreaObject:
        for (std::int32_t p = 0; p <= o->lastPoint; ++p) move(p);
        break;
      default:
        break;
    }
  }
  // The loop finishes an object only on reaching another, so the last one is finished here.
  if (!failed) failed = FinishDisturbedObject(window, &state);
  if (state.normals) DisposePtr(reinterpret_cast<Ptr>(state.normals));
  if (gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
  if (picked) ClearPickList(window, w.pickList, 1);
  return failed ? 0 : 1;
}
