#include "tools/generate/insertsegment.h"

#include <cmath>

#include "base/errors.h"
#include "input/picking.h"
#include "materials/mapping.h"
#include "model/compaction.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/worktables.h"
#include "tools/generate/facecuts.h"
#include "tools/generate/insertchecks.h"
#include "ui/dialogkit.h"
#include "views/drawhelpers.h"
#include "views/viewstate.h"

namespace {

bool SegmentPointsCoincide(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 0.00001 && std::fabs(a.y - b.y) < 0.00001 && std::fabs(a.z - b.z) < 0.00001;
}

// Journals the object, backs it up and frees its optional blocks; false when the
// user declined to clear a controlled object's data.
bool SegmentBeginChange(std::int16_t window, std::int32_t object) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  if (InsertDeclinedForControls(o)) return false;
  RecordUndoStep(window, kStepObjectChanged, object);
  SaveObjectBackup(o);
  FreeObjectBlocks(o, kBlockAll);
  return true;
}

}  // namespace

bool InsertObjectClosed(const ObjectRecord& o) {
  bool any = false;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    if (o.segments[s].startPoint < 0) continue;
    any = true;
    if (o.segments[s].mate < 0) return false;
  }
  return any;
}

bool InsertFinishObject(ObjectRecord* o, bool wellFormed) {
  ConsolidateTextureMappings(o);
  LinkMateSegments(o);
  if (wellFormed && !InsertObjectClosed(*o)) return false;
  DiscardObjectBackup();
  return true;
}

std::int32_t InsertJournalMark(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  return w.journalNewest ? *w.journalNewest : -1;
}

void DropInsertSteps(std::int16_t window, std::int32_t mark) {
  const WindowRecord& w = gWindowRecords[window];
  for (int guard = 0; w.journalNewest && *w.journalNewest > mark && guard < 1000; ++guard) {
    const std::int32_t before = *w.journalNewest;
    DiscardLastUndoStep(window);
    if (gUndoStepCount > 0) --gUndoStepCount;
    if (*w.journalNewest == before) break;
  }
}

bool InsertDeclinedForControls(const ObjectRecord* o) {
  if (!HasObjectBlocks(o, kBlockControl | kBlockRounding | kBlockText)) return false;
  return AskKeepDubiousResult(10) != 1;
}

void NearestPointOnSegmentInView(std::int16_t window, const ModelPoint* world, const ObjectRecord* o,
                                 std::int32_t segment, ModelPoint* out) {
  const ModelPoint& a = o->points[o->segments[segment].startPoint];
  const std::int32_t n = o->segments[segment].next;
  if (n < 0) {
    *out = a;
    return;
  }
  const ModelPoint& b = o->points[o->segments[n].startPoint];
  ModelPoint view = *world;
  ProjectToView(window, &view);
  ModelPoint foot{};
  NearestPointOnProjectedSegment(window, &view, &a, &b, &foot);
  // Kept within the segment.
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double length2 = dx * dx + dy * dy + dz * dz;
  double t = length2 > 0 ? ((foot.x - a.x) * dx + (foot.y - a.y) * dy + (foot.z - a.z) * dz) / length2 : 0;
  if (!std::isfinite(t)) t = 0;
  t = std::fmin(1, std::fmax(0, t));
  *out = {a.x + t * dx, a.y + t * dy, a.z + t * dz};
}

