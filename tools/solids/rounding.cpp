/*
 * Rounds the corners and edges of solid objects, either in place or on a copy that keeps its
 * values for later editing. Both ways hang a record on the object with a copy of its unrounded
 * shape, and marks on that shape's points and segments name the items that hold radius and point
 * count. Plain rounding marks the picks with one shared item and frees the record afterwards;
 * controlled rounding lets a dialog set the marks. BuildRoundedObject turns the marks into
 * geometry for controlled rounding and the plain edge methods, while the plain point method calls
 * RoundVertex directly.
 */
#include "tools/solids/rounding.h"

#include <algorithm>
#include <vector>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/compaction.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/fillets.h"
#include "solids/roundcorners.h"
#include "solids/roundrecord.h"
#include "solids/roundvertex.h"
#include "tools/edit/objectcopy.h"
#include "tools/generate/derivativetool.h"
#include "tools/solids/roundingdialogs.h"
#include "tools/solids/roundstitchtool.h"

namespace {

constexpr std::int16_t kRoundingQuestions = 142;
constexpr std::int16_t kAskNonPlanar = 6;
constexpr std::int16_t kRoundOpenSurface = 5;
constexpr std::int16_t kRoundGroupPicked = 8;
constexpr std::int16_t kRoundHolePicked = 9;
constexpr std::int16_t kRoundPointsFailed = 23;
constexpr std::int16_t kRoundingIncomplete = 1;
constexpr std::int16_t kRoundImproperEntity = 33;
constexpr std::int32_t kRoundingPreviewDialog = 2983;

// Tells whether the surface is closed: one segment in use without a mate is enough to refuse the
// object. Slots with a negative startPoint hold no segment and are passed over.
bool RoundingEveryMated(const ObjectRecord* o) {
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].startPoint >= 0 && o->segments[s].mate < 0) return false;
  return true;
}

// Calls f(segment) for each segment of an outline, or of every outline of a face, in ring order.
template <class F>
void RoundingWalkOutline(const ObjectRecord* o, std::int32_t outline, F f) {
  // The callback given to ForEachOutlineSegment returns true each time, so f sees the whole ring
  // and cannot stop the walk early.
  ForEachOutlineSegment(*o, outline, [&f](std::int32_t s) {
    f(s);
    return true;
  });
}
template <class F>
void RoundingWalkFace(const ObjectRecord* o, std::int32_t face, F f) {
  // The outline numbers are gathered before the first call of f, so the walk works from its own
  // list.
  std::vector<std::int32_t> outlines;
  RoundingFaceOutlines(o, face, &outlines);
  for (std::int32_t k : outlines) RoundingWalkOutline(o, k, f);
}

