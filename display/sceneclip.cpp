/*
 * Clips scene polygons to the view volume, plane by plane, and closes the solids that the near
 * plane cuts open. ClipPolygonToViewBox works on view-space points, ClipPolygonHomogeneous on
 * points before the division by w; both go through ClipRing and put a copy in place of a cut
 * polygon, so that UndoViewClipping can bring the source back. The homogeneous path handles one
 * entry at a time: SetHomogeneousVolume, TransformObjectHomogeneous, the clipping, then
 * DivideAndMapObject. Near cuts gather in gCapEdges while gRecordCapEdges is set; MapCapEdges has
 * to map the homogeneous ones before BuildHitherCap turns them into polygons.
 */
#include "display/sceneclip.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "display/compose.h"
#include "display/scenememory.h"
#include "model/arrays.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "solids/triangulatecore.h"
#include "views/viewstate.h"

CrossingRecord gCrossings[kMaxCrossings];
std::int16_t gLastCrossing = -1;
std::uint8_t gRecordCapEdges = 0;
// Reset at the start of each clip call, so it is null unless that call made a copy.
ScenePolygon* gLastClipCopy = nullptr;

namespace {

struct CapEdge {
  ModelPoint start, end;
  double startW, endW;  // homogeneous ends until MapCapEdges
  // 1 until BuildHitherCap takes the edge into a loop; each edge is used once.
  std::uint8_t pending;
  std::uint8_t homogeneous;
};

// Cleared by ClearCapEdges and FreeClipBuffers only, so edges pile up over all the polygons
// clipped in between.
std::vector<CapEdge> gCapEdges;
// Working space of ClipRing, kept between calls to save allocations.
std::vector<double> gDistances;

// The homogeneous volume, and the w of every point of the entry clipped in it.
struct HomogeneousVolume {
  ClipBox box{};
  Matrix4 window{};
  double nearW = kWideHither;
  // 0 or less means there is no far plane.
  double farW = 0;
};
HomogeneousVolume gVolume;
// The one entry that gNearW describes. NearClipW answers 1 for another entry, which treats its
// points as already divided.
const SceneObject* gNearEntry = nullptr;
std::vector<double> gNearW[3];  // by point source: points, clip points, extra points

// A point where a ring crosses a plane, with its w (1 in view space).
struct Cut {
  RingVertex vertex;
  ModelPoint point;
  double w;
};

// Rings are numbered in 16 bits: a ring must stay below the lists' limit.
bool RingFits(std::size_t n) {
  if (n < static_cast<std::size_t>(kSceneListLimit)) return true;
  // Memory failure and a ring that is too long both come back as -1; this flag tells them apart.
  gInternalLimitFlag = 1;
  return false;
}

// Clips the ring plane by plane, each plane cutting the ring at its first two
// crossings (scene polygons are convex pieces): 0 whole, 1 clipped, 2 outside, -1 memory
// or a ring past the limit. Near-plane cuts become cap edges while they are recorded.
template <class Distance, class Crossing>
std::int16_t ClipRing(std::vector<RingVertex>& ring, std::int16_t firstPlane, std::int16_t endPlane, bool homogeneous,
                      Distance distance, Crossing crossing) {
  std::vector<RingVertex> next;
  bool clipped = false;
  for (std::int16_t plane = firstPlane; plane < endPlane; ++plane) {
    const std::size_t n = ring.size();
    bool anyInside = false, anyOutside = false;
    try {
      gDistances.resize(n + 21);
      for (std::size_t i = 0; i < n; ++i) {
        const double d = distance(plane, ring[i]);
        gDistances[i] = d;
        if (d > 0) anyInside = true;
        if (d < 0) anyOutside = true;
      }
      // A ring that only touches the plane, or lies in it, has no distance above 0 and counts as
      // outside. The test has to come first, or such a ring would pass as whole.
      if (!anyInside) return 2;
      if (!anyOutside) continue;
      // An inside vertex exists at this point, so the search ends. Starting there makes the first
      // crossing the way out and the second the way back in.
      std::size_t s = 0;
      while (gDistances[s] <= 0) ++s;
      // From s: inside vertices are kept; the first run outside is replaced by the
      // cut; past the second crossing the ring is kept as it is.
      next.clear();
      next.reserve(n + 2);
      int crossings = 0;
      Cut cuts[2];
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (s + k) % n, j = (i + 1) % n;
        const double da = gDistances[i], db = gDistances[j];
        if (crossings != 1) next.push_back(ring[i]);
        // A distance of 0 goes with the inside, so a vertex on the plane makes a crossing only
        // next to one that is truly outside.
        if (crossings >= 2 || (da < 0) == (db < 0)) continue;
        Cut& cut = cuts[crossings++];
        // The fraction of the way from i to j: distances 3 and -1 give 3 / 4 = 0.75. The signs
        // differ, so the divisor isn't 0.
        if (!crossing(ring[i], ring[j], da / (da - db), &cut)) return -1;
        cut.vertex.edge = ring[j].edge;
        cut.vertex.corner = 1;
        next.push_back(cut.vertex);
      }
      if (crossings < 2) continue;
      if (!RingFits(next.size())) return -1;
      // The clipped ring runs from the first cut to the second; the cap edge is stored the other
      // way round, as the cap borders the polygon from the opposite side. All cap edges of a solid
      // then run head to tail, which the chaining in BuildHitherCap relies on.
      if (plane == 1 && gRecordCapEdges)
        gCapEdges.push_back({cuts[1].point, cuts[0].point, cuts[1].w, cuts[0].w, 1, static_cast<std::uint8_t>(homogeneous)});
    } catch (const std::bad_alloc&) {
      return -1;
    }
    // The next plane cuts what this one left, so the planes' order decides which cuts are
    // recorded.
    ring.swap(next);
    clipped = true;
  }
  return clipped ? 1 : 0;
}

