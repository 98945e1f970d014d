// Hidden Line and Surface Render of an 80,000-face terrain (bench/display_scene.h).
// Timed: Hidden Line drawn with the recompute flag while the scene is kept, and Surface
// Render after a view turn (compose, painter's sort, paint); the first compose is
// reported as a counter. Baselines in the same run, on every 64th row scaled by 64:
// each edge's midpoint tested against every depth-list polygon (outline and plane
// side), and every pair of depth-list polygons through the sort's first three tests.
// The "vs baseline" counters are the baselines' times over ours (goals: 10 and 5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/display_scene.h"
#include "display/compose.h"
#include "display/depthsort.h"
#include "display/hiddenlines.h"
#include "display/modes.h"
#include "toolbox/windows.h"

namespace {

using Clock = std::chrono::steady_clock;
using displaybench::kSlot;

struct Fixture {
  double firstCompose = 0;
  Fixture() {
    WindowRecord& w = displaybench::OpenTerrainWindow();
    SetPort(w.window);
    w.displayMode = kDisplayHiddenLine;
    const auto t0 = Clock::now();
    ComposeHiddenScene(kSlot);
    firstCompose = std::chrono::duration<double>(Clock::now() - t0).count();
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

// Every 64th edge's midpoint against every polygon of the list, times 64.
double HiddenLineBaseline() {
  HiddenScene* s = gWindowRecords[kSlot].sceneState;
  MakeSceneCurrent(kSlot);
  SetHiddenLineTolerance(kSlot);
  std::vector<ScenePolygon*> list;
  for (ScenePolygon* p = s->head->next; p != s->tail; p = p->next) list.push_back(p);
  const auto t0 = Clock::now();
  std::int64_t hidden = 0, row = 0;
  for (ScenePolygon* p : list)
    for (std::int16_t i = 0; i <= p->lastVertex; ++i, ++row) {
      if (row % 64) continue;
      const RingVertex& v = p->ring[static_cast<std::size_t>(i)];
      const ModelPoint a = VertexPoint(p->owner, p->ring[static_cast<std::size_t>(v.previous)]);
      const ModelPoint b = VertexPoint(p->owner, v);
      const ModelPoint m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
      for (ScenePolygon* q : list) {
        if (q == p) continue;
        if (PointInPolygonOutline(q, m) != 0 && SideOfPolygonPlane(VertexPoint(q, 0), VertexPoint(q, 1), q->plane, m) > 0)
          ++hidden;
      }
    }
  benchmark::DoNotOptimize(hidden);
  return std::chrono::duration<double>(Clock::now() - t0).count() * 64;
}

// Every 64th polygon against every polygon through tests 1 to 3, times 64.
double SurfaceBaseline() {
  HiddenScene* s = gWindowRecords[kSlot].sceneState;
  std::vector<ScenePolygon*> list;
  for (ScenePolygon* p = s->head->next; p != s->tail; p = p->next) list.push_back(p);
  auto value = [](const FacePlane& f, const ModelPoint& v) { return f.a * v.x + f.b * v.y + f.c * v.z + f.d; };
  const auto t0 = Clock::now();
  std::int64_t conflicts = 0;
  for (std::size_t i = 0; i < list.size(); i += 64) {
    const ScenePolygon* p = list[i];
    for (const ScenePolygon* q : list) {
      if (q == p) continue;
      const double* a = p->bounds;
      const double* b = q->bounds;
      if (a[5] <= b[4] || a[2] + 0.0001 < b[0] || b[2] + 0.0001 < a[0] || a[3] + 0.0001 < b[1] || b[3] + 0.0001 < a[1])
        continue;
      bool behind = true, front = true;
      for (std::int16_t k = 0; k <= p->lastVertex; ++k) behind &= value(q->plane, VertexPoint(p, k)) >= -0.0001;
      if (behind) continue;
      for (std::int16_t k = 0; k <= q->lastVertex; ++k) front &= value(p->plane, VertexPoint(q, k)) <= 0.0001;
      if (!front) ++conflicts;
    }
  }
  benchmark::DoNotOptimize(conflicts);
  return std::chrono::duration<double>(Clock::now() - t0).count() * 64;
}

void BM_HiddenLine(benchmark::State& state) {
  Fixture& f = TheFixture();
  WindowRecord& w = gWindowRecords[kSlot];
  w.displayMode = kDisplayHiddenLine;
  ComposeHiddenScene(kSlot);
  const double baseline = HiddenLineBaseline();
  double ours = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    gWindowRecords[kSlot].recomputeDisplay = 1;
    gWindowRecords[kSlot].displayMode = kDisplayHiddenLine;
    ComposeHiddenScene(kSlot);
    DrawHiddenDisplay(kSlot);
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
    ++runs;
  }
  state.counters["first compose s"] = f.firstCompose;
  state.counters["baseline s"] = baseline;
  state.counters["vs baseline"] = runs ? baseline / (ours / runs) : 0;
}

void BM_SurfaceRenderAfterTurn(benchmark::State& state) {
  TheFixture();
  WindowRecord& w = gWindowRecords[kSlot];
  w.displayMode = kDisplaySurfaceRender;
  ComposeHiddenScene(kSlot);
  const double baseline = SurfaceBaseline();
  double ours = 0;
  std::int64_t runs = 0;
  double turn = 0.5;
  for (auto _ : state) {
    WindowRecord& win = gWindowRecords[kSlot];
    turn = turn > 0.5 ? 0.5 : 0.52;
    win.viewAngles[2] = turn;
    BuildViewMatrices(&win);
    const auto t0 = Clock::now();
    win.displayMode = kDisplaySurfaceRender;
    ComposeHiddenScene(kSlot);
    DrawHiddenDisplay(kSlot);
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
    ++runs;
  }
  state.counters["baseline s"] = baseline;
  state.counters["vs baseline"] = runs ? baseline / (ours / runs) : 0;
}

BENCHMARK(BM_HiddenLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SurfaceRenderAfterTurn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
