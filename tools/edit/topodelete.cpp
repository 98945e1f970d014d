/*
 * Deletes picked points, segments, outlines, faces or whole objects and repairs the topology
 * around the gap. The tool and the Delete key lead to DeletePickedEntities, which opens an undo
 * step per object and calls the routine for the picked kind. That routine answers positive for
 * done, 0 for refused or failed and negative when the object itself must go, and the answer
 * decides what becomes of the undo step. gDeleteModes chooses for segments, outlines and faces in
 * turn between mode 0, which mends the surface, and mode 1, which takes out just the picked
 * records. Failed changes are reversed from the object backup or, without one, through the
 * journal.
 */
#include "tools/edit/topodelete.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "display/lights.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "input/snapping.h"
#include "materials/attributes.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "solids/directions.h"
#include "solids/facecuts.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kEditErrors = 130;
constexpr std::int16_t kNoAuxiliaryMemory = 13;
constexpr std::int16_t kIrregularResult = 25;
constexpr std::int16_t kSelfIntersecting = 27;
constexpr std::int16_t kDegenerateOutline = 28;
constexpr std::int16_t kHolesOutside = 29;
constexpr std::int16_t kOuterOutlinePicked = 30;
constexpr std::int16_t kNeighbourHoles = 31;
constexpr std::int16_t kSameObjectTwice = 37;
constexpr std::int16_t kSegmentOfHoledFace = 44;
constexpr std::int16_t kBorderSegment = 61;
constexpr std::int16_t kDeleteName = 72;
constexpr std::int16_t kControlledQuestion = 11;

// Set when a routine answers 0 after changing the object and could not put it back
// (no backup was held): the caller then undoes the object's step instead of dropping it.
bool sChangedUnrestored = false;
// Set while the backup held is the one this deletion took: a backup left by another
// tool is some other state of the object, never put back here.
bool sOwnBackup = false;

ObjectRecord& ObjectAt(std::int16_t window, std::int32_t index) { return gWindowRecords[window].project.objects[index]; }

// Dead records, those with a negative start point, do not count, so an object without live
// segments is closed.
bool IsClosed(const ObjectRecord& o) {
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].mate < 0) return false;
  return true;
}

bool AnyFreeSegment(const ObjectRecord& o) { return !IsClosed(o); }

// 0 no segment mated, 1 every one, -1 mixed or none.
std::int16_t ClassifyMateLinks(const ObjectRecord& o) {
  bool free = false, mated = false;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    if (o.segments[s].startPoint < 0) continue;
    (o.segments[s].mate < 0 ? free : mated) = true;
  }
  if (free == mated) return -1;
  return free ? 0 : 1;
}

// Answers 0 so that a caller can return it directly. Point, outline and face deletions take no
// backup of their own, so their failures end in the flag and the undo step restores the object.
std::int16_t RollBack(ObjectRecord& o) {
  if (!sOwnBackup || !gObjectBackup || !RestoreObjectBackup(&o)) sChangedUnrestored = true;
  return 0;
}

std::int32_t FaceOfOutline(const ObjectRecord& o, std::int32_t outline) { return o.outlines[outline].face; }

// The size test ends the walk after lastOutline + 1 entries should the links never lead back to
// first. The indices are a copy, so callers may change or delete records while going through them.
std::vector<std::int32_t> OutlineRing(const ObjectRecord& o, std::int32_t first) {
  std::vector<std::int32_t> ring;
  for (std::int32_t k = first; k >= 0 && ring.size() <= static_cast<std::size_t>(o.lastOutline);) {
    ring.push_back(k);
    k = o.outlines[k].next;
    if (k == first) break;
  }
  return ring;
}

// Taken as a list first, since callers rewrite links and outline numbers in the loops that use it.
std::vector<std::int32_t> SegmentRing(const ObjectRecord& o, std::int32_t outline) {
  std::vector<std::int32_t> ring;
  ForEachOutlineSegment(o, outline, [&](std::int32_t s) {
    ring.push_back(s);
    return true;
  });
  return ring;
}

void Coordinates(const ObjectRecord& o, std::int32_t point, std::int16_t axis, double* u, double* v) {
  double w = 0;
  AxisPlaneCoordinates(axis, u, v, &w, &o.points[point]);
}

std::int16_t AxisOfOutline(const ObjectRecord& o, std::int32_t outline, Plane* plane) {
  // Preset to a plane facing along the third axis, so the dominant axis has a defined normal to
  // work from even if the call leaves p alone.
  Plane p{0, 0, 1, 0};
  OutlinePlaneChecked(&o, outline, &p);
  if (plane) *plane = p;
  const double normal[3] = {p.a, p.b, p.c};
  return DominantAxis(normal);
}