// The polygon's clipped ring as a copy that replaces it (hidden by 64), or the polygon
// hidden as outside (256).
std::int16_t ReplaceByClippedRing(ScenePolygon* polygon, std::int16_t clipped, const std::vector<RingVertex>& ring) {
  if (clipped < 0) return -1;
  if (clipped == 2) {
    // Adding 255 sets 256 and takes away 1 in one sum, so flags 1 become 256. It is right only
    // while bit 1 is set, and UndoViewClipping subtracts the same 255.
    polygon->flags = static_cast<std::int16_t>(polygon->flags + 255);
    return 0;
  }
  if (clipped == 0) return 0;
  ScenePolygon* copy = DuplicatePolygon(polygon->owner, polygon);
  if (!copy) return -1;
  try {
    SetRingFromOrder(copy, ring);
  } catch (const std::bad_alloc&) {
    // The source's flags haven't been touched yet, so it stays in use as it was.
    FreePolygon(copy);
    return -1;
  }
  copy->flags = static_cast<std::int16_t>(copy->flags + kPolyClippedCopy);
  // The same trick with 64: flags 1 become 64, and subtracting 63 later gives 1 again.
  polygon->flags = static_cast<std::int16_t>(polygon->flags + 63);
  ComputePolygonBounds(copy);
  gLastClipCopy = copy;
  return 1;
}

// An unknown source falls back to list 0, as VertexPoint falls back to the entry's own points.
std::vector<double>& NearList(std::uint8_t source) { return gNearW[source < 3 ? source : 0]; }

// The homogeneous view x (c 0) or y (c 1) of a point times its w.
double ViewTimesW(const ModelPoint& h, double w, int c) {
  // Leaving out the division lets a point be tested while its w is still 0 or negative. Both z and
  // y differ from the scene's form: z enters negated, as in DivideAndMap, and y isn't negated yet.
  const Matrix4& m = gVolume.window;
  return h.x * m.m[0][c] + h.y * m.m[1][c] - h.z * m.m[2][c] + w * m.m[3][c];
}

// The view point of a homogeneous one; y negated as the scene keeps it.
ModelPoint DivideAndMap(const ModelPoint& h, double w) {
  // Zero, negative and NaN all become the smallest normal float, so the divisions below never
  // divide by 0.
  if (!(w > 0x1p-126)) w = 0x1p-126;
  const double x = h.x / w, y = h.y / w, z = -h.z / w;
  const Matrix4& m = gVolume.window;
  return ModelPoint{x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                    -(x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]),
                    x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

}  // namespace

// Positive inside, 0 on the plane, negative outside. The scene keeps y negated, so the y planes
// add p.y: with yMax 10, a stored y of -4 is a view y of 4 and lies 10 + (-4) = 6 inside. farZ is
// the smaller z, since depth runs towards negative z.
double ClipPlaneDistance(std::int16_t plane, const ModelPoint& p, const ClipBox& box, double nearZ, double farZ) {
  switch (plane) {
    case 0:
      return p.z - farZ;
    case 1:
      return nearZ - p.z;
    case 2:
      return box.xMax - p.x;
    case 3:
      return p.x - box.xMin;
    case 4:
      return box.yMax + p.y;
    default:
      return -(box.yMin + p.y);
  }
}

