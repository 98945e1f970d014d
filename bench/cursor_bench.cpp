// Following the cursor: 10,000 TrackCursorPoint moves with the extended cursor on
// (lines across the view) in a 1600 x 1000 window, snapping off, against drawing the
// same six exclusive-or lines (the old cross erased, the new one drawn) straight with
// MoveToEx and LineTo for the same projected points, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_window.h"
#include "input/snapping.h"
#include "input/toolinput.h"
#include "model/colors.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "views/extcursor.h"
#include "views/planepoint.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kSlot = 2;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kMoves = 10000;

struct Scene {
  Scene() {
    WindowRecord& w = OpenBenchWindow("kelvQ_CursorBench", 1700, 1100, kSlot, kWidth, kHeight);
    double r[4] = {-800, -500, 800, 500};
    std::memcpy(w.viewRect, r, sizeof r);
    w.gridSnap = 0;
    w.directionSnap = 0;
    w.objectSnap = 0;
    BuildViewMatrices(&w);
    gCurrentWindow = kSlot;
    SetPort(w.window);
    Point origin{0, 0};
    LocalToGlobal(&origin);
    // A diagonal sweep and back, a new pixel every move.
    for (int i = 0; i < kMoves; ++i) {
      const int step = i % 1400;
      positions.push_back(Point{origin.h + 100 + step, origin.v + 100 + (step * 800) / 1400});
    }
    gExtendedCursorFlags = 1;
    AttachExtendedCursor(kSlot);
    // The line sets of the same points, for the baseline.
    for (const Point& p : positions) {
      ModelPoint view{}, world{};
      WindowToViewPoint(kSlot, p.h - origin.h, p.v - origin.v, &view);
      view.z = 0;
      world = view;
      ViewToPlanePoint(kSlot, &world);
      CursorLineSet set{};
      ComputeCursorLines(kSlot, &world, &set);
      sets.push_back(set);
    }
  }
  std::vector<Point> positions;
  std::vector<CursorLineSet> sets;
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // kept for the whole run
  return *scene;
}

void DrawSet(win32::HDC dc, const CursorLineSet& set) {
  for (const auto& line : set.lines) {
    if (line[0].h == -1 && line[0].v == -1 && line[1].h == -1 && line[1].v == -1) continue;
    win32::MoveToEx(dc, line[0].h, line[0].v, nullptr);
    win32::LineTo(dc, line[1].h, line[1].v);
  }
}

// Seconds per 10,000 moves drawn directly.
double DirectSeconds() {
  static double seconds = [] {
    Scene& scene = TheScene();
    SetPort(gWindowRecords[kSlot].window);
    win32::HDC dc = gCurrentPortDC;
    const int mode = win32::SetROP2(dc, win32::R2_XORPEN);
    auto run = [&] {
      for (std::size_t i = 1; i < scene.sets.size(); ++i) {
        DrawSet(dc, scene.sets[i - 1]);
        DrawSet(dc, scene.sets[i]);
      }
    };
    run();
    const int runs = 3;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) run();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    win32::SetROP2(dc, mode);
    return s;
  }();
  return seconds;
}

void BM_TrackCursorPoint(benchmark::State& state) {
  Scene& scene = TheScene();
  const double direct = DirectSeconds();
  Point local{};
  ModelPoint view{}, world{};
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (const Point& p : scene.positions)
      benchmark::DoNotOptimize(TrackCursorPoint(kSlot, p.h, p.v, 0, &local, &view, &world));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["vs direct"] = seconds / static_cast<double>(state.iterations()) / direct;
}
BENCHMARK(BM_TrackCursorPoint)->Unit(benchmark::kMillisecond);

}  // namespace