void ReportIfOpen(const ObjectRecord& o) {
  if (AnyFreeSegment(o)) ShowError(kEditErrors, kIrregularResult);
}

// Checks every use of the point first and removes it only when all pass, so a refusal leaves the
// object as it was. The caller passes closed as it stood before the deletion, because the removal
// itself may open edges. With compact 0 the dead records stay and no index moves, which lets a
// second point be deleted by its old index. -1 means the compaction answered 0.
std::int16_t DeletePoint(std::int16_t window, std::int32_t index, std::int32_t point, std::int16_t compact,
                         bool closed) {
  ObjectRecord& o = ObjectAt(window, index);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    if (o.segments[s].startPoint != point) continue;
    const std::int32_t outer = o.faces[FaceOfOutline(o, o.segments[s].outline)].firstOutline;
    // Faces whose outer outline is an open line are passed over, as there is no area that could be
    // spoilt.
    const std::int32_t first = outer >= 0 ? o.outlines[outer].firstSegment : -1;
    if (first < 0 || o.segments[first].previous < 0) continue;
    if (!AllocPolygonBuffers()) return 0;
    const std::int16_t check = CheckPointDeletion(&o, s);
    FreePolygonBuffers();
    if (check) {
      ShowError(kEditErrors, check);
      return 0;
    }
  }
  for (std::int32_t s = 0; s <= o.lastSegment; ++s)
    if (o.segments[s].startPoint == point) RemoveSegmentFromOutline(&o, s);
  if (!compact) return 1;
  if (!CompactObjectTopology(&o)) return -1;
  RelinkAllMateSegments(&o);
  if (closed) {
    if (!CloseFreeEdgesWithFace(&o)) return RollBack(o);
    ReportIfOpen(o);
  }
  return 1;
}

// Splices s in place of r: s's next becomes r's next.
void TakePlace(ObjectRecord& o, std::int32_t s, std::int32_t r) {
  // Only the links after r move to s: with r followed by x, s is now followed by x and x points
  // back at s. The record r keeps its own fields, so a caller can still read them before deleting
  // it.
  const std::int32_t after = o.segments[r].next;
  o.segments[s].next = after;
  if (after >= 0) o.segments[after].previous = s;
}

void AssignRing(ObjectRecord& o, std::int32_t outline, std::int32_t first) {
  // The start must be set before the walk, because SegmentRing begins at the outline's first
  // segment.
  o.outlines[outline].firstSegment = first;
  for (std::int32_t s : SegmentRing(o, outline)) o.segments[s].outline = outline;
}

std::int32_t ObjectCount(std::int16_t window) { return *gWindowRecords[window].project.lastObject; }

}  // namespace

// Sums the cross products of neighbouring points and halves them; the last point is paired with
// the first. The sign tells the direction: the square (0,0), (1,0), (1,1), (0,1) gives -1 and the
// opposite order +1. An empty ring gives 0.
double OutlineProjectedArea(std::int16_t axis, const ObjectRecord* object, std::int32_t outline) {
  const std::vector<std::int32_t> ring = SegmentRing(*object, outline);
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    double u0, v0, u1, v1;
    Coordinates(*object, object->segments[ring[i]].startPoint, axis, &u0, &v0);
    Coordinates(*object, object->segments[ring[(i + 1) % ring.size()]].startPoint, axis, &u1, &v1);
    sum += u1 * v0 - v1 * u0;
  }
  return sum * 0.5;
}

