// Object snapping and the rubber-band preview on the picking benchmark's scenes and
// cursor positions. SnapToObjects in modes 1 (vertex), 4 (on edge) and 6 (intersection,
// Extended Intersections on) is compared in the same run with the plain scan of every
// projected point or segment; one erase and draw of a 30,000-entry preview (15,000
// edges of the height field) with DrawDynamicPreview is compared with the same lines
// drawn by MoveTo and LineTo. "vs scan" and "vs lines" are the ratios of their times.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/picking_scenes.h"
#include "input/preview.h"
#include "input/snapping.h"
#include "model/snapsettings.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "views/drawhelpers.h"

namespace {

using namespace picking_scenes;

constexpr int kPreviewEdges = 15000;

template <class F>
double Seconds(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The snaps of every cursor position of the scene in the mode.
double SnapAll(Scene& scene, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[scene.slot];
  w.objectSnap = mode;
  ObjectSnapTolerance(w) = kAperture;
  ShowSnapPreview(w) = 0;
  ExtendedIntersections(w) = mode == 6 ? 1 : 0;
  SetPort(w.window);
  Point origin{0, 0};
  LocalToGlobal(&origin);
  std::int64_t sum = 0;
  const double t = Seconds([&] {
    for (const Click& c : scene.clicks) {
      ModelPoint view{}, world{};
      WindowToViewPoint(scene.slot, c.h, c.v, &view);
      const ModelPoint anchor{0, 0, 0};
      SnapToObjects(scene.slot, c.h + origin.h, c.v + origin.v, &view, &world, &anchor);
      sum += gCurrentSnap.entity;
    }
  });
  benchmark::DoNotOptimize(sum);
  return t;
}

double ScanAll(Scene& scene, std::int32_t (*scan)(const Scene&, const Click&)) {
  std::int64_t sum = 0;
  const double t = Seconds([&] {
    for (const Click& c : scene.clicks) sum += scan(scene, c);
  });
  benchmark::DoNotOptimize(sum);
  return t;
}

void RunSnap(benchmark::State& state, Scene& scene, std::int16_t mode,
             std::int32_t (*scan)(const Scene&, const Click&)) {
  double mine = 0;
  for (auto _ : state) mine += SnapAll(scene, mode);
  state.counters["vs scan"] = mine / static_cast<double>(state.iterations()) / ScanAll(scene, scan);
}

void BM_SnapVertexMeshes(benchmark::State& state) { RunSnap(state, Meshes(), 1, ScanPoints); }
void BM_SnapOnEdgeMeshes(benchmark::State& state) { RunSnap(state, Meshes(), 4, ScanSegments); }
void BM_SnapIntersectionMeshes(benchmark::State& state) { RunSnap(state, Meshes(), 6, ScanSegments); }
void BM_SnapVertexHeightField(benchmark::State& state) { RunSnap(state, HeightField(), 1, ScanPoints); }
void BM_SnapOnEdgeHeightField(benchmark::State& state) { RunSnap(state, HeightField(), 4, ScanSegments); }
void BM_SnapIntersectionHeightField(benchmark::State& state) { RunSnap(state, HeightField(), 6, ScanSegments); }

// The first 15,000 edges of the height field as move and line entries.
void FillPreview(Scene& scene) {
  WindowRecord& w = gWindowRecords[scene.slot];
  EndDynamicPreview(scene.slot);
  BeginDynamicPreview(scene.slot, 2 * kPreviewEdges, 0);
  PreviewBuffer& b = w.dragPreview;
  const ObjectRecord& o = w.project.objects[0];
  std::int32_t k = 0;
  for (std::int32_t s = 0; s <= o.lastSegment && k < 2 * kPreviewEdges; ++s) {
    const std::int32_t next = o.segments[s].next;
    b.worldPoints[k] = o.points[o.segments[s].startPoint];
    b.worldPoints[k + 1] = o.points[o.segments[next].startPoint];
    b.segmentStarts[k] = static_cast<std::int16_t>(k), b.segmentEnds[k] = 0;
    b.segmentStarts[k + 1] = static_cast<std::int16_t>(k + 1), b.segmentEnds[k + 1] = 1;
    k += 2;
  }
  *b.lastPoint = static_cast<std::int16_t>(k - 1);
  *b.lastSegment = static_cast<std::int16_t>(k - 1);
}

void BM_PreviewEraseAndDraw(benchmark::State& state) {
  Scene& scene = HeightField();
  FillPreview(scene);
  PreviewBuffer& b = gWindowRecords[scene.slot].dragPreview;
  *b.active = 1;
  DrawDynamicPreview(scene.slot, 0, 2);
  double mine = 0;
  for (auto _ : state) {
    mine += Seconds([&] {
      *b.active = 0;
      DrawDynamicPreview(scene.slot, 0, 2);
      *b.active = 1;
      DrawDynamicPreview(scene.slot, 0, 2);
    });
  }
  // The same lines twice with MoveTo and LineTo in the pen mode of the preview.
  SetPort(gWindowRecords[scene.slot].window);
  const double lines = Seconds([&] {
    for (int pass = 0; pass < 2; ++pass) {
      PenMode(2);
      for (std::int32_t i = 0; i + 1 <= *b.lastPoint; i += 2) {
        HookMoveTo(b.screenPoints[2 * i], b.screenPoints[2 * i + 1]);
        HookLineTo(b.screenPoints[2 * i + 2], b.screenPoints[2 * i + 3]);
      }
      PenNormal();
    }
  });
  state.counters["entries"] = *b.lastSegment + 1;
  state.counters["vs lines"] = mine / static_cast<double>(state.iterations()) / lines;
}

BENCHMARK(BM_SnapVertexMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapOnEdgeMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapIntersectionMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapVertexHeightField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapOnEdgeHeightField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapIntersectionHeightField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewEraseAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
