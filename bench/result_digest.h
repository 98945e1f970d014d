// The workloads of the polygon and solid Boolean benchmarks, and digests of
// their results' records, byte for byte, so that a faster road can be checked
// against the results the plain one gave (the benchmarks check at full size,
// the tests at a smaller one).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/objects.h"
#include "solids/worktables.h"

// FNV-1a over the bytes of the values fed to it.
class ResultDigest {
 public:
  template <typename T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001B3ull;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// A star of 2 x spikes corners, outer and inner radius alternating; any
// contour of {u, v} points.
template <class Contour>
Contour StarContour(double x, double y, int spikes, double outer, double inner, double turn) {
  Contour s;
  for (int k = 0; k < 2 * spikes; ++k) {
    double a = turn + k * M_PI / spikes, r = k % 2 ? inner : outer;
    s.push_back({x + r * std::cos(a), y + r * std::sin(a)});
  }
  return s;
}

// A quad of the shadow workload: a square of half-diagonal size, turned.
template <class Contour>
Contour QuadContour(double x, double y, double size, double turn) {
  Contour q;
  for (int k = 0; k < 4; ++k) {
    double a = turn + k * M_PI / 2;
    q.push_back({x + size * std::cos(a), y + size * std::sin(a)});
  }
  return q;
}

// A closed sphere of radius 10 triangulated on stacks x slices, its faces
// clockwise seen from outside. With turned, every other ring is turned by half
// a slice so that no two triangles share a plane; without, each quad's two
// triangles lie on one plane (as a triangulated globe's do).
inline void SphereMesh(double cx, double cy, double cz, bool turned, int stacks, int slices,
                       std::vector<ModelPoint>* points, std::vector<std::vector<std::int32_t>>* faces) {
  constexpr double kRadius = 10;
  points->clear();
  faces->clear();
  points->push_back({cx, cy, cz + kRadius});
  for (int i = 1; i < stacks; ++i) {
    const double polar = M_PI * i / stacks;
    for (int j = 0; j < slices; ++j) {
      const double turn = 2 * M_PI * (j + (turned ? 0.5 * (i % 2) : 0)) / slices;
      points->push_back({cx + kRadius * std::sin(polar) * std::cos(turn),
                         cy + kRadius * std::sin(polar) * std::sin(turn), cz + kRadius * std::cos(polar)});
    }
  }
  points->push_back({cx, cy, cz - kRadius});
  const auto ring = [slices](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
  const std::int32_t bottom = static_cast<std::int32_t>(points->size()) - 1;
  for (int j = 0; j < slices; ++j) {
    faces->push_back({0, ring(1, j + 1), ring(1, j)});
    for (int i = 1; i + 1 < stacks; ++i) {
      faces->push_back({ring(i, j), ring(i, j + 1), ring(i + 1, j + 1)});
      faces->push_back({ring(i, j), ring(i + 1, j + 1), ring(i + 1, j)});
    }
    faces->push_back({bottom, ring(stacks - 1, j), ring(stacks - 1, j + 1)});
  }
}

// Every node, loop and point a polygon Boolean left in the tables, and the result entry.
inline void DigestContourTables(ResultDigest* d) {
  d->Add(gContourLists[2].code);
  d->Add(gContourLists[2].firstLoop);
  d->Add(gContourLoopLast);
  for (std::int32_t l = 0; l <= gContourLoopLast; ++l) {
    const ContourLoop& c = gContourLoops[l];
    for (std::int32_t v : {c.listId, c.firstNode, c.nodeCount, c.kind, c.next}) d->Add(v);
  }
  d->Add(gContourNodeLast);
  for (std::int32_t n = 0; n <= gContourNodeLast; ++n) {
    const ContourNode& c = gContourNodes[n];
    for (std::int32_t v : {c.loop, c.point, c.previous, c.next, c.state, c.partner, c.side}) d->Add(v);
  }
  d->Add(gContourPointLast);
  for (std::int32_t p = 0; p <= gContourPointLast; ++p) {
    d->Add(gContourPoints[p].u);
    d->Add(gContourPoints[p].v);
    d->Add(gContourPoints[p].w);
  }
}

// Every record of an object, in order: what a project file holds of its shape.
inline void DigestObjectRecords(const ObjectRecord& o, ResultDigest* d) {
  d->Add(o.lastPoint);
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    d->Add(o.points[p].x);
    d->Add(o.points[p].y);
    d->Add(o.points[p].z);
  }
  d->Add(o.lastSegment);
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& g = o.segments[s];
    for (std::int32_t v : {g.startPoint, g.mate, g.previous, g.next, g.outline}) d->Add(v);
  }
  d->Add(o.lastOutline);
  for (std::int32_t k = 0; k <= o.lastOutline; ++k) {
    const OutlineRecord& r = o.outlines[k];
    for (std::int32_t v : {r.firstSegment, r.face, r.previous, r.next}) d->Add(v);
  }
  d->Add(o.lastFace);
  for (std::int32_t f = 0; f <= o.lastFace; ++f) d->Add(o.faces[f].firstOutline);
}