// Tests whether the outline stays valid when its neighbours A and B are joined directly in place
// of A-P-B. It answers 0 or the number of the message to show and changes nothing in the object.
// The caller must have allocated the polygon buffers, which the test against the holes fills.
std::int16_t CheckPointDeletion(const ObjectRecord* object, std::int32_t segment) {
  const ObjectRecord& o = *object;
  const SegmentRecord& g = o.segments[segment];
  // The end of an open line has a neighbour on one side only, so no new line arises and there is
  // nothing to test.
  if (g.previous < 0 || g.next < 0) return 0;
  const std::int32_t P = g.startPoint, A = o.segments[g.previous].startPoint, B = o.segments[g.next].startPoint;
  const std::int32_t own = g.outline;
  const std::int16_t axis = AxisOfOutline(o, own, nullptr);
  double au, av, bu, bv;
  Coordinates(o, A, axis, &au, &av);
  Coordinates(o, B, axis, &bu, &bv);
  const std::int32_t face = FaceOfOutline(o, own);
  const std::vector<std::int32_t> outlines = OutlineRing(o, o.faces[face].firstOutline);
  for (std::int32_t k : outlines) {
    for (std::int32_t s : SegmentRing(o, k)) {
      const std::int32_t next = o.segments[s].next;
      if (next < 0) continue;
      const std::int32_t p = o.segments[s].startPoint, q = o.segments[next].startPoint;
      // Segments of the same outline that touch A, P or B either vanish or share an end with the
      // new line, which would count as a crossing. Segments of the other outlines are all tested.
      if (k == own && (p == A || p == P || p == B || q == A || q == P || q == B)) continue;
      double cu, cv, du, dv, x, y;
      Coordinates(o, p, axis, &cu, &cv);
      Coordinates(o, q, axis, &du, &dv);
      if (IntersectSegments2D(au, av, bu, bv, cu, cv, du, dv, 0.5, &x, &y, 1)) return kSelfIntersecting;
    }
  }
  // The remaining test is needed only when the outer outline shrinks and the face has holes that
  // could fall outside it.
  if (outlines.size() < 2 || o.faces[face].firstOutline != own) return 0;
  // The outer outline without P.
  gPolygonVertexLast = -1;
  // Starts behind P and stops on returning to it. For a ring P, Q, R, S the buffer receives Q, R,
  // S and then Q again, so the last index is 3 and the area loop runs over three edges.
  for (std::int32_t s = g.next; s >= 0 && s != segment; s = o.segments[s].next) {
    if (!GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return kNoAuxiliaryMemory;
    double u, v;
    Coordinates(o, o.segments[s].startPoint, axis, &u, &v);
    gPolygonVertices[++gPolygonVertexLast] = {u, v, 1};
  }
  if (gPolygonVertexLast < 0 || !GrowPolygonVertexBuffer(gPolygonVertexLast, 1)) return kNoAuxiliaryMemory;
  // The closing copy is made before the start vertex gets edge 0, so the copy keeps its 1.
  gPolygonVertices[gPolygonVertexLast + 1] = gPolygonVertices[0];
  ++gPolygonVertexLast;
  gPolygonVertices[0].edge = 0;
  double twice = 0;
  for (std::int32_t i = 0; i < gPolygonVertexLast; ++i)
    twice += gPolygonVertices[i].v * gPolygonVertices[i + 1].u - gPolygonVertices[i + 1].v * gPolygonVertices[i].u;
  // The sum is twice the area, so an outline of less than one square unit is refused. The triangle
  // (0,0), (1,0), (1,1) sums to 1 in size and fails, as do two remaining points, which sum to 0.
  if (std::fabs(twice) < 2.0) return kDegenerateOutline;
  for (std::int32_t k : outlines) {
    if (k == own) continue;
    for (std::int32_t s : SegmentRing(o, k)) {
      double u, v;
      Coordinates(o, o.segments[s].startPoint, axis, &u, &v);
      const std::int16_t inside = PointInPolygonBuffer(u, v);
      if (inside < 0) return kNoAuxiliaryMemory;
      if (inside == 0) return kHolesOutside;
    }
  }
  return 0;
}

std::int16_t DeletePointFromObject(std::int16_t window, std::int32_t object, std::int32_t point, std::int16_t compact) {
  return DeletePoint(window, object, point, compact, IsClosed(ObjectAt(window, object)));
}

// Renumbers the segments after two outlines were spliced together, which may leave one loop or
// several. All live segments of both faces are first set to outline -1, then the loop from
// outline1's first segment is claimed; whatever still has -1 belongs to further loops, holes
// included. Those go to SplitFaceByLoops, which needs the loop tables and polygon buffers
// allocated here.
std::int16_t RegroupMergedOutlines(std::int16_t window, std::int32_t object, std::int32_t outline1,
                                   std::int32_t outline2, std::int16_t axis) {
  ObjectRecord& o = ObjectAt(window, object);
  const std::int32_t f1 = FaceOfOutline(o, outline1), f2 = FaceOfOutline(o, outline2);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const std::int32_t k = o.segments[s].outline;
    if (o.segments[s].startPoint >= 0 && k >= 0 && (FaceOfOutline(o, k) == f1 || FaceOfOutline(o, k) == f2))
      o.segments[s].outline = -1;
  }
  AssignRing(o, outline1, o.outlines[outline1].firstSegment);
  std::int32_t found = -1;
  for (std::int32_t s = 0; s <= o.lastSegment && found < 0; ++s)
    if (o.segments[s].startPoint >= 0 && o.segments[s].outline == -1) found = s;
  if (found < 0) return 1;
  if (f1 == f2) {
    // Within one face the removed edge may have joined an outer boundary to an inner one, so the
    // loop with the larger area must keep outline1. With 4 for the kept loop and 100 for the
    // other, outline1 moves to the other and the old segments go back to -1. The first segment is
    // switched for the time of measuring and restored when the kept loop wins.
    const double kept = std::fabs(OutlineProjectedArea(axis, &o, outline1));
    const std::vector<std::int32_t> old = SegmentRing(o, outline1);
    const std::int32_t savedFirst = o.outlines[outline1].firstSegment;
    o.outlines[outline1].firstSegment = found;
    const double other = std::fabs(OutlineProjectedArea(axis, &o, outline1));
    if (other > kept) {
      for (std::int32_t s : old) o.segments[s].outline = -1;
      AssignRing(o, outline1, found);
    } else {
      o.outlines[outline1].firstSegment = savedFirst;
    }
  }
  if (!AllocLoopTables()) return 0;
  if (!AllocPolygonBuffers()) {
    FreeLoopTables();
    return 0;
  }
  std::int32_t splitFace = f1, lastFace = -1;
  const std::int16_t ok = SplitFaceByLoops(window, object, &splitFace, &lastFace, axis, 0);
  FreePolygonBuffers();
  FreeLoopTables();
  return ok ? 1 : 0;
}

