#include "solids/seamround.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "materials/attributes.h"
#include "model/objects.h"
#include "model/planes.h"
#include "model/windows.h"
#include "shell/errors.h"
#include "solids/roundrecord.h"
#include "solids/offsetlines.h"
#include "solids/seamcut.h"
#include "solids/solidbool.h"
#include "solids/trimsplit.h"
#include "solids/roundstitch.h"
#include "model/groups.h"
#include "tools/edit/parallel.h"
#include "tools/options/generationdialogs.h"
#include "tools/generate/matelinks.h"
#include "tools/generate/sectionengine.h"
#include "tools/edit/compaction.h"
#include "tools/edit/objectcopy.h"
#include "tools/generate/topology.h"
#include "ui/busy.h"
#include "views/objectdraw.h"

double gStitchWorkDistance = 0;
std::int16_t gStitchWorkPoints = 0;

namespace {

constexpr std::int16_t kSeamErrors = 138;
constexpr std::int16_t kSeamNoSideLine = 26;
constexpr std::int16_t kSeamNoStitch = 32;
constexpr std::int16_t kSeamNoParallel = 28;
constexpr std::int16_t kSeamNoIntersection = 29;

}  // namespace

std::int16_t AppendSharedTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source) {
  if (source->lastFace < 0 || destination == source) return -1;
  ObjectRecord* d = destination;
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
  if (GrowObjectFaces(d, source->lastFace + 1) || GrowObjectOutlines(d, source->lastOutline + 1) ||
      GrowObjectSegments(d, source->lastSegment + 1) || GrowObjectPoints(d, unmatched + 1)) {
    ReportMemoryError(kPartPoints, d->lastPoint);
    return -1;
  }
  for (std::int32_t p = 0; p <= source->lastPoint; ++p)
    if (map[p] < 0) map[p] = AddObjectPoint(d, &source->points[p]);
  const std::int32_t df = d->lastFace + 1, dO = d->lastOutline + 1, ds = d->lastSegment + 1;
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
  d->lastSegment += source->lastSegment + 1;
  d->lastOutline += source->lastOutline + 1;
  d->lastFace += source->lastFace + 1;
  return CopyPartAttributes(window, source, d, df, dO, ds) ? -1 : 0;
}

namespace {

// The stitch of one pass: its vertices in order, the near side's stitch segments
// (vertex i to i + 1, marked kStitchEdgeToRound) and the far side's (i + 1 to i).
struct SeamLoop {
  std::vector<StitchLoopItem> near, far;
};

bool seamSame(const ModelPoint& a, const ModelPoint& b) {
  return std::fabs(a.x - b.x) < 1e-7 && std::fabs(a.y - b.y) < 1e-7 && std::fabs(a.z - b.z) < 1e-7;
}

std::int32_t seamEndPoint(const ObjectRecord* o, std::int32_t s) {
  const std::int32_t n = o->segments[s].next;
  return n < 0 ? -1 : o->segments[n].startPoint;
}

// The side's segments at a vertex, from the one after the arriving stitch segment
// round to the leaving one; false when the fan is broken by a free edge.
bool seamFan(const ObjectRecord* o, std::int32_t arriving, std::int32_t leaving, std::vector<std::int32_t>* fan) {
  fan->clear();
  std::int32_t n = o->segments[arriving].next;
  for (std::int32_t g = 0; g <= o->lastSegment && n >= 0; ++g) {
    fan->push_back(n);
    if (n == leaving) return true;
    const std::int32_t m = o->segments[n].mate;
    if (m < 0) return false;
    n = o->segments[m].next;
  }
  return false;
}

// Walks the marked stitch from the start point and finds its far side.
bool LoadStitchRows(const ObjectRecord* o, std::int32_t point, SeamLoop* loop) {
  std::int32_t first = -1;
  for (std::int32_t s = 0; s <= o->lastSegment && first < 0; ++s)
    if (o->segments[s].startPoint == point && o->segments[s].mate == kStitchEdgeToRound) first = s;
  if (first < 0) return false;
  std::vector<std::int32_t> near;
  for (std::int32_t s = first, g = 0;; ++g) {
    if (g > o->lastSegment) return false;
    near.push_back(s);
    const std::int32_t end = seamEndPoint(o, s);
    std::int32_t next = -1;
    for (std::int32_t t = 0; t <= o->lastSegment && next < 0; ++t)
      if (o->segments[t].startPoint == end && o->segments[t].mate == kStitchEdgeToRound) next = t;
    if (next < 0) return false;
    if (next == first) break;
    s = next;
  }
  const std::size_t n = near.size();
  if (n < 3) return false;
  std::vector<std::int32_t> far(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t a = o->segments[near[i]].startPoint, b = seamEndPoint(o, near[i]);
    for (std::int32_t t = 0; t <= o->lastSegment && far[i] < 0; ++t)
      if (o->segments[t].mate == -1 && o->segments[t].startPoint == b && seamEndPoint(o, t) == a) far[i] = t;
    if (far[i] < 0) return false;
  }
  loop->near.assign(n, {});
  loop->far.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t before = (i + n - 1) % n;
    StitchLoopItem& r = loop->near[i];
    r.point = o->segments[near[i]].startPoint;
    r.segment = near[i];
    if (!seamFan(o, near[before], near[i], &r.fan)) return false;
    StitchLoopItem& t = loop->far[i];
    t.point = r.point;
    t.segment = far[before];
    if (!seamFan(o, far[i], far[before], &t.fan)) return false;
  }
  return true;
}

