/*
 * Builds surfaces from the pick list in two passes: DeriveSurfaceObjects first checks that each
 * pick naming an object suits the chosen source, then walks the list again and hands each one to a
 * boundary, stitch, chain or face-copy builder. The first two make a face per call, while the
 * chain and copy builders gather picks over several calls and finish on the last one. The chain's
 * state stays in gSurfaceChain and its flags between calls, so it is reset before the second pass.
 * Except for face copies, new geometry goes through SurfaceTarget, SurfaceAppendFace and
 * SurfaceFinish in that order.
 */
#include "tools/generate/derivsurfaces.h"

#include <cmath>
#include <vector>

#include "base/errors.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/roundstitch.h"
#include "solids/separate.h"
#include "tools/generate/sourceshapes.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kStitchMessages = 138;

std::int16_t SurfaceColour(std::int16_t window) {
  const WindowColorTable* colors = gWindowRecords[window].colorTable;
  return colors ? colors->currentColor : 1;
}

// Each coordinate is compared by itself: x values 0.000004 apart count as equal, 0.00002 apart do
// not.
bool SurfaceSamePoint(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 0.00001 && std::fabs(a.y - b.y) < 0.00001 && std::fabs(a.z - b.z) < 0.00001;
}

ObjectRecord& SurfaceObject(std::int16_t window, std::int32_t i) { return gWindowRecords[window].project.objects[i]; }

// The last pick entry naming an object.
std::int16_t SurfaceLastEntry(std::int16_t window) {
  // DeriveSurfaceObjects skips entries that name no object, so list->last would not tell which
  // pick is processed last. With objects 4, -1, 7, -1 the answer is 2.
  const PickList* list = gWindowRecords[window].pickList;
  for (std::int16_t i = list->last; i >= 0; --i)
    if (list->entries[i].object >= 0) return i;
  return -1;
}

// A new object with its creation step counted and its group node, or the newest
// one; the room asked for reserved. -2 after a memory report.
std::int32_t SurfaceTarget(std::int16_t window, std::int16_t newObject, std::int32_t faces, std::int32_t outlines,
                           std::int32_t segments, std::int32_t points, bool* made) {
  ProjectModel& project = gWindowRecords[window].project;
  *made = false;
  std::int32_t index = *project.lastObject;
  if (newObject) {
    if (GrowObjectArray(window, 1)) {
      ReportMemoryError(kPartObjects, *project.lastObject);
      return -2;
    }
    index = ++*project.lastObject;
    if (ReserveNewObjectArrays(window, index, faces, outlines, segments, points)) return -2;
    if (GrowGroupNodes(window, 1)) {
      DeleteObject(window, index, 0);
      return -2;
    }
    AddNewObjectToGroupTree(window);
    // Journalled only once the object and its group node both exist; SurfaceDropTarget takes back
    // all three.
    RecordUndoStep(window, kStepCreated, index);
    ++gUndoStepCount;
    *made = true;
    return index;
  }
  if (index < 0) return -2;
  // The callers below come here only after the same operation has made an object, whose creation
  // step then covers the added face too.
  ObjectRecord& o = project.objects[index];
  if (GrowObjectFaces(&o, faces) || GrowObjectOutlines(&o, outlines) || GrowObjectSegments(&o, segments) ||
      GrowObjectPoints(&o, points)) {
    ReportMemoryError(kPartPoints, points);
    return -2;
  }
  return index;
}

// Undoes a target made by SurfaceTarget.
void SurfaceDropTarget(std::int16_t window, std::int32_t index) {
  ProjectModel& project = gWindowRecords[window].project;
  // The group node is read from the record, so it goes before the object is deleted. The undo step
  // discarded is the last one recorded, so several targets must be dropped newest first.
  RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, 1);
  DiscardLastUndoStep(window);
  if (gUndoStepCount > 0) --gUndoStepCount;
}