// Takes the segment between s and the next record n out of an outline without mates. Take an open
// line of records 0, 1, 2, 3, where 3 only marks the end point. Cutting at 1 leaves 0, 1 and moves
// 2, 3 to a new object. Cutting at 0 or at 2 would leave a lone point, so that record is deleted
// and no object is made. A closed outline merely opens, starting at n and ending at s.
std::int16_t CutOpenOutlineAtSegment(std::int16_t window, std::int32_t object, std::int32_t s) {
  ObjectRecord* o = &ObjectAt(window, object);
  const std::int32_t outline = o->segments[s].outline;
  // Must be read before the cut: if n is the first segment of a closed outline, clearing its
  // previous link would make the outline look open.
  const bool open = o->segments[o->outlines[outline].firstSegment].previous < 0;
  const std::int32_t n = o->segments[s].next;
  if (n < 0) return 0;
  o->segments[n].previous = -1;
  o->segments[s].next = -1;
  bool trimmed = false;
  if (o->segments[s].previous < 0) {
    DeleteSegmentRecord(o, s);
    o->outlines[outline].firstSegment = n;
    trimmed = true;
  }
  if (o->segments[n].next < 0) {
    DeleteSegmentRecord(o, n);
    trimmed = true;
  }
  std::int32_t made = -1;
  if (!trimmed && open) {
    std::vector<std::int32_t> part, points;
    for (std::int32_t t = n; t >= 0 && part.size() <= static_cast<std::size_t>(o->lastSegment); t = o->segments[t].next)
      part.push_back(t);
    const std::int32_t count = static_cast<std::int32_t>(part.size());
    WindowRecord& w = gWindowRecords[window];
    if (GrowObjectArray(window, 1)) {
      ReportMemoryError(kPartObjects, ObjectCount(window));
      return RollBack(ObjectAt(window, object));
    }
    made = ++*w.project.lastObject;
    // A failure gives the new slot back before the old object is put back.
    auto fail = [&] {
      DeleteObject(window, made, 0);
      if (made == *w.project.lastObject) --*w.project.lastObject;
      return RollBack(ObjectAt(window, object));
    };
    if (ReserveNewObjectArrays(window, made, 1, 1, count, count)) return fail();
    // Fetched again, since growing the object array or reserving for the new slot may have moved
    // the records.
    o = &ObjectAt(window, object);
    ObjectRecord& r = ObjectAt(window, made);
    for (std::int32_t t : part) {
      const std::int32_t p = AddObjectPoint(&r, &o->points[o->segments[t].startPoint]);
      if (p < 0) return fail();
      points.push_back(p);
    }
    if (!AddFace(&r, count, points.data())) return fail();
    // AddFace links the points into a closed ring; breaking the link between its last and first
    // segment makes it an open line like the one it was taken from.
    const std::int32_t first = r.outlines[r.lastOutline].firstSegment;
    const std::int32_t end = r.segments[first].previous;
    r.segments[first].previous = -1;
    r.segments[end].next = -1;
    AddNewObjectToGroupTree(window);
    CopyObjectAttributes(window, object, window, made, 0);
    r.layer = o->layer;
    RecordUndoStep(window, kStepCreated, made);
    // Counted beside the step for the changed object, so the two end up in one compound step and
    // are undone together.
    ++gUndoStepCount;
    // The old records go only once the new object is complete, because the copying reads their
    // points.
    for (std::int32_t t : part) DeleteSegmentRecord(o, t);
  } else if (!open) {
    o->outlines[outline].firstSegment = n;
  }
  if (!CompactObjectTopology(o)) return -1;
  RedrawObjectInViews(window, object, 4);
  if (made >= 0) DrawNewObjectInViews(window, made);
  return 1;
}