// Marks what the window's pick list holds of the object: points (entry 0 of the
// point items) and edges (item 0), by the method's table.
void MarkPickedEntities(std::int16_t window, ObjectRecord* object, std::int32_t index, bool points, bool edges,
                        bool negativeLinksOnly) {
  PickList* list = gWindowRecords[window].pickList;
  RoundingRecord* r = object->rounding;
  const ObjectRecord* shape = r->shape;
  // Used for whole outlines, faces and objects. With points alone it marks both ends of a segment;
  // with edges as well it marks just the start, because the end is the start of the next segment,
  // which the same walk also visits.
  auto markSegment = [&](std::int32_t s) {
    if (s < 0 || s > shape->lastSegment) return;
    if (edges) MarkRoundedEdge(object, s, 0);
    if (points) {
      r->pointItems[shape->segments[s].startPoint] = 0;
      const std::int32_t n = shape->segments[s].next;
      if (n >= 0 && !edges) r->pointItems[shape->segments[n].startPoint] = 0;
    }
  };
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    // Groups and holes are reported and skipped one by one, before the object test, so the message
    // appears whichever object is being rounded and the remaining entries still count.
    if (e.kind == kPickGroup) {
      ShowError(kRoundingErrors, kRoundGroupPicked);
      continue;
    }
    if (e.kind == kPickHole) {
      ShowError(kRoundingErrors, points && !edges ? kRoundHolePicked : kRoundGroupPicked);
      continue;
    }
    // Picks on other objects are ignored without a message, since one call rounds a single object.
    if (e.object != index || e.kind > kPickHole) continue;
    // The point method asks for this filter, so it uses just the entries whose link is negative;
    // the edge methods take both sorts.
    if (negativeLinksOnly && e.link >= 0) continue;
    switch (e.kind) {
      case kPickPoint:
        if (e.subEntity < 0 || e.subEntity > shape->lastPoint) break;
        if (points) r->pointItems[e.subEntity] = 0;
        // A point has no list of its edges, so the whole segment table is searched for segments
        // that start at it, and each one found is marked.
        if (edges)
          for (std::int32_t s = 0; s <= shape->lastSegment; ++s)
            if (shape->segments[s].startPoint == e.subEntity) MarkRoundedEdge(object, s, 0);
        break;
      case kPickSegment: {
        const std::int32_t s = e.subEntity;
        if (s < 0 || s > shape->lastSegment) break;
        if (edges) MarkRoundedEdge(object, s, 0);
        if (points) {
          r->pointItems[shape->segments[s].startPoint] = 0;
          // Unlike a walk round an outline, a single picked segment has no following visit to mark
          // its far end, so that point is marked here even when edges are marked too.
          const std::int32_t n = shape->segments[s].next;
          if (n >= 0) r->pointItems[shape->segments[n].startPoint] = 0;
        }
        break;
      }
      case kPickOutline:
        RoundingWalkOutline(shape, e.subEntity, markSegment);
        break;
      case kPickFace:
        RoundingWalkFace(shape, e.subEntity, markSegment);
        break;
      case kPickObject:
      case kPickAreaObject:
        // A picked object is taken apart into its faces, and these into outlines, so each of its
        // segments goes through the same marking as a single outline.
        for (std::int32_t f = 0; f <= shape->lastFace; ++f) RoundingWalkFace(shape, f, markSegment);
        break;
      default:
        break;
    }
  }
}

// Shared by the edge method and the edge-and-point method, which differ just in whether points are
// marked. Sizes are checked before any geometry changes, so a refusal only has to give the undo
// step back here; the caller restores the object.
std::int16_t RoundEdgeMethod(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object, std::int32_t index,
                             bool points) {
  (void)unrounded;
  MarkPickedEntities(window, object, index, points, true, false);
  if (!CheckRoundingSizes(window, object, 0, -1)) {
    DiscardLastUndoStep(window);
    return 0;
  }
  return BuildRoundedObject(window, object, index, 0);
}

// Acts for plain rounding only, where mode is 0 and the caller has taken both a backup and an undo
// step. In the preview and final modes the object belongs to the controlled path, which does its
// own clearing up.
void RoundingRestoreFailed(std::int16_t window, ObjectRecord* object, std::int16_t mode) {
  if (mode != 0) return;
  RestoreObjectBackup(object);
  DiscardLastUndoStep(window);
  SpinBusyCursor(2);
}

}  // namespace

// The plane comes from the first outline of each face, and the whole face is then measured against
// it. Faces without an outline are skipped, and the first one that strays ends the test with 0.
std::int16_t FacesArePlanar(std::int16_t, const ObjectRecord* object) {
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    if (object->faces[f].firstOutline < 0) continue;
    Plane plane{};
    OutlinePlane(object, object->faces[f].firstOutline, &plane);
    if (!FaceWithinPlaneNarrow(object, f, &plane)) return 0;
  }
  return 1;
}

