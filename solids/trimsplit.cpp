/*
 * Cuts one object of the project along its intersection with another object, or with a sheet swept
 * from a line, and makes new objects of the chosen pieces. Both operands are turned into work
 * copies, whose intersection fills the shared cut line tables; then each needed copy is cut, its
 * edges are paired again, its faces are sorted into sides and volumes, and the pieces are appended
 * to new objects. The cut lines can instead become line objects. Seam chains are left in globals
 * for the rounding, and a failed build takes its objects and undo steps back.
 */
#include "solids/trimsplit.h"

#include <algorithm>
#include <cmath>

#include "base/busy.h"
#include "base/errors.h"
#include "materials/mapping.h"
#include "model/attributes.h"
#include "model/compaction.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/operandstatus.h"
#include "model/picklist.h"
#include "model/picks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/cutfaces.h"
#include "solids/roundrecord.h"
#include "solids/roundstitch.h"
#include "solids/seamround.h"
#include "solids/solidbool.h"
#include "solids/solidoptions.h"
#include "solids/stitch.h"
#include "solids/workcopies.h"
#include "solids/worktables.h"

// The first cut line of each chain, as an index into gCutLines. ChainCutLines refills it, and the
// index has a meaning just as long as the cut tables exist.
std::vector<std::int32_t> gStitchSeamLines;
// Start point of each chain and, below, the start points of all its lines in chain order. They
// hold coordinates, not table indexes, because the cut tables are freed before the seams are
// rounded. The last end point of an open chain is not among them.
std::vector<ModelPoint> gStitchSeamPoints;
std::vector<std::vector<ModelPoint>> gStitchSeamPolylines;

namespace {

// First argument of ShowError for failures in cutting, sorting and building. The intersection
// stages report under kTrimBooleanErrors instead, and kTrimCoplanar and kTrimNoIntersection belong
// to that second group.
constexpr std::int16_t kTrimErrors = 139;
constexpr std::int16_t kTrimBooleanErrors = 132;
constexpr std::int16_t kTrimInsertFailed = 23;
constexpr std::int16_t kTrimRestructureFailed = 24;
constexpr std::int16_t kTrimDeriveLineFailed = 33;
constexpr std::int16_t kTrimDeriveObjectFailed = 34;
constexpr std::int16_t kTrimBadLine = 39;
constexpr std::int16_t kTrimCoplanar = 29;
constexpr std::int16_t kTrimNoIntersection = 30;
constexpr double kTrimTolerance = 1e-7;

ObjectRecord& trimObject(std::int16_t window, std::int32_t i) { return gWindowRecords[window].project.objects[i]; }

// Compares axis by axis, not by distance: points 0.9e-7 apart on all three axes are the same,
// though about 1.56e-7 apart in space. It does not carry over from pair to pair: with steps of
// 0.6e-7 along x, a matches b and b matches c, but a and c differ by 1.2e-7 and do not match.
bool trimSame(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < kTrimTolerance && std::fabs(a.y - b.y) < kTrimTolerance &&
         std::fabs(a.z - b.z) < kTrimTolerance;
}

// Cut lines hold indexes of cut records for their ends, so every comparison of line ends goes
// through this lookup to coordinates. Two lines can therefore meet at a point through different
// records.
ModelPoint trimCutPoint(std::int32_t record) {
  const CutRecord& r = gCutRecords[record];
  return {r.x, r.y, r.z};
}

// The pick's entry: object, its segment under the cursor and the click.
struct TrimPick {
  std::int32_t object = -1;
  std::int32_t segment = -1;
  std::int32_t h = 0, v = 0;
};

// The work face under the pick point: the 3D point on the picked edge nearest the
// click, then the copy's segment running the same way through that point.
std::int32_t FindPickedWorkFace(std::int16_t window, const ObjectWorkCopy* copy, const TrimPick& pick) {
  const ObjectRecord& o = trimObject(window, pick.object);
  // A pick without a segment, or one outside the object's present segments, gives no face, and
  // ClassifyTrimPieces then refuses the copy.
  if (pick.segment < 0 || pick.segment > o.lastSegment) return -1;
  const SegmentRecord& g = o.segments[pick.segment];
  if (g.next < 0) return -1;
  const ModelPoint a = o.points[g.startPoint], b = o.points[o.segments[g.next].startPoint];
  // Both stay at zero when no projection hook is set; the window length below is then 0 and the
  // middle of the edge is used.
  Point pa{}, pb{};
  if (auto toWindow = gModelViewNotices->worldToWindowPoint) {
    toWindow(window, &a, &pa);
    toWindow(window, &b, &pb);
  }
  // Projects the click onto the edge in window coordinates. With the edge from (0,0) to (100,0)
  // and a click at (30,5), t is 30 * 100 / 10000 = 0.3. An edge seen end on has length 0 and takes
  // 0.5, which also avoids the division by zero.
  const double ex = pb.h - pa.h, ey = pb.v - pa.v, len2 = ex * ex + ey * ey;
  double t = len2 > 0 ? ((pick.h - pa.h) * ex + (pick.v - pa.v) * ey) / len2 : 0.5;
  // A click past an end of the edge counts as that end, so the point p stays on the edge.
  t = std::clamp(t, 0.0, 1.0);
  const ModelPoint p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
  const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  std::int32_t best = -1;
  // The copy's segment must pass within 1e-6 of p. Among several the nearest wins, and at equal
  // distance the lowest index, since the comparison is strict.
  double bestDistance = 1e-6;
  for (std::int32_t s = 0; s <= copy->lastSegment; ++s) {
    const WorkSegment& w = copy->segments[s];
    if (w.startPoint < 0 || w.next < 0 || w.outline < 0) continue;
    const ModelPoint& q0 = copy->points[w.startPoint];
    const ModelPoint& q1 = copy->points[copy->segments[w.next].startPoint];
    const double e[3] = {q1.x - q0.x, q1.y - q0.y, q1.z - q0.z};
    // Two faces that meet at an edge run along it in opposite directions. Keeping the segments
    // that run with the picked one therefore finds the picked face and not its neighbour across
    // the edge.
    if (e[0] * d[0] + e[1] * d[1] + e[2] * d[2] <= 0) continue;
    const double l2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    if (l2 <= 0) continue;
    // The nearest point of this segment to p, held between its ends. Cutting may have split the
    // picked edge into several segments, and this finds the one that p lies on.
    const double u = std::clamp(((p.x - q0.x) * e[0] + (p.y - q0.y) * e[1] + (p.z - q0.z) * e[2]) / l2, 0.0, 1.0);
    const double dx = q0.x + u * e[0] - p.x, dy = q0.y + u * e[1] - p.y, dz = q0.z + u * e[2] - p.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = s;
    }
  }
  return best < 0 ? -1 : copy->outlines[copy->segments[best].outline].face;
}

