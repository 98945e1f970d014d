/*
 * Finds the shadowed parts of faces by looking at the model from the sun. Faces or scene polygons
 * are ordered along the sun's direction and swept nearest the sun first against a growing outline
 * of the casters met so far: intersecting with the outline gives a face's shadow, and a caster is
 * then joined to it. One road fills gShadowTable for Quick Paint, the other adds a shadow entry to
 * the hidden-surface scene. Both use the polygon kernel's global tables, so these must be
 * allocated before a sweep and freed after it.
 */
#include "display/shadows.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/progress.h"
#include "display/compose.h"
#include "display/depthsort.h"
#include "display/modes.h"
#include "display/quickorder.h"
#include "display/quickpaint.h"
#include "display/scene.h"
#include "display/sceneclip.h"
#include "display/scenememory.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/displaygeom.h"
#include "model/objects.h"
#include "model/windows.h"
#include "solids/polygonbool.h"
#include "solids/triangulatecore.h"
#include "solids/worktables.h"

ShadowTable gShadowTable;
std::int32_t gShadowSweepCount = 0;

namespace {

constexpr std::int32_t kShadowGrowth = 5;
constexpr std::int32_t kShadowOutlinePart = 1060;
constexpr std::int32_t kShadowOutlineTable = 11;
constexpr double kShadowCacheTolerance = 0.0001;
// Loops thinner than this (in square model units) are slivers along shared edges.
constexpr double kShadowSliverArea = 1e-7;

struct ShadowPoint2 {
  double x, y;
};
using ShadowLoop = std::vector<ShadowPoint2>;

// The sun's view: w points at the sun, u and v span the plane seen from it.
struct ShadowSunFrame {
  double u[3], v[3], w[3];
};

double ShadowDot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

bool MakeShadowSunFrame(const double position[3], const double target[3], ShadowSunFrame* frame) {
  double w[3] = {position[0] - target[0], position[1] - target[1], position[2] - target[2]};
  const double length = std::sqrt(ShadowDot(w, w));
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(length > 1e-12)) return false;
  for (double& c : w) c /= length;
  // The axis least along w keeps u well defined.
  double axis[3] = {0, 0, 0};
  const double ax = std::fabs(w[0]), ay = std::fabs(w[1]), az = std::fabs(w[2]);
  axis[ax <= ay && ax <= az ? 0 : (ay <= az ? 1 : 2)] = 1;
  // u is axis x w and v is w x u, so u, v and w are unit vectors at right angles with u x v = w. A
  // sun straight overhead has w (0, 0, 1); the axis is then x, u is (0, -1, 0) and v is (1, 0, 0).
  double u[3] = {axis[1] * w[2] - axis[2] * w[1], axis[2] * w[0] - axis[0] * w[2], axis[0] * w[1] - axis[1] * w[0]};
  const double ul = std::sqrt(ShadowDot(u, u));
  for (double& c : u) c /= ul;
  const double v[3] = {w[1] * u[2] - w[2] * u[1], w[2] * u[0] - w[0] * u[2], w[0] * u[1] - w[1] * u[0]};
  std::copy_n(u, 3, frame->u);
  std::copy_n(v, 3, frame->v);
  std::copy_n(w, 3, frame->w);
  return true;
}

// The shoelace sum: positive for a counterclockwise loop, negative for a clockwise one. The sweeps
// rely on this sign to tell outer loops from holes.
double ShadowLoopArea(const ShadowLoop& loop) {
  double s = 0;
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const ShadowPoint2& p = loop[i];
    const ShadowPoint2& q = loop[(i + 1) % loop.size()];
    s += p.x * q.y - q.x * p.y;
  }
  return s / 2;
}

// Newell's normal of the face's first outline, outward for the model's clockwise outlines.

// The face's outlines in the sun's view, the outer one counterclockwise; empty
// when nothing usable is left.
std::vector<ShadowLoop> ShadowFaceLoops(const ObjectRecord& o, std::int32_t face, const ShadowSunFrame& frame) {
  std::vector<ShadowLoop> loops;
  const std::int32_t firstOutline = o.faces[face].firstOutline;
  std::int32_t outline = firstOutline;
  // The step limits here and on the segments below end the walk when a chain never returns to its
  // start.
  for (std::int32_t n = 0; outline >= 0 && n <= o.lastOutline; ++n) {
    ShadowLoop loop;
    const std::int32_t first = o.outlines[outline].firstSegment;
    std::int32_t s = first;
    for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
      const ModelPoint& p = o.points[o.segments[s].startPoint];
      const double m[3] = {p.x, p.y, p.z};
      const ShadowPoint2 q{ShadowDot(m, frame.u), ShadowDot(m, frame.v)};
      // A point equal to the one before it is dropped, since an edge seen end-on from the sun
      // shrinks to a point. The loop after the walk does the same for the last point against the
      // first.
      if (loop.empty() || std::fabs(loop.back().x - q.x) > 1e-12 || std::fabs(loop.back().y - q.y) > 1e-12)
        loop.push_back(q);
      s = o.segments[s].next;
      if (s == first) break;
    }
    while (loop.size() > 1 && std::fabs(loop.front().x - loop.back().x) <= 1e-12 &&
           std::fabs(loop.front().y - loop.back().y) <= 1e-12)
      loop.pop_back();
    // A hole too thin to matter is skipped, but without a usable first outline the face has
    // nothing to offer and the result is empty.
    if (loop.size() >= 3 && std::fabs(ShadowLoopArea(loop)) > kShadowSliverArea)
      loops.push_back(std::move(loop));
    else if (loops.empty())
      return {};  // no outer outline
    outline = o.outlines[outline].next;
    if (outline == firstOutline) break;
  }
  // All loops are turned together, so the holes keep their direction relative to the outer loop.
  if (!loops.empty() && ShadowLoopArea(loops.front()) < 0)
    for (ShadowLoop& loop : loops) std::reverse(loop.begin(), loop.end());
  return loops;
}

