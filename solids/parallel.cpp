#include "solids/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/errors.h"
#include "model/colors.h"
#include "model/duplicate.h"
#include "model/generationsettings.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "solids/directions.h"
#include "solids/meshlines.h"
#include "solids/triangulate.h"
#include "toolbox/dialogs.h"

namespace {

ObjectRecord* parallelObject(std::int16_t window, std::int32_t index) {
  return &gWindowRecords[window].project.objects[index];
}

double parallelDot(const double a[3], const ModelPoint& p) { return a[0] * p.x + a[1] * p.y + a[2] * p.z; }

// The distinct offset planes around one point and the point where they meet.
struct ParallelVertexPlanes {
  std::vector<Plane> planes;
  void add(const Plane& p) {
    for (const Plane& q : planes) {
      const double cosine = p.a * q.a + p.b * q.b + p.c * q.c;
      if (cosine > 1 - 1e-9 && std::fabs(p.d - q.d) < 1e-7) return;
      if (cosine < -1 + 1e-9 && std::fabs(p.d + q.d) < 1e-7) return;
    }
    planes.push_back(p);
  }
};

bool parallelSolve3(const Plane& p, const Plane& q, const Plane& r, ModelPoint* out) {
  const double m[3][3] = {{p.a, p.b, p.c}, {q.a, q.b, q.c}, {r.a, r.b, r.c}};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (std::fabs(det) < 1e-9) return false;
  const double d[3] = {p.d, q.d, r.d};
  double x[3];
  for (int c = 0; c < 3; ++c) {
    double n[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) n[i][j] = j == c ? d[i] : m[i][j];
    x[c] = (n[0][0] * (n[1][1] * n[2][2] - n[1][2] * n[2][1]) - n[0][1] * (n[1][0] * n[2][2] - n[1][2] * n[2][0]) +
            n[0][2] * (n[1][0] * n[2][1] - n[1][1] * n[2][0])) /
           det;
  }
  *out = {x[0], x[1], x[2]};
  return true;
}

// The point where the planes meet nearest P: false when two or three planes have no
// common point (O.37).
bool parallelPlaceVertex(const std::vector<Plane>& planes, ModelPoint* p) {
  const ModelPoint start = *p;
  auto residual = [&](const Plane& q, const ModelPoint& x) { return q.a * x.x + q.b * x.y + q.c * x.z - q.d; };
  if (planes.empty()) return true;
  if (planes.size() == 1) {
    const Plane& q = planes[0];
    const double r = residual(q, start);
    *p = {start.x - r * q.a, start.y - r * q.b, start.z - r * q.c};
    return true;
  }
  if (planes.size() == 2) {
    // The nearest point of the two planes' line: P + a n1 + b n2.
    const Plane &q1 = planes[0], &q2 = planes[1];
    const double k = q1.a * q2.a + q1.b * q2.b + q1.c * q2.c, den = 1 - k * k;
    if (std::fabs(den) < 1e-12) return false;
    const double r1 = -residual(q1, start), r2 = -residual(q2, start);
    const double a = (r1 - k * r2) / den, b = (r2 - k * r1) / den;
    *p = {start.x + a * q1.a + b * q2.a, start.y + a * q1.b + b * q2.b, start.z + a * q1.c + b * q2.c};
    return true;
  }
  if (planes.size() == 3) return parallelSolve3(planes[0], planes[1], planes[2], p);
  // Four or more: along the mean normal when the faces are near alike, else the mean
  // of the points of successive plane triples.
  double mean[3] = {0, 0, 0};
  for (const Plane& q : planes) mean[0] += q.a, mean[1] += q.b, mean[2] += q.c;
  const double len = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
  bool alike = len > 1e-12;
  if (alike) {
    for (double& m : mean) m /= len;
    for (const Plane& q : planes)
      if (q.a * mean[0] + q.b * mean[1] + q.c * mean[2] < 0.8) alike = false;
  }
  ModelPoint sum{0, 0, 0};
  std::size_t count = 0;
  if (alike) {
    for (const Plane& q : planes) {
      const double nn = q.a * mean[0] + q.b * mean[1] + q.c * mean[2];
      const double t = -residual(q, start) / nn;
      sum = {sum.x + start.x + t * mean[0], sum.y + start.y + t * mean[1], sum.z + start.z + t * mean[2]};
      ++count;
    }
  } else {
    for (std::size_t i = 0; i < planes.size(); ++i) {
      ModelPoint x = start;
      if (!parallelSolve3(planes[i], planes[(i + 1) % planes.size()], planes[(i + 2) % planes.size()], &x)) x = start;
      sum = {sum.x + x.x, sum.y + x.y, sum.z + x.z};
      ++count;
    }
  }
  if (count) *p = {sum.x / count, sum.y / count, sum.z / count};
  return true;
}

// Every face's offset plane by the side (In offsets against the normal).
std::vector<Plane> parallelFacePlanes(const ObjectRecord* o, std::int16_t side) {
  std::vector<Plane> planes(static_cast<std::size_t>(o->lastFace + 1));
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    Plane q{};
    OutlinePlane(o, o->faces[f].firstOutline, &q);
    q.d = OffsetPlaneDistance(q, side);
    planes[static_cast<std::size_t>(f)] = q;
  }
  return planes;
}