// Mode 0 merges the two faces when they can lie in one outline, and otherwise deletes both end
// points of the edge. Mode 1 joins the two outlines without moving or deleting points, or cuts the
// outline if no segment is mated. The caller should hold a backup, as several paths fail after
// links have changed.
std::int16_t DeleteSegmentFromObject(std::int16_t window, std::int32_t object, std::int32_t s) {
  ObjectRecord& o = ObjectAt(window, object);
  const std::int32_t n = o.segments[s].next;
  if (n < 0) return 0;
  // The whole of an open outline: nothing of the object is left.
  if (o.segments[s].previous < 0 && o.segments[n].next < 0) return -1;
  const bool closed = IsClosed(o);
  const std::uint8_t mode = gDeleteModes[0];
  const std::int32_t m = o.segments[s].mate;
  const std::int32_t o1 = o.segments[s].outline, o2 = m >= 0 ? o.segments[m].outline : -1;
  Plane p1{}, p2{};
  std::int16_t axis = 1;
  if ((closed && mode == 0) || (!closed && m >= 0)) {
    axis = AxisOfOutline(o, o1, &p1);
    if (o2 >= 0) AxisOfOutline(o, o2, &p2);
  }
  if (mode == 0) {
    const std::int32_t mn = m >= 0 ? o.segments[m].next : -1;
    // A closed object merges only when both faces lie in the same plane, an open one wherever the
    // segment has a mate. If one side directly follows the other, the splice would meet its own
    // records, so such an edge is handled through its end points.
    const bool merge = m >= 0 && mn >= 0 && n != m && mn != s &&
                       ((closed && ComparePlanes(&p1, &p2) == 1) || (!closed && m >= 0));
    if (merge) {
      // For an edge a-b, s and mn both start at a, and m and n both start at b. So s can stand in
      // for mn and m for n, and the edge disappears without a point being touched. The mates are
      // cleared here because all of them are paired anew after compaction.
      TakePlace(o, s, mn);
      o.segments[s].mate = -1;
      DeleteSegmentRecord(&o, mn);
      TakePlace(o, m, n);
      o.segments[m].mate = -1;
      DeleteSegmentRecord(&o, n);
      AssignRing(o, o1, s);
      if (!RegroupMergedOutlines(window, object, o1, o2, axis)) return RollBack(ObjectAt(window, object));
      ObjectRecord& r = ObjectAt(window, object);
      if (!CompactObjectTopology(&r)) return -1;
      RelinkAllMateSegments(&r);
      if (closed) ReportIfOpen(r);
      return 1;
    }
    const std::int32_t a = o.segments[s].startPoint;
    const std::int32_t b = closed && m >= 0 ? o.segments[m].startPoint : o.segments[n].startPoint;
    // The first point goes without compaction so that b still names the same point for the second
    // call. A refusal of the first leaves the object unchanged and is passed on; a refusal of the
    // second comes after a is gone, hence the roll back.
    const std::int16_t first = DeletePoint(window, object, a, 0, closed);
    if (first <= 0) return first;
    const std::int16_t second = DeletePoint(window, object, b, 1, closed);
    if (second == 0) return RollBack(ObjectAt(window, object));
    return second;
  }
  if (mode != 1) return 1;
  if (ClassifyMateLinks(o) == 0) return CutOpenOutlineAtSegment(window, object, s);
  if (m < 0) {
    ShowError(kEditErrors, kBorderSegment);
    return 0;
  }
  if (CountFaceOutlines(&o, FaceOfOutline(o, o1)) > 1 || CountFaceOutlines(&o, FaceOfOutline(o, o2)) > 1) {
    ShowError(kEditErrors, kSegmentOfHoledFace);
    return 0;
  }
  // The two sides form a whole outline by themselves, so nothing remains to be spliced and both
  // records go.
  if (m == n && o.segments[m].next == s) {
    DeleteSegmentRecord(&o, s);
    DeleteSegmentRecord(&o, m);
    return CompactObjectTopology(&o) ? 1 : -1;
  }
  const std::int32_t mn = o.segments[m].next;
  // The keeper inherits the mate of the segment it replaces, in both directions. This mode has no
  // relinking pass afterwards, so the links must be right here.
  auto keepMate = [&](std::int32_t keeper, std::int32_t gone) {
    TakePlace(o, keeper, gone);
    const std::int32_t mate = o.segments[gone].mate;
    o.segments[keeper].mate = mate;
    if (mate >= 0) o.segments[mate].mate = keeper;
  };
  keepMate(s, mn);
  DeleteSegmentRecord(&o, mn);
  // When m directly follows s, the edge doubles back on itself: s, m, mn, x has already become s,
  // x, and m has only to be deleted.
  if (n != m) keepMate(m, n);
  DeleteSegmentRecord(&o, n);
  AssignRing(o, o1, s);
  return CompactObjectTopology(&o) ? 1 : -1;
}