// Appends the loops as the contours of polygon 0 or 1 of the kernel; false when a table cannot grow.
bool LoadShadowLoops(std::int32_t list, const std::vector<ShadowLoop>& loops) {
  // The list names the loop about to be added as its first; the end of the function replaces that
  // with -1 when there was none.
  gContourLists[list] = {list, gContourLoopLast + 1};
  for (const ShadowLoop& ring : loops) {
    const auto n = static_cast<std::int32_t>(ring.size());
    // Room is made in all three tables before anything of this ring is written, because the nodes
    // refer to points and loops by index.
    if (!GrowContourLoops(gContourLoopLast, 1) || !GrowContourNodes(gContourNodeLast, n) ||
        !GrowContourPoints(gContourPointLast, n))
      return false;
    const std::int32_t loop = gContourLoopLast + 1;
    const std::int32_t first = gContourNodeLast + 1;
    for (std::int32_t i = 0; i < n; ++i) {
      gContourPoints[++gContourPointLast] = {ring[static_cast<std::size_t>(i)].x, ring[static_cast<std::size_t>(i)].y, 0};
      // Each node stores its neighbours as indices around the ring. With first 10 and n 4, the
      // node of i 0 has 13 before it and 11 after it.
      gContourNodes[++gContourNodeLast] = {loop, gContourPointLast, first + (i + n - 1) % n, first + (i + 1) % n, -1, -1, -1};
    }
    // The link to the next loop is written ahead of time; after the last ring it is set to -1.
    gContourLoops[++gContourLoopLast] = {list, first, n, 3, loop + 1};
  }
  if (loops.empty())
    gContourLists[list].firstLoop = -1;
  else
    gContourLoops[gContourLoopLast].next = -1;
  return true;
}

// Runs the kernel (operation 0 union, 1 intersection) on two loop sets; false when it fails.
bool RunShadowBoolean(const std::vector<ShadowLoop>& a, const std::vector<ShadowLoop>& b, std::int32_t operation,
                      std::vector<ShadowLoop>* result) {
  result->clear();
  if (!AllocContourTables()) return false;
  gContourPlane = {1, 0, 1, 0, 0};
  if (!LoadShadowLoops(0, a) || !LoadShadowLoops(1, b)) return false;
  if (PolygonBoolean(0, 1, operation, operation, 0) != 1) return false;
  // The kernel leaves its result in list 2. A code of -1 there means an empty result, which is a
  // success: two faces that do not overlap simply give no loops.
  if (gContourLists[2].code == -1) return true;
  std::int32_t l = gContourLists[2].firstLoop;
  for (std::int32_t guard = 0; l >= 0 && guard <= gContourLoopLast; ++guard) {
    ShadowLoop loop;
    std::int32_t node = gContourLoops[l].firstNode;
    for (std::int32_t k = 0; k < gContourLoops[l].nodeCount && node >= 0; ++k) {
      // A node's point index may be negative; its magnitude is what selects the point.
      const ContourPoint& p = gContourPoints[std::abs(gContourNodes[node].point)];
      loop.push_back({p.u, p.v});
      node = gContourNodes[node].next;
    }
    if (loop.size() >= 3 && std::fabs(ShadowLoopArea(loop)) > kShadowSliverArea) result->push_back(std::move(loop));
    l = gContourLoops[l].next;
  }
  return true;
}

// Loads the loop into the shared vertex buffer, overwriting what was there, with the first corner
// repeated at the end to close it. A buffer that cannot grow counts as "not inside".
bool ShadowPointInLoop(const ShadowLoop& loop, const ShadowPoint2& p) {
  gPolygonVertexLast = -1;
  if (!GrowPolygonVertexBuffer(gPolygonVertexLast, static_cast<std::int32_t>(loop.size()) + 1)) return false;
  for (std::size_t i = 0; i <= loop.size(); ++i) {
    const ShadowPoint2& q = loop[i % loop.size()];
    gPolygonVertices[++gPolygonVertexLast] = {q.x, q.y, i == 0 ? 0 : 1};
  }
  return PointInPolygonBuffer(p.x, p.y) == 1;
}

template <typename T>
bool GrowShadowArray(T** array, std::int32_t last, std::int32_t* capacity) {
  if (last + 1 < *capacity) return true;
  T* grown = static_cast<T*>(std::realloc(*array, sizeof(T) * static_cast<std::size_t>(*capacity + kShadowGrowth)));
  if (!grown) return false;
  *array = grown;
  *capacity += kShadowGrowth;
  return true;
}