std::int32_t InsertPointOrSegment(std::int16_t window, ModelPoint* line, std::int16_t last, std::int16_t closed) {
  WindowRecord& w = gWindowRecords[window];
  const bool point = last < 1 || SegmentPointsCoincide(line[0], line[1]);
  if (closed && !point) {
    ShowError(kInsertMessages, 21);
    return -1;
  }
  if (last >= 2) {
    ShowError(kInsertMessages, 22);
    return -1;
  }
  const std::int32_t mark = InsertJournalMark(window);
  if (point) {
    Point pixel{};
    WorldToWindowPoint(window, &line[0], &pixel);
    std::int32_t object = -1, face = -1, outline = -1, segment = -1;
    if (PickSegmentHit(window, pixel.h, pixel.v, kPickAperture, &object, &face, &outline, &segment, -1, -1, 0,
                       nullptr) != 1) {
      ShowError(kInsertMessages, 23);
      return -1;
    }
    if (!SegmentBeginChange(window, object)) return -1;
    ObjectRecord* o = &w.project.objects[object];
    ModelPoint at{};
    NearestPointOnSegmentInView(window, &line[0], o, segment, &at);
    if (!SplitEdgeAtPoint(o, segment, &at)) {
      RestoreObjectBackup(o);
      DropInsertSteps(window, mark);
      return -1;
    }
    LinkMateSegments(o);
    DiscardObjectBackup();
    return object;
  }
  std::int32_t ends[2][2];
  for (int e = 0; e < 2; ++e) {
    Point pixel{};
    WorldToWindowPoint(window, &line[e], &pixel);
    ends[e][0] = pixel.h, ends[e][1] = pixel.v;
  }
  std::int32_t object = -1, face = -1, segments[2] = {-1, -1}, kinds[2] = {0, 0};
  if (!FindInsertionFace(1, window, ends[0], ends[1], &object, &face, segments, kinds)) {
    ShowError(kInsertMessages, 24);
    return -1;
  }
  if (!SegmentBeginChange(window, object)) return -1;
  ObjectRecord* o = &w.project.objects[object];
  // Every refusal from here on puts the object back and drops what was journalled.
  auto fail = [&](std::int16_t message) -> std::int32_t {
    RestoreObjectBackup(&w.project.objects[object]);
    DropInsertSteps(window, mark);
    if (message) ShowError(kInsertMessages, message);
    return -1;
  };
  const bool wellFormed = InsertObjectClosed(*o);
  const std::int32_t firstOutline = o->faces[face].firstOutline;
  const bool faceClosed = o->segments[o->outlines[firstOutline].firstSegment].previous >= 0;
  const bool singleOutline = o->outlines[firstOutline].next == firstOutline;
  Plane plane{};
  std::int16_t axis = kPlaneXY;
  if (OutlinePlaneChecked(o, firstOutline, &plane)) {
    const double normal[3] = {plane.a, plane.b, plane.c};
    axis = DominantAxis(normal);
  }
  for (int e = 0; e < 2; ++e) {
    if (kinds[e] == kSnapSegment)
      NearestPointOnSegmentInView(window, &line[e], o, segments[e], &line[e]);
    else
      line[e] = o->points[o->segments[segments[e]].startPoint];
  }
  if (!singleOutline) {
    if (!AllocPolygonBuffers()) return fail(0);
    const std::int16_t result =
        ClassifyInputLine(o, face, axis, line, 1, kinds, closed, faceClosed ? 1 : 0, 0.0001);
    FreePolygonBuffers();
    if (result > 0 && result != kLineBufferFull) return fail(result);
    if (result == kLineBufferFull) return fail(0);
  }
  std::int32_t newFace = -1;
  if (!faceClosed) {
    if (kinds[0] >= 0 && kinds[1] >= 0) return fail(26);
    if (!SpliceLineIntoOpenOutline(window, object, segments, kinds, line, 1)) return fail(0);
    o = &w.project.objects[object];
    if (!MakeFacesOfLooseLoops(o, &newFace)) return fail(0);
  } else {
    std::int16_t order = 0;
    if (!SpliceCutLine(window, object, segments, kinds, line, 1, 0, &order)) return fail(0);
    o = &w.project.objects[object];
    if (singleOutline) {
      if (!MakeFacesOfLooseLoops(o, &newFace)) return fail(0);
    } else if (!RegroupFaceLoops(window, object, &face, &newFace, axis, 0)) {
      return fail(0);
    }
  }
  if (!InsertFinishObject(&w.project.objects[object], wellFormed)) return fail(25);
  return object;
}