// Whether the segment runs along a cut line, in either direction.
bool SegmentOnCutLine(const ObjectWorkCopy* copy, std::int32_t s) {
  const WorkSegment& g = copy->segments[s];
  if (g.startPoint < 0 || g.next < 0) return false;
  const ModelPoint& p = copy->points[g.startPoint];
  const ModelPoint& q = copy->points[copy->segments[g.next].startPoint];
  // A segment counts when both its ends match both ends of one cut line. One that covers just a
  // part of a cut line, or runs over two of them, does not, so the copy's edges must already be
  // divided where the cut lines are.
  for (std::int32_t l = 0; l <= gCutLineLast; ++l) {
    const ModelPoint a = trimCutPoint(gCutLines[l].start), b = trimCutPoint(gCutLines[l].end);
    if ((trimSame(p, a) && trimSame(q, b)) || (trimSame(p, b) && trimSame(q, a))) return true;
  }
  return false;
}

// The sides and volumes of a cut work copy's faces.
struct TrimPieces {
  // Otherwise 1 for the side of the seed face and 0 for the side across a cut, unless the sheet
  // rule swapped the two.
  std::vector<std::int32_t> side;    // -1 no face
  std::vector<std::int32_t> volume;  // 1, 2, ... within its side
  // How many volumes each side has, indexed by side: volumes[1] belongs to side 1.
  std::int32_t volumes[2] = {0, 0};
  bool cut = false;  // some edge of the copy runs along a cut line
};

// Calls f for each segment of all outlines of the face. The result of f is not used and the walk
// is told to go on each time, so a caller that has its answer early sets a flag and skips the rest
// itself.
template <typename F>
void trimForEachFaceSegment(const ObjectWorkCopy* c, std::int32_t face, F f) {
  ForEachFaceOutline(c, face, [&](std::int32_t o) {
    ForEachRingSegment(c, o, [&](std::int32_t s) {
      f(s);
      return true;
    });
    return true;
  });
}

// Takes a mate index as it stands: -1, an edge without a neighbour, gives face -1, and so does a
// segment that belongs to no outline.
std::int32_t trimSegmentFace(const ObjectWorkCopy* c, std::int32_t s) {
  if (s < 0 || c->segments[s].outline < 0) return -1;
  return c->outlines[c->segments[s].outline].face;
}

// Sides spread from the seed face (side 1), kept across plain edges and inverted
// across cut ones; faces no spread reaches start again with side 1.
void PropagatePieceSides(const ObjectWorkCopy* c, const std::vector<std::uint8_t>& cut, std::int32_t seed,
                         TrimPieces* pieces, std::vector<std::int32_t>* starts) {
  const std::int32_t faces = c->lastFace + 1;
  pieces->side.assign(static_cast<std::size_t>(faces), -1);
  std::vector<std::int32_t> stack;
  // Walks the faces with a stack of its own, so a large object does not mean deep recursion. A
  // face gets its side before it is pushed and is therefore handled once.
  auto spread = [&](std::int32_t from) {
    starts->push_back(from);
    pieces->side[from] = 1;
    stack.assign(1, from);
    while (!stack.empty()) {
      const std::int32_t f = stack.back();
      stack.pop_back();
      trimForEachFaceSegment(c, f, [&](std::int32_t s) {
        const std::int32_t g = trimSegmentFace(c, c->segments[s].mate);
        // The first arrival decides: a face that already has a side keeps it, even when another
        // path would give the other one.
        if (g < 0 || pieces->side[g] >= 0) return;
        // From a face of side 1 a cut edge leads to 1 - 1 = 0, and the next cut edge from there
        // back to 1. A bar cut through twice by a plate so has both its ends on side 1 and its
        // middle on side 0.
        pieces->side[g] = cut[s] ? 1 - pieces->side[f] : pieces->side[f];
        stack.push_back(g);
      });
    }
  };
  // The seed goes first so that the picked face is on side 1. The loop after it picks up shells
  // that no edge connects with the seed.
  if (seed >= 0 && seed < faces && c->faces[seed].firstOutline >= 0) spread(seed);
  for (std::int32_t f = 0; f < faces; ++f)
    if (c->faces[f].firstOutline >= 0 && pieces->side[f] < 0) spread(f);
}

// Volumes: faces of one side joined by plain edges.
void trimNumberVolumes(const ObjectWorkCopy* c, const std::vector<std::uint8_t>& cut, bool perVolume,
                       TrimPieces* pieces) {
  const std::int32_t faces = c->lastFace + 1;
  pieces->volume.assign(static_cast<std::size_t>(faces), 0);
  pieces->volumes[0] = pieces->volumes[1] = 0;
  std::vector<std::int32_t> stack;
  for (std::int32_t f = 0; f < faces; ++f) {
    const std::int32_t side = pieces->side[f];
    if (side < 0 || pieces->volume[f]) continue;
    // Without perVolume a side counts as one volume however many separate parts it has: its first
    // face sets the count to 1 and the others join it here.
    if (!perVolume && pieces->volumes[side]) {
      pieces->volume[f] = 1;
      continue;
    }
    const std::int32_t v = ++pieces->volumes[side];
    pieces->volume[f] = v;
    stack.assign(1, f);
    while (perVolume && !stack.empty()) {
      const std::int32_t k = stack.back();
      stack.pop_back();
      trimForEachFaceSegment(c, k, [&](std::int32_t s) {
        const std::int32_t g = trimSegmentFace(c, c->segments[s].mate);
        // Across a cut edge the walk stops, and the side is compared as well because two faces can
        // reach different sides by different paths. In the bar cut twice, the two ends become
        // volumes 1 and 2 of side 1 and the middle volume 1 of side 0.
        if (g < 0 || cut[s] || pieces->volume[g] || pieces->side[g] != side) return;
        pieces->volume[g] = v;
        stack.push_back(g);
      });
    }
  }
}