std::int16_t RoundPickedPoints(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object, std::int32_t index) {
  RoundingRecord* r = object->rounding;
  // The density is 1 for a bevel, 2 normally and 3 with high density; a bevel overrides the high
  // density option.
  const std::int16_t density =
      r->options[kRoundBevel] ? 1 : static_cast<std::int16_t>(2 + (r->options[kRoundHighDensity] ? 1 : 0));
  gRoundingFlags.bevel = r->options[kRoundBevel];
  gRoundingFlags.adjust = r->options[kRoundAdjust];
  gRoundingFlags.density = density;
  MarkPickedEntities(window, object, index, true, false, true);
  // The highest marked point has to be known beforehand, because RoundVertex is told which call is
  // the last one.
  std::int32_t last = -1;
  for (std::int32_t p = 0; p <= unrounded->lastPoint; ++p)
    if (r->pointItems[p] != -1) last = p;
  if (last < 0) {
    ShowError(kRoundingErrors, kRoundPointsFailed);
    DiscardLastUndoStep(window);
    return 0;
  }
  std::int32_t failed = 0, done = 0;
  // The loop addresses points by their numbers from before the rounding, so nothing may renumber
  // them until the last marked point has been handled.
  for (std::int32_t p = 0; p <= last; ++p) {
    if (r->pointItems[p] == -1) continue;
    const std::int16_t ok = RoundVertex(window, object, index, p, nullptr, p == last ? 1 : 0, density, 0, 0);
    (ok ? done : failed) += 1;
    // When the last call fails, the closing compaction is done here instead, so that what the
    // earlier successful calls left behind is still packed.
    if (!ok && p == last) CompactObjectTopology(object);
  }
  // Partial success counts as success: with three marked points and one failure the message is
  // shown, but the undo step stays and the result is 1. Only when no point could be rounded is the
  // step dropped and 0 returned.
  if (failed) {
    if (!done) DiscardLastUndoStep(window);
    ShowError(kRoundingErrors, kRoundPointsFailed);
  }
  return !failed || done ? 1 : 0;
}

std::int16_t RoundPickedEdges(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object, std::int32_t index) {
  return RoundEdgeMethod(window, unrounded, object, index, false);
}

std::int16_t RoundPickedEdgesAndPoints(std::int16_t window, ObjectRecord* unrounded, ObjectRecord* object,
                                       std::int32_t index) {
  return RoundEdgeMethod(window, unrounded, object, index, true);
}