ModelPoint seamBezier(const ModelPoint& a, const ModelPoint& c, const ModelPoint& b, double t) {
  const double u = 1 - t;
  return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y,
          u * u * a.z + 2 * u * t * c.z + t * t * b.z};
}

// The rounding band through the near side line, the stitch and the far side line:
// rows across it on quadratic arcs whose control points are the stitch vertices.
bool BuildRoundingBand(ObjectRecord* o, const SeamLoop& loop, std::int32_t across) {
  const std::size_t n = loop.near.size();
  std::vector<std::vector<std::int32_t>> grid(n, std::vector<std::int32_t>(static_cast<std::size_t>(across)));
  for (std::size_t i = 0; i < n; ++i)
    for (std::int32_t k = 0; k < across; ++k) {
      const ModelPoint q = seamBezier(loop.near[i].offset, o->points[loop.near[i].point], loop.far[i].offset,
                                      double(k) / (across - 1));
      grid[i][k] = AddUniquePoint(o, &q);
      if (grid[i][k] < 0) return false;
    }
  for (std::size_t i = 0; i < n; ++i)
    for (std::int32_t k = 0; k + 1 < across; ++k) {
      const std::size_t j = (i + 1) % n;
      const std::int32_t quad[4] = {grid[i][k], grid[i][k + 1], grid[j][k + 1], grid[j][k]};
      if (!AddFace(o, 4, quad)) return false;
    }
  return true;
}