// An edge without a mate on the given side means that this part is open. Free slots and segments
// without a face are passed over.
bool trimSideHasFreeEdge(const ObjectWorkCopy* c, const TrimPieces& p, std::int32_t side) {
  for (std::int32_t s = 0; s <= c->lastSegment; ++s) {
    const std::int32_t f = trimSegmentFace(c, s);
    if (c->segments[s].startPoint >= 0 && f >= 0 && p.side[f] == side && c->segments[s].mate < 0) return true;
  }
  return false;
}

// Classifies the faces of a cut copy into sides and volumes. sheetRule: side 1 must
// be the side without free edges (the part of a sheet inside the other object).
bool ClassifyTrimPieces(const ObjectWorkCopy* c, std::int32_t seed, bool perVolume, bool sheetRule,
                        TrimPieces* pieces) {
  // Without the face under the pick point there is no side to keep.
  if (seed < 0 || seed > c->lastFace || c->faces[seed].firstOutline < 0) return false;
  std::vector<std::uint8_t> cut(static_cast<std::size_t>(c->lastSegment + 1), 0);
  pieces->cut = false;
  for (std::int32_t s = 0; s <= c->lastSegment; ++s) {
    // An edge without a mate is not marked even when it lies on a cut line, since there is no face
    // across it to separate. Both segments of a pair get the mark, because SegmentOnCutLine
    // accepts either direction.
    cut[s] = c->segments[s].mate >= 0 && SegmentOnCutLine(c, s) ? 1 : 0;
    pieces->cut = pieces->cut || cut[s];
  }
  std::vector<std::int32_t> starts;
  PropagatePieceSides(c, cut, seed, pieces, &starts);
  if (sheetRule) {
    // A sheet that passes right through a solid has its outer rim on one side and a part bounded
    // by cut edges on the other; that inner part must be side 1. When both sides have free edges
    // there is no such part and the sorting fails. When neither has, the sides stay as the seed
    // gave them.
    const bool free1 = trimSideHasFreeEdge(c, *pieces, 1), free0 = trimSideHasFreeEdge(c, *pieces, 0);
    if (free1 && free0) return false;
    if (free1)
      for (std::int32_t& s : pieces->side)
        if (s >= 0) s = 1 - s;
  }
  // Comes after the swap above, because the volumes are counted per side.
  trimNumberVolumes(c, cut, perVolume, pieces);
  return true;
}

// Cuts a work copy along the cut lines and pairs its edges again with the faces far
// from the other object: M.23 or M.24 on failure.
bool trimCutCopy(std::int16_t window, std::int32_t object, ObjectWorkCopy* copy, std::int16_t which, const Plane* planes,
                 const std::int32_t* marks) {
  // Sets the order the later steps rely on: the faces are divided first, then their outlines are
  // regrouped and the far faces brought in, and the mates are paired last, over the complete set
  // of faces. ClassifyTrimPieces reads those mates.
  if (!CutFacesAlongLines(copy, which)) {
    ShowError(kTrimErrors, kTrimInsertFailed);
    return false;
  }
  // The sign matches the one each operand's copy was built with in TrimSplitWithObjects: 1 for the
  // first, -1 for the second.
  if (!RegroupFaceOutlines(copy) ||
      !CopyFarFaces(&trimObject(window, object), planes, copy, marks, which == 1 ? 1 : -1)) {
    ShowError(kTrimErrors, kTrimRestructureFailed);
    return false;
  }
  PairWorkMates(copy);
  return true;
}

// True when the object has a colour attribute of its own to hand on, which is when GetAttribute
// returns 0.
bool trimObjectColour(std::int16_t window, std::int32_t object, std::int16_t* colour) {
  const ObjectRecord& o = trimObject(window, object);
  return GetAttribute(o.ring, kTagColor, &o.attributes, gWindowRecords[window].attributeTable, colour) == 0;
}

// A new object of the project with its creation step, layer and the source's
// object attributes; -1 after a memory report.
std::int32_t trimNewObject(std::int16_t window, std::int32_t source, bool journal = true) {
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *gWindowRecords[window].project.lastObject);
    return -1;
  }
  std::int32_t* lastObject = gWindowRecords[window].project.lastObject;
  // lastObject is the index of the last slot in use, not a count, so it is raised first and then
  // names the new object.
  const std::int32_t index = ++*lastObject;
  if (journal) {
    // The step is recorded before the attributes are copied, so the failure path below has to
    // discard it again. With journal false, as for the sheet of a line, the undo list never hears
    // of the object.
    RecordUndoStep(window, kStepCreated, index);
    ++gUndoStepCount;
  }
  SetToActiveLayer(window, index);
  if (source >= 0 && CopyObjectAttributes(window, source, window, index, 0)) {
    ReportMemoryError(-1, -1);
    // The slot goes back, and with it the step that said it was made.
    if (journal) {
      DiscardLastUndoStep(window);
      --gUndoStepCount;
    }
    DeleteObject(window, index, 0);
    if (index == *lastObject) --*lastObject;
    return -1;
  }
  trimObject(window, index).flagsWord = 349;
  return index;
}

// Closes an object after its last face is appended: mates can be linked once all faces are there,
// and the node array is grown before the object enters the group tree. On failure the object stays
// in the caller's list and is dropped with it.
bool trimFinishObject(std::int16_t window, std::int32_t index) {
  LinkMateSegments(&trimObject(window, index));
  if (GrowGroupNodes(window, 2)) {
    ReportMemoryError(kPartGroupNodes, 2);
    return false;
  }
  AddNewObjectToGroupTree(window);
  return true;
}

bool trimAppendSide(std::int16_t window, std::int32_t index, const ObjectWorkCopy* copy, const TrimPieces& p,
                    std::int32_t side, std::int32_t volume, std::int32_t first, std::int32_t second,
                    std::int16_t colour, bool hasColour) {
  // Volume 0 takes every volume of the side. Faces marked -1 match neither side and are left out.
  for (std::int32_t f = 0; f <= copy->lastFace; ++f) {
    if (p.side[f] != side || (volume > 0 && p.volume[f] != volume)) continue;
    if (!AppendWorkFaceToObject(window, &trimObject(window, index), copy, f, first, second, colour, hasColour))
      return false;
  }
  return true;
}