// An outline may be deleted by itself only as a hole, since a face cannot lose its outer outline
// and stay. Mode 0 removes the points of the outlines from every segment that uses them,
// neighbouring faces included, and closes the gap if the object was closed. Mode 1 removes the
// records alone and leaves the neighbours' edges free.
std::int16_t DeleteOutlineOrFace(std::int16_t window, std::int32_t object, std::int32_t index, std::int16_t isFace) {
  ObjectRecord& o = ObjectAt(window, object);
  std::vector<std::int32_t> outlines;
  std::int32_t face;
  if (isFace) {
    face = index;
    outlines = OutlineRing(o, o.faces[face].firstOutline);
  } else {
    face = FaceOfOutline(o, index);
    if (CountFaceOutlines(&o, face) == 1 || o.faces[face].firstOutline == index) {
      ShowError(kEditErrors, kOuterOutlinePicked);
      return 0;
    }
    outlines.push_back(index);
  }
  const bool closed = IsClosed(o);
  const std::uint8_t mode = gDeleteModes[isFace ? 2 : 1];
  if (mode == 0) {
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(o.lastPoint + 1), 0);
    for (std::int32_t k : outlines)
      for (std::int32_t s : SegmentRing(o, k)) {
        const std::int32_t m = o.segments[s].mate;
        // This test covers all segments before the first one is removed, so refusing a neighbour
        // with holes leaves the object untouched.
        if (m >= 0 && CountFaceOutlines(&o, FaceOfOutline(o, o.segments[m].outline)) != 1) {
          ShowError(kEditErrors, kNeighbourHoles);
          return 0;
        }
        marked[o.segments[s].startPoint] = 1;
      }
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      const std::int32_t p = o.segments[s].startPoint;
      if (p >= 0 && marked[p]) RemoveSegmentFromOutline(&o, s);
    }
    if (!CompactObjectTopology(&o)) return -1;
    RelinkAllMateSegments(&o);
    if (closed) {
      if (!CloseOpenTopology(&o)) return RollBack(o);
      ReportIfOpen(o);
    }
    return 1;
  }
  if (mode != 1) return 1;
  for (std::int32_t k : outlines) {
    for (std::int32_t s : SegmentRing(o, k)) {
      const std::int32_t m = o.segments[s].mate;
      // The partner must be freed before the record is blanked, or it would go on naming a dead
      // segment.
      if (m >= 0) o.segments[m].mate = -1;
      o.segments[s] = {-1, -1, -1, -1, -1, -1};
    }
  }
  if (!isFace) {
    const OutlineRecord& hole = o.outlines[index];
    // The hole is taken out of the face's ring before its record is deleted; the face's first
    // outline is another one, as tested at the start, and needs no change.
    o.outlines[hole.previous].next = hole.next;
    o.outlines[hole.next].previous = hole.previous;
  }
  for (std::int32_t k : outlines) DeleteOutlineRecord(&o, k);
  if (isFace) DeleteFaceRecord(&o, face);
  return CompactObjectTopology(&o) ? 1 : -1;
}

// Deletes the outlines that the pick list ties to one hole entry: those of this object whose link
// equals key. Records are only marked dead during the loop and compacted once at the end, because
// the later entries still name outlines by their old indices.
std::int16_t DeleteFaceOutlines(std::int16_t window, std::int32_t object, std::int32_t key) {
  WindowRecord& w = gWindowRecords[window];
  ObjectRecord& o = ObjectAt(window, object);
  const bool closed = IsClosed(o);
  const PickList* list = w.pickList;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    if (e.object != object || e.kind != kPickOutline || e.link != key) continue;
    const std::int32_t k = e.subEntity;
    if (k < 0 || k > o.lastOutline || o.outlines[k].firstSegment < 0) continue;
    const std::int32_t face = o.outlines[k].face;
    if (o.faces[face].firstOutline == k && CountFaceOutlines(&o, face) > 1) {
      // The outer outline is about to go, so each hole first becomes a face of its own. With outer
      // outline 5 and holes 6 and 8, two faces are added, 6 and 8 each form a ring of one, and 5
      // is left alone.
      const std::vector<std::int32_t> ring = OutlineRing(o, k);
      for (std::size_t r = 1; r < ring.size(); ++r) {
        if (GrowObjectFaces(&o, 1)) {
          ReportMemoryError(kPartFaces, o.lastFace);
          return RollBack(o);
        }
        const std::int32_t f = ++o.lastFace;
        o.faces[f] = {ring[r], 0, 0};
        o.outlines[ring[r]].previous = o.outlines[ring[r]].next = ring[r];
        o.outlines[ring[r]].face = f;
      }
      o.outlines[k].previous = o.outlines[k].next = k;
    }
    for (std::int32_t s : SegmentRing(o, k)) {
      o.segments[s].startPoint = -1;
      o.segments[s].ring = -1;
    }
    SpinBusyCursor(1);
  }
  if (!CompactObjectTopology(&o)) return -1;
  RelinkAllMateSegments(&o);
  if (closed) ReportIfOpen(o);
  return 1;
}