// Works from the record's shape, whose segments hold their item number in ring, or a negative
// value when unrounded. Edges are built first, which renumbers the points, and marked corner
// points are rounded afterwards. On failure, mode 0 puts the object and its undo step back; in the
// other modes the half-built object is left to the caller.
std::int16_t BuildRoundedObject(std::int16_t window, ObjectRecord* object, std::int32_t index, std::int16_t mode) {
  RoundingRecord* r = object->rounding;
  if (!r || !r->shape) return 0;
  ObjectRecord* shape = r->shape;
  std::int16_t hasEdges = 0, hasPoints = 0, pointCount = 0;
  if (!PrepareRoundingRecord(shape, object, &hasEdges, &hasPoints, &pointCount, mode)) {
    RoundingRestoreFailed(window, object, mode);
    return 0;
  }
  gRoundingError = 0;
  // With nothing marked there is nothing to build, which is a success, and the object stays as it
  // was handed in.
  if (!hasEdges && !hasPoints) return 1;
  RoundingBuild build;
  build.shape = shape;
  build.object = object;
  std::vector<std::int32_t> flagged;
  if (hasEdges) {
    // A bevel is a single flat strip, hence one point and half 0. Otherwise half is half the point
    // count: a count of 4 gives half 2.
    build.pointCount = gRoundingFlags.bevel ? 1 : pointCount;
    build.half = gRoundingFlags.bevel ? 0 : static_cast<std::int16_t>(pointCount / 2);
    // Three numbers are stored for each face, so the normal of face f starts at position 3 * f.
    build.normals.assign(static_cast<std::size_t>(shape->lastFace + 1) * 3, 0.0);
    for (std::int32_t f = 0; f <= shape->lastFace; ++f) RoundingFaceNormal(shape, f, &build.normals[static_cast<std::size_t>(f) * 3]);
    const std::size_t segments = static_cast<std::size_t>(shape->lastSegment + 1);
    build.fillets.assign(segments, EdgeFillet{});
    // Each segment owns a row of half + 1 entries at either end, three for half 2 and one for a
    // bevel, with -1 meaning that no point has been made yet.
    build.rowsAtStart.assign(segments * (build.half + 1), -1);
    build.rowsAtEnd.assign(segments * (build.half + 1), -1);
    for (std::int32_t s = 0; s <= shape->lastSegment; ++s) {
      const std::int32_t item = shape->segments[s].ring;
      if (item < 0) continue;
      // All fillets are computed before the object is touched, so an edge that cannot take its
      // radius stops the build while the old geometry is still whole.
      const std::int16_t err =
          ComputeEdgeFillet(shape, build.normals.data(), s, r->items[item].radius, gRoundingFlags.useDistance, &build.fillets[s]);
      if (err) {
        ShowError(kRoundingErrors, err);
        RoundingRestoreFailed(window, object, mode);
        return 0;
      }
    }
    // The object's topology is numbered as the shape's; its points are new. Room for
    // all of it is made at once: the arrays would otherwise grow in small chunks.
    object->lastPoint = -1;
    std::int32_t markedSegments = 0;
    for (std::int32_t s = 0; s <= shape->lastSegment; ++s) markedSegments += build.fillets[s].marked;
    // A bevel has half 0 but still needs one face for each marked segment, hence the minimum of 1.
    // For example, 8 marked segments with half 2 give 16 quads, which ask for 32 points beyond one
    // per shape segment, 16 faces, 16 outlines and 64 segments.
    const std::int32_t quads = markedSegments * std::max<std::int32_t>(build.half, 1);
    if (GrowObjectPoints(object, shape->lastSegment + 1 + 2 * quads) || GrowObjectFaces(object, quads) ||
        GrowObjectOutlines(object, quads) || GrowObjectSegments(object, 4 * quads)) {
      ReportMemoryError(kPartPoints, object->lastPoint);
      RoundingRestoreFailed(window, object, mode);
      return 0;
    }
    for (std::int32_t s = 0; s <= object->lastSegment; ++s) object->segments[s].ring = 0;
    // The trimmed outlines come first and the bevel strips second; the corner pass below needs
    // both in place. A message is shown only if one of the steps left a positive error number.
    if (!BuildTrimmedOutlines(build) || (gRoundingFlags.bevel && !AddBevelFaces(build))) {
      if (gRoundingError > 0) ShowError(kRoundingErrors, gRoundingError);
      RoundingRestoreFailed(window, object, mode);
      return 0;
    }
    // A corner pass that stopped leaves corners open: that is no rounding to keep.
    if (!BuildRoundedCorners(build, &flagged)) {
      ShowError(kRoundingErrors, kRoundingIncomplete);
      RoundingRestoreFailed(window, object, mode);
      return 0;
    }
    // The mates copied from the shape no longer fit the rebuilt segments, so they are all cleared
    // before new ones are looked for.
    for (std::int32_t s = 0; s <= object->lastSegment; ++s) object->segments[s].mate = -1;
    LinkMateSegments(object);
    if (gRoundingFlags.bevel) CloseFreeEdgesWithFace(object);
    // Compaction can remove segments and shift the numbers that mates refer to. A changed
    // lastSegment shows that this happened, and only then are the links made afresh.
    const std::int32_t before = object->lastSegment;
    CompactObjectTopology(object);
    if (object->lastSegment != before) RelinkAllMateSegments(object);
  } else {
    // Without marked edges the topology is still that of the shape, so the marked points are taken
    // straight from the record instead of from the corner pass.
    for (std::int32_t p = 0; p <= shape->lastPoint; ++p)
      if (r->pointItems[p] != -1) flagged.push_back(p);
  }
  // Marked points: found by position, since the rebuild renumbered the points.
  std::int16_t anyFailed = 0;
  for (std::size_t i = 0; i < flagged.size(); ++i) {
    // The position is read from the shape, which the build leaves alone, so it stays valid while
    // the object's own points change from one call to the next.
    const ModelPoint at = shape->points[flagged[i]];
    if (!RoundVertex(window, object, index, flagged[i], &at, i + 1 == flagged.size() ? 1 : 0, gRoundingFlags.density, 0, 1))
      anyFailed = 1;
  }
  // A corner point that could not be rounded is reported but does not fail the build, in contrast
  // to an open corner in the edge pass.
  if (anyFailed) ShowError(kRoundingErrors, kRoundPointsFailed);
  // Only plain rounding splits faces here. The controlled path does so after the dialog has
  // closed, so a preview is never triangulated by this function.
  if (mode == 0 && gRoundingFlags.triangulate) TriangulateNonPlanarFaces(window, object);
  SpinBusyCursor(2);
  return 1;
}