// Turns the appended part (from firstFace on) or the first part round when a free
// edge of each runs the same way between the same two points, then pairs the mates.
void OrientStitchedPart(ObjectRecord* o, std::int32_t firstFace, bool reverseAppended) {
  // Faces are appended at the end, so a face number from firstFace on tells the second part from
  // the first.
  auto inAppended = [&](std::int32_t s) { return o->outlines[o->segments[s].outline].face >= firstFace; };
  bool same = false;
  // Looks for one free edge in each part with the same start and end point. Points are compared by
  // index, so the test relies on both parts using one shared point where they meet. Neighbouring
  // faces should run opposite ways along their edge; running the same way means one part is inside
  // out, and a single such pair decides for the whole part.
  for (std::int32_t a = 0; a <= o->lastSegment && !same; ++a) {
    const SegmentRecord& g = o->segments[a];
    if (g.mate >= 0 || g.next < 0 || inAppended(a)) continue;
    for (std::int32_t b = 0; b <= o->lastSegment && !same; ++b) {
      const SegmentRecord& h = o->segments[b];
      same = h.mate < 0 && h.next >= 0 && inAppended(b) && h.startPoint == g.startPoint &&
             o->segments[h.next].startPoint == o->segments[g.next].startPoint;
    }
  }
  // With reverseAppended the outlines of the appended faces are turned, otherwise those of the
  // first part; never both, which would leave the mismatch as it was.
  if (same)
    for (std::int32_t k = 0; k <= o->lastOutline; ++k)
      if ((o->outlines[k].face >= firstFace) == reverseAppended) ReverseOutlineLinks(o, k);
  // All pairs are cleared, because the ones linked before were found without the seam between the
  // parts and before any turning.
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  LinkMateSegments(o);
}

// Makes the objects of one side of a cut copy: one per volume, or one for the side;
// with a partner the partner's side is appended into the object and oriented.
bool BuildPieceObjects(std::int16_t window, const ObjectWorkCopy* copy, const TrimPieces& p, std::int32_t side,
                       std::int32_t source, std::int32_t first, std::int32_t second, const ObjectWorkCopy* partner,
                       const TrimPieces* partnerPieces, std::vector<std::int32_t>* made) {
  // The colour comes from the first operand, also when the pieces are cut from the second, while
  // the object attributes come from source.
  std::int16_t colour = 0;
  const bool hasColour = trimObjectColour(window, first, &colour);
  // A side without faces has 0 volumes: nothing is made and the result is still true.
  const std::int32_t volumes = p.volumes[side];
  for (std::int32_t v = 1; v <= volumes; ++v) {
    const std::int32_t index = trimNewObject(window, source);
    if (index < 0) return false;
    // Listed before any face is added, so that after a failure below the caller's trimDropMade
    // also removes the half built object.
    made->push_back(index);
    if (!trimAppendSide(window, index, copy, p, side, volumes > 1 ? v : 0, first, second, colour, hasColour))
      return false;
    if (partner) {
      // Must be read before the partner's faces are added, since it marks where they begin.
      const std::int32_t firstAppended = trimObject(window, index).lastFace + 1;
      if (!trimAppendSide(window, index, partner, *partnerPieces, side, 0, first, second, colour, hasColour))
        return false;
      // For side 1 the partner's faces are the ones to turn, for side 0 those of the first
      // object's own part.
      OrientStitchedPart(&trimObject(window, index), firstAppended, side == 1);
    }
    if (!trimFinishObject(window, index)) return false;
    SpinBusyCursor(1);
  }
  return true;
}

// Takes back a set of new objects, the newest first, each leaving the group tree before it is
// deleted. The undo list is then cut back to the given number of steps.
void trimDropMade(std::int16_t window, const std::vector<std::int32_t>& made, std::int32_t steps) {
  ProjectModel& project = gWindowRecords[window].project;
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    ObjectRecord& o = project.objects[*it];
    if (o.groupNode >= 0) RemoveGroupNode(project.groupNodes, o.groupNode);
    DeleteObject(window, *it, 0);
  }
  // Gives slots back from the end while they are empty and belong to this set. With objects 5 and
  // 6 made and 6 the last, lastObject ends at 4; an empty slot that was there before stops the
  // loop.
  while (*project.lastObject >= 0 && !ObjectSlotInUse(&project.objects[*project.lastObject]) &&
         std::find(made.begin(), made.end(), *project.lastObject) != made.end())
    --*project.lastObject;
  for (; gUndoStepCount > steps; --gUndoStepCount) DiscardLastUndoStep(window);
}

// A point of a work copy in the coordinate plane of a face's dominant axis.
void trimProject(const ModelPoint& p, std::int16_t axis, double* u, double* v) {
  *u = axis == kPlaneYZ ? p.y : p.x;
  *v = axis == kPlaneXY ? p.y : p.z;
}

// Whether an edge of face f of a crosses an edge of face g of b inside both (touching at
// an end does not count: faces side by side share their corners).
bool CoplanarEdgesCross(const ObjectWorkCopy* a, std::int32_t f, const ObjectWorkCopy* b, std::int32_t g,
                        std::int16_t axis) {
  // Set by the inner walk and tested in both, since neither walk can be ended early.
  bool crossed = false;
  trimForEachFaceSegment(a, f, [&](std::int32_t s) {
    const std::int32_t sn = a->segments[s].next;
    if (crossed || sn < 0) return;
    double ax, ay, bx, by;
    trimProject(a->points[a->segments[s].startPoint], axis, &ax, &ay);
    trimProject(a->points[a->segments[sn].startPoint], axis, &bx, &by);
    trimForEachFaceSegment(b, g, [&](std::int32_t t) {
      const std::int32_t tn = b->segments[t].next;
      if (crossed || tn < 0) return;
      double cx, cy, dx, dy, x, y;
      trimProject(b->points[b->segments[t].startPoint], axis, &cx, &cy);
      trimProject(b->points[b->segments[tn].startPoint], axis, &dx, &dy);
      if (IntersectSegments2D(ax, ay, bx, by, cx, cy, dx, dy, kTrimTolerance, &x, &y, 1) != 1) return;
      auto atEnd = [&](double px, double py) {
        return std::fabs(x - px) < kTrimTolerance && std::fabs(y - py) < kTrimTolerance;
      };
      crossed = !atEnd(ax, ay) && !atEnd(bx, by) && !atEnd(cx, cy) && !atEnd(dx, dy);
    });
  });
  return crossed;
}