double offsetDot(const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

ModelPoint seamMidpoint(const ModelPoint& a, const ModelPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// The first point of the object within 1e-7 of q, or a new one.
std::int32_t seamSharedPoint(ObjectRecord* o, const ModelPoint& q) {
  for (std::int32_t k = 0; k <= o->lastPoint; ++k)
    if (seamSame(o->points[k], q)) return k;
  return AddObjectPoint(o, &q);
}

// Whether p lies on the segment from a to b within the tolerance.
bool seamOnSegment(const ModelPoint& p, const ModelPoint& a, const ModelPoint& b, double tolerance) {
  const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z, l2 = ex * ex + ey * ey + ez * ez;
  if (l2 <= 0) return false;
  const double t = ((p.x - a.x) * ex + (p.y - a.y) * ey + (p.z - a.z) * ez) / l2;
  if (t < -1e-9 || t > 1 + 1e-9) return false;
  return std::hypot(a.x + t * ex - p.x, a.y + t * ey - p.y, a.z + t * ez - p.z) < tolerance;
}

}  // namespace

std::int16_t MatchLineToObjectEdges(const ObjectRecord* o, RoundingLine* line) {
  std::size_t linked = 0;
  line->links.assign(line->points.size(), -1);
  for (std::size_t i = 0; i < line->points.size(); ++i)
    for (std::int32_t s = 0; s <= o->lastSegment && line->links[i] < 0; ++s) {
      const SegmentRecord& g = o->segments[s];
      if (g.startPoint < 0 || g.outline < 0 || g.next < 0 || g.mate < 0) continue;
      if (seamOnSegment(line->points[i], o->points[g.startPoint], o->points[seamEndPoint(o, s)], 1e-5)) {
        line->links[i] = s;
        ++linked;
      }
    }
  return linked >= 2 ? 1 : 0;
}

std::int16_t MeshEndBySection(const ObjectRecord* object, const ObjectRecord* sideObject,
                              const std::vector<ModelPoint>& stitch, const ModelPoint& normal, double offset,
                              RoundingLine* line) {
  line->points.clear();
  line->links.clear();
  if (stitch.empty()) return 0;
  const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  if (length < 1e-12) return 0;
  const Plane plane{normal.x / length, normal.y / length, normal.z / length,
                    (normal.x * stitch[0].x + normal.y * stitch[0].y + normal.z * stitch[0].z) / length + offset};
  const double n[3] = {plane.a, plane.b, plane.c};
  SectionObjectByPlane(sideObject, &plane, DominantAxis(n), 1);
  ModelPoint centre{0, 0, 0};
  for (const ModelPoint& p : stitch) centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
  centre = {centre.x / stitch.size(), centre.y / stitch.size(), centre.z / stitch.size()};
  // The closed loop of the section whose centroid lies nearest the stitch's.
  double best = 1e300;
  for (const SectionChain& c : gSectionChains) {
    if (!c.closed || c.lastEdge - c.firstEdge < 2) continue;
    std::vector<ModelPoint> loop;
    ModelPoint mid{0, 0, 0};
    for (std::int32_t e = c.firstEdge; e <= c.lastEdge; ++e) {
      const ModelPoint& p = gSectionEdges[static_cast<std::size_t>(e)].a;
      loop.push_back(p);
      mid = {mid.x + p.x, mid.y + p.y, mid.z + p.z};
    }
    mid = {mid.x / loop.size(), mid.y / loop.size(), mid.z / loop.size()};
    const double d = std::hypot(mid.x - centre.x, mid.y - centre.y, mid.z - centre.z);
    if (d < best) best = d, line->points = loop;
  }
  gSectionEdges.clear();
  gSectionChains.clear();
  if (line->points.size() < 3) return 0;
  return MatchLineToObjectEdges(object, line);
}

namespace {

// Removes objects made for a moment (the last ones first), shrinking the list.
void seamDropObjects(std::int16_t window, std::int32_t first, std::int32_t last) {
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
    if (std::fabs(q.a * p.x + q.b * p.y + q.c * p.z - q.d) < 1e-6 && PointInObjectFace(o, f, p) != 0) return f;
  }
  return -1;
}

}  // namespace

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
  const double toward =
      q.a * (sidePoint.x - seamPoint.x) + q.b * (sidePoint.y - seamPoint.y) + q.c * (sidePoint.z - seamPoint.z);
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
        if (outline < 0 || l.segments[l.outlines[outline].firstSegment].previous < 0) continue;
        RoundingLine loop;
        ForEachOutlineSegment(l, outline, [&](std::int32_t s) {
          loop.points.push_back(l.points[l.segments[s].startPoint]);
          return true;
        });
        bool onObject = loop.points.size() >= 3;
        for (const ModelPoint& p : loop.points) onObject = onObject && seamFaceAt(o, p) >= 0;
        if (onObject && MatchLineToObjectEdges(o, &loop)) {
          *line = std::move(loop);
          result = 1;
        }
      }
    }
    if (result == 0) ShowError(kSeamErrors, kSeamNoParallel);
  }
  if (lastNew >= firstNew) seamDropObjects(window, firstNew, lastNew);
  seamDropObjects(window, parallel, parallel);
  return result;
}

