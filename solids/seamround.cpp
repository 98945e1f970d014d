/*
 * Rounds a closed stitch of an object by putting a band of faces in place of the strips beside it.
 * RoundStitchSeam runs one pass per seam between a backup and its discard or restore. A pass walks
 * the stitch, finds a side line on each side, builds a mesh through the three lines, cuts the
 * faces along the side lines and appends the mesh on shared points. The passes steer by negative
 * mate values on the stitch's edges: they tell its two sides apart, guide the walks and are
 * overwritten while the rows are loaded, so the order of the steps matters. The working distance
 * and point count are globals set before the first pass.
 */
#include "solids/seamround.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/compaction.h"
#include "model/generationsettings.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/topology.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/fillets.h"
#include "solids/offsetlines.h"
#include "solids/parallel.h"
#include "solids/roundrecord.h"
#include "solids/roundstitch.h"
#include "solids/seamcut.h"
#include "solids/sectionengine.h"
#include "solids/solidbool.h"
#include "solids/trimsplit.h"

// Both are set by RoundStitchSeam from one of two option pairs, chosen by mode. The section, the
// offset line, the parallel object and the mesh interval read them from here, so calling those
// helpers alone uses whatever the last seam left.
double gStitchWorkDistance = 0;
std::int16_t gStitchWorkPoints = 0;

namespace {

constexpr std::int16_t kSeamErrors = 138;
constexpr std::int16_t kSeamNoSideLine = 26;
constexpr std::int16_t kSeamNoStitch = 32;
constexpr std::int16_t kSeamNoParallel = 28;
constexpr std::int16_t kSeamNoIntersection = 29;

}  // namespace

// Copies the source's faces, outlines and segments behind the destination's own and reuses
// destination points that match within 1e-7 on each axis. Borders that coincide thus refer to the
// same point numbers. Returns 0, or -1 for a source without faces, for an object appended to
// itself, and when room or attributes fail.
std::int16_t AppendSharedTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source) {
  if (source->lastFace < 0 || destination == source) return -1;
  ObjectRecord* d = destination;
  // Source point number to destination point number, -1 while unmatched. The search stops at the
  // first match, so the lowest numbered destination point wins.
  std::vector<std::int32_t> map(static_cast<std::size_t>(source->lastPoint + 1), -1);
  std::int32_t unmatched = 0;
  for (std::int32_t p = 0; p <= source->lastPoint; ++p) {
    const ModelPoint& q = source->points[p];
    for (std::int32_t k = 0; k <= d->lastPoint && map[p] < 0; ++k)
      if (std::fabs(d->points[k].x - q.x) < 1e-7 && std::fabs(d->points[k].y - q.y) < 1e-7 &&
          std::fabs(d->points[k].z - q.z) < 1e-7)
        map[p] = k;
    unmatched += map[p] < 0;
  }
  // Room for all four kinds is asked for before the first record is written, so a failure here has
  // appended nothing.
  if (GrowObjectFaces(d, source->lastFace + 1) || GrowObjectOutlines(d, source->lastOutline + 1) ||
      GrowObjectSegments(d, source->lastSegment + 1) || GrowObjectPoints(d, unmatched + 1)) {
    ReportMemoryError(kPartPoints, d->lastPoint);
    return -1;
  }
  for (std::int32_t p = 0; p <= source->lastPoint; ++p)
    if (map[p] < 0) map[p] = AddObjectPoint(d, &source->points[p]);
  // The first free numbers, by which the source's references are moved. With lastSegment 39, ds is
  // 40 and source segment 3 becomes 43.
  const std::int32_t df = d->lastFace + 1, dO = d->lastOutline + 1, ds = d->lastSegment + 1;
  // Negative references carry no index but "none" or a mark, so they pass unchanged: with by = 40,
  // a mate of 3 becomes 43 and -1 stays -1.
  auto shift = [](std::int32_t value, std::int32_t by) { return value < 0 ? value : value + by; };
  for (std::int32_t s = 0; s <= source->lastSegment; ++s) {
    const SegmentRecord& g = source->segments[s];
    d->segments[ds + s] = {g.startPoint < 0 ? -1 : map[g.startPoint], 0, shift(g.mate, ds), shift(g.previous, ds),
                           shift(g.next, ds), shift(g.outline, dO)};
  }
  for (std::int32_t o = 0; o <= source->lastOutline; ++o) {
    const OutlineRecord& k = source->outlines[o];
    d->outlines[dO + o] = {shift(k.firstSegment, ds), 0, shift(k.previous, dO), shift(k.next, dO), shift(k.face, df)};
  }
  for (std::int32_t f = 0; f <= source->lastFace; ++f)
    d->faces[df + f] = {shift(source->faces[f].firstOutline, dO), 0, source->faces[f].faceWord};
  // The last indices rise once the records are filled. They are indices, not counts, hence the
  // extra one: 39 with a source ending at 7 gives 47, eight segments more.
  d->lastSegment += source->lastSegment + 1;
  d->lastOutline += source->lastOutline + 1;
  d->lastFace += source->lastFace + 1;
  return CopyPartAttributes(window, source, d, df, dO, ds) ? -1 : 0;
}

