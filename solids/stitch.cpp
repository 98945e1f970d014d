/*
 * Joins two objects along their free edges, those without a mate, into a new object. The work runs
 * on a duplicate of the first with the second merged in behind it, so the outline number tells the
 * two parts apart from then on. Points are fused first, because the search for matching edges
 * compares point numbers; edges are then split at the other part's points, and after that mates
 * are linked. If nothing pairs, the second part is turned round and tried again. A failure on the
 * way deletes the new object, before its undo step is recorded.
 */
#include "solids/stitch.h"

#include <cmath>

#include "base/errors.h"
#include "model/picklist.h"
#include "materials/mapping.h"
#include "model/compaction.h"
#include "model/duplicate.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/roundrecord.h"
#include "solids/roundstitch.h"

namespace {

constexpr std::int16_t kStitchModelingErrors = 139;
constexpr std::int16_t kStitchFailed = 35;
constexpr std::int16_t kStitchNoFreeEdges = 37;
constexpr double kStitchTolerance = 1e-7;

// A segment is free when it is in use, its start point not negative, and has no mate.
bool stitchHasFreeSegment(const ObjectRecord& o) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].mate < 0) return true;
  return false;
}

// Each coordinate is compared by itself, so points 0.9e-7 apart in x, y and z match although their
// distance is about 1.56e-7.
bool stitchSamePoint(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < kStitchTolerance && std::fabs(a.y - b.y) < kStitchTolerance &&
         std::fabs(a.z - b.z) < kStitchTolerance;
}

// Taken before and after LinkMateSegments; an unchanged count is read as nothing paired.
std::int32_t stitchCountFree(const ObjectRecord& o) {
  std::int32_t n = 0;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) n += o.segments[s].startPoint >= 0 && o.segments[s].mate < 0;
  return n;
}

// The second part's outlines come after the first's, so a greater outline number means the second
// part.
bool stitchInSecond(const ObjectRecord& o, std::int32_t s, std::int32_t lastFirstOutline) {
  return o.segments[s].outline > lastFirstOutline;
}

// Every outline of the second part turned round, its mates cleared.
void stitchReverseSecond(ObjectRecord* o, std::int32_t lastFirstOutline) {
  for (std::int32_t k = lastFirstOutline + 1; k <= o->lastOutline; ++k)
    if (o->outlines[k].firstSegment >= 0) ReverseOutlineLinks(o, k);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    if (!stitchInSecond(*o, s, lastFirstOutline)) continue;
    // Mates found for the old direction are dropped on both sides, the partner's only if it points
    // back here; the caller links afresh.
    const std::int32_t m = o->segments[s].mate;
    if (m >= 0 && o->segments[m].mate == s) o->segments[m].mate = -1;
    o->segments[s].mate = -1;
  }
}

// Splits the edges of one part at the start points of the other part's segments
// that lie inside them, farthest from the edge's start first.
bool stitchSplitEdges(ObjectRecord* o, std::int32_t lastFirstOutline, bool secondPart) {
  std::vector<std::int32_t> others;
  {
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(o->lastPoint + 1), 0);
    for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
      const std::int32_t p = o->segments[s].startPoint;
      if (p < 0 || stitchInSecond(*o, s, lastFirstOutline) == secondPart || seen[p]) continue;
      seen[p] = 1;
      others.push_back(p);
    }
  }
  // Fixed before the loop, since insertions raise lastSegment. The new pieces need no visit, as an
  // edge is split at all its inside points in one go.
  const std::int32_t last = o->lastSegment;
  for (std::int32_t s = 0; s <= last; ++s) {
    if (o->segments[s].startPoint < 0 || stitchInSecond(*o, s, lastFirstOutline) != secondPart) continue;
    const std::int32_t next = o->segments[s].next;
    if (next < 0) continue;
    const std::int32_t a = o->segments[s].startPoint, b = o->segments[next].startPoint;
    std::vector<std::int32_t> inside;
    for (std::int32_t k : others)
      if (k != a && k != b && PointOnSegment3D(&o->points[k], &o->points[a], &o->points[b]) == 1) inside.push_back(k);
    if (inside.empty()) continue;
    std::vector<double> distances;
    // Each point goes in right behind s, so the farthest must go first: distances 5 and 2 are
    // inserted in that order, and the edge then runs start, 2, 5, end.
    SortPointsByDistance(o, s, &inside, &distances);
    for (std::int32_t k : inside)
      if (InsertSegmentAfter(k, o, s, 1) < 0) return false;
  }
  return true;
}

}  // namespace