// Moves every point to where the planes of its faces meet: false after O.37.
// 1 placed, 0 when planes could not be intersected, -1 when the user stopped it.
std::int16_t parallelPlacePoints(ObjectRecord* o, const std::vector<Plane>& facePlanes) {
  std::vector<ParallelVertexPlanes> around(static_cast<std::size_t>(o->lastPoint + 1));
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
    const SegmentRecord& seg = o->segments[s];
    if (seg.startPoint < 0 || seg.outline < 0) continue;
    const std::int32_t face = o->outlines[seg.outline].face;
    if (face < 0 || face >= static_cast<std::int32_t>(facePlanes.size())) continue;
    around[static_cast<std::size_t>(seg.startPoint)].add(facePlanes[static_cast<std::size_t>(face)]);
  }
  for (std::int32_t p = 0; p <= o->lastPoint; ++p) {
    if (UserAborted()) return -1;
    if (!parallelPlaceVertex(around[static_cast<std::size_t>(p)].planes, &o->points[p])) return 0;
  }
  return 1;
}

void removeParallelObject(std::int16_t window, std::int32_t index) {
  ProjectModel& project = gWindowRecords[window].project;
  RemoveGroupNode(project.groupNodes, project.objects[index].groupNode);
  DeleteObject(window, index, 0);
  if (index == *project.lastObject) --*project.lastObject;
}

void finishParallelObject(std::int16_t window, std::int32_t index) {
  ObjectRecord* o = parallelObject(window, index);
  FreeObjectBlocks(o, kBlockAll);
  RecordUndoStep(window, kStepCreated, index);
  ++gUndoStepCount;
  if (auto f = gModelViewNotices->drawNewObject) f(window, index);
}

// The points of an open line moved sideways by the distance within the line's plane
// (the right-hand side of its direction seen along the plane normal is positive).
std::vector<ModelPoint> parallelOffsetPolyline(const std::vector<ModelPoint>& pts, const double normal[3],
                                               double distance) {
  const std::size_t n = pts.size();
  std::vector<ModelPoint> out(pts);
  if (n < 2 || distance == 0) return out;
  // The side of every segment: direction x normal.
  std::vector<ModelPoint> side(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    double d[3] = {pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y, pts[k + 1].z - pts[k].z};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (len > 0)
      for (double& c : d) c /= len;
    side[k] = {d[1] * normal[2] - d[2] * normal[1], d[2] * normal[0] - d[0] * normal[2],
               d[0] * normal[1] - d[1] * normal[0]};
  }
  for (std::size_t k = 0; k < n; ++k) {
    ModelPoint s;
    if (k == 0)
      s = side[0];
    else if (k + 1 == n)
      s = side[n - 2];
    else {
      // Mitre: the sum of the two sides scaled to meet both offset lines.
      const ModelPoint &a = side[k - 1], &b = side[k];
      ModelPoint m{a.x + b.x, a.y + b.y, a.z + b.z};
      const double mm = m.x * a.x + m.y * a.y + m.z * a.z;
      s = mm > 1e-9 ? ModelPoint{m.x / mm, m.y / mm, m.z / mm} : a;
    }
    out[k] = {pts[k].x + distance * s.x, pts[k].y + distance * s.y, pts[k].z + distance * s.z};
  }
  return out;
}