// Returns 1 when a copy was made and -1 on failure. 0 covers both a polygon left whole and one
// hidden as outside, which only the flags tell apart. The planes run from firstPlane up to, but
// not including, endPlane.
std::int16_t ClipPolygonToViewBox(ScenePolygon* polygon, const ClipBox& box, double nearZ, double farZ,
                                  std::int16_t firstPlane, std::int16_t endPlane) {
  gLastClipCopy = nullptr;
  const double* b = polygon->bounds;
  // Negating swaps the ends: stored y from -4 to 2 is view y from -2 to 4.
  const double yLow = -b[3], yHigh = -b[1];
  if (b[0] >= box.xMin && b[2] <= box.xMax && yLow >= box.yMin && yHigh <= box.yMax &&
      (firstPlane >= 2 || (b[5] <= nearZ && b[4] >= farZ)))
    return 0;
  const bool outside = b[2] < box.xMin || b[0] > box.xMax || yHigh < box.yMin || yLow > box.yMax;
  // A polygon beside the box that still spans the near plane isn't dropped here. It goes on to
  // ClipRing, where plane 1 comes before the side planes, so its near cut is still recorded and
  // the cap's outline doesn't lose a piece.
  if (outside && (firstPlane > 1 || b[5] <= farZ || b[4] >= nearZ)) {
    polygon->flags = static_cast<std::int16_t>(polygon->flags + 255);
    return 0;
  }
  SceneObject* owner = polygon->owner;
  std::vector<RingVertex> ring;
  try {
    RingInOrder(polygon, ring);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  const std::int16_t clipped = ClipRing(
      ring, firstPlane, endPlane, false,
      [&](std::int16_t plane, const RingVertex& v) { return ClipPlaneDistance(plane, VertexPoint(owner, v), box, nearZ, farZ); },
      [&](const RingVertex& a, const RingVertex& c, double t, Cut* cut) {
        const ModelPoint p = VertexPoint(owner, a), q = VertexPoint(owner, c);
        cut->point = ModelPoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
        cut->w = 1;
        // May return an existing point within tolerance, so neighbours cut at the same place share
        // it. The cap edge keeps the exact cut instead.
        const std::int32_t index = AddClipPoint(owner, cut->point);
        cut->vertex = RingVertex{index, 0, 0, kFromClipPoints, 0, 1};
        return index >= 0;
      });
  return ReplaceByClippedRing(polygon, clipped, ring);
}

void SetHomogeneousVolume(const ClipBox& box, const Matrix4& windowMatrix, double nearW, double farW) {
  gVolume.box = box;
  gVolume.window = windowMatrix;
  gVolume.nearW = nearW;
  gVolume.farW = farW;
}

// Overwrites the entry's points in place with homogeneous x, y, z and puts their w in the side
// lists. Until DivideAndMapObject has run, the points aren't view-space coordinates and a second
// call would transform them again.
std::int16_t TransformObjectHomogeneous(SceneObject* entry, const Matrix4& projection) {
  const Matrix4& m = projection;
  try {
    auto transform = [&](std::vector<ModelPoint>& points, std::vector<double>& ws) {
      ws.resize(points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        const ModelPoint p = points[i];
        double h[4];
        for (int c = 0; c < 4; ++c) h[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
        points[i] = ModelPoint{h[0], h[1], h[2]};
        ws[i] = h[3];
      }
    };
    transform(entry->points, NearList(kFromPoints));
    transform(entry->extraPoints, NearList(kFromExtraPoints));
    // Existing clip points aren't transformed; their w of 1 keeps this list as long as clipPoints,
    // so that points added by cuts get the same index in both.
    NearList(kFromClipPoints).assign(entry->clipPoints.size(), 1.0);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Set last, so after a failure the half-filled lists are not used.
  gNearEntry = entry;
  return 0;
}

double NearClipW(const SceneObject* entry, const RingVertex& v) {
  if (entry != gNearEntry) return 1;
  const std::vector<double>& ws = NearList(v.source);
  return v.point >= 0 && static_cast<std::size_t>(v.point) < ws.size() ? ws[static_cast<std::size_t>(v.point)] : 1;
}

std::int16_t ClipPolygonHomogeneous(ScenePolygon* polygon, std::int16_t firstPlane) {
  gLastClipCopy = nullptr;
  SceneObject* owner = polygon->owner;
  const HomogeneousVolume& v = gVolume;
  std::vector<RingVertex> ring;
  try {
    RingInOrder(polygon, ring);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  auto distance = [&](std::int16_t plane, const RingVertex& r) {
    const ModelPoint& h = VertexPoint(owner, r);
    const double w = NearClipW(owner, r);
    switch (plane) {
      case 0:
        // A constant 1 puts every vertex inside, which makes ClipRing skip the plane.
        return v.farW > 0 ? v.farW - w : 1.0;
      case 1:
        return w - v.nearW;
      case 2:
        // This is x <= xMax multiplied by w, and it keeps its sense only for a positive w. The
        // near plane therefore comes before the sides, and a firstPlane of 2 takes for granted
        // that the ring is already in front of it.
        return v.box.xMax * w - ViewTimesW(h, w, 0);
      case 3:
        return ViewTimesW(h, w, 0) - v.box.xMin * w;
      case 4:
        return v.box.yMax * w - ViewTimesW(h, w, 1);
      default:
        return ViewTimesW(h, w, 1) - v.box.yMin * w;
    }
  };
  const std::int16_t clipped = ClipRing(
      ring, firstPlane, 6, true, distance, [&](const RingVertex& a, const RingVertex& c, double t, Cut* cut) {
        const ModelPoint p = VertexPoint(owner, a), q = VertexPoint(owner, c);
        const double wa = NearClipW(owner, a), wc = NearClipW(owner, c);
        cut->point = ModelPoint{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
        cut->w = wa + t * (wc - wa);
        // A point of its own: two cuts may share x, y and z but not w.
        if (GrowClipPoints(owner, 1) != 0) return false;
        owner->clipPoints.push_back(cut->point);
        // Has to follow each push to clipPoints, because NearClipW finds the w by the point's
        // index.
        NearList(kFromClipPoints).push_back(cut->w);
        cut->vertex = RingVertex{owner->lastClipPoint(), 0, 0, kFromClipPoints, 0, 1};
        return true;
      });
  // The copy's bounds are taken from homogeneous points here and no longer fit once
  // DivideAndMapObject has mapped them.
  return ReplaceByClippedRing(polygon, clipped, ring);
}

// Maps only the entry that was transformed last; for another one it changes no points but still
// drops the w lists. Forgetting the entry afterwards keeps a second call from dividing again.
void DivideAndMapObject(SceneObject* entry) {
  if (entry == gNearEntry) {
    auto map = [](std::vector<ModelPoint>& points, const std::vector<double>& ws) {
      for (std::size_t i = 0; i < points.size(); ++i) points[i] = DivideAndMap(points[i], i < ws.size() ? ws[i] : 1.0);
    };
    map(entry->points, NearList(kFromPoints));
    map(entry->extraPoints, NearList(kFromExtraPoints));
    map(entry->clipPoints, NearList(kFromClipPoints));
  }
  // Swapping with an empty vector gives the memory back, which clear wouldn't.
  for (std::vector<double>& ws : gNearW) std::vector<double>().swap(ws);
  gNearEntry = nullptr;
}

// Uses the window matrix in gVolume, so it must run before SetHomogeneousVolume sets up another
// view. Edges already mapped are skipped, so a repeated call is harmless.
void MapCapEdges(std::int32_t firstEdge) {
  for (std::size_t i = static_cast<std::size_t>(std::max(firstEdge, 0)); i < gCapEdges.size(); ++i) {
    CapEdge& e = gCapEdges[i];
    if (!e.homogeneous) continue;
    e.start = DivideAndMap(e.start, e.startW);
    e.end = DivideAndMap(e.end, e.endW);
    e.startW = e.endW = 1;
    e.homogeneous = 0;
  }
}

std::int32_t CapEdgeCount() { return static_cast<std::int32_t>(gCapEdges.size()); }

void ClearCapEdges() { gCapEdges.clear(); }

std::int32_t PendingCapEdges() {
  std::int32_t n = 0;
  for (const CapEdge& e : gCapEdges) n += e.pending && !e.homogeneous;
  return n;
}

// Cap edges that haven't been built into a cap are lost here, so this comes after BuildHitherCap.
void FreeClipBuffers() {
  std::vector<CapEdge>().swap(gCapEdges);
  std::vector<double>().swap(gDistances);
  for (std::vector<double>& ws : gNearW) std::vector<double>().swap(ws);
  gNearEntry = nullptr;
}

namespace {

bool Near(const ModelPoint& a, const ModelPoint& b, double t) {
  return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t && std::fabs(a.z - b.z) <= t;
}

// Counts the sides crossed to the right of the point; an odd count is inside. In the square from
// (0, 0) to (2, 2), the point (1, 1) crosses only the side at x = 2. The strict comparison on one
// end counts a shared vertex once and skips level sides, so the division is never by 0.
bool InsideLoop2D(const std::vector<ModelPoint>& loop, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const ModelPoint &a = loop[i], &b = loop[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Twice the signed area: the unit square (0, 0), (1, 0), (1, 1), (0, 1) gives 2, and walked
// backwards -2.
double LoopArea2D(const std::vector<ModelPoint>& loop) {
  double sum = 0;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) sum += loop[j].x * loop[i].y - loop[i].x * loop[j].y;
  return sum;
}

}  // namespace

// holeOf gives the index of the surrounding loop for a hole and -1 for an outer loop. Each outer
// loop becomes a face followed by its holes, and all room is made first, so the filling below
// can't fail halfway.
std::int16_t LoopsToScratchObject(const std::vector<std::vector<ModelPoint>>& loops, const std::vector<int>& holeOf) {
  FreeScratchObject();
  ObjectRecord& o = gScratchObject;
  std::int32_t faces = 0, points = 0;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    faces += holeOf[i] < 0 ? 1 : 0;
    points += static_cast<std::int32_t>(loops[i].size());
  }
  const auto outlines = static_cast<std::int32_t>(loops.size());
  if (GrowObjectFaces(&o, faces) || GrowObjectOutlines(&o, outlines) || GrowObjectSegments(&o, points) ||
      GrowObjectPoints(&o, points))
    return -1;
  auto addOutline = [&](const std::vector<ModelPoint>& loop, bool clockwise, std::int32_t face) {
    const std::int32_t outline = ++o.lastOutline, first = o.lastSegment + 1;
    const auto n = static_cast<std::int32_t>(loop.size());
    // A negative area is a clockwise loop, so outer loops end up with positive area and holes with
    // negative.
    const bool reverse = (LoopArea2D(loop) < 0) != clockwise;
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t point = ++o.lastPoint;
      o.points[point] = loop[static_cast<std::size_t>(reverse ? n - 1 - k : k)];
      // The neighbours wrap round within the loop: for 4 points, the first segment has first + 3
      // before it and first + 1 after it.
      o.segments[first + k] = SegmentRecord{point, 0, -1, first + (k + n - 1) % n, first + (k + 1) % n, outline};
    }
    o.lastSegment += n;
    OutlineRecord& r = o.outlines[outline];
    r = OutlineRecord{first, 0, outline, outline, face};
    const std::int32_t head = o.faces[face].firstOutline;
    // The face's first outline stays a ring of one; a hole is linked in just before the head,
    // which is the end of the circular list.
    if (head != outline) {
      const std::int32_t tail = o.outlines[head].previous;
      o.outlines[tail].next = outline;
      r.previous = tail;
      r.next = head;
      o.outlines[head].previous = outline;
    }
  };
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (holeOf[i] >= 0) continue;
    const std::int32_t face = ++o.lastFace;
    // Names the outline that addOutline is about to take, so it must be set before the call.
    o.faces[face] = FaceRecord{o.lastOutline + 1, 0, 0};
    addOutline(loops[i], false, face);
    for (std::size_t h = 0; h < loops.size(); ++h)
      if (holeOf[h] == static_cast<int>(i)) addOutline(loops[h], true, face);
  }
  return 0;
}

std::int16_t BuildHitherCap(std::int16_t window) {
  HiddenScene* s = gScene;
  if (!s || PendingCapEdges() == 0) return 0;
  // Chain the cut edges into closed loops.
  std::vector<std::vector<ModelPoint>> loops;
  try {
    for (CapEdge& first : gCapEdges) {
      if (!first.pending || first.homogeneous) continue;
      first.pending = 0;
      std::vector<ModelPoint> loop{first.start, first.end};
      for (;;) {
        // Edges A-B, B-C, C-A collect A, B, C, A; the repeated end is dropped and three points
        // remain. Closing allows a wider gap than joining, as rounding adds up along the chain.
        if (loop.size() > 2 && Near(loop.back(), loop.front(), 0.0001)) {
          loop.pop_back();
          break;
        }
        CapEdge* found = nullptr;
        for (CapEdge& e : gCapEdges)
          if (e.pending && !e.homogeneous && Near(e.start, loop.back(), 1e-6)) {
            found = &e;
            break;
          }
        // A chain that finds no next edge ends here unclosed; with three points or more it still
        // counts as a loop, its last point joined to its first.
        if (!found) break;
        found->pending = 0;
        loop.push_back(found->end);
      }
      if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (loops.empty()) return 0;
  // A loop inside another becomes its hole.
  std::vector<int> holeOf(loops.size(), -1);
  for (std::size_t i = 0; i < loops.size(); ++i)
    for (std::size_t j = 0; j < loops.size() && holeOf[i] < 0; ++j) {
      if (i == j) continue;
      bool all = true;
      for (const ModelPoint& p : loops[i])
        if (!InsideLoop2D(loops[j], p.x, p.y)) {
          all = false;
          break;
        }
      if (all) holeOf[i] = static_cast<int>(j);
    }
  // The triangulation joins the holes by bridges that cross nothing and cuts the faces
  // into convex pieces, the polygons of the cap.
  if (LoopsToScratchObject(loops, holeOf) != 0) return -1;
  ObjectRecord* pieces = nullptr;
  const std::int16_t triangulated = TriangulateFaces(window, &gScratchObject, 1, &pieces, -1, 0, 2, 0, 7, nullptr, nullptr);
  if (triangulated != 0) return triangulated == 1 ? 1 : -1;
  const ObjectRecord& o = *pieces;
  std::int32_t index = FindSceneObject(-2);
  if (index < 0) {
    index = AllocateSceneObject();
    if (index < 0) return -1;
  }
  SceneObject* cap = s->object(index);
  // The first cap of a scene starts from a cleared entry, and later ones add to it. The count goes
  // up only on success, so after a failed first build the next one clears again.
  if (s->capBuilds == 0) {
    ClearSceneObject(cap);
    if (AllocateFaceArrays(cap, 0, -1) != 0) return -1;
    cap->faceShades[0] = FaceShade{30000, 30000, 30000, 0};
  }
  cap->key = -2;
  cap->partNumber = -1;
  // The pieces number their points from 0; the offset places them after the clip points of earlier
  // caps.
  const std::int32_t offset = static_cast<std::int32_t>(cap->clipPoints.size());
  if (GrowClipPoints(cap, o.lastPoint + 1) != 0) return -1;
  std::vector<ScenePolygon*> made;
  try {
    cap->clipPoints.insert(cap->clipPoints.end(), o.points, o.points + (o.lastPoint + 1));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Flagged as clipped copies, so UndoViewClipping frees the cap's polygons instead of looking for
  // a source to restore.
  const std::int16_t built = BuildScenePolygons(cap, o, kFromClipPoints, offset, -2, kPolyDrawable | kPolyClippedCopy, &made);
  if (built != 0) return built == 1 ? 1 : -1;
  for (ScenePolygon* p : made) {
    // Turned before the plane is computed, because the normal follows the ring order.
    if (PolygonFacing(p) != 1) ReversePolygon(p);
    p->facing = 1;
    ComputePolygonBounds(p);
    ComputePolygonPlane(p);
  }
  cap->changed = 1;
  ++s->capBuilds;
  return 0;
}

void UndoViewClipping(SceneObject* entry) {
  for (std::int32_t i = 0; i <= entry->lastPolygon; ++i) {
    ScenePolygon* p = entry->polygon(i);
    if (p->lastVertex < 0) continue;
    // Tested first because a copy may itself have been clipped again and carry a hidden flag as
    // well; it must be freed, not restored.
    if (p->flags & kPolyClippedCopy) {
      // A shadow polygon's copy leaves the ring it was linked into after its source.
      if (entry->key == kShadowEntryKey && p->previous && p->next) {
        p->previous->next = p->next;
        p->next->previous = p->previous;
        p->previous = p->next = nullptr;
      }
      FreePolygon(p);
    } else if (p->flags & kPolyHiddenByClip) {
      p->flags = static_cast<std::int16_t>(p->flags - 63);
    } else if (p->flags & kPolyOutside) {
      p->flags = static_cast<std::int16_t>(p->flags - 255);
    }
  }
  // Comes last, when the copies that name clip points are gone.
  ReleaseSpareClipPoints(entry);
}

void UndoAllViewClipping() {
  HiddenScene* s = gScene;
  if (!s) return;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    // Entries with key -1 keep their polygons as they are.
    if (e->key != -1) UndoViewClipping(e);
  }
}