// Faces of the two copies in one plane (or opposite planes) that overlap: a point of
// one inside the other, or an edge of one crossing an edge of the other.
bool CheckCoplanarOverlap(const ObjectWorkCopy* c1, const ObjectWorkCopy* c2) {
  for (std::int32_t f = 0; f <= c1->lastFace; ++f) {
    if (c1->faces[f].firstOutline < 0) continue;
    for (std::int32_t g = 0; g <= c2->lastFace; ++g) {
      // A result of 0 means that the planes differ, and such faces cannot overlap in a plane. Any
      // other result, opposite planes included, goes on to the tests.
      if (c2->faces[g].firstOutline < 0 || ComparePlanes(&c1->faces[f].plane, &c2->faces[g].plane) == 0) continue;
      const std::int16_t axis = WorkFaceAxis(c1, f);
      auto inside = [&](const ObjectWorkCopy* a, std::int32_t af, const ObjectWorkCopy* b, std::int32_t bf) {
        bool any = false;
        trimForEachFaceSegment(a, af, [&](std::int32_t s) {
          const ModelPoint& p = a->points[a->segments[s].startPoint];
          // The point must be off the boundary as well as inside, so faces that merely share an
          // edge or a corner do not count as overlapping.
          if (!any && PointOnFaceBoundary(&p, b, bf, axis) < 0 && PointInWorkFace(&p, b, bf, axis) == 1) any = true;
        });
        return any;
      };
      // Corners alone are not enough: two long rectangles crossed like a plus sign overlap with no
      // corner of either inside the other, and the edge test finds them.
      if (inside(c1, f, c2, g) || inside(c2, g, c1, f) || CoplanarEdgesCross(c1, f, c2, g, axis)) return true;
    }
  }
  return false;
}

// The lines' end points shared, as chain steps: other unchained lines touching a point.
std::int32_t trimTouching(std::int32_t line, const ModelPoint& p) {
  std::int32_t n = 0;
  for (std::int32_t l = 0; l <= gCutLineLast; ++l)
    if (l != line && gCutLines[l].chainOrder < 0 &&
        (trimSame(trimCutPoint(gCutLines[l].start), p) || trimSame(trimCutPoint(gCutLines[l].end), p)))
      ++n;
  return n;
}

// A line starts a chain when no unchained line touches its start. If its end is the free one the
// line is turned round, so a true result also means that the line now runs away from the free end.
bool IsChainStart(std::int32_t line) {
  if (trimTouching(line, trimCutPoint(gCutLines[line].start)) == 0) return true;
  if (trimTouching(line, trimCutPoint(gCutLines[line].end)) == 0) {
    ReverseCutLine(line);
    return true;
  }
  return false;
}

void trimFreeTables() { FreeBooleanTables(0); }

}  // namespace

// Joins the cut lines end to end into chains, turning lines as needed. chainOrder counts on
// through all chains: chains of 3 and 4 lines hold 0 to 2 and 3 to 6. The lines of a chain thus
// reach from the order of its first line up to that of the next chain's first line.
void ChainCutLines() {
  gStitchSeamLines.clear();
  for (std::int32_t l = 0; l <= gCutLineLast; ++l) gCutLines[l].chainOrder = -1;
  std::int32_t order = 0;
  for (;;) {
    std::int32_t start = -1;
    // Open chains are taken first, from a free end, so that none is begun in its middle. What has
    // no free end, such as a closed loop, may start at any line and is left to the second search.
    for (std::int32_t l = 0; l <= gCutLineLast && start < 0; ++l)
      if (gCutLines[l].chainOrder < 0 && IsChainStart(l)) start = l;
    for (std::int32_t l = 0; l <= gCutLineLast && start < 0; ++l)
      if (gCutLines[l].chainOrder < 0) start = l;
    if (start < 0) break;
    gStitchSeamLines.push_back(start);
    gCutLines[start].chainOrder = order++;
    std::int32_t current = start;
    for (;;) {
      const ModelPoint end = trimCutPoint(gCutLines[current].end);
      // The chain has come back to its first point and is closed. Without this stop it could run
      // on into another line that touches the same point.
      if (trimSame(end, trimCutPoint(gCutLines[start].start)) && current != start) break;
      std::int32_t next = -1;
      // Where several lines meet the end point, the one with the lowest index goes on and the
      // others are left for later chains.
      for (std::int32_t l = 0; l <= gCutLineLast && next < 0; ++l) {
        if (gCutLines[l].chainOrder >= 0) continue;
        if (trimSame(trimCutPoint(gCutLines[l].start), end)) {
          next = l;
        } else if (trimSame(trimCutPoint(gCutLines[l].end), end)) {
          ReverseCutLine(l);
          next = l;
        }
      }
      if (next < 0) break;
      gCutLines[next].chainOrder = order++;
      current = next;
    }
  }
}