// A face's plane normal and first edge, to tell faces the offset turned over.
struct ParallelFaceFrame {
  ModelPoint normal, edge;
};

std::vector<ParallelFaceFrame> parallelFaceFrames(const ObjectRecord* o) {
  std::vector<ParallelFaceFrame> out;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    Plane q{};
    const std::int32_t outline = o->faces[f].firstOutline;
    OutlinePlane(o, outline, &q);
    ParallelFaceFrame frame{{q.a, q.b, q.c}, {0, 0, 0}};
    const std::int32_t first = o->outlines[outline].firstSegment;
    const std::int32_t next = first >= 0 ? o->segments[first].next : -1;
    if (next >= 0) {
      const ModelPoint &a = o->points[o->segments[first].startPoint], &b = o->points[o->segments[next].startPoint];
      frame.edge = {b.x - a.x, b.y - a.y, b.z - a.z};
    }
    out.push_back(frame);
  }
  return out;
}

// Whether the user keeps a result some of whose faces turned over (their normal, or
// for the first edgeFaces faces their first edge, now against the old): asked once.
bool parallelKeepReversed(const ObjectRecord* o, const std::vector<ParallelFaceFrame>& before, std::int32_t edgeFaces) {
  const std::vector<ParallelFaceFrame> after = parallelFaceFrames(o);
  const auto dot = [](const ModelPoint& a, const ModelPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  for (std::size_t f = 0; f < after.size() && f < before.size(); ++f)
    if (dot(after[f].normal, before[f].normal) < 0 ||
        (static_cast<std::int32_t>(f) < edgeFaces && dot(after[f].edge, before[f].edge) < 0))
      return AskKeepDubiousResult(3) == ok;
  return true;
}

// Faces off their own plane are cut into triangles: false when that failed (O.40).
bool parallelTriangulateWarped(std::int16_t window, std::int32_t index) {
  const ObjectRecord* o = parallelObject(window, index);
  bool warped = false;
  for (std::int32_t f = 0; f <= o->lastFace && !warped; ++f) {
    Plane q{};
    OutlinePlane(o, o->faces[f].firstOutline, &q);
    const double normal[3] = {q.a, q.b, q.c};
    warped = !FaceCornersAlignWithPlane(o, f, normal, 0.9999999848);
  }
  return !warped || TriangulateObject(window, index, 0, 0, nullptr) != 0;
}

// The copy a maker offsets: a two-sided surface keeps only its first side, warped
// faces become triangles. -1 with the code, or -2.
std::int32_t parallelPrepareCopy(std::int16_t window, std::int32_t object, std::int16_t* code) {
  const std::int16_t kind = ParallelSourceKind(parallelObject(window, object));
  const std::int32_t copy = DuplicateObject(window, object);
  if (copy < 0) return -2;
  if (kind == 3 && !SplitSurfaceSolidSides(copy, parallelObject(window, copy))) {
    removeParallelObject(window, copy);
    return -2;
  }
  if (!parallelTriangulateWarped(window, copy)) {
    *code = 40;
    removeParallelObject(window, copy);
    return -1;
  }
  return copy;
}

// A face through the rings (outer first, then its holes) linked into one outline ring;
// with a point offset the face is the back one: every ring reversed on the copied points.
bool parallelAddFaceWithHoles(ObjectRecord* o, const std::vector<std::vector<std::int32_t>>& rings,
                              std::int32_t pointOffset) {
  std::int32_t face = -1;
  std::vector<std::int32_t> outlines;
  for (const std::vector<std::int32_t>& ring : rings) {
    std::vector<std::int32_t> ids(ring);
    if (pointOffset) {
      std::reverse(ids.begin(), ids.end());
      for (std::int32_t& p : ids) p += pointOffset;
    }
    const std::int32_t count = static_cast<std::int32_t>(ids.size());
    if (face < 0) {
      if (!AddFace(o, count, ids.data())) return false;
      face = o->lastFace;
    } else if (!AddOutline(o, count, ids.data(), face)) {
      return false;
    }
    outlines.push_back(o->lastOutline);
  }
  const std::size_t k = outlines.size();
  for (std::size_t i = 0; k > 1 && i < k; ++i) {
    o->outlines[outlines[i]].previous = outlines[(i + k - 1) % k];
    o->outlines[outlines[i]].next = outlines[(i + 1) % k];
  }
  return face >= 0;
}

}  // namespace