// Tests that the three points are in line in all three coordinate planes, then measures along the
// axis where the segment is longest. With a at 0, b at 10 and p at 4, t + u - length is 6 + 4 - 10
// = 0, giving 1; with p at 12 it is 2 + 12 - 10 = 4, giving 0.
std::int16_t PointOnSegment3D(const ModelPoint* p, const ModelPoint* a, const ModelPoint* b) {
  for (std::int16_t code = 0; code < 3; ++code)
    if (OrientationInCoordinatePlane(code, a, b, p) != 0) return 0;
  const double dx = std::fabs(b->x - a->x), dy = std::fabs(b->y - a->y), dz = std::fabs(b->z - a->z);
  double u, t, length;
  if (dx >= dy && dx >= dz) {
    u = std::fabs(p->x - a->x), t = std::fabs(p->x - b->x), length = dx;
  } else if (dy >= dz) {
    u = std::fabs(p->y - a->y), t = std::fabs(p->y - b->y), length = dy;
  } else {
    u = std::fabs(p->z - a->z), t = std::fabs(p->z - b->z), length = dz;
  }
  // Checked before the sum, which is 0 at an end as well and would give 1.
  if (u < kStitchTolerance || t < kStitchTolerance) return 2;
  return t + u - length < kStitchTolerance ? 1 : 0;
}

void SortPointsByDistance(const ObjectRecord* object, std::int32_t segment, std::vector<std::int32_t>* points,
                          std::vector<double>* distances) {
  const ModelPoint& a = object->points[object->segments[segment].startPoint];
  distances->clear();
  for (std::int32_t p : *points) {
    const ModelPoint& q = object->points[p];
    distances->push_back(std::sqrt((q.x - a.x) * (q.x - a.x) + (q.y - a.y) * (q.y - a.y) + (q.z - a.z) * (q.z - a.z)));
  }
  for (std::size_t i = 0; i < points->size(); ++i)
    for (std::size_t j = i + 1; j < points->size(); ++j)
      if ((*distances)[j] > (*distances)[i]) {
        std::swap((*distances)[i], (*distances)[j]);
        std::swap((*points)[i], (*points)[j]);
      }
}

// Compares point numbers, not coordinates, so coincident points must be fused before. A free
// segment from point 3 to 8 matches a free one that starts at 8 and whose next starts at 3.
std::int32_t FindStitchSegment(const ObjectRecord* object, std::int32_t firstStart, std::int32_t firstEnd,
                               std::int32_t secondStart, std::int32_t secondEnd) {
  // The ranges are outline ranges: split edges keep the outline of the edge they split.
  auto inRange = [&](std::int32_t s, std::int32_t from, std::int32_t to) {
    const std::int32_t k = object->segments[s].outline;
    return k >= from && k <= to;
  };
  for (std::int32_t s = 0; s <= object->lastSegment; ++s) {
    const SegmentRecord& g = object->segments[s];
    if (g.startPoint < 0 || g.mate >= 0 || g.next < 0 || !inRange(s, firstStart, firstEnd)) continue;
    const std::int32_t end = object->segments[g.next].startPoint;
    for (std::int32_t t = 0; t <= object->lastSegment; ++t) {
      const SegmentRecord& h = object->segments[t];
      if (h.startPoint != end || h.mate >= 0 || h.next < 0 || !inRange(t, secondStart, secondEnd)) continue;
      if (object->segments[h.next].startPoint == g.startPoint) return s;
    }
  }
  return -1;
}