// Frees what the entry owns but not the entry itself, which lies in the table's array.
void FreeShadowEntry(ShadowEntry& e) {
  for (std::int32_t p = 0; p <= e.lastPolygon; ++p) std::free(e.polygons[p].points);
  std::free(e.polygons);
  e.polygons = nullptr;
  e.lastPolygon = -1;
  e.polygonCapacity = 0;
}

// Stores the intersection of a face with the outline: each outer loop with the holes
// inside it, lifted onto the face's plane. False when it cannot be stored.
bool StoreFaceShadow(std::int32_t object, std::int32_t face, const std::vector<ShadowLoop>& loops,
                     const double plane[4], const ShadowSunFrame& frame) {
  std::vector<const ShadowLoop*> outers, holes;
  // Outer loops run counterclockwise and holes clockwise, so the sign of the area sorts them.
  for (const ShadowLoop& loop : loops) (ShadowLoopArea(loop) >= 0 ? outers : holes).push_back(&loop);
  if (outers.empty()) return true;
  ShadowTable& t = gShadowTable;
  if (!GrowShadowArray(&t.entries, t.last, &t.capacity)) return false;
  ShadowEntry& entry = t.entries[++t.last];
  // The entry is counted and emptied before anything is added. If a later step fails, what was
  // stored so far is still reached and freed by FreeShadowPolygons.
  entry = ShadowEntry{nullptr, -1, 0, object, face};
  std::vector<std::vector<const ShadowLoop*>> owned(outers.size());
  for (const ShadowLoop* hole : holes) {
    // The middle of the hole's first edge decides which outer loop owns it, since a corner may
    // touch the outer loop. The first outer loop that contains it wins.
    const ShadowPoint2 mid{((*hole)[0].x + (*hole)[1].x) / 2, ((*hole)[0].y + (*hole)[1].y) / 2};
    for (std::size_t k = 0; k < outers.size(); ++k)
      if (ShadowPointInLoop(*outers[k], mid)) {
        owned[k].push_back(hole);
        break;
      }
  }
  for (std::size_t k = 0; k < outers.size(); ++k) {
    if (!GrowShadowArray(&entry.polygons, entry.lastPolygon, &entry.polygonCapacity)) return false;
    ShadowPolygon& polygon = entry.polygons[++entry.lastPolygon];
    polygon = ShadowPolygon{nullptr, -1, 0};
    std::vector<const ShadowLoop*> contours{outers[k]};
    contours.insert(contours.end(), owned[k].begin(), owned[k].end());
    for (const ShadowLoop* contour : contours) {
      for (std::size_t i = 0; i < contour->size(); ++i) {
        if (!GrowShadowArray(&polygon.points, polygon.lastPoint, &polygon.pointCapacity)) return false;
        const ShadowPoint2& p = (*contour)[i];
        // Solves the plane equation for the depth along w, so plane[2] must not be near zero; the
        // sweep checks that first. For the plane (0.6, 0, 0.8, -8), x 0 gives depth 10 and x 4
        // gives depth 7.
        const double z = -(plane[0] * p.x + plane[1] * p.y + plane[3]) / plane[2];
        ShadowPoint& out = polygon.points[++polygon.lastPoint];
        // u, v and w are unit vectors at right angles, so adding them up weighted by the three
        // coordinates leads back to model space.
        out.x = p.x * frame.u[0] + p.y * frame.v[0] + z * frame.w[0];
        out.y = p.x * frame.u[1] + p.y * frame.v[1] + z * frame.w[1];
        out.z = p.x * frame.u[2] + p.y * frame.v[2] + z * frame.w[2];
        // 0 starts a new contour and 1 continues it, which keeps the holes apart from the outer
        // loop in one point list.
        out.contour = i == 0 ? 0 : 1;
      }
    }
  }
  return true;
}

struct ShadowFace {
  std::int32_t object;
  std::int32_t face;
  double depth;  // the farthest point from the sun, along w
  bool casts;
};