// One closed or open outline and its face over the points, appended to the object.
void SurfaceAppendFace(std::int16_t window, ObjectRecord* o, const std::vector<ModelPoint>& points, bool closed) {
  // Worked out before either exists, because segments store their outline and the outline stores
  // its face. Nothing else may be appended in between.
  const std::int32_t face = o->lastFace + 1, outline = o->lastOutline + 1;
  const std::int32_t first = o->lastSegment + 1;
  for (const ModelPoint& p : points) {
    const std::int32_t k = AddObjectPoint(o, &p);
    AppendSegment(o, k, outline, 0);
  }
  const std::int32_t last = o->lastSegment;
  if (closed) {
    LinkSegments(o, last, first);
  } else {
    // An open outline has -1 at both ends, and its last segment merely holds the end point. Other
    // code here reads openness from the first segment's previous.
    o->segments[first].previous = -1;
    o->segments[last].next = -1;
  }
  const std::int32_t k = AppendOutline(o, first, face, 0);
  o->outlines[k].previous = o->outlines[k].next = k;
  AppendFace(o, k, 0, 0);
  SetObjectAttributeShort(o, SurfaceColour(window), kTagColor);
}

void SurfaceFinish(std::int16_t window, std::int32_t index) {
  ObjectRecord& o = SurfaceObject(window, index);
  o.flagsWord = kOriginGenerated;
  DrawNewObjectInViews(window, index);
}

// Removes later pick entries naming one of the segments.
void SurfacePruneLaterPicks(std::int16_t window, std::int16_t after, const std::vector<std::int32_t>& segments) {
  // Keeps a second pick on the same boundary or stitch from building the same surface again. After
  // a removal i stays put because the next entry moves down into its place.
  PickList* list = gWindowRecords[window].pickList;
  for (std::int16_t i = static_cast<std::int16_t>(after + 1); i <= list->last;) {
    bool hit = false;
    for (std::int32_t s : segments) hit = hit || list->entries[i].subEntity == s;
    if (hit)
      RemoveFromPickList(window, list, i);
    else
      ++i;
  }
}

// One picked segment with its end points copied out, so sorting can turn it round without touching
// the model. After sorting, chained is 0 on the entry that begins a chain and 1 on those that
// continue it.
struct SurfaceChainEntry {
  ModelPoint start, end;
  std::int32_t chained;
  std::int32_t segment;
  std::int32_t object;  // the segment's own object: picks may lie on several
};
std::vector<SurfaceChainEntry> gSurfaceChain;
// Set while picks are still being gathered. It is cleared before the chains are worked on and on
// failure, so a cleared flag after a -1 tells DeriveSurfaceObjects to stop.
bool gSurfaceChainStarted = false;
// Cutting joins only segments of one object: a cut runs through one object's mates.
bool gSurfaceChainByObject = false;

bool SurfaceChainMeets(const SurfaceChainEntry& a, const SurfaceChainEntry& b, const ModelPoint& p, const ModelPoint& q) {
  return (!gSurfaceChainByObject || a.object == b.object) && SurfaceSamePoint(p, q);
}

// Tests that no other entry from w on touches p with either end; entries before w belong to
// finished chains. Starting at such a point keeps an open chain from being entered in its middle.
bool SurfaceFreeEnd(std::size_t w, std::size_t i, const ModelPoint& p) {
  const SurfaceChainEntry& e = gSurfaceChain[i];
  for (std::size_t j = w; j < gSurfaceChain.size(); ++j)
    if (j != i && (SurfaceChainMeets(gSurfaceChain[j], e, gSurfaceChain[j].start, p) ||
                   SurfaceChainMeets(gSurfaceChain[j], e, gSurfaceChain[j].end, p)))
      return false;
  return true;
}

// Reorders the entries in place so that each chain lies in one run, head to tail. Given B-C then
// A-B, the first entry's start B is shared but its end C is free, so it is flipped to C-B; the
// second is then flipped to B-A and gets chained 1, giving C-B-A.
void SurfaceSortChains() {
  const std::size_t n = gSurfaceChain.size();
  for (SurfaceChainEntry& e : gSurfaceChain) e.chained = 0;
  std::size_t w = 0;
  while (w < n) {
    // No swap happens when every remaining end is shared, as in a closed loop; the entry at w then
    // starts the chain as it lies.
    for (std::size_t i = w; i < n; ++i) {
      if (SurfaceFreeEnd(w, i, gSurfaceChain[i].start)) {
        std::swap(gSurfaceChain[i], gSurfaceChain[w]);
        break;
      }
      if (SurfaceFreeEnd(w, i, gSurfaceChain[i].end)) {
        std::swap(gSurfaceChain[i].start, gSurfaceChain[i].end);
        std::swap(gSurfaceChain[i], gSurfaceChain[w]);
        break;
      }
    }
    std::size_t l = w;
    for (;;) {
      bool found = false;
      // Entries up to l are settled. A match is moved to l + 1 and becomes the new tail.
      for (std::size_t j = l + 1; j < n && !found; ++j) {
        const SurfaceChainEntry& tail = gSurfaceChain[l];
        if (SurfaceChainMeets(gSurfaceChain[j], tail, gSurfaceChain[j].start, tail.end)) {
          found = true;
        } else if (SurfaceChainMeets(gSurfaceChain[j], tail, gSurfaceChain[j].end, tail.end)) {
          std::swap(gSurfaceChain[j].start, gSurfaceChain[j].end);
          found = true;
        }
        if (found) {
          std::swap(gSurfaceChain[j], gSurfaceChain[l + 1]);
          gSurfaceChain[l + 1].chained = 1;
          ++l;
        }
      }
      // A closed chain stops where it came round.
      if (!found || SurfaceSamePoint(gSurfaceChain[l].end, gSurfaceChain[w].start)) break;
    }
    w = l + 1;
  }
}

}  // namespace

