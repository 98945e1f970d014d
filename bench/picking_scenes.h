// The scenes of the picking benchmark, shared with the snapping benchmark: in a
// 1024 x 768 axonometric window (slot 2), (a) 250 meshes of 10 x 10 quads at random
// places and (b) one height field of 159 x 159 points, each with 1,000 cursor positions
// from a fixed seed, half of them on edges; and the plain scans for the nearest segment
// or point within 5 pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_window.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace picking_scenes {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kClicks = 1000;
constexpr std::int16_t kAperture = 5;

// A grid of (columns + 1) x (rows + 1) points as quads with their mates; z from the
// height function.
template <class Height>
inline void AddGrid(std::int16_t slot, int columns, int rows, double x0, double y0, double step, Height height) {
  GrowObjectArray(slot, 1);
  WindowRecord& w = gWindowRecords[slot];
  const std::int32_t index = ++*w.project.lastObject;
  const int points = (columns + 1) * (rows + 1), faces = columns * rows;
  ReserveNewObjectArrays(slot, index, faces, faces, 4 * faces, points);
  ObjectRecord& o = w.project.objects[index];
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= columns; ++i) {
      const double x = x0 + i * step, y = y0 + j * step;
      o.points[j * (columns + 1) + i] = {x, y, height(x, y)};
    }
  o.lastPoint = points - 1;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const int p = j * (columns + 1) + i;
      const std::int32_t corners[4] = {p, p + columns + 1, p + columns + 2, p + 1};
      const std::int32_t face = ++o.lastFace, outline = ++o.lastOutline, first = o.lastSegment + 1;
      o.faces[face] = {outline, 0, 0};
      o.outlines[outline] = {first, 0, outline, outline, face};
      for (int k = 0; k < 4; ++k)
        o.segments[first + k] = {corners[k], 0, -1, first + (k + 3) % 4, first + (k + 1) % 4, outline};
      o.lastSegment += 4;
    }
  auto segmentOf = [columns](int i, int j, int k) { return 4 * (j * columns + i) + k; };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      if (i + 1 < columns) {
        o.segments[segmentOf(i, j, 2)].mate = segmentOf(i + 1, j, 0);
        o.segments[segmentOf(i + 1, j, 0)].mate = segmentOf(i, j, 2);
      }
      if (j + 1 < rows) {
        o.segments[segmentOf(i, j, 1)].mate = segmentOf(i, j + 1, 3);
        o.segments[segmentOf(i, j + 1, 3)].mate = segmentOf(i, j, 1);
      }
    }
}

struct Click {
  std::int32_t h, v;
};

// A scene in its own window slot, projected, with its clicks.
struct Scene {
  std::int16_t slot;
  std::vector<Click> clicks;
  std::int32_t segments = 0;

  // Half the clicks on a random edge (a random place along it), half anywhere.
  void MakeClicks(std::uint32_t seed) {
    WindowRecord& w = gWindowRecords[slot];
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::int32_t last = *w.project.lastObject;
    for (int k = 0; k < kClicks; ++k) {
      if (k % 2) {
        clicks.push_back({static_cast<std::int32_t>(unit(random) * kWidth),
                          static_cast<std::int32_t>(unit(random) * kHeight)});
        continue;
      }
      const std::int32_t o = std::min<std::int32_t>(last, static_cast<std::int32_t>(unit(random) * (last + 1)));
      const ObjectRecord& r = w.project.objects[o];
      const std::int32_t s =
          std::min<std::int32_t>(r.lastSegment, static_cast<std::int32_t>(unit(random) * (r.lastSegment + 1)));
      const std::int32_t* p = w.projections[o].points;
      const std::int32_t a = r.segments[s].startPoint, b = r.segments[r.segments[s].next].startPoint;
      const double t = unit(random);
      clicks.push_back({static_cast<std::int32_t>(std::lround(p[2 * a] + t * (p[2 * b] - p[2 * a]))),
                        static_cast<std::int32_t>(std::lround(p[2 * a + 1] + t * (p[2 * b + 1] - p[2 * a + 1])))});
    }
  }