// "Better": the far-depth order along the sun corrected as Quick Paint corrects its own,
// on the faces' first outlines seen from the sun. False when the user stopped it; when
// the tables cannot be had the plain order stays.
bool RefineShadowOrder(std::int16_t window, std::vector<ShadowFace>& faces, const ShadowSunFrame& frame) {
  const auto n = static_cast<std::int32_t>(faces.size());
  if (n < 2) return true;
  // ReorderFaceRecords works on the global records, so the current ones are set aside here and put
  // back at the end.
  FaceDepthRecord* const savedDepths = gFaceDepthRecords;
  FaceBoundsRecord* const savedBounds = gFaceBoundsRecords;
  const std::int32_t savedLast = gLastFaceDepthRecord;
  gFaceDepthRecords = new (std::nothrow) FaceDepthRecord[static_cast<std::size_t>(n)];
  gFaceBoundsRecords = new (std::nothrow) FaceBoundsRecord[static_cast<std::size_t>(n)];
  bool kept = true;
  if (gFaceDepthRecords && gFaceBoundsRecords) {
    const WindowRecord& w = gWindowRecords[window];
    gLastFaceDepthRecord = n - 1;
    bool filled = true;
    for (std::int32_t k = 0; k < n; ++k) {
      const ShadowFace& f = faces[static_cast<std::size_t>(k)];
      const ObjectRecord& o = w.project.objects[f.object];
      gFaceDepthRecords[k] = FaceDepthRecord{0, f.object, f.face, static_cast<float>(f.depth)};
      FaceBoundsRecord& b = gFaceBoundsRecords[k];
      b = FaceBoundsRecord{{0, 0, 0, 0}, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, nullptr, -1, -1};
      double normal[3];
      FaceNewellNormal(o, f.face, normal);
      const double plane[3] = {ShadowDot(normal, frame.u), ShadowDot(normal, frame.v), ShadowDot(normal, frame.w)};
      std::vector<float> outline;
      const std::int32_t first = o.outlines[o.faces[f.face].firstOutline].firstSegment;
      std::int32_t s = first;
      for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
        const ModelPoint& p = o.points[o.segments[s].startPoint];
        const double m[3] = {p.x, p.y, p.z};
        const float x = static_cast<float>(ShadowDot(m, frame.u)), y = static_cast<float>(ShadowDot(m, frame.v));
        const float z = static_cast<float>(ShadowDot(m, frame.w));
        outline.insert(outline.end(), {x, y, z});
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
        b.maxZ = std::max(b.maxZ, z);
        s = o.segments[s].next;
        if (s == first) break;
      }
      if (outline.size() < 9) continue;  // no outline to test: it may go first
      for (int c = 0; c < 3; ++c) b.plane[c] = static_cast<float>(plane[c]);
      // The fourth term is chosen so that the outline's first corner lies exactly on the plane.
      b.plane[3] = -(b.plane[0] * outline[0] + b.plane[1] * outline[1] + b.plane[2] * outline[2]);
      b.polygon = new (std::nothrow) float[outline.size()];
      if (!b.polygon) {
        filled = false;
        break;
      }
      std::copy(outline.begin(), outline.end(), b.polygon);
      b.lastVertex = static_cast<std::int32_t>(outline.size() / 3) - 1;
    }
    if (filled && ReorderFaceRecords() != 0) {
      kept = false;
    } else if (filled) {
      std::vector<ShadowFace> ordered;
      ordered.reserve(faces.size());
      for (std::int32_t k = 0; k < n; ++k) {
        const FaceDepthRecord& r = gFaceDepthRecords[k];
        // The depth records do not carry the casting flag, so it is read again from the object's
        // attributes.
        const bool casts = !(GetObjectAttributeShort(&w.project.objects[r.object], kTagObjectFlags) & kObjectCastsNoShadows);
        ordered.push_back({r.object, r.face, r.depth, casts});
      }
      faces.swap(ordered);
    }
    for (std::int32_t k = 0; k < n; ++k) delete[] gFaceBoundsRecords[k].polygon;
  }
  delete[] gFaceDepthRecords;
  delete[] gFaceBoundsRecords;
  gFaceDepthRecords = savedDepths;
  gFaceBoundsRecords = savedBounds;
  gLastFaceDepthRecord = savedLast;
  return kept;
}

// The sweep over the faces, nearest the sun first.
std::int16_t SweepQuickPaintShadows(std::int16_t window, const std::vector<ShadowFace>& faces, const ShadowSunFrame& frame) {
  std::vector<ShadowLoop> outline, cut, united;
  bool started = false;
  // Faces are stored farthest from the sun first, so the reverse walk starts at the nearest.
  for (auto it = faces.rbegin(); it != faces.rend(); ++it) {
    const ObjectRecord& o = gWindowRecords[window].project.objects[it->object];
    // Until a caster is met there is no outline, so nothing can fall on these faces. The first
    // caster becomes the outline and receives no shadow itself.
    if (!started && !it->casts) continue;
    std::vector<ShadowLoop> loops = ShadowFaceLoops(o, it->face, frame);
    if (!started) {
      if (loops.empty()) return 3;
      outline = std::move(loops);
      started = true;
      continue;
    }
    if (!loops.empty()) {
      double n[3];
      FaceNewellNormal(o, it->face, n);
      double plane[4] = {ShadowDot(n, frame.u), ShadowDot(n, frame.v), ShadowDot(n, frame.w), 0};
      const ModelPoint& anchor = o.points[o.segments[o.outlines[o.faces[it->face].firstOutline].firstSegment].startPoint];
      const double a[3] = {anchor.x, anchor.y, anchor.z};
      // Completes the face's plane in the sun's view through one of its own corners, for
      // StoreFaceShadow to lift the shadow onto.
      plane[3] = -(plane[0] * ShadowDot(a, frame.u) + plane[1] * ShadowDot(a, frame.v) + plane[2] * ShadowDot(a, frame.w));
      // A face edge-on to the sun receives nothing worth a polygon.
      // A shadow that cannot be stored costs only this face.
      if (std::fabs(plane[2]) > 1e-9 && RunShadowBoolean(loops, outline, 1, &cut) && !cut.empty())
        StoreFaceShadow(it->object, it->face, cut, plane, frame);
      // A failed union costs only this face's contribution.
      if (it->casts && RunShadowBoolean(loops, outline, 0, &united) && !united.empty()) outline.swap(united);
    }
    // The intersection above comes before the union on purpose: a face joined to the outline first
    // would lie wholly within it and shade itself.
    ++gShadowSweepCount;
    SpinBusyCursor(0);
    if (UserAborted()) return kShadowAborted;
  }
  return 0;
}

}  // namespace