// Hands over to controlled or stitch rounding, or rounds the first picked object in place. The
// refusals come first, then the undo step, then the backup, then the record, and each failure
// undoes what was taken before it.
std::int16_t DoRoundingTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  SpinBusyCursor(0);
  if (gRoundingTypeOption != 0) {
    if (gRoundingTypeOption == 1) DoControlledRounding(window, h, v);
    else if (gRoundingTypeOption == 2) RoundStitch(window, h, v, 0);
    SpinBusyCursor(2);
    return 1;
  }
  WindowRecord& w = gWindowRecords[window];
  // Remembers whether the pick was made by this click. If so, a refusal clears it again; picks the
  // user had made beforehand survive a refusal.
  const bool pickedHere = w.pickList->last < 0;
  if (pickedHere) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, gCurrentPickLevel, &local, 0);
    if (w.pickList->last < 0) {
      SpinBusyCursor(2);
      return 0;
    }
  }
  auto stop = [&]() -> std::int16_t {
    if (pickedHere) ClearPickList(window, w.pickList, 1);
    SpinBusyCursor(2);
    return 0;
  };
  // Makes an odd point count even, since the build halves it: 5 becomes 6. The largest 16-bit
  // value, 32767, goes down to 32766 because adding one would overflow.
  if (gRoundingPointsOption & 1) gRoundingPointsOption = gRoundingPointsOption >= 32767 ? 32766 : gRoundingPointsOption + 1;
  if (w.pickList->last > 0) {
    // The compare routine takes no list argument and finds it in this global, so it must be set
    // for the length of the sort and cleared after it.
    gPartitionPickList = w.pickList;
    QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
    gPartitionPickList = nullptr;
  }
  // The first entry that names an object is the one rounded.
  std::int32_t index = -1;
  for (std::int16_t i = 0; i <= w.pickList->last && index < 0; ++i)
    if (w.pickList->entries[i].kind != kPickGroup && w.pickList->entries[i].object >= 0) index = w.pickList->entries[i].object;
  if (index < 0 || index > *w.project.lastObject) {
    ShowError(kRoundingErrors, kRoundGroupPicked);
    return stop();
  }
  ObjectRecord* object = &w.project.objects[index];
  if (!RoundingEveryMated(object)) {
    ShowError(kRoundingErrors, kRoundOpenSurface);
    return stop();
  }
  if (!FacesArePlanar(window, object) && AskKeepDubiousResult(kAskNonPlanar) != 1) return stop();
  // Without its step the object is not rounded (the journal's alert told why; a step
  // refused its memory gives the tool step up whole); without its backup the step just
  // taken goes again.
  if (!JournalStepWithinMemory(window, kStepObjectChanged, index)) return stop();
  if (SaveObjectBackup(object) != 1) {
    DiscardLastUndoStep(window);
    return stop();
  }
  // The address is taken again from the project after the journal and backup calls, so it does not
  // rely on the object array having stayed where it was.
  object = &w.project.objects[index];
  RoundingRecord* kept = object->rounding;  // plain rounding of a controlled object drops its record
  object->rounding = nullptr;
  if (kept) {
    // The old record is moved to a temporary holder so that it can be freed by itself, while the
    // object already has no record and keeps its other blocks.
    ObjectRecord holder;
    InitObjectRecord(&holder);
    holder.rounding = kept;
    FreeRoundingRecord(&holder);
  }
  // NewRoundingRecord and GrowRoundingItems report failure with a non-zero result, whereas
  // CopyObject returns zero on failure, so the tests here look opposite.
  if (NewRoundingRecord(object, object->lastPoint + 1)) {
    RestoreObjectBackup(object);
    DiscardLastUndoStep(window);
    return stop();
  }
  RoundingRecord* r = object->rounding;
  // The record is taken off during the copy because the copy's target lies inside that very
  // record; it goes back on before the result is tested, so the failure path finds the object
  // complete.
  object->rounding = nullptr;
  const std::int16_t copied = CopyObject(object, r->shape);
  object->rounding = r;
  if (!copied) {
    RestoreObjectBackup(object);
    DiscardLastUndoStep(window);
    return stop();
  }
  // In the shape, ring is used for the edge's item number. The values that came with the copy must
  // go, or unpicked edges would pass as marked.
  for (std::int32_t s = 0; s <= r->shape->lastSegment; ++s) r->shape->segments[s].ring = -1;
  if (GrowRoundingItems(object, 1)) {
    RestoreObjectBackup(object);
    DiscardLastUndoStep(window);
    return stop();
  }
  r = object->rounding;
  r->lastItem = 0;
  // One item is enough for plain rounding: MarkPickedEntities gives number 0 to everything it
  // marks.
  r->items[0] = RoundingItem{gRoundingPointsOption, gRoundingRadiusOption, 0, 0};
  CopyRoundingOptionsToRecord(r);
  std::int16_t ok = 0;
  switch (gRoundingMethodOption) {
    case 0: ok = RoundPickedPoints(window, r->shape, object, index); break;
    case 1: ok = RoundPickedEdges(window, r->shape, object, index); break;
    default: ok = RoundPickedEdgesAndPoints(window, r->shape, object, index); break;
  }
  if (ok) {
    // Plain rounding keeps neither record nor backup once it has succeeded, so a later edit starts
    // from the rounded geometry.
    FreeRoundingRecord(object);
    DiscardObjectBackup();
    if (auto f = gModelViewNotices->redrawObject) f(window, index, 2);
    ClearPickList(window, w.pickList, 1);
    SpinBusyCursor(2);
    return 1;
  }
  // The method that failed has already given up the undo step, so only the object itself has to be
  // restored here.
  RestoreObjectBackup(object);
  return stop();
}