std::int16_t ParallelSourceKind(const ObjectRecord* o) {
  if (o->lastFace == 0 && o->lastOutline >= 0) {
    const std::int32_t first = o->outlines[o->faces[0].firstOutline].firstSegment;
    if (first >= 0 && o->segments[first].previous < 0) return 0;
  }
  bool open = false;
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].mate < 0) open = true;
  if (o->lastFace == 0) return 1;
  if (open) return 2;
  // Closed, with a face running back through the first face's points: both sides of a surface.
  const std::int32_t firstOutline = o->faces[0].firstOutline;
  for (std::int32_t f = 1; f <= o->lastFace; ++f)
    if (OutlinesAreReverse(o, firstOutline, o->faces[f].firstOutline)) return 3;
  return 4;
}

double OffsetPlaneDistance(const Plane& plane, std::int16_t side) {
  const double* offsets = gParallelOptions.offsets;
  const bool slab = std::fabs(plane.c) >= 0.9961;
  const double offset = slab ? offsets[2 + side] : offsets[side];
  return side == 0 ? plane.d + offset : plane.d - offset;
}

std::int32_t MakeParallelLines(std::int16_t window, std::int32_t line, std::int16_t mode) {
  bool closed = false;
  const std::vector<ModelPoint> pts = LinePoints(parallelObject(window, line), &closed);
  // The line's plane: its own when it turns, else the active plane's.
  double normal[3] = {0, 0, 1};
  {
    Plane q{};
    const ObjectRecord* o = parallelObject(window, line);
    if (pts.size() > 2 && OpenOutlinePlane(o, 0, &q) && std::fabs(q.a) + std::fabs(q.b) + std::fabs(q.c) > 0.5) {
      normal[0] = q.a, normal[1] = q.b, normal[2] = q.c;
    } else {
      const ReferencePlane* plane = WindowReferencePlane(window, ActivePlaneIndex(window));
      ModelPoint origin{0, 0, 0}, up{0, 0, 1};
      PlaneToWorld(plane, &origin);
      PlaneToWorld(plane, &up);
      normal[0] = up.x - origin.x, normal[1] = up.y - origin.y, normal[2] = up.z - origin.z;
    }
  }
  const double out = gParallelOptions.offsets[0], in = -gParallelOptions.offsets[1];
  std::vector<double> distances;
  if (mode == 0)
    distances.push_back(gParallelOptions.singleSide == 0 ? out : in);
  else if (gParallelOptions.doubleSide == 0)
    distances = {out, 0};
  else if (gParallelOptions.doubleSide == 1)
    distances = {out, in};
  else
    distances = {0, in};
  std::int32_t last = -1;
  for (double d : distances) {
    const std::int32_t copy = DuplicateObject(window, line);
    if (copy < 0) {
      ReportMemoryError(2222, 5);
      return -1;
    }
    if (!SetLinePoints(parallelObject(window, copy), parallelOffsetPolyline(pts, normal, d), false)) {
      removeParallelObject(window, copy);
      return -1;
    }
    finishParallelObject(window, copy);
    last = copy;
  }
  return last;
}