// Follows free edges from the picked segment until it comes back, then lays a face over their
// start points. The points are copied before SurfaceTarget runs, as that call may grow the object
// array.
std::int32_t SurfaceFromBoundary(std::int16_t window, std::int32_t object, std::int32_t segment,
                                 std::int16_t pickIndex, std::int16_t newObject) {
  std::vector<std::int32_t> loop;
  {
    const ObjectRecord& o = SurfaceObject(window, object);
    std::int32_t s = segment;
    for (;;) {
      loop.push_back(s);
      // A boundary holds each segment at most once, so a longer list means the walk circles
      // without reaching the start. With lastSegment 7, the ninth entry ends it.
      if (static_cast<std::int32_t>(loop.size()) > o.lastSegment + 1) {
        ShowError(kGenerationMessages, 45);
        return -1;
      }
      std::int32_t next = o.segments[s].next;
      // Turns about the end point of s: while the next segment is shared with another face, cross
      // to its mate and take the one after that. If next is 4 with mate 9, and 9 is followed by
      // free edge 10, next becomes 10.
      for (std::int32_t guard = 0; next >= 0 && o.segments[next].mate >= 0 && guard <= o.lastSegment; ++guard)
        next = o.segments[o.segments[next].mate].next;
      // Fails when the turn ran into the end of an open outline or used up its guard on a shared
      // edge.
      if (next < 0 || o.segments[next].mate >= 0) {
        ShowError(kGenerationMessages, 45);
        return -1;
      }
      if (next == segment) break;
      s = next;
    }
  }
  std::vector<ModelPoint> points;
  for (std::int32_t s : loop) {
    const ObjectRecord& o = SurfaceObject(window, object);
    points.push_back(o.points[o.segments[s].startPoint]);
  }
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  bool made = false;
  const std::int32_t target = SurfaceTarget(window, newObject, 1, 1, n, n, &made);
  if (target < 0) return -2;
  SurfaceAppendFace(window, &SurfaceObject(window, target), points, true);
  SurfaceFinish(window, target);
  SurfacePruneLaterPicks(window, pickIndex, loop);
  return target;
}

// Reads the segment list left by IdentifyStitch, so it has to run before FreeStitchTable.
std::int32_t SurfaceFromStitch(std::int16_t window, std::int32_t object, std::int16_t newObject) {
  std::vector<ModelPoint> points;
  const ObjectRecord& o = SurfaceObject(window, object);
  for (std::int32_t s : StitchSegments()) points.push_back(o.points[o.segments[s].startPoint]);
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  if (n < 3) return -1;
  bool made = false;
  const std::int32_t target = SurfaceTarget(window, newObject, 1, 1, n, n, &made);
  if (target < 0) return -2;
  SurfaceAppendFace(window, &SurfaceObject(window, target), points, true);
  SurfaceFinish(window, target);
  return target;
}