// Sums over the edges, so outlines with corners in line or slightly out of plane still give a
// usable normal. For the unit square (0,0), (0,1), (1,1), (1,0) at z 0 the sum is (0, 0, 2), twice
// the area, and becomes (0, 0, 1). A face without an outline gives zero.
void FaceNewellNormal(const ObjectRecord& o, std::int32_t face, double n[3]) {
  n[0] = n[1] = n[2] = 0;
  const std::int32_t outline = o.faces[face].firstOutline;
  if (outline < 0) return;
  const std::int32_t first = o.outlines[outline].firstSegment;
  std::int32_t s = first;
  for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
    const std::int32_t next = o.segments[s].next;
    if (next < 0) break;
    const ModelPoint& p = o.points[o.segments[s].startPoint];
    const ModelPoint& q = o.points[o.segments[next].startPoint];
    n[0] += (p.z + q.z) * (q.y - p.y);
    n[1] += (p.x + q.x) * (q.z - p.z);
    n[2] += (p.y + q.y) * (q.x - p.x);
    s = next;
    if (s == first) break;
  }
  NormalizeVectorOrZero(n);
}

bool ShadowPolygonsExist() { return gShadowTable.computed; }

// Drops the entries and the computed mark but keeps the stored sun and window, which
// CalculateShadowTable still reads after calling this.
void FreeShadowPolygons() {
  ShadowTable& t = gShadowTable;
  for (std::int32_t i = 0; i <= t.last; ++i) FreeShadowEntry(t.entries[i]);
  std::free(t.entries);
  t.entries = nullptr;
  t.last = -1;
  t.capacity = 0;
  t.computed = false;
}

const ShadowEntry* FindShadowEntry(std::int32_t object, std::int32_t face) {
  const ShadowTable& t = gShadowTable;
  // From both ends towards the middle.
  for (std::int32_t i = 0, j = t.last; i <= j; ++i, --j) {
    if (t.entries[i].object == object && t.entries[i].face == face) return &t.entries[i];
    if (t.entries[j].object == object && t.entries[j].face == face) return &t.entries[j];
  }
  return nullptr;
}

void ReleaseShadowCacheWindow(std::int16_t window) {
  // The next window in this slot starts without this one's sun or its alert.
  ForgetQuickPaintSun(window);
  ForgetSunState(window);
  // The table may belong to another window by now, and then it stays.
  if (gShadowTable.window != window) return;
  FreeShadowPolygons();
  gShadowTable.window = -1;
}

// Decides whether the stored table still fits this drawing: same project, same choice about
// transparent objects, same sun. If not, it is freed, which leaves computed false for the caller
// to see. It also records the sun that CalculateShadowTable will use, so it has to run first.
void CheckQuickPaintShadowCache(std::int16_t window, const double sunPosition[3], const double sunTarget[3],
                                bool includeTransparent) {
  ShadowTable& t = gShadowTable;
  if (t.computed && t.window != window) {
    // The table serves the windows of its own project only.
    bool met = false;
    std::int16_t w = gWindowRecords[window].nextWindow;
    // Follows the project's ring of windows from this one; the table is kept when its window turns
    // up before the ring closes.
    for (int guard = 0; w >= 0 && w != window && guard < 1000; ++guard) {
      if (w == t.window) {
        met = true;
        break;
      }
      w = gWindowRecords[w].nextWindow;
    }
    if (!met) FreeShadowPolygons();
  }
  if (t.computed && t.includeTransparent != includeTransparent) FreeShadowPolygons();
  if (t.computed)
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(t.sunPosition[k] - sunPosition[k]) < kShadowCacheTolerance) ||
          !(std::fabs(t.sunTarget[k] - sunTarget[k]) < kShadowCacheTolerance)) {
        FreeShadowPolygons();
        break;
      }
  // A table that is kept also keeps the sun it was made for, so small moves cannot add up
  // unnoticed: after three moves of 0.00004 the difference is 0.00012 and the table is freed.
  if (!t.computed) {
    std::copy_n(sunPosition, 3, t.sunPosition);
    std::copy_n(sunTarget, 3, t.sunTarget);
  }
  // The table now counts as this window's, even when another window of the project had it
  // computed.
  t.window = window;
}