namespace {

// The points a direct side line gained in the lining up go into the shrunk edges
// between its moved vertices (those linked), so that the band meets them point for point.
bool seamSplitShrunkEdges(ObjectRecord* o, const RoundingLine& line) {
  const std::size_t n = line.points.size();
  for (std::size_t a = 0; a < n; ++a) {
    if (line.links[a] < 0) continue;
    std::size_t b = (a + 1) % n;
    std::vector<ModelPoint> between;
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
    if (!forward) std::reverse(between.begin(), between.end());
    for (const ModelPoint& q : between) {
      const std::int32_t p = AddObjectPoint(o, &q);
      if (p < 0) return false;
      s = InsertSegmentAfter(p, o, s, 0);
      if (s < 0) return false;
    }
  }
  return true;
}

// The rounding where a side line leaves the faces next to the stitch: that side's
// line is built face by face and the faces are cut along it; a side whose offset
// points fitted shrinks its faces onto them. The band runs through the three lines
// lined up point for point.
// 1 done; 0 failed (R.26 to report); -1 failed and reported; -3 aborted. parallel:
// a side found neither way may end on the other side's parallel object.
std::int16_t RoundAcrossFaces(std::int16_t window, std::int32_t object, SeamLoop* loop, const bool direct[2],
                              std::int32_t across, bool parallel) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  const std::size_t n = loop->near.size();
  RoundingLine stitch, lines[2];  // lines[0] the near side (A), lines[1] the far side (B)
  for (std::size_t i = 0; i < n; ++i) {
    stitch.points.push_back(o->points[loop->near[i].point]);
    stitch.links.push_back(-1);
  }
  const ModelPoint normal = RoundingLineNormal(stitch.points);
  for (int side = 0; side < 2; ++side) {
    const std::vector<StitchLoopItem>& rows = side ? loop->far : loop->near;
    RoundingLine& line = lines[side];
    if (direct[side]) {
      // Linked to the row's stitch segment: marks the moved vertices.
      for (const StitchLoopItem& r : rows) {
        line.points.push_back(r.offset);
        line.links.push_back(r.segment);
      }
      continue;
    }
    // The side's stitch in the direction its faces run it.
    std::vector<ModelPoint> points;
    std::vector<std::int32_t> segments;
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t i = side ? (n - j) % n : j;
      points.push_back(stitch.points[i]);
      segments.push_back(rows[i].segment);
    }
    // A side leaving a planar stitch's plane ends on the section parallel to it.
    const ModelPoint faceNormal = OutlineNormal(o, o->segments[rows[0].segment].outline);
    const double unit = std::sqrt(offsetDot(normal, normal));
    bool planar = unit > 1e-12, offPlane = false;
    double height = 0;
    for (const ModelPoint& p : stitch.points)
      planar = planar && std::fabs(offsetDot(normal, {p.x - stitch.points[0].x, p.y - stitch.points[0].y,
                                                      p.z - stitch.points[0].z})) < 1e-6 * unit;
    if (planar) {
      offPlane = std::fabs(offsetDot(faceNormal, normal)) < unit * (1 - 1e-9);
      // Which way the side's face leaves the plane.
      ForEachOutlineSegment(*o, o->segments[rows[0].segment].outline, [&](std::int32_t s) {
        const ModelPoint& p = o->points[o->segments[s].startPoint];
        const double h = offsetDot(normal, {p.x - stitch.points[0].x, p.y - stitch.points[0].y,
                                            p.z - stitch.points[0].z}) / unit;
        if (std::fabs(h) > std::fabs(height)) height = h;
        return true;
      });
    }
    if (planar && offPlane && std::fabs(height) > 1e-9 &&
        MeshEndBySection(o, o, stitch.points, normal, height > 0 ? gStitchWorkDistance : -gStitchWorkDistance,
                         &line))
      continue;
    if (OffsetLineFaceByFace(o, points, segments, gStitchWorkDistance, &line)) continue;
    if (!parallel) return 0;
    // Which operand the side's face comes from: the other one is offset.
    ModelPoint centre{0, 0, 0};
    std::int32_t corners = 0;
    ForEachOutlineSegment(*o, o->segments[rows[0].segment].outline, [&](std::int32_t s) {
      const ModelPoint& p = o->points[o->segments[s].startPoint];
      centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
      ++corners;
      return true;
    });
    centre = {centre.x / corners, centre.y / corners, centre.z / corners};
    const ModelPoint seam = seamMidpoint(stitch.points[0], stitch.points[1]);
    const ProjectModel& project = gWindowRecords[window].project;
    const bool ofFirst = seamFaceAt(&project.objects[gStitchObject1], centre) >= 0;
    if (!ofFirst && seamFaceAt(&project.objects[gStitchObject2], centre) < 0) return 0;
    const std::int16_t r = MeshEndByParallelObject(window, object, ofFirst ? gStitchObject2 : gStitchObject1,
                                                   ofFirst ? gStitchObject1 : gStitchObject2, seam, centre, &line);
    o = &gWindowRecords[window].project.objects[object];
    if (r != 1) return r == -3 ? -3 : -1;
  }
  if (!AlignRoundingLines(o, &lines[1], &stitch, &lines[0], normal, false, false, false, false)) return 0;
  const std::size_t m = stitch.points.size();
  if (lines[0].points.size() != m || lines[1].points.size() != m) return 0;
  std::vector<ModelPoint> band;
  for (std::size_t i = 0; i < m; ++i)
    for (std::int32_t k = 0; k < across; ++k)
      band.push_back(seamBezier(lines[0].points[i], stitch.points[i], lines[1].points[i], double(k) / (across - 1)));
  // Cut the faces of the face-by-face sides first: their runs are found by position.
  for (int side = 0; side < 2; ++side) {
    if (direct[side]) continue;
    RoundingLine cut = lines[side];
    // The far side's faces run the stitch the other way.
    if (side) {
      ReverseRoundingLine(&cut);
      ReverseLineLinks(&gWindowRecords[window].project.objects[object], &cut);
    }
    if (!CutFacesAlongLine(window, object, &cut, false)) return 0;
  }
  o = &gWindowRecords[window].project.objects[object];
  for (int side = 0; side < 2; ++side) {
    if (!direct[side]) continue;
    for (StitchLoopItem& r : side ? loop->far : loop->near) {
      const std::int32_t p = AddObjectPoint(o, &r.offset);
      if (p < 0) return 0;
      for (std::int32_t s : r.fan) o->segments[s].startPoint = p;
    }
    if (!seamSplitShrunkEdges(o, lines[side])) return 0;
  }
  std::vector<std::int32_t> grid(band.size());
  for (std::size_t g = 0; g < band.size(); ++g) {
    grid[g] = seamSharedPoint(o, band[g]);
    if (grid[g] < 0) return 0;
  }
  const std::size_t a = static_cast<std::size_t>(across);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t k = 0; k + 1 < a; ++k) {
      const std::size_t j = (i + 1) % m;
      const std::int32_t quad[4] = {grid[i * a + k], grid[i * a + k + 1], grid[j * a + k + 1], grid[j * a + k]};
      if (!AddFace(o, 4, quad)) return 0;
    }
  return 1;
}

