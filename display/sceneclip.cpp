#include "display/sceneclip.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "display/scenememory.h"

CrossingRecord gCrossings[kMaxCrossings];
std::int16_t gLastCrossing = -1;
std::uint8_t gRecordCapEdges = 0;
ScenePolygon* gLastClipCopy = nullptr;

namespace {

struct CapEdge {
  ModelPoint start, end;
  std::uint8_t pending;
};

std::vector<CapEdge> gCapEdges;
std::vector<double> gDistances;

ModelPoint PointOf(SceneObject* owner, const RingVertex& v) { return VertexPoint(owner, v); }

}  // namespace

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

std::int16_t ClipPolygonToViewBox(ScenePolygon* polygon, const ClipBox& box, double nearZ, double farZ,
                                  std::int16_t firstPlane, std::int16_t endPlane) {
  gLastClipCopy = nullptr;
  const double* b = polygon->bounds;
  const double yLow = -b[3], yHigh = -b[1];
  if (b[0] >= box.xMin && b[2] <= box.xMax && yLow >= box.yMin && yHigh <= box.yMax &&
      (firstPlane >= 2 || (b[5] <= nearZ && b[4] >= farZ)))
    return 0;
  const bool outside = b[2] < box.xMin || b[0] > box.xMax || yHigh < box.yMin || yLow > box.yMax;
  if (outside && (firstPlane > 1 || b[5] <= farZ || b[4] >= nearZ)) {
    polygon->flags = static_cast<std::int16_t>(polygon->flags + 255);
    return 0;
  }
  SceneObject* owner = polygon->owner;
  std::vector<RingVertex> ring, next;
  RingInOrder(polygon, ring);
  bool clipped = false, discarded = false;
  for (std::int16_t plane = firstPlane; plane < endPlane && !discarded; ++plane) {
    const std::size_t n = ring.size();
    try {
      gDistances.resize(n + 21);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    bool anyInside = false, anyOutside = false;
    for (std::size_t i = 0; i < n; ++i) {
      const double d = ClipPlaneDistance(plane, PointOf(owner, ring[i]), box, nearZ, farZ);
      gDistances[i] = d;
      if (d > 0) anyInside = true;
      if (d < 0) anyOutside = true;
    }
    if (!anyInside) {
      discarded = true;
      break;
    }
    if (!anyOutside) continue;
    std::size_t s = 0;
    while (gDistances[s] <= 0) ++s;
    // Walk from s: inside vertices are kept; the first run outside is replaced by the
    // cut; past the second crossing the ring is kept as it is.
    next.clear();
    int crossings = 0;
    ModelPoint exitPoint{}, entryPoint{};
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (s + k) % n, j = (i + 1) % n;
      const double da = gDistances[i], db = gDistances[j];
      if (crossings != 1) next.push_back(ring[i]);
      if (crossings >= 2 || (da < 0) == (db < 0)) continue;
      const ModelPoint a = PointOf(owner, ring[i]), c = PointOf(owner, ring[j]);
      const double t = da / (da - db);
      const ModelPoint x{a.x + t * (c.x - a.x), a.y + t * (c.y - a.y), a.z + t * (c.z - a.z)};
      const std::int32_t index = AddClipPoint(owner, x);
      if (index < 0) return -1;
      next.push_back({index, 0, 0, kFromClipPoints, ring[j].edge, 1});
      if (crossings == 0)
        exitPoint = x;
      else
        entryPoint = x;
      ++crossings;
    }
    if (crossings < 2) continue;
    if (plane == 1 && gRecordCapEdges) {
      try {
        gCapEdges.push_back({entryPoint, exitPoint, 1});
      } catch (const std::bad_alloc&) {
        return -1;
      }
    }
    ring.swap(next);
    clipped = true;
  }
  if (discarded) {
    polygon->flags = static_cast<std::int16_t>(polygon->flags + 255);
    return 0;
  }
  if (!clipped) return 0;
  ScenePolygon* copy = DuplicatePolygon(owner, polygon);
  if (!copy) return -1;
  try {
    SetRingFromOrder(copy, ring);
  } catch (const std::bad_alloc&) {
    FreePolygon(copy);
    return -1;
  }
  copy->flags = static_cast<std::int16_t>(copy->flags + kPolyClippedCopy);
  polygon->flags = static_cast<std::int16_t>(polygon->flags + 63);
  ComputePolygonBounds(copy);
  gLastClipCopy = copy;
  return 1;
}

void ClearCapEdges() { gCapEdges.clear(); }

std::int32_t PendingCapEdges() {
  std::int32_t n = 0;
  for (const CapEdge& e : gCapEdges) n += e.pending;
  return n;
}

void FreeClipBuffers() {
  std::vector<CapEdge>().swap(gCapEdges);
  std::vector<double>().swap(gDistances);
}