// Adds one segment per call and does the real work on the last pick: sort into chains, then either
// lay a face over each chain or cut the mates along it.
std::int32_t ChainSelectedSegments(std::int16_t window, std::int32_t object, std::int32_t segment,
                                   std::int16_t pickIndex, std::int16_t, std::int16_t cutting) {
  if (!gSurfaceChainStarted) {
    gSurfaceChain.clear();
    gSurfaceChainStarted = true;
  }
  {
    const ObjectRecord& o = SurfaceObject(window, object);
    const std::int32_t next = segment >= 0 && segment <= o.lastSegment ? o.segments[segment].next : -1;
    if (next < 0) {
      gSurfaceChain.clear();
      gSurfaceChainStarted = false;
      ShowError(kGenerationMessages, 47);
      return -1;
    }
    gSurfaceChain.push_back(
        {o.points[o.segments[segment].startPoint], o.points[o.segments[next].startPoint], 0, segment, object});
  }
  if (pickIndex < SurfaceLastEntry(window)) return -1;
  gSurfaceChainStarted = false;
  gSurfaceChainByObject = cutting != 0;
  if (gSurfaceChain.size() >= 2) SurfaceSortChains();
  std::int32_t result = -1;
  const std::size_t n = gSurfaceChain.size();
  if (!cutting) {
    std::vector<std::int32_t> made;
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && gSurfaceChain[j].chained) ++j;
      std::vector<ModelPoint> points;
      for (std::size_t k = i; k < j; ++k) points.push_back(gSurfaceChain[k].start);
      // Closing needs at least three segments. A triangle gives 3 points and a closed outline; two
      // segments A-B and B-A stay open and give the points A, B, A.
      const bool closed = SurfaceSamePoint(gSurfaceChain[j - 1].end, gSurfaceChain[i].start) && j - i >= 3;
      if (!closed) points.push_back(gSurfaceChain[j - 1].end);
      const std::int32_t h = static_cast<std::int32_t>(points.size());
      bool fresh = false;
      // The first chain gets an object; later ones share it unless gNewObjectsStatus is 1, which
      // gives each its own.
      const std::int32_t target =
          SurfaceTarget(window, made.empty() || gNewObjectsStatus == 1 ? 1 : 0, 1, 1, h, h, &fresh);
      if (target < 0) {
        // Newest first, matching the order in which SurfaceDropTarget discards undo steps.
        for (auto it = made.rbegin(); it != made.rend(); ++it) SurfaceDropTarget(window, *it);
        gSurfaceChain.clear();
        return -2;
      }
      if (fresh) made.push_back(target);
      SurfaceAppendFace(window, &SurfaceObject(window, target), points, closed);
      SurfaceFinish(window, target);
      result = target;
      i = j;
    }
    gSurfaceChain.clear();
    return result;
  }
  // Cutting: every open chain must run from free edge to free edge of its own object.
  auto runsForward = [&](const ObjectRecord& o, std::int32_t s, const SurfaceChainEntry& e) {
    const std::int32_t next = o.segments[s].next;
    return next >= 0 && SurfaceSamePoint(o.points[o.segments[s].startPoint], e.start) &&
           SurfaceSamePoint(o.points[o.segments[next].startPoint], e.end);
  };
  // Turns about the chain's end point, crossing from face to face through the mates. An unmated
  // edge or an outline's end means the point lies on the border; coming back to the start means
  // faces surround it.
  auto reachesFreeEdge = [&](const ObjectRecord& o, std::int32_t from, bool backwards) {
    std::int32_t s = from;
    for (std::int32_t guard = 0; guard <= o.lastSegment + 1; ++guard) {
      const std::int32_t step = backwards ? o.segments[s].previous : o.segments[s].next;
      if (step < 0) return true;  // the end of an open outline
      const std::int32_t mate = o.segments[step].mate;
      if (mate < 0) return true;
      s = mate;
      if (s == from) return false;
    }
    return false;
  };
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && gSurfaceChain[j].chained) ++j;
    if (!SurfaceSamePoint(gSurfaceChain[j - 1].end, gSurfaceChain[i].start)) {
      const ObjectRecord& o = SurfaceObject(window, gSurfaceChain[i].object);
      std::int32_t head = gSurfaceChain[i].segment, tail = gSurfaceChain[j - 1].segment;
      // A segment running against the chain is exchanged for its mate on the same edge, so that
      // previous at the head and next at the tail turn about the chain's outer end points.
      if (!runsForward(o, head, gSurfaceChain[i]) && o.segments[head].mate >= 0) head = o.segments[head].mate;
      if (!runsForward(o, tail, gSurfaceChain[j - 1]) && o.segments[tail].mate >= 0) tail = o.segments[tail].mate;
      if (!reachesFreeEdge(o, head, true) || !reachesFreeEdge(o, tail, false)) {
        ShowError(kGenerationMessages, 52);
        gSurfaceChain.clear();
        return -1;
      }
    }
    i = j;
  }
  // Cutting starts only after all chains have passed, so a refusal leaves the mates untouched.
  // Both sides are cleared, or one segment would still name a mate that no longer names it.
  for (const SurfaceChainEntry& e : gSurfaceChain) {
    ObjectRecord& o = SurfaceObject(window, e.object);
    const std::int32_t mate = o.segments[e.segment].mate;
    o.segments[e.segment].mate = -1;
    if (mate >= 0 && mate <= o.lastSegment) o.segments[mate].mate = -1;
  }
  gSurfaceChain.clear();
  return object;
}