std::int32_t MakeSingleParallel(std::int16_t window, std::int32_t object, std::int16_t* code, bool draw,
                                bool journal) {
  if (ParallelSourceKind(parallelObject(window, object)) == 0) return MakeParallelLines(window, object, 0);
  const std::int32_t copy = parallelPrepareCopy(window, object, code);
  if (copy < 0) return copy;
  ObjectRecord* o = parallelObject(window, copy);
  const std::vector<ParallelFaceFrame> frames = parallelFaceFrames(o);
  const std::vector<Plane> planes = parallelFacePlanes(o, gParallelOptions.singleSide);
  if (const std::int16_t placed = parallelPlacePoints(o, planes); placed <= 0) {
    *code = placed < 0 ? kParallelAborted : 37;
    removeParallelObject(window, copy);
    return -1;
  }
  if (journal && !parallelKeepReversed(o, frames, o->lastFace + 1)) {
    *code = 38;
    removeParallelObject(window, copy);
    return -1;
  }
  if (!parallelTriangulateWarped(window, copy)) {
    *code = 40;
    removeParallelObject(window, copy);
    return -1;
  }
  o = parallelObject(window, copy);
  FreeObjectBlocks(o, kBlockAll);
  if (journal) {
    RecordUndoStep(window, kStepCreated, copy);
    ++gUndoStepCount;
  }
  if (auto f = gModelViewNotices->drawNewObject; draw && f) f(window, copy);
  return copy;
}

