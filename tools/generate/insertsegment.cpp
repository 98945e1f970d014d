/*
 * Puts a point into an edge, or cuts one face along a two-point line, starting from where the
 * line's ends are seen in the window. InsertPointOrSegment picks its target first, then journals
 * and backs up the object, and only then edits it, so that a refusal can restore the backup and
 * drop the steps made since its mark. FindInsertionFace narrows two picked ends to the single face
 * they share. The journal mark, the finishing step and the question about control data also serve
 * InsertShapeIntoFace, so a change to them affects both tools.
 */
#include "tools/generate/insertsegment.h"

#include <cmath>
#include <vector>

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
#include "solids/facecuts.h"
#include "solids/worktables.h"
#include "tools/generate/insertchecks.h"
#include "ui/dialogkit.h"
#include "views/drawhelpers.h"
#include "views/viewstate.h"

namespace {

bool SegmentPointsCoincide(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 0.00001 && std::fabs(a.y - b.y) < 0.00001 && std::fabs(a.z - b.z) < 0.00001;
}

// Journals the object, backs it up and frees its optional blocks; false when the user
// declined to clear a controlled object's data, or memory for the step or the backup ran
// out (told).
bool SegmentBeginChange(std::int16_t window, std::int32_t object) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  if (InsertDeclinedForControls(o)) return false;
  // Not cut without its step and its backup (each failure told): neither a failure nor
  // Undo could take the cut back.
  if (!JournalStep(window, kStepObjectChanged, object)) return false;
  // Looked up afresh, so that nothing depends on the earlier pointer outliving the journal step.
  o = &gWindowRecords[window].project.objects[object];
  if (SaveObjectBackup(o) != 1) {
    // The step just recorded describes a change that will not happen, so it must not stay for
    // Undo.
    DiscardLastUndoStep(window);
    return false;
  }
  // Comes last, so that a failure above leaves the object with its blocks.
  FreeObjectBlocks(o, kBlockAll);
  return true;
}

ObjectRecord& CutObject(std::int16_t window, std::int32_t object) {
  return gWindowRecords[window].project.objects[object];
}

}  // namespace

// Gathers for each end every segment that could carry it, with its face, then looks for a face
// found at both ends. On a closed solid a corner of a cube gives three candidates and an edge
// gives two, the segment and its mate.
std::int16_t FindInsertionFace(std::int16_t mode, std::int16_t window, const std::int32_t p0[2],
                               const std::int32_t p1[2], std::int32_t* object, std::int32_t* face,
                               std::int32_t segments[2], std::int32_t kinds[2]) {
  struct Candidate {
    std::int32_t segment, face, kind;
  };
  std::vector<Candidate> candidates[2];
  std::int32_t objects[2] = {-1, -1}, vertexPoint[2] = {-1, -1};
  const std::int32_t* ends[2] = {p0, p1};
  for (int e = 0; e < 2; ++e) {
    std::int32_t vo = -1, vp = -1, so = -1, sf = -1, sl = -1, ss = -1;
    const bool vertex =
        mode == 1 && PickPointHit(window, ends[e][0], ends[e][1], kPickAperture, &vo, &vp, -1, nullptr) == 1;
    // With a vertex found, only a segment strictly nearer than it can take its place.
    const double vertexDistance = gLastPickDistance;
    const bool segment = PickSegmentHit(window, ends[e][0], ends[e][1], kPickAperture, &so, &sf, &sl, &ss, -1, -1, 0,
                                        vertex ? &vertexDistance : nullptr) == 1;
    if (!vertex && !segment) return 0;
    // A nearer segment of the same object does not displace the vertex; only one that belongs to
    // another object does.
    if (vertex && (!segment || so == vo)) {
      const ObjectRecord& o = CutObject(window, vo);
      objects[e] = vo;
      vertexPoint[e] = vp;
      for (std::int32_t s = 0; s <= o.lastSegment; ++s)
        if (o.segments[s].startPoint == vp && o.segments[s].outline >= 0)
          candidates[e].push_back({s, o.outlines[o.segments[s].outline].face, kSnapPoint});
    } else {
      const ObjectRecord& o = CutObject(window, so);
      objects[e] = so;
      candidates[e].push_back({ss, o.outlines[o.segments[ss].outline].face, kSnapSegment});
      // A segment on an open border has no mate and leaves a single candidate.
      const std::int32_t m = o.segments[ss].mate;
      if (m >= 0 && o.segments[m].outline >= 0)
        candidates[e].push_back({m, o.outlines[o.segments[m].outline].face, kSnapSegment});
    }
  }
  if (objects[0] != objects[1]) return 0;
  const ObjectRecord& o = CutObject(window, objects[0]);
  int pairs = 0;
  Candidate found[2]{};
  for (const Candidate& a : candidates[0])
    for (const Candidate& b : candidates[1])
      if (a.face == b.face) {
        // A vertex has one segment starting at it per outline passing it; count faces once.
        bool seen = false;
        // Comparing with the first find is enough: a second, different face overwrites found but
        // raises pairs to 2, which is refused below.
        for (int i = 0; i < pairs && i < 1; ++i) seen = found[0].face == a.face;
        if (seen) continue;
        ++pairs;
        found[0] = a, found[1] = b;
      }
  // Two cube corners joined by an edge share two faces, so the cut would be ambiguous; two corners
  // diagonal on one side share only that side.
  if (pairs != 1) return 0;
  // A line between two vertices that repeats an edge of the face in either direction.
  if (vertexPoint[0] >= 0 && vertexPoint[1] >= 0) {
    const std::int32_t first = o.faces[found[0].face].firstOutline;
    for (std::int32_t k = first, g = 0; k >= 0 && g <= o.lastOutline; ++g) {
      for (std::int32_t s : facecuts::CutRing(o, o.outlines[k].firstSegment)) {
        const std::int32_t n = o.segments[s].next;
        if (n < 0) continue;
        const std::int32_t a = o.segments[s].startPoint, b = o.segments[n].startPoint;
        if ((a == vertexPoint[0] && b == vertexPoint[1]) || (a == vertexPoint[1] && b == vertexPoint[0])) return 0;
      }
      k = o.outlines[k].next;
      if (k == first) break;
    }
  }
  *object = objects[0];
  *face = found[0].face;
  for (int e = 0; e < 2; ++e) {
    segments[e] = found[e].segment;
    kinds[e] = found[e].kind;
    // The candidates were collected as plain points. One at the end of an open chain now gets the
    // kind that SnapToFacePoint would give it, with the first end taking precedence.
    if (kinds[e] == kSnapPoint && o.segments[segments[e]].previous < 0) kinds[e] = kSnapOpenFirst;
    if (kinds[e] == kSnapPoint && o.segments[segments[e]].next < 0) kinds[e] = kSnapOpenLast;
  }
  return 1;
}