// Copies one face per call into a single object that *resultObject carries from call to call. On
// the last pick the object is completed: mates linked, coloured, journalled and, with
// gNewObjectsStatus 1, separated into parts.
std::int32_t CopySelectedFaces(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t pickIndex,
                               std::int16_t, std::int32_t* resultObject) {
  ProjectModel& project = gWindowRecords[window].project;
  if (*resultObject < 0 || *resultObject > *project.lastObject) {
    if (GrowObjectArray(window, 1)) {
      ReportMemoryError(kPartObjects, *project.lastObject);
      return -2;
    }
    const std::int32_t index = ++*project.lastObject;
    if (ReserveNewObjectArrays(window, index, 1, 1, 1, 1)) return -2;
    AddNewObjectToGroupTree(window);
    *resultObject = index;
  }
  const std::int32_t target = *resultObject;
  // The copy is not journalled before the last pick: a failure takes it away whole.
  auto fail = [&] {
    RemoveGroupNode(project.groupNodes, project.objects[target].groupNode);
    DeleteObject(window, target, 0);
    if (target == *project.lastObject) --*project.lastObject;
    *resultObject = -1;
    return -2;
  };
  ObjectRecord* t = &project.objects[target];
  const ObjectRecord& s = project.objects[object];
  // The index AppendFace will give; the outlines store it before the face itself exists.
  const std::int32_t newFace = t->lastFace + 1;
  std::vector<std::int32_t> outlines;
  const std::int32_t first = s.faces[face].firstOutline;
  for (std::int32_t k = first, g = 0; k >= 0 && g <= s.lastOutline; ++g) {
    const std::int32_t firstSegment = t->lastSegment + 1;
    // Open or closed by the outline's first segment alone.
    const std::int32_t sourceFirst = s.outlines[k].firstSegment;
    const bool closed = sourceFirst >= 0 && s.segments[sourceFirst].previous >= 0;
    bool ok = true;
    ForEachOutlineSegment(s, k, [&](std::int32_t seg) {
      const ModelPoint& p = s.points[s.segments[seg].startPoint];
      std::int32_t match = -1;
      // Reusing an equal point lets faces that touch share it instead of holding a copy each.
      for (std::int32_t q = 0; q <= t->lastPoint; ++q)
        if (SurfaceSamePoint(t->points[q], p)) match = q;
      if (match < 0) match = AddObjectPoint(t, &p);
      ok = match >= 0 && AppendSegment(t, match, t->lastOutline + 1, 1) >= 0;
      return ok;
    });
    if (!ok || t->lastSegment < firstSegment) return fail();
    const std::int32_t lastSegment = t->lastSegment;
    if (closed) {
      LinkSegments(t, lastSegment, firstSegment);
    } else {
      t->segments[firstSegment].previous = -1;
      t->segments[lastSegment].next = -1;
    }
    const std::int32_t outline = AppendOutline(t, firstSegment, newFace, 1);
    if (outline < 0) return fail();
    outlines.push_back(outline);
    k = s.outlines[k].next;
    if (k == first) break;
  }
  if (outlines.empty() || AppendFace(t, outlines.front(), 0, 1) < 0) return fail();
  // Ties the outlines into a ring: 4, 5 and 6 become 4-5-6-4, and a single one points to itself.
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    t->outlines[outlines[i]].next = outlines[(i + 1) % outlines.size()];
    t->outlines[outlines[(i + 1) % outlines.size()]].previous = outlines[i];
  }
  // Earlier picks leave here with the object still unlinked and without an undo step;
  // *resultObject keeps it for the next call.
  if (pickIndex < SurfaceLastEntry(window)) return -1;
  LinkMateSegments(t);
  SetObjectAttributeShort(t, SurfaceColour(window), kTagColor);
  t->flagsWord = kOriginGenerated;
  RecordUndoStep(window, kStepCreated, target);
  ++gUndoStepCount;
  *resultObject = -1;
  if (gNewObjectsStatus == 1) {
    const std::int32_t before = *project.lastObject;
    // Changed for the separation alone and put back afterwards, because the operation's own
    // handling of the operands follows this option.
    const std::uint8_t saved = gOperandStatusOption;
    gOperandStatusOption = 2;
    std::int32_t split = 0;
    SeparateObjectIntoParts(window, target, &split);
    std::vector<std::int32_t>().swap(gFaceLabels);
    gOperandStatusOption = saved;
    if (*project.lastObject != before) {
      // The creation of the whole and its separation are one step.
      RecordUndoStep(window, kStepCompound, 2);
      if (split) --gUndoStepCount;
    }
  }
  // Covers target and the objects the separation added behind it, passing over slots not in use.
  for (std::int32_t i = target; i <= *project.lastObject; ++i)
    if (ObjectSlotInUse(&project.objects[i])) DrawNewObjectInViews(window, i);
  return target;
}