std::int32_t StitchObjects(std::int16_t window, std::int32_t first, std::int32_t second) {
  ProjectModel& project = gWindowRecords[window].project;
  if (!stitchHasFreeSegment(project.objects[first]) || !stitchHasFreeSegment(project.objects[second])) {
    ShowError(kStitchModelingErrors, kStitchNoFreeEdges);
    return -1;
  }
  const std::int32_t index = DuplicateObject(window, first);
  auto fail = [&]() -> std::int32_t {
    if (index >= 0) {
      ObjectRecord& o = gWindowRecords[window].project.objects[index];
      if (o.groupNode >= 0) RemoveGroupNode(gWindowRecords[window].project.groupNodes, o.groupNode);
      DeleteObject(window, index, 0);
    }
    ShowError(kStitchModelingErrors, kStitchFailed);
    return -1;
  };
  if (index < 0) return fail();
  std::int32_t lastFirstPoint, lastFirstOutline;
  {
    ObjectRecord& o = project.objects[index];
    lastFirstPoint = o.lastPoint;
    lastFirstOutline = o.lastOutline;
    FreeObjectBlocks(&o, kBlockControl | kBlockText | kBlockRounding | kBlockSymbol);
  }
  if (MergeObjectInto(window, index, second) != 0) return fail();
  ObjectRecord* o = &gWindowRecords[window].project.objects[index];
  // Coincident points of the two parts become one.
  std::vector<std::int32_t> fused(static_cast<std::size_t>(o->lastPoint + 1), -1);
  for (std::int32_t j = lastFirstPoint + 1; j <= o->lastPoint; ++j)
    for (std::int32_t i = 0; i <= lastFirstPoint; ++i)
      if (stitchSamePoint(o->points[i], o->points[j])) {
        fused[j] = i;
        break;
      }
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const std::int32_t p = o->segments[s].startPoint;
    if (p > lastFirstPoint && fused[p] >= 0) o->segments[s].startPoint = fused[p];
  }
  // The point numbers in fused and lastFirstPoint date from before this call and are not used
  // after it.
  CompactObjectTopology(o);
  if (!stitchSplitEdges(o, lastFirstOutline, false) || !stitchSplitEdges(o, lastFirstOutline, true)) return fail();
  const std::int32_t before = stitchCountFree(*o);
  // Looked up before the linking, because the search passes over segments that have a mate. The
  // seam found is a segment of the second part.
  std::int32_t seam = FindStitchSegment(o, lastFirstOutline + 1, o->lastOutline, 0, lastFirstOutline);
  LinkMateSegments(o);
  if (stitchCountFree(*o) == before) {
    // Two faces meet at an edge in opposite directions, so when nothing paired the second part is
    // turned and tried once more.
    stitchReverseSecond(o, lastFirstOutline);
    seam = FindStitchSegment(o, lastFirstOutline + 1, o->lastOutline, 0, lastFirstOutline);
    LinkMateSegments(o);
    if (stitchCountFree(*o) == before) {
      // Still nothing: turning again restores the directions, and the mates cleared by the turns
      // are linked anew.
      stitchReverseSecond(o, lastFirstOutline);
      LinkMateSegments(o);
    }
  }
  // Recorded before any rounding, so that undoing the operation rounds back first.
  RecordUndoStep(window, kStepCreated, index);
  ++gUndoStepCount;
  if (auto f = gModelViewNotices->drawNewObject) f(window, index);
  if (gStitchRoundOption && seam >= 0) {
    PickList* list = gWindowRecords[window].pickList;
    ClearPickList(window, list, 1);
    std::int16_t at = -1;
    AddToPickList(window, list, 0, 0, 0, 0, kPickSegment, index, seam, &at);
    // Round Stitch runs with the seam's own values in place of its own, kept meanwhile.
    StitchRoundValuesInForce values;
    RoundPickedStitches(window, 0);
  }
  // Looked up again by index, since o was taken before the rounding, which may have moved the
  // object.
  ConsolidateTextureMappings(&gWindowRecords[window].project.objects[index]);
  return index;
}