namespace {

// The table for the window's sun; refine: the sweep order corrected beyond far depth.
std::int16_t CalculateShadowTable(std::int16_t window, bool includeTransparent, bool refine, bool progress) {
  FreeShadowPolygons();
  ShadowTable& t = gShadowTable;
  // Set before the early returns, so that a model without any shadow also counts as computed.
  t.computed = true;
  t.includeTransparent = includeTransparent;
  ShadowSunFrame frame{};
  // A sun on its target has no direction: no shadows rather than a view of NaN.
  if (!MakeShadowSunFrame(t.sunPosition, t.sunTarget, &frame)) return 0;
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t lastObject = w.project.lastObject ? *w.project.lastObject : -1;
  const bool cullAll = w.project.projectFlags && (*w.project.projectFlags & kNotDoubleSided);
  std::vector<ShadowFace> faces;
  try {
    for (std::int32_t i = 0; i <= lastObject; ++i) {
      if (!QuickPaintsObject(window, i, includeTransparent)) continue;
      const ObjectRecord& o = w.project.objects[i];
      // Only an object with open edges shows its back faces to the sun, and only while the project
      // draws surfaces double sided.
      const bool twoSided = !cullAll && ObjectHasOpenEdges(&o);
      const bool casts = !(GetObjectAttributeShort(&o, kTagObjectFlags) & kObjectCastsNoShadows);
      for (std::int32_t f = 0; f <= o.lastFace; ++f) {
        if (o.faces[f].firstOutline < 0) continue;
        double n[3];
        FaceNewellNormal(o, f, n);
        const double facing = ShadowDot(n, frame.w);
        // Faces turned from the sun are painted as shadowed whole; an open surface is lit from either side.
        if (!(facing > 1e-9 || (twoSided && facing < -1e-9))) continue;
        double depth = HUGE_VAL;
        const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
        std::int32_t s = first;
        for (std::int32_t steps = 0; s >= 0 && steps <= o.lastSegment; ++steps) {
          const ModelPoint& p = o.points[o.segments[s].startPoint];
          const double m[3] = {p.x, p.y, p.z};
          // w points at the sun, so the smallest value is the farthest corner. With the sun
          // overhead, a floor at z 0 has depth 0 and a table top at z 30 has depth 30; the sweep
          // takes the table top first and its outline then falls on the floor.
          depth = std::min(depth, ShadowDot(m, frame.w));
          s = o.segments[s].next;
          if (s == first) break;
        }
        faces.push_back({i, f, depth, casts});
      }
    }
    // The stable sort keeps faces of equal depth in object and face order, so the same model gives
    // the same sweep each time.
    std::stable_sort(faces.begin(), faces.end(), [](const ShadowFace& a, const ShadowFace& b) { return a.depth < b.depth; });
  } catch (const std::bad_alloc&) {
    ReportMemoryError(kShadowOutlinePart, kShadowOutlineTable);
    return kShadowTablesFailed;
  }
  gShadowSweepCount = 0;
  if (progress) SetProgressPhaseRange(0, static_cast<std::int32_t>(faces.size()));
  if (faces.empty()) return 0;
  // A refinement the user stopped leaves this drawing without shadows, and no table that
  // the next drawing would take as done.
  if (refine && !RefineShadowOrder(window, faces, frame)) {
    FreeShadowPolygons();
    return 0;
  }
  if (!AllocPolygonBuffers()) return kShadowTablesFailed;
  if (!AllocContourTables()) {
    FreePolygonBuffers();
    return kShadowKernelFailed;
  }
  std::int16_t result = 0;
  try {
    result = SweepQuickPaintShadows(window, faces, frame);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(kShadowOutlinePart, kShadowOutlineTable);
    result = kShadowTablesFailed;
  }
  // Reached after an abort or a memory failure in the sweep as well, so the kernel's tables are
  // given back on those roads too.
  FreeContourTables();
  FreePolygonBuffers();
  return result;
}

}  // namespace

// The last argument plays no part: the sun is the one that CheckQuickPaintShadowCache stored in
// the table.
std::int16_t CalculateQuickPaintShadows(std::int16_t window, bool includeTransparent, const double*) {
  return CalculateShadowTable(window, includeTransparent, (gWindowRecords[window].quickPaintOptions & kQuickBetter) != 0,
                              true);
}