// Makes line objects from the cut lines and returns the index of the last one, or -1. Each chain
// becomes one face with one outline, in an object of its own or together with the others in a
// single object.
std::int32_t DeriveLineOfIntersection(std::int16_t window, std::int16_t colour, std::int16_t mode) {
  ChainCutLines();
  // The lines of each chain, in chain order.
  std::vector<std::int32_t> byOrder(static_cast<std::size_t>(gCutLineLast + 1), -1);
  for (std::int32_t l = 0; l <= gCutLineLast; ++l)
    if (gCutLines[l].chainOrder >= 0) byOrder[gCutLines[l].chainOrder] = l;
  std::int32_t index = -1;
  std::vector<std::int32_t> made;
  const bool perChain = gNewObjectStatusOption == 1;
  const bool journal = mode != 11;
  // The user's lines are drawn, named and listed like every new object, also those made
  // before a failure, which stay with their steps; the working lines of another tool
  // (mode 11) are dropped again unseen.
  auto drawMade = [&] {
    if (auto f = gModelViewNotices->drawNewObject; journal && f)
      for (std::int32_t m : made) f(window, m);
  };
  auto fail = [&] {
    drawMade();
    ShowError(kTrimErrors, kTrimDeriveLineFailed);
    return -1;
  };
  for (std::size_t c = 0; c < gStitchSeamLines.size(); ++c) {
    const std::int32_t from = gCutLines[gStitchSeamLines[c]].chainOrder;
    const std::int32_t to = c + 1 < gStitchSeamLines.size() ? gCutLines[gStitchSeamLines[c + 1]].chainOrder
                                                            : static_cast<std::int32_t>(byOrder.size());
    std::vector<ModelPoint> points;
    for (std::int32_t k = from; k < to; ++k) points.push_back(trimCutPoint(gCutLines[byOrder[k]].start));
    const ModelPoint end = trimCutPoint(gCutLines[byOrder[to - 1]].end);
    // A closed chain must not repeat its first point: four lines round a square give four points.
    // Three lines in an open row also give four, the three starts and the last end. Fewer than
    // three points cannot form a ring and are kept as an open line.
    const bool closed = trimSame(end, points.front()) && points.size() >= 3;
    if (!closed) points.push_back(end);
    bool fresh = false;
    if (index < 0 || perChain) {
      // The node's room first: an object once made is never left outside the tree.
      if (GrowGroupNodes(window, 2) || GrowObjectArray(window, 1)) return fail();
      index = ++*gWindowRecords[window].project.lastObject;
      if (journal) {
        RecordUndoStep(window, kStepCreated, index);
        ++gUndoStepCount;
      }
      const std::int32_t n = static_cast<std::int32_t>(points.size()) + 4;
      if (ReserveNewObjectArrays(window, index, 2, 2, n, n)) {
        // The reservation gave the slot back: its step goes too.
        if (journal) {
          DiscardLastUndoStep(window);
          --gUndoStepCount;
        }
        return fail();
      }
      SetToActiveLayer(window, index);
      if (SetObjectAttributeShort(&trimObject(window, index), colour, kTagColor) == attrNoMemory) {
        // A line without its colour goes again with its step.
        trimDropMade(window, {index}, journal ? gUndoStepCount - 1 : gUndoStepCount);
        return fail();
      }
      AddNewObjectToGroupTree(window);
      made.push_back(index);
      fresh = true;
    }
    ObjectRecord& o = trimObject(window, index);
    // The last indexes before this chain. Setting them back drops the points and the face of a
    // chain that failed without touching the chains already in the object.
    const std::int32_t kept[4] = {o.lastPoint, o.lastSegment, o.lastOutline, o.lastFace};
    std::vector<std::int32_t> ids;
    bool added = true;
    for (const ModelPoint& p : points) {
      ids.push_back(AddObjectPoint(&o, &p));
      added = added && ids.back() >= 0;
    }
    // A point that could not be added has a negative index, so the ids are not handed to AddFace
    // unless all were added.
    if (!added || !AddFace(&o, static_cast<std::int32_t>(ids.size()), ids.data())) {
      // A line object that got no line of its own goes again with its step.
      if (fresh) {
        made.pop_back();
        trimDropMade(window, {index}, journal ? gUndoStepCount - 1 : gUndoStepCount);
      } else {
        // The lines of the chains before stay as they were.
        o.lastPoint = kept[0], o.lastSegment = kept[1], o.lastOutline = kept[2], o.lastFace = kept[3];
      }
      return fail();
    }
    // The outline of a face is a ring. For an open line the link between last and first segment is
    // cut on both ends; TrimSplitWithLine tells open from closed by that missing previous link.
    if (!closed) {
      const std::int32_t outline = o.faces[o.lastFace].firstOutline;
      const std::int32_t first = o.outlines[outline].firstSegment;
      const std::int32_t last = o.segments[first].previous;
      o.segments[first].previous = -1;
      o.segments[last].next = -1;
    }
  }
  drawMade();
  return index;
}