std::int32_t MakeDoubleParallel(std::int16_t window, std::int32_t object, std::int16_t* code) {
  if (ParallelSourceKind(parallelObject(window, object)) == 0) return MakeParallelLines(window, object, 1);
  const std::int32_t copy = parallelPrepareCopy(window, object, code);
  if (copy < 0) return copy;
  // Front faces, the back faces reversed on copies of the points, and a side face on
  // every free edge; then every point goes where its planes meet. The copy is read
  // whole before it is rebuilt.
  ObjectRecord* o = parallelObject(window, copy);
  const ObjectRecord source = *o;
  const std::int32_t n = source.lastPoint + 1, faces = source.lastFace + 1;
  // Every outline of a face, its outer outline first: holes go through the shell too.
  std::vector<std::vector<std::vector<std::int32_t>>> frontRings(static_cast<std::size_t>(faces));
  std::vector<std::pair<std::int32_t, std::int32_t>> freeEdges;
  std::vector<std::int32_t> freeEdgeFaces;
  std::vector<Plane> facePlanes(static_cast<std::size_t>(faces));
  for (std::int32_t f = 0; f < faces; ++f) {
    const std::int32_t firstOutline = source.faces[f].firstOutline;
    OutlinePlane(&source, firstOutline, &facePlanes[static_cast<std::size_t>(f)]);
    for (std::int32_t outline = firstOutline, steps = 0; outline >= 0 && steps <= source.lastOutline; ++steps) {
      std::vector<std::int32_t> ring;
      const std::int32_t first = source.outlines[outline].firstSegment;
      for (std::int32_t s = first, guard = 0; s >= 0 && guard <= source.lastSegment; ++guard) {
        ring.push_back(source.segments[s].startPoint);
        const std::int32_t next = source.segments[s].next;
        if (next < 0) break;
        if (source.segments[s].mate < 0) {
          freeEdges.push_back({source.segments[s].startPoint, source.segments[next].startPoint});
          freeEdgeFaces.push_back(f);
        }
        s = next;
        if (s == first) break;
      }
      if (!ring.empty()) frontRings[static_cast<std::size_t>(f)].push_back(std::move(ring));
      outline = source.outlines[outline].next;
      if (outline == firstOutline) break;
    }
  }
  std::vector<ModelPoint> points(source.points, source.points + n);
  o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;
  if (GrowObjectPoints(o, 2 * n)) {
    removeParallelObject(window, copy);
    return -2;
  }
  for (std::int32_t k = 0; k < 2 * n; ++k) o->points[++o->lastPoint] = points[static_cast<std::size_t>(k % n)];
  bool ok = true;
  for (const auto& rings : frontRings) ok = ok && parallelAddFaceWithHoles(o, rings, 0);
  for (const auto& rings : frontRings) ok = ok && parallelAddFaceWithHoles(o, rings, n);
  std::vector<Plane> sidePlanes;
  for (const auto& edge : freeEdges) {
    const std::int32_t side[4] = {edge.first + n, edge.second + n, edge.second, edge.first};
    ok = ok && AddFace(o, 4, side);
  }
  if (!ok) {
    removeParallelObject(window, copy);
    return -2;
  }
  for (std::int32_t s = 0; s <= o->lastSegment; ++s) o->segments[s].mate = -1;
  if (LinkMateSegments(o) != 1) {
    *code = 41;
    removeParallelObject(window, copy);
    return -1;
  }
  // Planes: the front faces, the back faces (negated), the side faces unmoved.
  const std::uint8_t placement = gParallelOptions.doubleSide;
  std::vector<Plane> planes;
  for (std::int32_t f = 0; f < faces; ++f) {
    Plane q = facePlanes[static_cast<std::size_t>(f)];
    if (placement != 2) q.d = OffsetPlaneDistance(q, 0);
    planes.push_back(q);
  }
  for (std::int32_t f = 0; f < faces; ++f) {
    Plane q = facePlanes[static_cast<std::size_t>(f)];
    if (placement != 0) q.d = OffsetPlaneDistance(q, 1);
    planes.push_back({-q.a, -q.b, -q.c, -q.d});
  }
  // Side face e takes plane 2 * faces + e. A free edge of no length has no direction of
  // its own: its side face lies in the plane of the next side face along the rim.
  auto sidePlane = [&](std::size_t e, Plane* out) {
    const ModelPoint a = points[static_cast<std::size_t>(freeEdges[e].first)];
    const ModelPoint b = points[static_cast<std::size_t>(freeEdges[e].second)];
    const Plane& q = facePlanes[static_cast<std::size_t>(freeEdgeFaces[e])];
    double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    double m[3] = {d[1] * q.c - d[2] * q.b, d[2] * q.a - d[0] * q.c, d[0] * q.b - d[1] * q.a};
    const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (len <= 0) return false;
    for (double& c : m) c /= len;
    *out = {m[0], m[1], m[2], parallelDot(m, a)};
    return true;
  };
  for (std::size_t e = 0; e < freeEdges.size(); ++e) {
    Plane side{};
    bool found = sidePlane(e, &side);
    for (std::size_t k = e, steps = 0; !found && steps < freeEdges.size(); ++steps) {
      std::size_t next = freeEdges.size();
      for (std::size_t j = 0; j < freeEdges.size() && next == freeEdges.size(); ++j)
        if (j != k && freeEdges[j].first == freeEdges[k].second) next = j;
      if (next == freeEdges.size()) break;
      k = next;
      found = sidePlane(k, &side);
    }
    if (!found) {
      *code = 37;
      removeParallelObject(window, copy);
      return -1;
    }
    planes.push_back(side);
  }
  const std::vector<ParallelFaceFrame> frames = parallelFaceFrames(o);
  if (const std::int16_t placed = parallelPlacePoints(o, planes); placed <= 0) {
    *code = placed < 0 ? kParallelAborted : 37;
    removeParallelObject(window, copy);
    return -1;
  }
  if (!parallelKeepReversed(o, frames, 2 * faces)) {
    *code = 38;
    removeParallelObject(window, copy);
    return -1;
  }
  if (!parallelTriangulateWarped(window, copy)) {
    *code = 40;
    removeParallelObject(window, copy);
    return -1;
  }
  finishParallelObject(window, copy);
  return copy;
}