namespace {

bool seamSame(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7;
}

// A segment stores its start alone; its end is the start of its next. -1 when the chain is open
// there.
std::int32_t seamEndPoint(const ObjectRecord* o, std::int32_t s) {
  const std::int32_t n = o->segments[s].next;
  return n < 0 ? -1 : o->segments[n].startPoint;
}

double offsetDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The first point of the object within 1e-7 of q, or a new one.
std::int32_t seamSharedPoint(ObjectRecord* o, const ModelPoint& q) {
  // Same tolerance and same lowest-number choice as in AppendSharedTopology, so both settle on the
  // same point for the same place.
  for (std::int32_t k = 0; k <= o->lastPoint; ++k)
    if (seamSame(o->points[k], q)) return k;
  return AddObjectPoint(o, &q);
}

// Whether p lies on the segment from a to b within the tolerance.
bool seamOnSegment(const ModelPoint& p, const ModelPoint& a, const ModelPoint& b, double tolerance) {
  // Projects p onto the edge as parameter t and measures the distance to the foot. For a =
  // (0,0,0), b = (10,0,0) and p = (4,0.000001,0), t is 0.4 and the distance 1e-6, which passes a
  // tolerance of 1e-5. An edge without length holds no point.
  const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z, l2 = ex * ex + ey * ey + ez * ez;
  if (l2 <= 0) return false;
  const double t = ((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / l2;
  if (t < -1e-9 || t > 1 + 1e-9) return false;
  return std::hypot(a.x + t * ex - p.x, a.y + t * ey - p.y, a.z + t * ez - p.z) < tolerance;
}

// The next segment without a mate after s round its end vertex: s's next when that has
// none, else turning round the vertex through mates and nexts (turned set). -1 when
// the turn meets a broken fan.
std::int32_t seamNextUnmated(const ObjectRecord* o, std::int32_t s, std::uint8_t* turned) {
  std::int32_t n = o->segments[s].next;
  *turned = 0;
  // The mate of n ends at the vertex where n starts, so the mate's next starts there again and is
  // the following candidate in the fan. The count of steps bounds the turn when the fan closes
  // without an unmated edge.
  for (std::int32_t g = 0; n >= 0 && g <= o->lastSegment; ++g) {
    const std::int32_t m = o->segments[n].mate;
    if (m < 0) return n;
    *turned = 1;
    n = o->segments[m].next;
  }
  return -1;
}

}  // namespace

// Finds the edge that starts at the point and carries the mark, then follows unmated edges until
// it is back there. The points are collected with links of -1. Returns 1 for a closed loop of at
// least three points; turned reports whether a step had to go round a vertex through mated edges.
// firstSegment is set only when the loop closes.
std::int16_t StitchLineObject(const ObjectRecord* o, std::int32_t point, std::int32_t mark, std::uint8_t* turned,
                              std::int32_t* firstSegment, RoundingLine* stitch) {
  stitch->points.clear();
  stitch->links.clear();
  *turned = 0;
  std::int32_t first = -1;
  for (std::int32_t s = 0; s <= o->lastSegment && first < 0; ++s)
    if (o->segments[s].startPoint == point && o->segments[s].mate == mark) first = s;
  if (first < 0) return 0;
  for (std::int32_t s = first, g = 0;; ++g) {
    // More steps than segments means that the walk has entered a ring which does not contain the
    // first edge, and it would go on for good.
    if (g > o->lastSegment || s < 0) return 0;
    stitch->points.push_back(o->points[o->segments[s].startPoint]);
    stitch->links.push_back(-1);
    std::uint8_t turn = 0;
    s = seamNextUnmated(o, s, &turn);
    if (turn) *turned = 1;
    if (s == first) break;
  }
  *firstSegment = first;
  return stitch->points.size() >= 3 ? 1 : 0;
}

// Tells on which side of the stitch each adjoining face lies, judged at the middle of edge s. It
// needs the far side's edge still marked -1, so it has to run before the rows of that side are
// loaded. Returns 0 when the opposite edge or an inward point of either face is not found.
std::int16_t StitchSideSigns(std::int16_t window, const ObjectRecord* o, std::int32_t s, std::int16_t* signT,
                             std::int16_t* signS, std::int16_t reverse, const RoundingLine& stitch, std::int16_t* planar) {
  const std::int32_t a = o->segments[s].startPoint, b = seamEndPoint(o, s);
  if (b < 0) return 0;
  std::int32_t t = -1;
  // The partner can't be reached through s, whose mate holds a mark, so it is searched by its
  // ends: the edge running from b back to a.
  for (std::int32_t k = 0; k <= o->lastSegment && t < 0; ++k)
    if (o->segments[k].mate == -1 && o->segments[k].startPoint == b && seamEndPoint(o, k) == a) t = k;
  if (t < 0) return 0;
  const ModelPoint& pa = o->points[a];
  const ModelPoint& pb = o->points[b];
  const ModelPoint middle{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2};
  // The probe is set to the middle again before the second call, so that both searches start from
  // the same place whatever the first did to it.
  ModelPoint probe = middle, pS{}, pT{};
  if (!FindInwardFacePoint(window, o, s, o->segments[s].outline, &probe, &pS)) return 0;
  probe = middle;
  if (!FindInwardFacePoint(window, o, t, o->segments[t].outline, &probe, &pT)) return 0;
  gRoundingError = 0;
  // Planar: every point of the stitch within 1.1 of its plane.
  const ModelPoint n = offsetDot(RoundingLineNormal(stitch.points), RoundingLineNormal(stitch.points)) > 0
                           ? RoundingLineNormal(stitch.points)
                           : ModelPoint{0, 0, 0};
  const double length = std::sqrt(offsetDot(n, n));
  *planar = length > 0 ? 1 : 0;
  // A loop whose normal vanishes gets a zero unit vector and counts as not planar, which avoids a
  // division by zero.
  const ModelPoint unit = length > 0 ? ModelPoint{n.x / length, n.y / length, n.z / length} : ModelPoint{0, 0, 0};
  for (const ModelPoint& p : stitch.points)
    if (std::fabs(offsetDot(unit, {p.x - stitch.points[0].x, p.y - stitch.points[0].y, p.z - stitch.points[0].z})) >
        1.1)
      *planar = 0;
  auto height = [](const ModelPoint& normal, const ModelPoint& on, const ModelPoint& p) {
    return offsetDot(normal, {p.x - on.x, p.y - on.y, p.z - on.z});
  };
  // Both probes are measured from the stitch's own plane. For a stitch at z = 0 with its normal
  // upwards, a probe at z = -0.5 gives -1, and MeshEndBySection then lays its plane below the
  // stitch. A probe exactly in the plane also gives -1.
  if (*planar) {
    *signT = height(unit, stitch.points[0], pT) <= 0 ? -1 : 1;
    *signS = height(unit, stitch.points[0], pS) <= 0 ? -1 : 1;
  } else {
    // Without a common plane, each probe is measured against the plane of the other side's face,
    // taken through pa.
    const ModelPoint ns = OutlineNormal(o, o->segments[s].outline), nt = OutlineNormal(o, o->segments[t].outline);
    *signT = height(ns, pa, pT) <= 0 ? -1 : 1;
    *signS = height(nt, pa, pS) <= 0 ? -1 : 1;
    if (reverse) *signS = static_cast<std::int16_t>(-*signS);
  }
  return 1;
}

// Collects one side of the stitch as rows of point, segment, outline and position, one for each
// edge in walking order. It is not a plain read: the mate of each walked edge is replaced by
// kStitchEdgeWalked, so a second load with the same mark does not find that side again. Each
// failure is reported before 0 is returned.
std::int16_t LoadStitchRows(const ObjectRecord* object, std::int32_t point, std::int32_t mark, std::int16_t planar,
                            const Plane& plane, std::int16_t* offPlane, std::size_t capacity,
                            std::vector<StitchLoopItem>* rows) {
  // The object is const for the callers' sake, yet the marks are written through this pointer.
  // Putting them back is left to the backup that RoundStitchSeam holds.
  ObjectRecord* o = const_cast<ObjectRecord*>(object);
  rows->clear();
  *offPlane = 0;
  std::int32_t first = -1;
  for (std::int32_t s = 0; s <= o->lastSegment && first < 0; ++s)
    if (o->segments[s].startPoint == point && o->segments[s].mate == mark) first = s;
  if (first < 0) {
    ShowError(kSeamErrors, kSeamNoStitch);
    return 0;
  }
  const std::int32_t firstNext = o->segments[first].next;
  std::uint8_t turned = firstNext >= 0 && o->segments[firstNext].mate >= 0 ? 1 : 0;
  for (std::int32_t s = first;;) {
    o->segments[s].mate = kStitchEdgeWalked;
    // Ends a walk that does not return to its first edge. RoundStitchPass gives one more than the
    // stitch's points: with 12 points the capacity is 13, so a thirteenth row is still taken and a
    // fourteenth fails.
    if (rows->size() + 1 > capacity) {
      ShowError(kSeamErrors, kSeamNoStitch);
      return 0;
    }
    StitchLoopItem r;
    r.point = o->segments[s].startPoint;
    r.segment = s;
    r.outline = o->segments[s].outline;
    r.turned = turned;
    r.at = o->points[r.point];
    rows->push_back(r);
    s = seamNextUnmated(o, s, &turned);
    if (s < 0) {
      ShowError(kSeamErrors, kSeamNoStitch);
      return 0;
    }
    if (s == first) break;
    o->segments[s].mate = kStitchEdgeWalked;
  }
  if (rows->size() < 3) {
    ShowError(kSeamErrors, kSeamNoStitch);
    return 0;
  }
  if (planar) {
    // The plane of the first row's face stands for the whole side. When it differs from the
    // stitch's plane, seamSideLine uses a section instead of an offset line.
    Plane own{};
    OutlinePlane(o, (*rows)[0].outline, &own);
    *offPlane = ComparePlanes(&own, &plane) == 0 ? 1 : 0;
  }
  return 1;
}

// Links each point of the line to the first edge it lies on, within 1e-5; points inside a face
// keep -1. Returns 1 when at least two points are linked, as a cut needs a run with two ends on
// edges. A point at a vertex lies on several edges and takes the lowest numbered.
std::int16_t MatchLineToObjectEdges(const ObjectRecord* o, RoundingLine* line) {
  std::size_t linked = 0;
  line->links.assign(line->points.size(), -1);
  for (std::size_t i = 0; i < line->points.size(); ++i)
    for (std::int32_t s = 0; s <= o->lastSegment && line->links[i] < 0; ++s) {
      const SegmentRecord& g = o->segments[s];
      // Free edges and the marked stitch edges have negative mates and are passed over: a linked
      // point is later inserted into the edge and its mate together, so both must exist.
      if (g.startPoint < 0 || g.outline < 0 || g.next < 0 || g.mate < 0) continue;
      if (seamOnSegment(line->points[i], o->points[g.startPoint], o->points[seamEndPoint(o, s)], 1e-5)) {
        line->links[i] = s;
        ++linked;
      }
    }
  return linked >= 2 ? 1 : 0;
}

// Reduces the loops to the one that belongs to the stitch, first by the distance between
// centroids. Returns 0 for no loops, an empty stitch or when the second test finds nothing.
std::int16_t KeepNearestLoop(std::vector<std::vector<ModelPoint>>* loops, const std::vector<ModelPoint>& stitch) {
  if (loops->empty() || stitch.empty()) return 0;
  auto centroid = [](const std::vector<ModelPoint>& l) {
    ModelPoint c{0, 0, 0};
    for (const ModelPoint& p : l) c = {c.x + p.x, c.y + p.y, c.z + p.z};
    const double k = l.empty() ? 0 : 1.0 / static_cast<double>(l.size());
    return ModelPoint{c.x * k, c.y * k, c.z * k};
  };
  auto distance = [](const ModelPoint& a, const ModelPoint& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
  const ModelPoint centre = centroid(stitch);
  std::size_t keep = 0;
  double best = distance(centroid((*loops)[0]), centre);
  for (std::size_t k = 1; k < loops->size(); ++k) {
    const double d = distance(centroid((*loops)[k]), centre);
    if (d < best) best = d, keep = k;
  }
  // When the centroids favour loop 0, the choice is made again by single points: loop 2 still wins
  // if one of its points is closest to stitch[0]. Points 1e6 or more away do not count.
  if (keep == 0 && loops->size() > 1) {
    // The first is nearest by centroids: the loop holding the point nearest the stitch's first.
    double nearest = 1e6;
    bool found = false;
    for (std::size_t k = 0; k < loops->size(); ++k)
      for (const ModelPoint& p : (*loops)[k])
        if (distance(p, stitch[0]) < nearest) nearest = distance(p, stitch[0]), keep = k, found = true;
    if (!found) return 0;
  }
  // The loop is moved out first because assign destroys the vector it lives in.
  std::vector<ModelPoint> kept = std::move((*loops)[keep]);
  loops->assign(1, std::move(kept));
  return 1;
}

// Cuts the side's object with a plane parallel to the stitch and keeps the closed section loop
// nearest to it. The section is taken of sideObject, but the links are edges of object, since that
// is the one to be cut. Returns 1, or -2 with the error shown and the line empty.
std::int16_t MeshEndBySection(const ObjectRecord* object, const ObjectRecord* sideObject,
                              const std::vector<ModelPoint>& stitch, const ModelPoint& normal, std::int16_t sign,
                              RoundingLine* line) {
  line->points.clear();
  line->links.clear();
  // The plane's constant is divided by this length too, so normals of any length serve. With
  // normal (0,0,2), a stitch at z = 5, sign -1 and distance 0.5, the plane is z = 10 / 2 - 0.5 =
  // 4.5.
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  std::vector<std::vector<ModelPoint>> loops;
  if (!stitch.empty() && length > 1e-12) {
    // The stitch's plane moved by the rounding distance towards the side.
    const Plane plane{normal.x / length, normal.y / length, normal.z / length,
                      (normal.x * stitch[0].x + normal.y * stitch[0].y + normal.z * stitch[0].z) / length +
                          sign * gStitchWorkDistance};
    const double n[3] = {plane.a, plane.b, plane.c};
    SectionObjectByPlane(sideObject, &plane, DominantAxis(n), 1);
    for (const SectionChain& c : gSectionChains) {
      // Open chains can't be a side line, and a difference below 2 means fewer than three edges.
      if (!c.closed || c.lastEdge - c.firstEdge < 2) continue;
      loops.emplace_back();
      for (std::int32_t e = c.firstEdge; e <= c.lastEdge; ++e)
        loops.back().push_back(gSectionEdges[static_cast<std::size_t>(e)].a);
    }
    // The section results are shared globals; the loops have been copied out, so they are emptied
    // here.
    gSectionEdges.clear();
    gSectionChains.clear();
  }
  if (!loops.empty() && KeepNearestLoop(&loops, stitch)) {
    line->points = std::move(loops[0]);
    if (line->points.size() >= 3 && MatchLineToObjectEdges(object, line)) return 1;
  }
  line->points.clear();
  line->links.clear();
  ShowError(kSeamErrors, kSeamNoSideLine);
  return -2;
}

namespace {

// Removes objects made for a moment (the last ones first), shrinking the list.
void seamDropObjects(std::int16_t window, std::int32_t first, std::int32_t last) {
  // Walks down from the last object because the list can shrink only at its end: each deletion
  // there exposes the next one. An object with others behind it is deleted, but the last index
  // stays. The group node goes first, while the record still names it.
  ProjectModel& project = gWindowRecords[window].project;
  for (std::int32_t k = last; k >= first; --k) {
    if (project.objects[k].groupNode >= 0) RemoveGroupNode(project.groupNodes, project.objects[k].groupNode);
    DeleteObject(window, k, 0);
    if (k == *project.lastObject) --*project.lastObject;
  }
}

// The first face of the object holding p (in its plane within 1e-6, not outside), or -1.
std::int32_t seamFaceAt(const ObjectRecord* o, const ModelPoint& p) {
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    if (o->faces[f].firstOutline < 0) continue;
    Plane q{};
    OutlinePlane(o, o->faces[f].firstOutline, &q);
    // The cheap plane test comes first, so the point-in-face test sees only points lying in the
    // face's plane.
    if (std::fabs(q.a * p.x + q.b * p.y + q.c * p.z - q.d) < 1e-6 && PointInObjectFace(o, f, p) != 0) return f;
  }
  return -1;
}

}  // namespace

// Finds the side line as an intersection: offsetSide is offset by the working distance, the result
// is intersected with cutSide, and the loop lying wholly on the object's faces is taken. Returns
// 1, 0 with the error shown, or -3 when aborted. The temporary objects are removed on each way out
// that follows their making.
std::int16_t MeshEndByParallelObject(std::int16_t window, std::int32_t object, std::int32_t offsetSide,
                                     std::int32_t cutSide, const ModelPoint& seamPoint, const ModelPoint& sidePoint,
                                     RoundingLine* line) {
  ProjectModel& project = gWindowRecords[window].project;
  line->points.clear();
  line->links.clear();
  const std::int32_t face = seamFaceAt(&project.objects[offsetSide], seamPoint);
  if (ParallelSourceKind(&project.objects[offsetSide]) == 0 || face < 0) {
    ShowError(kSeamErrors, kSeamNoParallel);
    return 0;
  }
  // The offset side moves towards the side whose line is wanted.
  Plane q{};
  OutlinePlane(&project.objects[offsetSide], project.objects[offsetSide].faces[face].firstOutline, &q);
  // Positive when sidePoint lies on the side the face's normal points to; that selects single side
  // 0, otherwise 1.
  const double toward =
      q.a * (sidePoint.x - seamPoint.x) + q.b * (sidePoint.y - seamPoint.y) + q.c * (sidePoint.z - seamPoint.z);
  // MakeSingleParallel takes its settings from the global options. They are restored right after
  // the call, before its result is looked at, so a failure leaves the user's settings intact too.
  const ParallelOptions saved = gParallelOptions;
  gParallelOptions.singleSide = toward > 0 ? 0 : 1;
  for (double& d : gParallelOptions.offsets) d = gStitchWorkDistance;
  std::int16_t code = 0;
  const std::int32_t parallel = MakeSingleParallel(window, offsetSide, &code, false, false);
  gParallelOptions = saved;
  if (parallel < 0) {
    ShowError(kSeamErrors, kSeamNoParallel);
    return 0;
  }
  // What the intersection makes is recognised by its numbers: if the last object is 7 now and 9
  // afterwards, the new ones are 8 and 9.
  const std::int32_t firstNew = *project.lastObject + 1;
  const std::int32_t made = TrimSplitWithObjects(window, parallel, cutSide, 11, 0);
  const std::int32_t lastNew = *project.lastObject;
  std::int16_t result = 0;
  if (made == -3) {
    result = -3;
  } else if (made < 0) {
    ShowError(kSeamErrors, kSeamNoIntersection);
  } else {
    // The loop of the intersection that lies on the object's faces of that side.
    const ObjectRecord* o = &project.objects[object];
    for (std::int32_t k = firstNew; k <= lastNew && result == 0; ++k) {
      const ObjectRecord& l = project.objects[k];
      for (std::int32_t f = 0; f <= l.lastFace && result == 0; ++f) {
        const std::int32_t outline = l.faces[f].firstOutline;
        // Outlines whose first segment has no previous are open and can't be a closed side line.
        if (outline < 0 || l.segments[l.outlines[outline].firstSegment].previous < 0) continue;
        RoundingLine loop;
        ForEachOutlineSegment(l, outline, [&](std::int32_t s) {
          loop.points.push_back(l.points[l.segments[s].startPoint]);
          return true;
        });
        bool onObject = loop.points.size() >= 3;
        // One point off the object's faces rules the loop out; the intersection may hold further
        // loops elsewhere on the operands.
        for (const ModelPoint& p : loop.points) onObject = onObject && seamFaceAt(o, p) >= 0;
        if (onObject && MatchLineToObjectEdges(o, &loop)) {
          *line = std::move(loop);
          result = 1;
        }
      }
    }
    if (result == 0) ShowError(kSeamErrors, kSeamNoParallel);
  }
  // The newer objects go first, so that the parallel object can be last in the list when its turn
  // comes and the list shrinks past it too.
  if (lastNew >= firstNew) seamDropObjects(window, firstNew, lastNew);
  seamDropObjects(window, parallel, parallel);
  return result;
}

namespace {

// Points of a closed side line that no edge is linked to go into the shrunk edges
// between its linked points, so that the band meets the faces point for point.
bool seamSplitShrunkEdges(ObjectRecord* o, const RoundingLine& line) {
  // Goes from each linked point to the next linked one and inserts the unlinked points between
  // them into the free edge that joins the two. With links 5, -1, -1, 8, points 1 and 2 go into
  // the edge from point 0 to point 3. Returns false when such an edge is missing or an insertion
  // fails.
  const std::size_t n = line.points.size();
  for (std::size_t a = 0; a < n; ++a) {
    if (line.links[a] < 0) continue;
    std::size_t b = (a + 1) % n;
    std::vector<ModelPoint> between;
    // The test against a ends the search when the line has a single linked point, which is then
    // both ends.
    for (; line.links[b] < 0 && b != a; b = (b + 1) % n) between.push_back(line.points[b]);
    if (between.empty()) continue;
    const std::int32_t pa = seamSharedPoint(o, line.points[a]), pb = seamSharedPoint(o, line.points[b]);
    std::int32_t s = -1;
    bool forward = true;
    for (std::int32_t t = 0; t <= o->lastSegment && s < 0; ++t) {
      if (o->segments[t].startPoint < 0 || o->segments[t].mate >= 0 || o->segments[t].next < 0) continue;
      const std::int32_t end = seamEndPoint(o, t);
      if (o->segments[t].startPoint == pa && end == pb) s = t;
      if (o->segments[t].startPoint == pb && end == pa) s = t, forward = false;
    }
    if (s < 0) return false;
    // The points were gathered from a to b; an edge running from b to a needs them in the opposite
    // order.
    if (!forward) std::reverse(between.begin(), between.end());
    for (const ModelPoint& q : between) {
      const std::int32_t p = AddObjectPoint(o, &q);
      if (p < 0) return false;
      // s moves on to the returned segment, so that the next point goes behind this one and not
      // before it.
      s = InsertSegmentAfter(p, o, s, 0);
      if (s < 0) return false;
    }
  }
  return true;
}

// The line given more points, each longest edge split in its middle, until it has count.
void seamResampleLike(RoundingLine* line, std::size_t count) {
  // Adds points without moving existing ones, so the shape and the links stay. A square of side 10
  // raised to six points has side 0 halved first, then side 1, because the first of equal edges
  // wins. Lines already full and lines below two points are left as they are.
  while (line->points.size() < count && line->points.size() >= 2) {
    const std::size_t n = line->points.size();
    std::size_t longest = 0;
    double best = -1;
    for (std::size_t i = 0; i < n; ++i) {
      const ModelPoint& p = line->points[i];
      const ModelPoint& q = line->points[(i + 1) % n];
      const double d = std::hypot(p.x - q.x, p.y - q.y, p.z - q.z);
      if (d > best) best = d, longest = i;
    }
    const ModelPoint& p = line->points[longest];
    const ModelPoint& q = line->points[(longest + 1) % n];
    const ModelPoint m{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
    line->points.insert(line->points.begin() + static_cast<std::ptrdiff_t>(longest + 1), m);
    line->links.insert(line->links.begin() + static_cast<std::ptrdiff_t>(longest + 1), -1);
  }
}

// Marks one seam chain of the trim/split/stitch tool as a stitch to round.
bool seamMarkChain(ObjectRecord* o, const std::vector<ModelPoint>& chain, std::int32_t* start) {
  // Works in two steps: the chain's points and edges are all looked up before the first mate is
  // changed, so a chain that doesn't fit the object leaves it unmarked.
  std::vector<std::int32_t> points;
  for (const ModelPoint& p : chain) {
    std::int32_t found = -1;
    for (std::int32_t k = 0; k <= o->lastPoint && found < 0; ++k)
      if (seamSame(o->points[k], p)) found = k;
    if (found < 0) return false;
    points.push_back(found);
  }
  if (points.size() < 3) return false;
  std::vector<std::int32_t> marked;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int32_t a = points[i], b = points[(i + 1) % points.size()];
    std::int32_t s = -1;
    for (std::int32_t t = 0; t <= o->lastSegment && s < 0; ++t)
      if (o->segments[t].startPoint == a && seamEndPoint(o, t) == b && o->segments[t].mate >= 0) s = t;
    if (s < 0) return false;
    marked.push_back(s);
  }
  for (std::int32_t s : marked) {
    // The partner is marked first, as the edge's own mate is the only way to it and is overwritten
    // next. Afterwards the near side carries kStitchEdgeToRound and the far side -1, which is what
    // RoundStitchPass looks for.
    o->segments[o->segments[s].mate].mate = -1;
    o->segments[s].mate = kStitchEdgeToRound;
  }
  *start = points.front();
  return true;
}

// The mean of an outline's points; false for an outline without any.
bool seamOutlineCentre(const ObjectRecord* o, std::int32_t outline, ModelPoint* centre) {
  ModelPoint sum{0, 0, 0};
  std::int32_t corners = 0;
  ForEachOutlineSegment(*o, outline, [&](std::int32_t s) {
    const ModelPoint& p = o->points[o->segments[s].startPoint];
    sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
    ++corners;
    return true;
  });
  if (!corners) return false;
  *centre = {sum.x / corners, sum.y / corners, sum.z / corners};
  return true;
}

// The operand whose surface holds the side's first face (the object itself when it is
// its own operand or neither holds it): the object a side's section is taken of.
std::int32_t seamSideObject(std::int16_t window, std::int32_t object, const std::vector<StitchLoopItem>& rows,
                            std::int32_t* other) {
  *other = object;
  // The operand numbers are globals that may be unset or no longer name a live object, hence the
  // checks before use. The centre of the side's first face decides which operand it came from.
  const ProjectModel& project = gWindowRecords[window].project;
  ModelPoint centre{};
  if (!seamOutlineCentre(&project.objects[object], rows[0].outline, &centre)) return object;
  for (int k = 0; k < 2; ++k) {
    const std::int32_t operand = k ? gStitchObject2 : gStitchObject1;
    const std::int32_t partner = k ? gStitchObject1 : gStitchObject2;
    if (operand < 0 || operand == object || operand > *project.lastObject ||
        !ObjectSlotInUse(&project.objects[operand]))
      continue;
    if (seamFaceAt(&project.objects[operand], centre) >= 0) {
      *other = partner >= 0 ? partner : object;
      return operand;
    }
  }
  return object;
}

// One side's line: the section parallel to a planar stitch when the side leaves its
// plane, else the offset line inside the faces, else (a single seam of the trim/split/
// stitch tool) where the other operand's parallel object meets the side. 1; 0 failed
// (reported); -3 aborted.
std::int16_t seamSideLine(std::int16_t window, std::int32_t object, const std::vector<StitchLoopItem>& rows,
                          const RoundingLine& stitch, const ModelPoint& normal, std::int16_t planar,
                          std::int16_t offPlane, std::int16_t sign, bool parallel, std::int16_t* closed,
                          RoundingLine* line) {
  *closed = 0;
  std::int32_t other = object;
  const std::int32_t sideObject = seamSideObject(window, object, rows, &other);
  const ProjectModel& project = gWindowRecords[window].project;
  const ObjectRecord* o = &project.objects[object];
  if (planar && offPlane)
    return MeshEndBySection(o, &project.objects[sideObject], stitch.points, normal, sign, line) == 1 ? 1 : 0;
  // A code of 1 is a finished line and -1 lets the parallel object be tried when both operands are
  // known and differ from the object. A code of -2 fails without a further message here; other
  // codes get one.
  const std::int16_t found = OffsetLineObject(o, rows, gStitchWorkDistance, closed, line);
  if (found == 1) return 1;
  if (found == -1 && parallel && sideObject != object && other != object) {
    const ModelPoint& a = o->points[rows[0].point];
    // The remainder keeps the index valid for a single row, where both ends become the same point.
    const ModelPoint& b = o->points[rows[1 % rows.size()].point];
    ModelPoint centre{};
    seamOutlineCentre(o, rows[0].outline, &centre);
    const std::int16_t r = MeshEndByParallelObject(window, object, other, sideObject,
                                                   {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, centre, line);
    if (r == -3) return -3;
    return r == 1 ? 1 : 0;
  }
  if (found != -2) ShowError(kSeamErrors, kSeamNoSideLine);
  return 0;
}

}  // namespace

// Points and links are turned together: after the reversal the line runs along the other side of
// its edges, so each link has to name the mate.
void ReverseLineObject(const ObjectRecord* object, RoundingLine* line) {
  ReverseRoundingLine(line);
  ReverseLineLinks(object, line);
}

// The generator is supplied through this interface; while none is set, BuildRoundingMesh returns
// -1.
UpwardInterface<RoundingMeshGenerator> gRoundingMeshGenerator("RoundingMeshGenerator");

// Builds the band as an object of its own, appended to the project's list, and returns its number.
// -1 means that nothing was made and the caller has to report it; -2 makes the caller return
// without a message of its own. The caller must remove the mesh after use.
std::int32_t BuildRoundingMesh(std::int16_t window, RoundingLine* lineA, RoundingLine* stitch, RoundingLine* lineB,
                               std::int32_t across) {
  const std::size_t count = std::max({lineA->points.size(), stitch->points.size(), lineB->points.size()});
  const auto generate = gRoundingMeshGenerator->generate;
  // The upper limit keeps the point count within the 16-bit fields of the control records, and
  // fewer than three points do not close a line.
  if (count < 3 || count >= 32767 || across < 2 || !generate) return -1;
  // Lines with fewer points than the fullest are given more.
  for (RoundingLine* line : {lineA, stitch, lineB}) seamResampleLike(line, count);
  // Catches a line with fewer than two points, which the resampling leaves alone.
  if (lineA->points.size() != count || stitch->points.size() != count || lineB->points.size() != count) return -1;
  ProjectModel& project = gWindowRecords[window].project;
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kPartObjects, *project.lastObject);
    return -2;
  }
  const std::int32_t mesh = ++*project.lastObject;
  // A failed reservation has given the slot back itself.
  if (ReserveNewObjectArrays(window, mesh, 10, 10, 40, 20)) return -2;
  if (GrowGroupNodes(window, 2) == 0) AddNewObjectToGroupTree(window);
  // The three lines are the closed control rows of a controlled mesh: side A, the
  // stitch, side B.
  ObjectRecord* o = &project.objects[mesh];
  if (NewControlParameters(o) || GrowControlRecords(o, 3)) {
    ReportMemoryError(1118, 3);
    seamDropObjects(window, mesh, mesh);
    return -2;
  }
  const RoundingLine* rows[3] = {lineA, stitch, lineB};
  for (std::int32_t r = 0; r < 3; ++r) {
    ControlRecord* c = &o->controls[r];
    if (GrowControlPoints(c, static_cast<std::int16_t>(count))) {
      ReportMemoryError(1119, static_cast<std::int32_t>(count));
      seamDropObjects(window, mesh, mesh);
      return -2;
    }
    for (std::size_t i = 0; i < count; ++i) c->controlPoints[i] = rows[r]->points[i];
    // The last index, not the count: 24 points are stored as 23. The point count handed to the
    // generator is lowered by one in the same way.
    c->lastControlPoint = static_cast<std::int16_t>(count - 1);
    c->curveType = -1;
    c->closedFlag = 1;
  }
  o->lastControl = 2;
  // Across the seam Quick Quadratic at half a point's share of the distance.
  const double interval = gStitchWorkDistance / (2.0 * std::max<std::int16_t>(gStitchWorkPoints, 1));
  if (!generate(window, mesh, static_cast<std::int32_t>(count) - 1, across - 1, interval))
    return -2;  // the generator has shown why and deleted the mesh
  // The record is looked up again by number, since a pointer taken before the generator ran may no
  // longer hold if the object array was moved.
  o = &project.objects[mesh];
  // The controls served the generator only; the band goes on as plain faces.
  FreeControlRecords(o);
  FreeControlParameters(o);
  return mesh;
}

namespace {

// Puts the object back as it was before the pass; false when that could not be done.
// A seam of the trim/split/stitch tool's object, made by this operation, then goes
// with its node; a Round Stitch's object is left for its caller's undo step.
bool seamRestore(std::int16_t window, std::int32_t object, std::int16_t mode) {
  ProjectModel& project = gWindowRecords[window].project;
  ObjectRecord* o = &project.objects[object];
  if (!gObjectBackup || !RestoreObjectBackup(o)) {
    DiscardObjectBackup();
    if (mode == 1) {
      if (o->groupNode >= 0) RemoveGroupNode(project.groupNodes, o->groupNode);
      DeleteObject(window, object, 1);
    }
    return false;
  }
  // The restored object still has the marks it was saved with, so its mates are linked afresh
  // before it is redrawn.
  RelinkAllMateSegments(o);
  if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
  return true;
}

// One pass: the stitch from the point (its near side marked kStitchEdgeToRound) rounded.
// 1 done; 0 failed before the object was changed (reported); -1 failed after; -3 aborted.
std::int16_t RoundStitchPass(std::int16_t window, std::int32_t object, std::int16_t reverseSecond, std::int32_t point,
                             bool parallel) {
  // Fetches the record on each use. The steps below add and remove objects, which can move the
  // array, so a pointer kept across them could dangle.
  auto objectAt = [&] { return &gWindowRecords[window].project.objects[object]; };
  RoundingLine stitch, lineA, lineB;
  std::uint8_t turned = 0;
  std::int32_t first = -1;
  if (!StitchLineObject(objectAt(), point, kStitchEdgeToRound, &turned, &first, &stitch)) {
    ShowError(kSeamErrors, kSeamNoStitch);
    return 0;
  }
  SpinBusyCursor(1);
  if (UserAborted()) return -3;
  std::int16_t signT = 1, signS = 1, planar = 0;
  // Comes before the rows are loaded, because loading overwrites the marks this search depends on.
  if (!StitchSideSigns(window, objectAt(), first, &signT, &signS, reverseSecond, stitch, &planar)) {
    ShowError(kSeamErrors, kSeamNoStitch);
    return 0;
  }
  ModelPoint normal = RoundingLineNormal(stitch.points);
  {
    const double l = std::sqrt(offsetDot(normal, normal));
    if (l > 0) normal = {normal.x / l, normal.y / l, normal.z / l};
  }
  const Plane plane{normal.x, normal.y, normal.z, offsetDot(normal, stitch.points[0])};
  const std::size_t capacity = stitch.points.size() + 1;
  std::vector<StitchLoopItem> rowsA, rowsB;
  std::int16_t offPlaneA = 0, offPlaneB = 0, closedA = 0, closedB = 0;
  // Side A is the near side, found by kStitchEdgeToRound, and takes signS; side B below is the far
  // side, found by -1, and takes signT. Swapping one without the other would lay the section
  // planes on the wrong sides.
  if (!LoadStitchRows(objectAt(), point, kStitchEdgeToRound, planar, plane, &offPlaneA, capacity, &rowsA)) return 0;
  SpinBusyCursor(1);
  if (UserAborted()) return -3;
  std::int16_t r =
      seamSideLine(window, object, rowsA, stitch, normal, planar, offPlaneA, signS, parallel, &closedA, &lineA);
  if (r != 1) return r == -3 ? -3 : 0;
  SpinBusyCursor(1);
  if (UserAborted()) return -3;
  if (!LoadStitchRows(objectAt(), point, -1, planar, plane, &offPlaneB, capacity, &rowsB)) return 0;
  r = seamSideLine(window, object, rowsB, stitch, normal, planar, offPlaneB, signT, parallel, &closedB, &lineB);
  if (r != 1) return r == -3 ? -3 : 0;
  SpinBusyCursor(1);
  if (UserAborted()) return -3;
  if (!AlignRoundingLines(objectAt(), &lineB, &stitch, &lineA, normal, offPlaneB != 0, offPlaneA != 0, closedB != 0,
                          closedA != 0)) {
    ShowError(kSeamErrors, kSeamNoSideLine);
    return 0;
  }
  // At least three, whatever the option says, so that there is a row between the two side lines at
  // the stitch.
  const std::int32_t across = std::max<std::int32_t>(gStitchWorkPoints, 3);
  const std::int32_t mesh = BuildRoundingMesh(window, &lineA, &stitch, &lineB, across);
  if (mesh < 0) {
    if (mesh == -1) ShowError(kSeamErrors, kSeamNoSideLine);
    return 0;
  }
  const auto dropMesh = [&] { seamDropObjects(window, mesh, mesh); };
  SpinBusyCursor(1);
  if (UserAborted()) {
    dropMesh();
    return -3;
  }
  // From here the object changes: its faces are cut along the two lines.
  std::int16_t result = 1;
  if (!CutFacesAlongLine(window, object, &lineA, closedA != 0)) result = -1;
  // Alignment made both lines run the same way, but their strips lie on opposite sides of the
  // stitch. CutFacesAlongLine removes the faces whose edges run against the line, so B is turned
  // for its cut. A line closed in one face only moves edge starts and needs no turning.
  if (result == 1 && !closedB) ReverseLineObject(objectAt(), &lineB);
  if (result == 1 && !CutFacesAlongLine(window, object, &lineB, closedB != 0)) result = -1;
  // Follows both cuts, because the edges to be filled exist in their final place only after
  // CutFacesAlongLine has moved their starts onto the linked points.
  if (result == 1 && closedA && !seamSplitShrunkEdges(objectAt(), lineA)) result = -1;
  if (result == 1 && closedB && !seamSplitShrunkEdges(objectAt(), lineB)) result = -1;
  if (result == 1) {
    // The lines' links are segment numbers, so the work with the lines is finished before the
    // topology is compacted. The band is then appended behind the remaining records.
    CompactObjectTopology(objectAt());
    const ObjectRecord* band = &gWindowRecords[window].project.objects[mesh];
    if (AppendSharedTopology(window, objectAt(), band) != 0) result = -1;
  }
  // The band's faces have been copied into the object or the pass has failed; the separate mesh is
  // not needed either way.
  dropMesh();
  if (result != 1) {
    ShowError(kSeamErrors, kSeamNoSideLine);
    return -1;
  }
  RelinkAllMateSegments(objectAt());
  SpinBusyCursor(1);
  // An abort noticed here still gives -3, and the caller then takes the finished rounding back
  // from the backup.
  return UserAborted() ? -3 : 1;
}

}  // namespace

// Mode 1 rounds each of the stored seam polylines with the trim/split/stitch settings; otherwise
// the single stitch through start is rounded, and start must not be null. Returns the object's
// number, -1 on failure or -3 when aborted. In mode 1 a failed seam does not change the result as
// long as the object could be restored.
std::int32_t RoundStitchSeam(std::int16_t window, std::int32_t object, std::int16_t reverseSecond, std::int16_t mode,
                             const ModelPoint* start) {
  gStitchWorkDistance = mode == 1 ? gStitchRoundDistance : gStitchDistanceOption;
  gStitchWorkPoints = mode == 1 ? gStitchRoundPoints : gStitchPointsOption;
  const std::size_t passes = mode == 1 ? gStitchSeamPolylines.size() : 1;
  // A seam of the trim/split/stitch tool's several may fail alone: it is left sharp.
  const bool parallel = mode == 1 && passes == 1;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    ObjectRecord* o = &gWindowRecords[window].project.objects[object];
    // Each pass starts from a backup of the object before it (with the caller's marks
    // of a Round Stitch; a seam of the trim/split/stitch tool is marked after it).
    const std::int16_t saved = SaveObjectBackup(o);
    std::int32_t point = -1;
    bool marked = true;
    if (mode == 1) {
      marked = saved == 1 && seamMarkChain(o, gStitchSeamPolylines[pass], &point);
    } else {
      for (std::int32_t k = 0; k <= o->lastPoint && point < 0; ++k)
        if (seamSame(o->points[k], *start)) point = k;
      marked = point >= 0;
    }
    // Without a backup no pass is begun, as there would be nothing to return to. Mode 0 ends here;
    // mode 1 goes on to the next seam.
    if (saved != 1 || !marked) {
      if (saved == 1) ShowError(kSeamErrors, kSeamNoStitch);
      DiscardObjectBackup();
      RelinkAllMateSegments(o);
      if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
      if (mode == 0) return -1;
      continue;
    }
    const std::int16_t r = RoundStitchPass(window, object, reverseSecond, point, parallel);
    if (r == 1) {
      DiscardObjectBackup();
      continue;
    }
    // Runs for each result but 1, even when no face was cut, because loading the rows has already
    // replaced mates. It undoes the current pass alone: seams rounded by earlier passes stay, also
    // after an abort.
    if (!seamRestore(window, object, mode)) return -1;
    if (r == -3) return -3;
    if (mode == 0) return -1;
  }
  // Fetched anew, as the passes may have moved the object array. With no seam polylines at all the
  // loop is skipped, and the object is merely compacted, relinked and redrawn.
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  CompactObjectTopology(o);
  RelinkAllMateSegments(o);
  if (auto f = gModelViewNotices->redrawObject) f(window, object, 2);
  return object;
}