  void Project(double viewRect[4]) {
    WindowRecord& w = gWindowRecords[slot];
    std::memcpy(w.viewRect, viewRect, 4 * sizeof(double));
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    for (std::int32_t o = 0; o <= *w.project.lastObject; ++o) {
      ReprojectAndDrawObject(slot, o, 0);
      segments += w.project.objects[o].lastSegment + 1;
    }
  }
};

// The two scenes take turns in one window (slot 2): the one asked for is built when the
// other is in the window. The benchmarks run each scene's measures together.
enum class Kind { kNone, kMeshes, kHeightField };

inline Scene& Use(Kind kind) {
  static Scene scene{2, {}, 0};
  static Kind current = Kind::kNone;
  if (current == kind) return scene;
  if (current == Kind::kNone) OpenBenchWindow("kelvQ_PickingBench", 1280, 1024, 2, kWidth, kHeight);
  DeleteAllObjects(2, 0);
  *gWindowRecords[2].project.lastObject = -1;
  scene.clicks.clear();
  scene.segments = 0;
  if (kind == Kind::kMeshes) {
    std::mt19937 random(46);
    std::uniform_real_distribution<double> place(-600, 250);
    for (int m = 0; m < 250; ++m) {
      const double x0 = place(random), y0 = place(random), z0 = place(random) * 0.3;
      AddGrid(2, 10, 10, x0, y0, 36, [z0](double, double) { return z0; });
    }
    double rect[4] = {-760, -570, 760, 570};
    scene.Project(rect);
    scene.MakeClicks(1046);
  } else {
    const double step = 1.0 / 158;
    AddGrid(2, 158, 158, 0, 0, step, [](double x, double y) { return 0.1 * std::sin(6 * x) * std::cos(6 * y); });
    double rect[4] = {-0.9, -0.7, 0.9, 0.65};
    scene.Project(rect);
    scene.MakeClicks(2046);
  }
  current = kind;
  return scene;
}

inline Scene& Meshes() { return Use(Kind::kMeshes); }
inline Scene& HeightField() { return Use(Kind::kHeightField); }

// The plain scan: every segment of every object against the click, nearest within 5.
inline std::int32_t ScanSegments(const Scene& scene, const Click& c) {
  const WindowRecord& w = gWindowRecords[scene.slot];
  double best = kAperture;
  std::int32_t found = -1;
  for (std::int32_t o = *w.project.lastObject; o >= 0; --o) {
    const ObjectRecord& r = w.project.objects[o];
    const std::int32_t* p = w.projections[o].points;
    for (std::int32_t s = 0; s <= r.lastSegment; ++s) {
      const std::int32_t next = r.segments[s].next;
      if (next < 0) continue;
      const std::int32_t a = r.segments[s].startPoint, b = r.segments[next].startPoint;
      double fx, fy, d;
      if (ProjectPointOnSegment2D(c.h, c.v, p[2 * a], p[2 * a + 1], p[2 * b], p[2 * b + 1], kAperture, &fx, &fy, &d) &&
          d < best) {
        best = d;
        found = s;
      }
    }
  }
  return found;
}

inline std::int32_t ScanPoints(const Scene& scene, const Click& c) {
  const WindowRecord& w = gWindowRecords[scene.slot];
  std::int32_t limit = kAperture, found = -1;
  for (std::int32_t o = *w.project.lastObject; o >= 0; --o) {
    const ProjectionRecord& r = w.projections[o];
    for (std::int32_t k = 0; k <= r.lastPoint; ++k) {
      const std::int32_t dx = std::abs(r.points[2 * k] - c.h), dy = std::abs(r.points[2 * k + 1] - c.v);
      if (dx < limit && dy < limit) {
        limit = std::max(dx, dy);
        found = k;
      }
    }
  }
  return found;
}

}  // namespace picking_scenes