namespace {

// A scene polygon's corners in the sun's view, counterclockwise; empty when they enclose
// nothing worth a shadow.
std::vector<ShadowLoop> ScenePolygonLoops(const ScenePolygon* p) {
  ShadowLoop loop;
  std::int16_t i = 0;
  // Follows the ring's next links from vertex 0 until they return to it, and takes only vertices
  // marked as corners. The points' x and y are used as they stand, so the scene must already be
  // rebuilt in the sun's view.
  for (std::int16_t n = 0; n <= p->lastVertex; ++n) {
    const RingVertex& v = p->ring[static_cast<std::size_t>(i)];
    if (v.corner) {
      const ModelPoint& q = VertexPoint(p->owner, v);
      if (loop.empty() || std::fabs(loop.back().x - q.x) > 1e-12 || std::fabs(loop.back().y - q.y) > 1e-12)
        loop.push_back({q.x, q.y});
    }
    i = v.next;
    if (i == 0) break;
  }
  while (loop.size() > 1 && std::fabs(loop.front().x - loop.back().x) <= 1e-12 &&
         std::fabs(loop.front().y - loop.back().y) <= 1e-12)
    loop.pop_back();
  if (loop.size() < 3 || !(std::fabs(ShadowLoopArea(loop)) > kShadowSliverArea)) return {};
  if (ShadowLoopArea(loop) < 0) std::reverse(loop.begin(), loop.end());
  return {std::move(loop)};
}

// The key is an object index. Entries with negative keys, such as the free ones, and keys past the
// last object cast nothing.
bool CastsShadows(std::int16_t window, std::int32_t key) {
  const WindowRecord& w = gWindowRecords[window];
  if (key < 0 || !w.project.lastObject || key > *w.project.lastObject) return false;
  return !(GetObjectAttributeShort(&w.project.objects[key], kTagObjectFlags) & kObjectCastsNoShadows);
}

SceneObject* SceneShadowEntry() {
  HiddenScene* s = gScene;
  std::int32_t index = FindSceneObject(kShadowEntryKey);
  if (index >= 0) return s->object(index);
  index = AllocateSceneObject();
  if (index < 0) return nullptr;
  SceneObject* e = gScene->object(index);
  ClearSceneObject(e);
  // One face and no points: the shadow polygons share face slot 0 and take their corners from the
  // extra points. The key is set only after this has succeeded.
  if (AllocateFaceArrays(e, 0, -1) != 0) return nullptr;
  e->key = kShadowEntryKey;
  e->partNumber = -1;
  e->nextPart = -1;
  return e;
}

constexpr std::int16_t kShadowNotStored = 5;

// The part of polygon f that the loops cover, as polygons of the shadow entry in world
// coordinates: the loops lifted onto f's plane, cut into convex pieces and linked into the
// ring of shadow polygons of the polygon that stays in the scene (a painter's piece's own
// polygon). 0, kShadowNotStored, or kShadowAborted.
std::int16_t StoreSceneShadow(std::int16_t window, ScenePolygon* f, const std::vector<ShadowLoop>& loops, const SunAxes& sun) {
  const FacePlane& plane = f->plane;
  // A polygon edge-on to the sun receives nothing worth a polygon.
  if (!(std::fabs(plane.c) > 1e-9)) return kShadowNotStored;
  std::vector<std::vector<ModelPoint>> rings;
  std::vector<int> holeOf;
  std::vector<std::size_t> outers;
  for (std::size_t k = 0; k < loops.size(); ++k)
    if (ShadowLoopArea(loops[k]) >= 0) outers.push_back(k);
  if (outers.empty()) return kShadowNotStored;
  const auto lifted = [&](const ShadowLoop& loop) {
    std::vector<ModelPoint> ring;
    for (const ShadowPoint2& p : loop) ring.push_back({p.x, p.y, -(plane.a * p.x + plane.b * p.y + plane.d) / plane.c});
    return ring;
  };
  for (std::size_t k : outers) {
    rings.push_back(lifted(loops[k]));
    holeOf.push_back(-1);
  }
  for (const ShadowLoop& hole : loops) {
    if (ShadowLoopArea(hole) >= 0) continue;
    const ShadowPoint2 mid{(hole[0].x + hole[1].x) / 2, (hole[0].y + hole[1].y) / 2};
    for (std::size_t k = 0; k < outers.size(); ++k)
      if (ShadowPointInLoop(loops[outers[k]], mid)) {
        // Outer rings were added first, so k is also the index of the owning ring. With two outer
        // loops and a hole in the second, the hole becomes ring 2 with holeOf 1.
        rings.push_back(lifted(hole));
        holeOf.push_back(static_cast<int>(k));
        break;
      }
  }
  if (LoopsToScratchObject(rings, holeOf) != 0) return kShadowNotStored;
  ObjectRecord* pieces = nullptr;
  const std::int16_t triangulated = TriangulateFaces(window, &gScratchObject, 1, &pieces, -1, 0, 2, 0, 7, nullptr, nullptr);
  if (triangulated == 1) return kShadowAborted;
  if (triangulated != 0 || !pieces) return kShadowNotStored;
  const ObjectRecord& o = *pieces;
  SceneObject* e = SceneShadowEntry();
  // Room for all the points is reserved at once, so the additions below do not have to allocate.
  if (!e || GrowExtraPoints(e, o.lastPoint + 1) != 0) return kShadowNotStored;
  // Other shadows may have left points here already; the new ones are numbered after them.
  const auto offset = static_cast<std::int32_t>(e->extraPoints.size());
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
    // Back from the sun's view into the world.
    const ModelPoint& q = o.points[i];
    ModelPoint world{};
    double* out[3] = {&world.x, &world.y, &world.z};
    // Scene points hold the negated view y, hence the minus before v; with a plus the shadows
    // would come out mirrored.
    for (int c = 0; c < 3; ++c) *out[c] = q.x * sun.u[c] - q.y * sun.v[c] + q.z * sun.w[c];
    e->extraPoints.push_back(world);
  }
  // Every vertex an extra point: those after firstPoint are, numbered from it.
  std::vector<ScenePolygon*> made;
  const std::int16_t built =
      BuildScenePolygons(e, o, kFromPoints, -1 - offset, kShadowEntryKey, kPolyDrawable | kPolyShadow, &made);
  if (built != 0) {
    // Polygons made before the failure are handed back, so none stays in the entry without a
    // receiver.
    for (ScenePolygon* p : made) FreePolygon(p);
    return built == 1 ? kShadowAborted : kShadowNotStored;
  }
  if (made.empty()) return kShadowNotStored;
  ScenePolygon* receiver = (f->flags & kPolyPainterPiece) && f->splitFrom ? f->splitFrom : f;
  for (ScenePolygon* p : made) {
    p->face = kShadowEntryKey;
    p->faceSlot = 0;
    p->facing = 1;
    // A link beyond the entry's last polygon is treated as none, and the new polygon starts a ring
    // of its own.
    if (receiver->shadowLink < 0 || receiver->shadowLink > e->lastPolygon) {
      // The slot fits 16 bits because the polygon lists stay below 32768 elements.
      receiver->shadowLink = static_cast<std::int16_t>(p->slot);
      p->previous = p->next = p;
      continue;
    }
    ScenePolygon* head = e->polygon(receiver->shadowLink);
    // The new polygon goes between the tail and the head. A ring A, B becomes A, B, C and back to
    // A, while the receiver's link still names A.
    ScenePolygon* tail = head->previous;
    tail->next = p;
    p->previous = tail;
    p->next = head;
    head->previous = p;
  }
  return 0;
}