std::int16_t DoControlledRounding(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    // Controlled rounding works on whole objects, so the click is picked at object level whatever
    // level is current.
    PickEntityAtPoint(window, kPickObject, &local, 0);
    if (w.pickList->last < 0) return 0;
  }
  if (w.pickList->last > 0) {
    gPartitionPickList = w.pickList;
    QuickSortRange(0, w.pickList->last, PartitionPickListByOrder);
    gPartitionPickList = nullptr;
  }
  // The entries are copied: the dialogs below may change the list.
  std::vector<PickEntry> entries(w.pickList->entries, w.pickList->entries + w.pickList->last + 1);
  for (const PickEntry& e : entries) {
    if (e.object < 0) continue;
    if (e.kind != kPickObject && e.kind != kPickAreaObject) {
      ShowError(kRoundingErrors, kRoundImproperEntity);
      continue;
    }
    // Only -2 ends the run. A refused object or a copy that could not be made lets the next entry
    // have its turn.
    if (ControlledRoundObject(window, h, v, e.object) == -2) break;
  }
  ClearPickList(window, gWindowRecords[window].pickList, 1);
  return 1;
}

std::int16_t ControlledRoundObject(std::int16_t window, std::int32_t, std::int32_t, std::int32_t picked) {
  if (gRoundingPointsOption & 1) gRoundingPointsOption = gRoundingPointsOption >= 32767 ? 32766 : gRoundingPointsOption + 1;
  SpinBusyCursor(0);
  ProjectModel& project = gWindowRecords[window].project;
  // Looks the object up afresh at each use, because making a duplicate may move the array and
  // leave an older pointer stale.
  auto objectAt = [&](std::int32_t i) { return &gWindowRecords[window].project.objects[i]; };
  if (!RoundingEveryMated(objectAt(picked))) {
    ShowError(kRoundingErrors, kRoundOpenSurface);
    SpinBusyCursor(2);
    return 0;
  }
  // An object that already carries a shape is edited again in place. Its planarity is judged on
  // that shape, since the rounded faces are not what the build starts from.
  const bool former = objectAt(picked)->rounding && objectAt(picked)->rounding->shape;
  const ObjectRecord* judged = former ? objectAt(picked)->rounding->shape : objectAt(picked);
  if (!FacesArePlanar(window, judged) && AskKeepDubiousResult(kAskNonPlanar) != 1) {
    SpinBusyCursor(2);
    return 0;
  }
  std::int32_t index = picked;
  // Removes the working copy with its group node, and lowers lastObject if the copy was last. It
  // must run only for a first rounding, because otherwise index names the user's own object.
  auto dropCopy = [&] {
    ObjectRecord* copy = objectAt(index);
    if (copy->groupNode >= 0) RemoveGroupNode(project.groupNodes, copy->groupNode);
    DeleteObject(window, index, 1);
    if (index == *project.lastObject) --*project.lastObject;
  };
  if (!former) {
    index = DuplicateObject(window, picked);
    if (index < 0) {
      SpinBusyCursor(2);
      return -1;
    }
    if (auto f = gModelViewNotices->drawNewObject) f(window, index);
    ObjectRecord* copy = objectAt(index);
    // A copy that cannot be given its record is not left behind.
    if (NewRoundingRecord(copy, objectAt(picked)->lastPoint + 1)) {
      dropCopy();
      SpinBusyCursor(2);
      return -1;
    }
    RoundingRecord* r = copy->rounding;
    copy->rounding = nullptr;
    const std::int16_t copied = CopyObject(objectAt(picked), r->shape);
    copy->rounding = r;
    if (!copied) {
      dropCopy();
      SpinBusyCursor(2);
      return -1;
    }
    for (std::int32_t s = 0; s <= r->shape->lastSegment; ++s) r->shape->segments[s].ring = -1;
    CopyRoundingOptionsToRecord(r);
    r->options[kRoundTriangulate] = 0;
  } else if (!JournalStepWithinMemory(window, kStepObjectChanged, index)) {
    // Without its step Cancel could not bring the object back: not edited (the journal's
    // alert told why).
    SpinBusyCursor(2);
    return -2;
  }
  // Nothing has been built yet. Only a successful Preview in the dialog sets this flag, and it
  // decides below whether a full build is still due.
  gRoundingPreviewValid = 0;
  gRoundingObject = index;
  // Cancelled (or not run): a first rounding leaves no copy, an edited object comes
  // back from the step recorded for it, previews and all.
  const std::int32_t result = RunDialog(kRoundingPreviewDialog);
  if (result == 0) {
    if (!former) {
      dropCopy();
    } else {
      WindowRecord& w = gWindowRecords[window];
      // For a former rounding, taking back the recorded step restores the state before the dialog.
      // The redo journal is then emptied, so that the cancelled edit cannot be brought back by
      // Redo.
      UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
      RefreshUndoMenuText(window);
      ClearRedoJournal();
    }
    SpinBusyCursor(2);
    return -2;
  }
  ObjectRecord* object = objectAt(index);
  RoundingRecord* r = object->rounding;
  bool marked = false;
  for (std::int32_t s = 0; s <= r->shape->lastSegment && !marked; ++s) marked = r->shape->segments[s].ring >= 0;
  for (std::int32_t p = 0; p <= r->shape->lastPoint && !marked; ++p) marked = r->pointItems[p] != -1;
  // With no marks a first rounding would leave a mere duplicate. An edited object goes on instead,
  // so that it can return to its unrounded shape.
  if (!marked && !former) {
    dropCopy();
    SpinBusyCursor(2);
    return 0;
  }
  bool built = true;
  if (!gRoundingPreviewValid) {
    built = CheckRoundingSizes(window, object, 1, -1) != 0;
    if (built) {
      RoundingRecord* kept = object->rounding;
      object->rounding = nullptr;
      // All counts go to -1 so that the shape is copied into an emptied object, with the record
      // detached so that it is not part of the copy.
      object->lastFace = object->lastOutline = object->lastSegment = object->lastPoint = -1;
      built = CopyObject(kept->shape, object) != 0;
      object->rounding = kept;
      if (built) built = BuildRoundedObject(window, object, index, 2) != 0;
    }
  }
  if (!built) {
    // A first rounding that cannot be built leaves no new object.
    if (!former) dropCopy();
    else if (auto f = gModelViewNotices->redrawObject) f(window, index, 2);
    SpinBusyCursor(2);
    return 0;
  }
  object = objectAt(index);
  // The option is read from the record, so this has to come before the line below that frees the
  // object's blocks.
  if (object->rounding && object->rounding->options[kRoundTriangulate]) TriangulateNonPlanarFaces(window, object);
  if (gMakePlainRequested || !marked) FreeObjectBlocks(object, 255);
  if (!former) {
    // The creation step is recorded only now, when the copy has its final geometry, so an
    // abandoned first rounding has no step to take back.
    if (auto f = gModelViewNotices->drawNewObject) f(window, index);
    // Refused its memory, the step gives the rounding up whole (the tool's guard).
    RecordUndoStepWithinMemory(window, kStepCreated, index);
    ApplyOperandStatus(window, picked);
  } else {
    if (auto f = gModelViewNotices->redrawObject) f(window, index, 2);
  }
  SpinBusyCursor(2);
  return 0;
}
