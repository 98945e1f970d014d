// One drag step of a control point of a closed Cubic of 2,000 control points whose
// polyline holds about 50,000 points (the affected section buffered, re-evaluated and
// spliced back with its screen points) against the full evaluation of the same curve
// in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/bench_window.h"
#include "model/cmesh.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/quickcurves.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kSlot = 2;
constexpr int kControlPoints = 2000;
constexpr double kRadius = 1000;

// A wavy ring of control points and the interval that gives about 50,000 points.
void LoadRing() {
  gCurveControlPoints.last = -1;
  GrowCurveControlPoints(-1, kControlPoints + 2);
  for (int i = 0; i < kControlPoints; ++i) {
    const double a = i * 6.283185307179586 / kControlPoints;
    const double r = kRadius + (i % 2 ? 0.3 : -0.3);
    gCurveControlPoints[++gCurveControlPoints.last] = {r * std::cos(a), r * std::sin(a), 0};
  }
  gCurveSmoothInterval[2] = 6.283185307179586 * kRadius / 50000;
}

void DragStepAgainstFullEvaluation(benchmark::State& state) {
  WindowRecord& w = OpenBenchWindow("quickcurve_bench", 1024, 768, kSlot, 800, 600);
  w.viewRect[0] = w.viewRect[1] = -1200;
  w.viewRect[2] = w.viewRect[3] = 1200;
  UpdateViewScale(&w);
  BuildViewMatrices(&w);
  LoadRing();
  SetUpQuickCurveControls(false, nullptr, 0, true, 6, 2);
  EvaluateQuickCurve(kSlot, true, 2, 6);
  EnsureEditArrays(gCurveControlPoints.last + 1, gCurvePolyline.last + 1);
  GrowCurveScreenPoints(-1, gCurvePolyline.last + 1);
  for (std::int32_t i = 0; i <= gCurvePolyline.last; ++i) {
    Point p{};
    WorldToWindowPoint(kSlot, &gCurvePolyline[i], &p);
    gCurveScreenPoints[i] = {p.h, p.v};
  }
  gCurveScreenPoints.last = gCurvePolyline.last;
  const std::int32_t points = gCurvePolyline.last + 1;

  using Clock = std::chrono::steady_clock;
  double stepSeconds = 0, fullSeconds = 0;
  int k = 0;
  const std::int32_t index = 700;
  const ModelPoint start = gCurveControlPoints[index];
  for (auto _ : state) {
    // The drag step: the point moved a little further each time.
    ++k;
    auto t0 = Clock::now();
    std::int32_t first = 0, last = 0;
    CopyAffectedCurveSection(kSlot, 6, 0, true, index, &first, &last);
    gCurveControlPoints[index] = {start.x + (k % 7) * 1.5, start.y - (k % 5) * 2.5, 0};
    EvaluateCurveSections(kSlot, true, 2, 6, first, last);
    SpliceCurveSection(kSlot, 6, first, last);
    const double step = std::chrono::duration<double>(Clock::now() - t0).count();
    // The whole curve evaluated afresh.
    t0 = Clock::now();
    EvaluateQuickCurve(kSlot, true, 2, 6);
    const double full = std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(gCurvePolyline.items);
    // The editor projects a fresh curve when it draws it; here the positions only need to count.
    GrowCurveScreenPoints(-1, gCurvePolyline.last + 1);
    gCurveScreenPoints.last = gCurvePolyline.last;
    stepSeconds += step;
    fullSeconds += full;
    state.SetIterationTime(step);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["polyline points"] = points;
  state.counters["step ms"] = stepSeconds / n * 1e3;
  state.counters["full ms"] = fullSeconds / n * 1e3;
  state.counters["step / full"] = stepSeconds / fullSeconds;
  FreeEditArrays();
  FreeCurveKnots();
}
BENCHMARK(DragStepAgainstFullEvaluation)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