std::int32_t DeriveSurfaceObjects(std::int16_t window) {
  PickList* list = gWindowRecords[window].pickList;
  const std::uint8_t source = gDerivativeSurfaceSource;
  // All picks are checked before anything is built, so an unsuitable one late in the list does not
  // leave half the surfaces made.
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.object < 0) continue;
    const ObjectRecord& o = SurfaceObject(window, e.object);
    const bool segment = e.kind == 1 && e.subEntity >= 0 && e.subEntity <= o.lastSegment;
    std::int16_t message = 0;
    if (source == 1 && !(segment && o.segments[e.subEntity].mate < 0)) message = 45;
    if (source == 2 && !(segment && o.segments[e.subEntity].mate >= 0)) message = 46;
    // A segment with no next segment ends an open outline: it has no end point to chain.
    if (source == 3 && !(segment && o.segments[e.subEntity].next >= 0)) message = 47;
    if (source == 4 && !(e.kind == 3 && e.subEntity >= 0 && e.subEntity <= o.lastFace)) message = 48;
    if (message) {
      ShowError(kGenerationMessages, message);
      return -1;
    }
  }
  gSurfaceChain.clear();
  gSurfaceChainStarted = false;
  std::int32_t result = -1, faceCopy = -1;
  bool first = true;
  // The limit is read afresh each time because the boundary and stitch cases remove later picks.
  for (std::int16_t i = 0; i <= gWindowRecords[window].pickList->last; ++i) {
    list = gWindowRecords[window].pickList;
    const PickEntry e = list->entries[i];
    if (e.object < 0) continue;
    const std::int16_t count = static_cast<std::int16_t>(list->last + 1);
    const std::int16_t newObject = first || gNewObjectsStatus == 1 ? 1 : 0;
    first = false;
    switch (source) {
      case 1: {
        const ObjectRecord& o = SurfaceObject(window, e.object);
        const std::int32_t outline = o.segments[e.subEntity].outline;
        if (outline < 0 || o.segments[o.outlines[outline].firstSegment].previous < 0) {
          ShowError(kGenerationMessages, 45);
          return -1;
        }
        result = SurfaceFromBoundary(window, e.object, e.subEntity, i, newObject);
        if (result < 0) return -1;
        break;
      }
      case 2: {
        std::int16_t report = 0;
        if (!IdentifyStitch(window, e.object, e.subEntity, &report)) {
          if (report) ShowError(kStitchMessages, 31);
          FreeStitchTable();
          return -1;
        }
        result = SurfaceFromStitch(window, e.object, newObject);
        const std::vector<std::int32_t> stitched = StitchSegments();
        SurfacePruneLaterPicks(window, i, stitched);
        FreeStitchTable();
        if (result < 0) return -1;
        break;
      }
      case 3:
        // A -1 is normal here while picks remain and the chain is still being gathered.
        result = ChainSelectedSegments(window, e.object, e.subEntity, i, count, 0);
        // A chain given up before the last pick has failed: nothing more is made.
        if (result < -1 || (result == -1 && (i >= SurfaceLastEntry(window) || !gSurfaceChainStarted))) return -1;
        break;
      default:
        // faceCopy carries the shared object between passes; -1 just says that more picks follow.
        result = CopySelectedFaces(window, e.object, e.subEntity, i, count, &faceCopy);
        if (result < -1) return -1;
        break;
    }
  }
  return result;
}