// The object as it was at the start of the run.
std::int32_t seamRestore(std::int16_t window, std::int32_t object, std::int32_t result) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  RestoreObjectBackup(o);
  RelinkAllMateSegments(o);
  RedrawObjectInViews(window, object, 2);
  return result;
}

// Marks one seam chain of the trim/split/stitch tool as a stitch to round.
bool seamMarkChain(ObjectRecord* o, const std::vector<ModelPoint>& chain, std::int32_t* start) {
  std::vector<std::int32_t> points;
  for (const ModelPoint& p : chain) {
    std::int32_t found = -1;
    for (std::int32_t k = 0; k <= o->lastPoint && found < 0; ++k)
      if (seamSame(o->points[k], p)) found = k;
    if (found < 0) return false;
    points.push_back(found);
  }
  if (points.size() < 3) return false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int32_t a = points[i], b = points[(i + 1) % points.size()];
    std::int32_t s = -1;
    for (std::int32_t t = 0; t <= o->lastSegment && s < 0; ++t)
      if (o->segments[t].startPoint == a && seamEndPoint(o, t) == b && o->segments[t].mate >= 0) s = t;
    if (s < 0) return false;
    o->segments[o->segments[s].mate].mate = -1;
    o->segments[s].mate = kStitchEdgeToRound;
  }
  *start = points.front();
  return true;
}

}  // namespace