bool InsertObjectClosed(const ObjectRecord& o) {
  bool any = false;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    // A negative start point marks a blanked record, which has no edge to pair.
    if (o.segments[s].startPoint < 0) continue;
    any = true;
    if (o.segments[s].mate < 0) return false;
  }
  return any;
}

// wellFormed is what InsertObjectClosed said before the change, so an object that was open already
// is not held to being closed. After false the caller has to restore the backup itself.
bool InsertFinishObject(ObjectRecord* o, bool wellFormed) {
  ConsolidateTextureMappings(o);
  // Has to precede the test below, which reads nothing but the mates.
  LinkMateSegments(o);
  if (wellFormed && !InsertObjectClosed(*o)) return false;
  DiscardObjectBackup();
  return true;
}

std::int32_t InsertJournalMark(std::int16_t window) {
  const WindowRecord& w = gWindowRecords[window];
  return w.journalNewest ? *w.journalNewest : -1;
}

// Discards until the newest step is back at the mark: from 9 with mark 7, two discards that each
// lower it by one.
void DropInsertSteps(std::int16_t window, std::int32_t mark) {
  const WindowRecord& w = gWindowRecords[window];
  for (int guard = 0; w.journalNewest && *w.journalNewest > mark && guard < 1000; ++guard) {
    const std::int32_t before = *w.journalNewest;
    DiscardLastUndoStep(window);
    // The count of steps waiting to be joined into a compound step goes down along with the
    // journal, but not below zero.
    if (gUndoStepCount > 0) --gUndoStepCount;
    // A discard that leaves the number unchanged would repeat without end, so the loop gives up.
    if (*w.journalNewest == before) break;
  }
}

bool InsertDeclinedForControls(const ObjectRecord* o) {
  if (!HasObjectBlocks(o, kBlockControl | kBlockRounding | kBlockText)) return false;
  // The question comes up only when such data exists; an answer other than 1 counts as declining.
  return AskKeepDubiousResult(10) != 1;
}