// Returns the index of the last object made, -1 on failure and -3 after an abort. Modes 0 to 5
// make pieces, 9 and 11 make lines of intersection; withLine says that second is the sheet built
// by TrimSplitWithLine.
std::int32_t TrimSplitWithObjects(std::int16_t window, std::int32_t first, std::int32_t second, std::int16_t mode,
                                  std::uint8_t withLine) {
  // One row per mode. The columns are side 1 and side 0 of the first object, then side 1 and side
  // 0 of the second. 1 makes the piece by itself, 2 stitches it with the same side of the second
  // object. Mode 3, {1, 0, 1, 0}, so gives side 1 of both as separate objects.
  static const std::uint8_t kPieceFlags[6][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0},
                                                 {1, 0, 1, 0}, {1, 1, 1, 1}, {2, 2, 0, 0}};
  const bool derive = mode == 9 || mode == 11;
  std::int16_t colourA = 0;
  trimObjectColour(window, first, &colourA);
  auto aborted = [&]() { return UserAborted(); };
  // Every way out up to the building of the pieces goes through here, so that the work tables are
  // freed. The result is worked out before the call, so a derived line is finished while the cut
  // lines still exist.
  auto quit = [&](std::int32_t result) {
    trimFreeTables();
    return result;
  };
  const ObjectRecord* a = &trimObject(window, first);
  const ObjectRecord* b = &trimObject(window, second);
  if (!AllocCutTables() || !AllocPolygonBuffers()) return quit(-1);
  if (!AllocObjectWorkCopy(&gBooleanCopy1, a->lastFace, a->lastOutline, a->lastSegment, a->lastPoint) ||
      !AllocObjectWorkCopy(&gBooleanCopy2, b->lastFace, b->lastOutline, b->lastSegment, b->lastPoint))
    return quit(-1);
  if (aborted()) return quit(-3);
  if (!AllocFacePlanes1(a->lastFace + 5) || !AllocFacePlanes2(b->lastFace + 5)) return quit(-1);
  if (!PrepareFaceBoxes(window, first, second)) return quit(-1);
  if (!BuildOperandWorkCopy(&trimObject(window, first), gFacePlanes1, gBooleanCopy1, gFaceMarks1, 1, 1) ||
      !BuildOperandWorkCopy(&trimObject(window, second), gFacePlanes2, gBooleanCopy2, gFaceMarks2, 1, -1))
    return quit(aborted() ? -3 : -1);
  if (aborted()) return quit(-3);
  ObjectWorkCopy* c1 = gBooleanCopy1;
  ObjectWorkCopy* c2 = gBooleanCopy2;
  // Lines of intersection may be derived from operands with overlapping coplanar faces; pieces are
  // refused.
  if (!derive && CheckCoplanarOverlap(c1, c2)) {
    ShowError(kTrimBooleanErrors, kTrimCoplanar);
    return quit(-1);
  }
  auto step = [&](bool done, std::int16_t error) {
    if (!done) ShowError(kTrimBooleanErrors, error);
    return done;
  };
  // The stages run in this order and the first that fails ends the chain with its own error
  // number. Points on faces and edges through faces are each done both ways round, since either
  // object can pierce the other.
  if (!step(MatchCoincidentPoints(c1, c2), 16) ||
      !step(PlacePointsOnFaces(c1, c2) && PlacePointsOnFaces(c2, c1), 17) ||
      !step(CutEdgesThroughFaces(c1, c2) && CutEdgesThroughFaces(c2, c1), 18) || !step(CollectCutLines(c1, c2), 19))
    return quit(-1);
  if (aborted()) return quit(-3);
  if (gCutLineLast < 0) {
    ShowError(kTrimBooleanErrors, kTrimNoIntersection);
    return quit(-1);
  }
  if (derive) return quit(DeriveLineOfIntersection(window, colourA, mode));
  const std::uint8_t* flags = kPieceFlags[std::clamp<std::int16_t>(mode, 0, 5)];
  const bool stitch = flags[0] == 2;
  // Modes 0 and 1 make pieces of the first object alone, so the second copy is neither cut nor
  // sorted for them.
  const bool needB = mode >= 2;
  // The seam chains, while the cut lines still run as the intersection left them.
  if (stitch) {
    ChainCutLines();
    gStitchSeamPoints.clear();
    for (std::int32_t l : gStitchSeamLines) gStitchSeamPoints.push_back(trimCutPoint(gCutLines[l].start));
    gStitchSeamPolylines.assign(gStitchSeamLines.size(), {});
    std::vector<std::int32_t> byOrder(static_cast<std::size_t>(gCutLineLast + 1), -1);
    for (std::int32_t l = 0; l <= gCutLineLast; ++l)
      if (gCutLines[l].chainOrder >= 0) byOrder[gCutLines[l].chainOrder] = l;
    for (std::size_t c = 0; c < gStitchSeamLines.size(); ++c) {
      const std::int32_t from = gCutLines[gStitchSeamLines[c]].chainOrder;
      const std::int32_t to = c + 1 < gStitchSeamLines.size() ? gCutLines[gStitchSeamLines[c + 1]].chainOrder
                                                              : static_cast<std::int32_t>(byOrder.size());
      for (std::int32_t k = from; k < to; ++k)
        if (byOrder[k] >= 0) gStitchSeamPolylines[c].push_back(trimCutPoint(gCutLines[byOrder[k]].start));
    }
  }
  // A stitched side stays one object, because the partner's whole side is appended to each object
  // made and would otherwise be repeated for every volume.
  const bool perVolume = gNewObjectStatusOption == 1 && !stitch;
  TrimPieces piecesA, piecesB;
  // The copy is cut before the pick is looked up: the face wanted is the piece of a face that lies
  // under the click, and that piece exists once the cut is made.
  if (!trimCutCopy(window, first, c1, 1, gFacePlanes1, gFaceMarks1)) return quit(-1);
  TrimPick pickA, pickB;
  {
    const PickList* list = gWindowRecords[window].pickList;
    for (std::int16_t i = 0; i <= list->last; ++i) {
      const PickEntry& e = list->entries[i];
      TrimPick& p = e.object == first ? pickA : pickB;
      // Picks on other objects are passed over; of several picks on one operand the last one
      // counts.
      if (e.object != first && e.object != second) continue;
      p = {e.object, e.subEntity, e.click1[0], e.click1[1]};
    }
  }
  if (!ClassifyTrimPieces(c1, FindPickedWorkFace(window, c1, pickA), perVolume, false, &piecesA)) {
    ShowError(kTrimErrors, kTrimRestructureFailed);
    return quit(-1);
  }
  if (aborted()) return quit(-3);
  if (needB) {
    if (!trimCutCopy(window, second, c2, 2, gFacePlanes2, gFaceMarks2)) return quit(-1);
    // A sheet (an open second object, or the sheet of a line) stitches with the part
    // of it that lies inside the first object.
    bool sheet = withLine;
    // One segment in use without a mate is enough to treat the second object as an open sheet.
    for (std::int32_t s = 0; s <= c2->lastSegment && !sheet; ++s)
      sheet = c2->segments[s].startPoint >= 0 && c2->segments[s].outline >= 0 && c2->segments[s].mate < 0;
    // The sheet of a line was never picked, so its sorting starts from face 0, as it does when the
    // second object has no pick. The sheet rule may then still swap the sides.
    const std::int32_t seed = withLine ? 0 : pickB.object == second ? FindPickedWorkFace(window, c2, pickB) : 0;
    if (!ClassifyTrimPieces(c2, seed, perVolume, sheet && (stitch || withLine), &piecesB)) {
      ShowError(kTrimErrors, kTrimRestructureFailed);
      return quit(-1);
    }
  }
  if (aborted()) return quit(-3);
  // A piece of an object the cut lines did not cut is no piece: nothing is made.
  const bool needA = flags[0] || flags[1];
  if ((needA && !piecesA.cut) || (needB && !piecesB.cut)) {
    ShowError(kTrimErrors, kTrimDeriveObjectFailed);
    return quit(-1);
  }
  // The undo count before the first piece, to which trimDropMade returns after a failure.
  const std::int32_t steps = gUndoStepCount;
  std::vector<std::int32_t> made;
  bool ok = true;
  // Pairs the flag columns with the sides: the first column of each object is side 1, the second
  // side 0.
  const std::int32_t sides[2] = {1, 0};
  for (int k = 0; k < 2 && ok; ++k) {
    if (!flags[k]) continue;
    const bool withPartner = flags[k] == 2;
    ok = BuildPieceObjects(window, c1, piecesA, sides[k], first, first, second, withPartner ? c2 : nullptr,
                           withPartner ? &piecesB : nullptr, &made);
  }
  for (int k = 2; k < 4 && ok; ++k)
    if (flags[k]) ok = BuildPieceObjects(window, c2, piecesB, sides[k - 2], second, first, second, nullptr, nullptr, &made);
  trimFreeTables();
  if (!ok) {
    trimDropMade(window, made, steps);
    ShowError(kTrimErrors, kTrimDeriveObjectFailed);
    return -1;
  }
  bool stopped = false;
  if (stitch && gStitchRoundOption) {
    // The operands stay while the seams are rounded: a side line may be found on them.
    gStitchObject1 = first;
    gStitchObject2 = second;
    for (std::int32_t index : made) {
      // An abort ends the rounding of all remaining objects. Any other negative result is
      // reported, and the next object is still tried.
      const std::int32_t r = RoundStitchSeam(window, index, 0, 1, nullptr);
      if (r == -3) {
        stopped = true;
        break;
      }
      if (r < 0) ShowError(kTrimErrors, kTrimDeriveObjectFailed);
    }
  }
  // The objects made stay, also after an abort of their rounding, with their steps.
  for (std::int32_t index : made) {
    // An object whose slot is no longer in use after the rounding is not drawn.
    if (!ObjectSlotInUse(&trimObject(window, index))) continue;
    if (auto f = gModelViewNotices->drawNewObject) f(window, index);
    ConsolidateTextureMappings(&trimObject(window, index));
  }
  if (stopped) return -3;
  return made.empty() ? -1 : made.back();
}