std::int16_t CheckPrepickedDeletions(std::int16_t window) {
  const PickList* list = gWindowRecords[window].pickList;
  // Starts at -2 so that the first counted entry matches nothing. Two counted entries in a row on
  // one object are refused, since deleting the first may renumber what the second names.
  std::int32_t previous = -2;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    const PickEntry& e = list->entries[i];
    const bool counted = e.object != -1 && ((e.kind == kPickOutline && e.link == -1) ||
                                            (e.kind != kPickOutline && e.kind != kPickGroup));
    if (!counted) continue;
    if (e.object == previous) {
      ShowError(kEditErrors, kSameObjectTwice);
      return 0;
    }
    previous = e.object;
  }
  return 1;
}

namespace {

// Whether the entry names a live record the deletion can take; group entries, the end
// record of an open line and outlines handled by their hole entry are passed over.
bool DeletableEntry(const ObjectRecord& o, const PickEntry& e) {
  const std::int32_t i = e.subEntity;
  switch (e.kind) {
    case kPickPoint:
      return i >= 0 && i <= o.lastPoint;
    case kPickSegment:
      return i >= 0 && i <= o.lastSegment && o.segments[i].startPoint >= 0 && o.segments[i].next >= 0;
    case kPickOutline:
      return e.link == -1 && i >= 0 && i <= o.lastOutline && o.outlines[i].firstSegment >= 0;
    case kPickFace:
      return i >= 0 && i <= o.lastFace && o.faces[i].firstOutline >= 0;
    case kPickObject:
    case kPickAreaObject:
    case kPickHole:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Works through the picks in order. current is the object whose undo step is open, so neighbouring
// entries on one object share a step, and lastDeleted keeps later entries away from an object just
// removed. Each entry is checked again against the live records, since an earlier deletion may
// have taken its target.
void DeletePickedEntities(std::int16_t window, std::int16_t journal) {
  WindowRecord& w = gWindowRecords[window];
  ClearPreHighlight(window, 1);
  gUndoStepCount = 0;
  std::int32_t current = -1, lastDeleted = -1;
  bool asked = false;
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object < 0 || e.object > *w.project.lastObject || e.object == lastDeleted) continue;
    if (!ObjectSlotInUse(&ObjectAt(window, e.object)) || !DeletableEntry(ObjectAt(window, e.object), e)) continue;
    const bool whole = e.kind == kPickObject || e.kind == kPickAreaObject;
    {
      const ObjectRecord& o = ObjectAt(window, e.object);
      const bool controlled = o.controls || o.lastControl >= 0 || o.rounding || o.text;
      if (!whole && controlled && !asked) {
        // The question is put once for the whole run; any answer but 1 ends the deletion at that
        // entry.
        asked = true;
        if (AskKeepDubiousResult(kControlledQuestion) != 1) return;
      }
    }
    if (e.object != current) {
      if (current >= 0 && ObjectSlotInUse(&ObjectAt(window, current))) RedrawObjectInViews(window, current, 2);
      // Without its step the object is not touched: a failure could not take it back.
      // (The journal that failed was started afresh: no steps of this deletion are left in it.)
      if (journal && !JournalStep(window, kStepObjectChanged, e.object)) {
        gUndoStepCount = 0;
        break;
      }
      if (journal) ++gUndoStepCount;
      current = e.object;
    }
    sChangedUnrestored = false;
    std::int16_t result = 1;
    switch (e.kind) {
      case kPickPoint:
        result = DeletePointFromObject(window, e.object, e.subEntity, 1);
        break;
      case kPickSegment: {
        const std::int16_t backup = SaveObjectBackup(&ObjectAt(window, e.object));
        if (backup == 0) {
          result = 0;
          break;
        }
        // For an answer other than 0 or 1 the deletion still runs, but RollBack then leaves the
        // backup alone and sets the flag.
        sOwnBackup = backup == 1;
        result = DeleteSegmentFromObject(window, e.object, e.subEntity);
        sOwnBackup = false;
        DiscardObjectBackup();
        break;
      }
      case kPickOutline:
        result = DeleteOutlineOrFace(window, e.object, e.subEntity, 0);
        break;
      case kPickFace:
        result = DeleteOutlineOrFace(window, e.object, e.subEntity, 1);
        break;
      case kPickHole:
        result = DeleteFaceOutlines(window, e.object, e.subEntity);
        break;
      default:
        // Marks a picked whole object, which no routine has altered. That sets it apart from -1,
        // where a routine changed the object until it had to go.
        result = -2;
        break;
    }
    if (result > 0 && !whole) FreeObjectBlocks(&ObjectAt(window, e.object), kBlockAll);
    if (result < 0) {
      if (journal) {
        // After -1 the change is undone first, so that the removal step starts from the object as
        // it was before. Either way one step gives way to another, and the step count is left as
        // it is.
        if (result == -1) {
          UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 0);
        } else {
          // Dropping the step takes the names back to the operation before; the
          // deletion of the object is still this operation's.
          std::uint8_t names[kPreviousRedoName + 1];
          std::copy(w.undoNames, w.undoNames + kPreviousRedoName + 1, names);
          DiscardLastUndoStep(window);
          std::copy(names, names + kPreviousRedoName + 1, w.undoNames);
          SetUndoMenuText(window, w.undoNames[kUndoName]);
          SetRedoMenuText(window, w.undoNames[kRedoName]);
        }
        RecordUndoStep(window, kStepObjectRemoved, e.object);
      }
      RemoveGroupNode(w.project.groupNodes, ObjectAt(window, e.object).groupNode);
      DeleteObject(window, e.object, 1);
      lastDeleted = e.object;
      // No step is open any more, so the next entry records its own and the removed object is not
      // redrawn.
      current = -1;
    } else if (result == 0 && journal) {
      // A restored or untouched object needs its step only dropped; one left changed needs the
      // step undone. In both cases it no longer counts towards the compound step.
      if (sChangedUnrestored)
        UndoLastStep(window, w.journal, w.journalEnd, w.journalNewest, 1);
      else
        DiscardLastUndoStep(window);
      --gUndoStepCount;
      current = -1;
    }
    SpinBusyCursor(1);
  }
  if (current >= 0 && ObjectSlotInUse(&ObjectAt(window, current))) RedrawObjectInViews(window, current, 2);
  if (journal && gUndoStepCount > 1) RecordUndoStep(window, kStepCompound, gUndoStepCount);
}

void TopologicalDeleteTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  // Selected lights count as picks made beforehand. With either present the click position is not
  // used for picking; otherwise one entity is picked at the point, and lights it selected are
  // deselected again at the end.
  const bool prepicked = w.pickList->last >= 0 || AnyLightSelected(window);
  if (prepicked) {
    if (!CheckPrepickedDeletions(window)) return;
  } else {
    Point local = WindowLocalPoint(window, h, v);
    if (!PickEntityAtPoint(window, gCurrentPickLevel, &local, 0)) return;
  }
  if (w.pickList->last >= 0) {
    DeletePickedEntities(window, 1);
    ClearPickList(window, w.pickList, 1);
    RefreshListPalette(kGroupsListPalette);
  }
  if (AnyLightSelected(window)) DeleteSelectedLights(window, 1);
  if (!prepicked) DeselectAllLights(window, 1);
}

void DeleteKeyCommand(std::int16_t window, Point where) {
  WindowRecord& w = gWindowRecords[window];
  if (w.pickList->last < 0 && !AnyLightSelected(window)) return;
  SetUndoNameForTool(window, -kDeleteName);
  // Compared after the deletion to learn whether a step was recorded. If every entry was refused,
  // the undo text is not refreshed and the redo name stays.
  const std::int32_t newest = *w.journalNewest;
  // With nothing but lights selected they are deleted directly. Otherwise the list is not empty,
  // so the tool takes the picks and where is not used to pick.
  if (w.pickList->last < 0)
    DeleteSelectedLights(window, 1);
  else
    TopologicalDeleteTool(window, where.h, where.v);
  if (*w.journalNewest != newest) {
    SetUndoMenuText(window, w.undoNames[kUndoName]);
    w.undoNames[kRedoName] = 0;
  }
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
  RefreshListPalette(kGroupsListPalette);
}
