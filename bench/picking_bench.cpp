// Picking under the cursor in a 1024 x 768 axonometric window: 1,000 clicks from a
// fixed seed, half of them on edges, against (a) 250 meshes of 10 x 10 quads at random
// places (100,000 segments) and (b) one height field of 159 x 159 points, z = 0.1 sin 6x
// cos 6y (99,856 segments). PickSegmentHit and PickPointHit (aperture 5) are compared
// in the same run with a plain scan of every projected segment (or point) for the
// nearest within 5 pixels; "vs scan" is the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/picking_scenes.h"
#include "input/picking.h"
#include "model/arrays.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/projection.h"
#include "model/windows.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace {

using namespace picking_scenes;

std::int32_t PickSegment(const Scene& scene, const Click& c) {
  std::int32_t object, face, outline, segment;
  PickSegmentHit(scene.slot, c.h, c.v, kAperture, &object, &face, &outline, &segment, -1, -1, 0, nullptr);
  return segment;
}

std::int32_t PickPoint(const Scene& scene, const Click& c) {
  std::int32_t object, point;
  PickPointHit(scene.slot, c.h, c.v, kAperture, &object, &point, -1, nullptr);
  return point;
}

// Seconds for all clicks of the scene through one test.
double Seconds(const Scene& scene, std::int32_t (*test)(const Scene&, const Click&)) {
  std::int64_t sum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const Click& c : scene.clicks) sum += test(scene, c);
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(benchmark::State& state, Scene& scene, std::int32_t (*test)(const Scene&, const Click&),
         std::int32_t (*scan)(const Scene&, const Click&)) {
  double mine = 0;
  for (auto _ : state) mine += Seconds(scene, test);
  const double baseline = Seconds(scene, scan);
  state.counters["segments"] = scene.segments;
  state.counters["vs scan"] = mine / static_cast<double>(state.iterations()) / baseline;
}

void BM_SegmentHitMeshes(benchmark::State& state) { Run(state, Meshes(), PickSegment, ScanSegments); }
void BM_SegmentHitHeightField(benchmark::State& state) { Run(state, HeightField(), PickSegment, ScanSegments); }
void BM_PointHitMeshes(benchmark::State& state) { Run(state, Meshes(), PickPoint, ScanPoints); }
void BM_PointHitHeightField(benchmark::State& state) { Run(state, HeightField(), PickPoint, ScanPoints); }
void BM_ScanSegmentsMeshes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Seconds(Meshes(), ScanSegments));
}
void BM_ScanSegmentsHeightField(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Seconds(HeightField(), ScanSegments));
}

BENCHMARK(BM_SegmentHitMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSegmentsMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointHitMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentHitHeightField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSegmentsHeightField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointHitHeightField)->Unit(benchmark::kMillisecond);

}  // namespace