// Sweeps the line into a sheet of quads square to the active plane, trims the object with it as
// the second operand and removes the sheet again. The line is read from its first outline.
std::int32_t TrimSplitWithLine(std::int16_t window, std::int32_t object, std::int32_t line, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[window];
  const ReferencePlane* plane = &w.planes[w.activePlane & 3];
  std::vector<ModelPoint> points;
  bool closed;
  {
    const ObjectRecord& l = trimObject(window, line);
    const std::int32_t s0 = l.outlines[0].firstSegment;
    closed = s0 >= 0 && l.segments[s0].previous >= 0;
    // Follows the links from the first segment, ending at an open end or back at the start. The
    // counter limits the walk to the number of segments, so damaged links cannot make it endless.
    for (std::int32_t s = s0, g = 0; s >= 0 && g <= l.lastSegment; ++g) {
      ModelPoint p = l.points[l.segments[s].startPoint];
      WorldToPlane(plane, &p, false);
      points.push_back(p);
      s = l.segments[s].next;
      if (s == s0) break;
    }
  }
  if (points.size() < 2) {
    ShowError(kTrimErrors, kTrimBadLine);
    return -1;
  }
  if (!closed && points.size() >= 3) {
    // Sums twice the area that the line would enclose if its ends were joined. (0,0), (4,0), (4,3)
    // give 0 + 12 + 0 = 12 and pass; three points in a straight row give 0 and are refused. A line
    // of two points skips this test.
    double area = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const ModelPoint& p = points[i];
      const ModelPoint& q = points[(i + 1) % points.size()];
      area += p.x * q.y - q.x * p.y;
    }
    if (std::fabs(area) < 1e-9) {
      ShowError(kTrimErrors, kTrimBadLine);
      return -1;
    }
  }
  // Finds the object's extent along the normal of the active plane, starting from limits that any
  // real height replaces.
  double low = 1e300, high = -1e300;
  {
    const ObjectRecord& o = trimObject(window, object);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      ModelPoint q = o.points[p];
      WorldToPlane(plane, &q, false);
      low = std::min(low, q.z);
      high = std::max(high, q.z);
    }
  }
  // The sheet reaches 12 beyond the object on both sides.
  low -= 12, high += 12;
  const std::int32_t sheet = trimNewObject(window, -1, false);
  if (sheet < 0) return -1;
  const std::int32_t n = static_cast<std::int32_t>(points.size());
  // Room for a closed line: n quads with 4 segments each and 2 points per line point, so 4 faces,
  // 16 segments and 8 points for a square. An open line needs one quad less.
  if (ReserveNewObjectArrays(window, sheet, n, n, 4 * n, 2 * n)) return -1;
  // The sheet goes again on every way out, a failure thrown from the trim included, and
  // gives its slot back when nothing came after it.
  struct SheetRemoval {
    std::int16_t window;
    std::int32_t sheet;
    ~SheetRemoval() {
      ProjectModel& project = gWindowRecords[window].project;
      ObjectRecord& s = project.objects[sheet];
      if (s.groupNode >= 0) RemoveGroupNode(project.groupNodes, s.groupNode);
      DeleteObject(window, sheet, 0);
      if (sheet == *project.lastObject) --*project.lastObject;
    }
  } removal{window, sheet};
  {
    ObjectRecord& o = trimObject(window, sheet);
    // Point i of the line becomes points 2i at the low and 2i + 1 at the high end. The quads below
    // count on this order.
    for (const ModelPoint& p : points)
      for (double z : {low, high}) {
        ModelPoint q{p.x, p.y, z};
        PlaneToWorld(plane, &q);
        AddObjectPoint(&o, &q);
      }
    // An open line of n points has n - 1 quads; a closed one has a last quad back to point 0.
    for (std::int32_t i = 0; i + 1 < n || (closed && i < n); ++i) {
      const std::int32_t j = (i + 1) % n;
      // Goes up at point i and down at point j. Quad 0 is {0, 1, 3, 2} and quad 1 is {2, 3, 5, 4},
      // so the shared edge runs from 3 to 2 in one and from 2 to 3 in the other, as mates must.
      // The low and high rims stay free.
      const std::int32_t quad[4] = {2 * i, 2 * i + 1, 2 * j + 1, 2 * j};
      AddFace(&o, 4, quad);
    }
    LinkMateSegments(&o);
  }
  if (GrowGroupNodes(window, 2) == 0) AddNewObjectToGroupTree(window);
  // Mode 6 arrives there as 0 and mode 11 as 5, the rows of kPieceFlags. The sheet is removed
  // after the result is known.
  return TrimSplitWithObjects(window, object, sheet, static_cast<std::int16_t>(mode - 6), 1);
}