void NearestPointOnSegmentInView(std::int16_t window, const ModelPoint* world, const ObjectRecord* o,
                                 std::int32_t segment, ModelPoint* out) {
  const ModelPoint& a = o->points[o->segments[segment].startPoint];
  const std::int32_t n = o->segments[segment].next;
  // The last segment of an open chain has no edge, so its start is the only point it can offer.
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
  // The position of the foot along the edge, 0 at a and 1 at b. For an edge from x 0 to x 10 and a
  // foot at x 12 it is 1.2, which is then limited to 1 and gives b.
  double t = length2 > 0 ? ((foot.x - a.x) * dx + (foot.y - a.y) * dy + (foot.z - a.z) * dz) / length2 : 0;
  // A foot that is not finite falls back to the segment's start.
  if (!std::isfinite(t)) t = 0;
  t = std::fmin(1, std::fmax(0, t));
  *out = {a.x + t * dx, a.y + t * dy, a.z + t * dz};
}

std::int32_t InsertPointOrSegment(std::int16_t window, ModelPoint* line, std::int16_t last, std::int16_t closed) {
  WindowRecord& w = gWindowRecords[window];
  // A line of one point, or two points in one place, counts as a click. The index is tested first,
  // so the second point is not read when there is none.
  const bool point = last < 1 || SegmentPointsCoincide(line[0], line[1]);
  if (closed && !point) {
    ShowError(kInsertMessages, 21);
    return -1;
  }
  if (last >= 2) {
    ShowError(kInsertMessages, 22);
    return -1;
  }
  // Taken before anything is journalled, so that dropping back to it removes this call's steps and
  // no earlier ones.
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
    // The clicked point need not lie on the edge in space, so it is moved to the place on it that
    // looks nearest in this window.
    NearestPointOnSegmentInView(window, &line[0], o, segment, &at);
    if (!SplitEdgeAtPoint(o, segment, &at)) {
      RestoreObjectBackup(o);
      DropInsertSteps(window, mark);
      return -1;
    }
    // Splitting changes which segments face each other, so the mates are paired again before the
    // backup is let go.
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
  // Must be asked before the cut, while the object still shows its former state.
  const bool wellFormed = InsertObjectClosed(*o);
  const std::int32_t firstOutline = o->faces[face].firstOutline;
  // A closed ring gives its first segment a predecessor; an open chain does not.
  const bool faceClosed = o->segments[o->outlines[firstOutline].firstSegment].previous >= 0;
  const bool singleOutline = o->outlines[firstOutline].next == firstOutline;
  Plane plane{};
  // This axis stays in force when the outline yields no plane.
  std::int16_t axis = kPlaneXY;
  if (OutlinePlaneChecked(o, firstOutline, &plane)) {
    const double normal[3] = {plane.a, plane.b, plane.c};
    axis = DominantAxis(normal);
  }
  // Puts both ends exactly on the face's boundary, a vertex end on the vertex itself. The caller's
  // line is changed by this.
  for (int e = 0; e < 2; ++e) {
    if (kinds[e] == kSnapSegment)
      NearestPointOnSegmentInView(window, &line[e], o, segments[e], &line[e]);
    else
      line[e] = o->points[o->segments[segments[e]].startPoint];
  }
  // The picked ends already lie on the boundary; with holes in the face the line could still run
  // into one, so it is classified first.
  if (!singleOutline) {
    if (!AllocPolygonBuffers()) return fail(0);
    const std::int16_t result =
        ClassifyInputLine(o, face, axis, line, 1, kinds, closed, faceClosed ? 1 : 0, 0.0001);
    // Freed before the result is looked at, as both refusals leave the function.
    FreePolygonBuffers();
    if (result > 0 && result != kLineBufferFull) return fail(result);
    if (result == kLineBufferFull) return fail(0);
  }
  std::int32_t newFace = -1;
  if (!faceClosed) {
    // Kinds of zero or more are not chain ends. A line must continue an open outline from at least
    // one of its free ends.
    if (kinds[0] >= 0 && kinds[1] >= 0) return fail(26);
    if (!SpliceLineIntoOpenOutline(window, object, segments, kinds, line, 1)) return fail(0);
    o = &w.project.objects[object];
    if (!MakeFacesOfLooseLoops(o, &newFace)) return fail(0);
  } else {
    std::int16_t order = 0;
    if (!SpliceCutLine(window, object, segments, kinds, line, 1, 0, &order)) return fail(0);
    o = &w.project.objects[object];
    // With a single outline the loops left by the cut can become faces directly; with holes they
    // are regrouped by RegroupFaceLoops instead.
    if (singleOutline) {
      if (!MakeFacesOfLooseLoops(o, &newFace)) return fail(0);
    } else if (!RegroupFaceLoops(window, object, &face, &newFace, axis, 0)) {
      return fail(0);
    }
  }
  // The backup is still held when this returns false, so fail can restore from it.
  if (!InsertFinishObject(&w.project.objects[object], wellFormed)) return fail(25);
  return object;
}