std::int32_t RoundStitchSeam(std::int16_t window, std::int32_t object, std::int16_t, std::int16_t mode,
                             const ModelPoint* start) {
  gStitchWorkDistance = gStitchDistanceOption;
  gStitchWorkPoints = gStitchPointsOption;
  const std::int32_t across = std::max<std::int32_t>(gStitchWorkPoints, 3);
  if (SaveObjectBackup(&gWindowRecords[window].project.objects[object]) != 1) {
    RelinkAllMateSegments(&gWindowRecords[window].project.objects[object]);
    return -1;
  }
  const std::size_t passes = mode == 1 ? gStitchSeamPolylines.size() : 1;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    ObjectRecord* o = &gWindowRecords[window].project.objects[object];
    std::int32_t point = -1;
    if (mode == 1) {
      if (!seamMarkChain(o, gStitchSeamPolylines[pass], &point)) {
        ShowError(kSeamErrors, kSeamNoStitch);
        return seamRestore(window, object, -1);
      }
    } else {
      for (std::int32_t k = 0; k <= o->lastPoint && point < 0; ++k)
        if (seamSame(o->points[k], *start)) point = k;
      if (point < 0) return seamRestore(window, object, -1);
    }
    SpinBusyCursor(1);
    if (UserAborted()) return seamRestore(window, object, -3);
    SeamLoop loop;
    if (!LoadStitchRows(o, point, &loop)) {
      ShowError(kSeamErrors, kSeamNoStitch);
      return seamRestore(window, object, -1);
    }
    const bool direct[2] = {ComputeSideOffsets(o, &loop.near, gStitchWorkDistance, false) == 1,
                            ComputeSideOffsets(o, &loop.far, gStitchWorkDistance, true) == 1};
    SpinBusyCursor(1);
    if (UserAborted()) return seamRestore(window, object, -3);
    if (!direct[0] || !direct[1]) {
      const bool operands = mode == 1 && passes == 1 && gStitchObject1 >= 0 && gStitchObject2 >= 0 &&
                            gStitchObject1 != gStitchObject2 && gStitchObject1 != object && gStitchObject2 != object;
      const std::int16_t r = RoundAcrossFaces(window, object, &loop, direct, across, operands);
      if (r == -3) return seamRestore(window, object, -3);
      if (r != 1) {
        if (r == 0) ShowError(kSeamErrors, kSeamNoSideLine);
        return seamRestore(window, object, -1);
      }
      o = &gWindowRecords[window].project.objects[object];
      RelinkAllMateSegments(o);
      continue;
    }
    // The faces on both sides shrink to their side lines: the strips go.
    for (std::vector<StitchLoopItem>* side : {&loop.near, &loop.far})
      for (StitchLoopItem& r : *side) {
        const std::int32_t p = AddObjectPoint(o, &r.offset);
        if (p < 0) return seamRestore(window, object, -1);
        for (std::int32_t s : r.fan) o->segments[s].startPoint = p;
      }
    if (!BuildRoundingBand(o, loop, across)) {
      ReportMemoryError(kPartFaces, o->lastFace);
      return seamRestore(window, object, -1);
    }
    SpinBusyCursor(1);
    if (UserAborted()) return seamRestore(window, object, -3);
    RelinkAllMateSegments(o);
  }
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  CompactObjectTopology(o);
  RelinkAllMateSegments(o);
  DiscardObjectBackup();
  RedrawObjectInViews(window, object, 2);
  return object;
}