// The sweep over the depth list the sort left in the sun's view, nearest the sun first.
std::int16_t SweepSceneShadows(std::int16_t window, const SunAxes& sun) {
  HiddenScene* s = gScene;
  std::vector<ShadowLoop> outline, cut, united;
  bool started = false;
  // head and tail are only the ends of the list and hold no polygon to sweep, so the walk runs
  // strictly between them.
  for (ScenePolygon* f = s->tail->previous; f && f != s->head; f = f->previous) {
    const bool casts = CastsShadows(window, f->owner ? f->owner->key : -1);
    std::vector<ShadowLoop> loops = ScenePolygonLoops(f);
    if (!started) {
      if (casts && !loops.empty()) {
        outline = std::move(loops);
        started = true;
      }
    } else if (!loops.empty()) {
      // A shadow that cannot be stored costs only this polygon.
      if (RunShadowBoolean(loops, outline, 1, &cut) && !cut.empty() &&
          StoreSceneShadow(window, f, cut, sun) == kShadowAborted)
        return kShadowAborted;
      if (casts) {
        // Without the union the outline would lose this polygon's shadow from here on.
        if (!RunShadowBoolean(loops, outline, 0, &united)) break;
        if (!united.empty()) outline.swap(united);
      }
    }
    ++gShadowSweepCount;
    SpinBusyCursor(0);
    if (UserAborted()) return kShadowAborted;
  }
  return 0;
}

}  // namespace

std::int16_t CalculateSceneShadows(std::int16_t window) {
  HiddenScene* s = gWindowRecords[window].sceneState;
  // The sort and the list helpers work on gScene, so a window whose scene is not the current one
  // is left alone.
  if (!s || s != gScene) return 0;
  // Old shadows go first; otherwise their polygons would still be in the scene when it is sorted
  // from the sun.
  RemoveSceneShadows();
  ShadowSunFrame frame{};
  if (!MakeShadowSunFrame(s->sunPosition, s->sunTarget, &frame)) {
    // A sun on its target has no direction: nothing casts, nothing is turned from it.
    for (std::int32_t i = 0; i <= s->lastObject; ++i)
      for (std::int32_t j = 0; j <= s->object(i)->lastPolygon; ++j) s->object(i)->polygon(j)->sunFacing = 1;
    s->hasShadows = 1;
    return 0;
  }
  SunAxes sun{};
  std::copy_n(frame.u, 3, sun.u);
  std::copy_n(frame.v, 3, sun.v);
  std::copy_n(frame.w, 3, sun.w);
  // The order matters: the scene is rebuilt in the sun's view, then the sort leaves the depth
  // list, and only then can the sweep walk it.
  std::int16_t result = RebuildSceneForShadows(window, sun) != 0 ? kShadowAborted : 0;
  if (result == 0) {
    const std::int16_t sorted = PaintersSortAndDraw(window, 0, 0, 0, 0);
    if (sorted == 1) result = kShadowAborted;
    if (sorted < 0) result = kShadowTablesFailed;
  }
  if (result == 0) {
    std::int32_t count = 0;
    for (ScenePolygon* p = s->head->next; p && p != s->tail; p = p->next) ++count;
    gShadowSweepCount = 0;
    // The range is at least 1, so an empty list does not give the progress display a range of
    // zero.
    SetProgressPhaseRange(0, std::max<std::int32_t>(count, 1));
    if (!AllocPolygonBuffers()) {
      result = kShadowTablesFailed;
    } else if (!AllocContourTables()) {
      FreePolygonBuffers();
      result = kShadowKernelFailed;
    } else {
      try {
        result = SweepSceneShadows(window, sun);
      } catch (const std::bad_alloc&) {
        ReportMemoryError(kShadowOutlinePart, kShadowOutlineTable);
        result = kShadowTablesFailed;
      }
      FreeContourTables();
      FreePolygonBuffers();
    }
  }
  // The scratch object held the loops to be cut into pieces; it is released whether the sweep
  // succeeded or not.
  FreeScratchObject();
  const std::int32_t entry = FindSceneObject(kShadowEntryKey);
  // The shadow points are saved in world coordinates, so that RestoreExtraPoints can bring them
  // back after they have been changed.
  if (result == 0 && entry >= 0 && SaveExtraPoints(s->object(entry)) != 0) result = kShadowTablesFailed;
  if (result != 0) {
    // A sweep that failed or was stopped leaves no partial set of shadows: the entry, the links
    // and hasShadows are all cleared.
    RemoveSceneShadows();
    return result;
  }
  s->hasShadows = 1;
  return 0;
}