namespace {

bool Near(const ModelPoint& a, const ModelPoint& b, double t) {
  return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t && std::fabs(a.z - b.z) <= t;
}

bool InsideLoop2D(const std::vector<ModelPoint>& loop, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
    const ModelPoint &a = loop[i], &b = loop[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

}  // namespace

std::int16_t BuildHitherCap(std::int16_t) {
  HiddenScene* s = gScene;
  if (!s || PendingCapEdges() == 0) return 0;
  // Chain the cut edges into closed loops.
  std::vector<std::vector<ModelPoint>> loops;
  try {
    for (CapEdge& first : gCapEdges) {
      if (!first.pending) continue;
      first.pending = 0;
      std::vector<ModelPoint> loop{first.start, first.end};
      for (;;) {
        if (loop.size() > 2 && Near(loop.back(), loop.front(), 0.0001)) {
          loop.pop_back();
          break;
        }
        CapEdge* found = nullptr;
        for (CapEdge& e : gCapEdges)
          if (e.pending && Near(e.start, loop.back(), 1e-6)) {
            found = &e;
            break;
          }
        if (!found) break;
        found->pending = 0;
        loop.push_back(found->end);
      }
      if (loop.size() >= 3) loops.push_back(std::move(loop));
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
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
  std::int32_t index = FindSceneObject(-2);
  if (index < 0) {
    index = AllocateSceneObject();
    if (index < 0) return -1;
  }
  SceneObject* cap = s->object(index);
  if (s->capBuilds == 0) {
    ClearSceneObject(cap);
    if (AllocateFaceArrays(cap, 0, -1) != 0) return -1;
    cap->faceShades[0] = FaceShade{30000, 30000, 30000, 0};
  }
  cap->key = -2;
  cap->partNumber = -1;
  try {
    for (std::size_t i = 0; i < loops.size(); ++i) {
      if (holeOf[i] >= 0) continue;
      std::vector<RingVertex> ring;
      auto append = [&](const ModelPoint& p, std::int8_t edge) {
        cap->clipPoints.push_back(p);
        ring.push_back({static_cast<std::int32_t>(cap->clipPoints.size()) - 1, 0, 0, kFromClipPoints, edge, 1});
      };
      for (const ModelPoint& p : loops[i]) append(p, 1);
      // Holes join the outline by a bridge from their rightmost point to the nearest
      // point of the outline; the bridge is no edge of the cap.
      for (std::size_t h = 0; h < loops.size(); ++h) {
        if (holeOf[h] != static_cast<int>(i)) continue;
        const std::vector<ModelPoint>& hole = loops[h];
        std::size_t right = 0;
        for (std::size_t k = 1; k < hole.size(); ++k)
          if (hole[k].x > hole[right].x) right = k;
        std::size_t nearest = 0;
        double best = 1e300;
        for (std::size_t k = 0; k < ring.size(); ++k) {
          const ModelPoint q = PointOf(cap, ring[k]);
          const double d = (q.x - hole[right].x) * (q.x - hole[right].x) + (q.y - hole[right].y) * (q.y - hole[right].y);
          if (d < best) best = d, nearest = k;
        }
        std::vector<RingVertex> tail(ring.begin() + static_cast<std::ptrdiff_t>(nearest) + 1, ring.end());
        const RingVertex bridgeEnd = ring[nearest];
        ring.resize(nearest + 1);
        // The hole runs the other way round from the outline.
        for (std::size_t k = 0; k <= hole.size(); ++k) {
          const std::size_t at = (right + hole.size() - k % hole.size()) % hole.size();
          append(hole[at], k == 0 ? 0 : 1);
        }
        ring.push_back({bridgeEnd.point, 0, 0, bridgeEnd.source, 0, 1});
        ring.insert(ring.end(), tail.begin(), tail.end());
      }
      ScenePolygon* p = NewPolygonSlot(cap);
      if (!p) return -1;
      SetRingFromOrder(p, ring);
      p->face = -2;
      p->faceSlot = 0;
      p->flags = kPolyDrawable | kPolyClippedCopy;
      if (PolygonFacing(p) != 1) ReversePolygon(p);
      p->facing = 1;
      ComputePolygonBounds(p);
      ComputePolygonPlane(p);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  cap->changed = 1;
  ++s->capBuilds;
  return 0;
}

void UndoViewClipping(SceneObject* entry) {
  for (std::int32_t i = 0; i <= entry->lastPolygon; ++i) {
    ScenePolygon* p = entry->polygon(i);
    if (p->lastVertex < 0) continue;
    if (p->flags & kPolyClippedCopy) {
      FreePolygon(p);
    } else if (p->flags & kPolyHiddenByClip) {
      p->flags = static_cast<std::int16_t>(p->flags - 63);
    } else if (p->flags & kPolyOutside) {
      p->flags = static_cast<std::int16_t>(p->flags - 255);
    }
  }
  ReleaseSpareClipPoints(entry);
}

void UndoAllViewClipping() {
  HiddenScene* s = gScene;
  if (!s) return;
  for (std::int32_t i = 0; i <= s->lastObject; ++i) {
    SceneObject* e = s->object(i);
    if (e->key != -1) UndoViewClipping(e);
  }
}
