// Quick Paint of the display modes' 80,000-face terrain (bench/display_scene.h) in the
// 1024 x 768 window: ComposeQuickPaint and the drawing (Show Color, "Normal", no
// shadows). When Cairo was found at configure time, the window-pixel polygons the
// drawing fills, in its order and colours, are filled on a 1024 x 768 image surface
// with antialiasing off, one fill each, and "vs Cairo" reports our time over Cairo's
// (goal: at most 2). "Better" and shadows are reported without a goal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/display_scene.h"
#include "display/modes.h"
#include "display/quickpaint.h"
#include "display/shadecolor.h"
#include "display/shadows.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "toolbox/windows.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

#ifdef KELVQ_HAS_CAIRO
#include <cairo.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using displaybench::kSlot;

// One filled face: its first outline in window pixels and its colour.
struct PaintedFace {
  std::vector<std::int32_t> xy;
  double rgb[3];
};

void PrepareQuickPaint(std::uint8_t options) {
  WindowRecord& w = gWindowRecords[kSlot];
  w.displayMode = kDisplayQuickPaint;
  w.quickPaintOptions = options;
  SetPort(w.window);
  for (std::int32_t i = 0; i <= *w.project.lastObject; ++i) ReprojectAndDrawObject(kSlot, i, 0);
}

// The faces the drawing fills, in its order, as the drawing colours them.
std::vector<PaintedFace> RecordPaintedFaces() {
  PrepareQuickPaint(kQuickShowColor);
  ComposeQuickPaint(kSlot);
  SortFaceDepthRecords();
  WindowRecord& w = gWindowRecords[kSlot];
  double light[3];
  const LightRecord* sun = LightAt(w.lights, w.lightSettings->sunLight);
  for (int k = 0; k < 3; ++k) light[k] = sun->location[k] - sun->centreOfInterest[k];
  const double length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
  for (double& c : light) c /= length;
  const double ambient = w.lightSettings->level;
  std::vector<PaintedFace> faces;
  for (std::int32_t k = 0; k <= gLastFaceDepthRecord; ++k) {
    const FaceDepthRecord& r = gFaceDepthRecords[k];
    const ProjectionRecord& record = w.projections[r.object];
    if (!r.twoSided && FaceBitSet(&record, r.face)) continue;
    const ObjectRecord& o = w.project.objects[r.object];
    PaintedFace face{};
    const std::int32_t first = o.outlines[o.faces[r.face].firstOutline].firstSegment;
    std::int32_t s = first;
    do {
      const std::int32_t p = o.segments[s].startPoint;
      face.xy.push_back(record.points[2 * p]);
      face.xy.push_back(record.points[2 * p + 1]);
      s = o.segments[s].next;
    } while (s >= 0 && s != first);
    double n[3];
    FaceNewellNormal(o, r.face, n);
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double c = nl > 1e-9 ? (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / nl : 0;
    const RGBColor colour =
        ShadeColorAtBrightness(kSlot, std::max(c, ambient), GetFaceAttributeShort(&o, r.face, kTagColor, 1));
    face.rgb[0] = colour.red / 65535.0, face.rgb[1] = colour.green / 65535.0, face.rgb[2] = colour.blue / 65535.0;
    faces.push_back(std::move(face));
  }
  FreeQuickPaintRecords(kSlot);
  return faces;
}

#ifdef KELVQ_HAS_CAIRO
double CairoSeconds(const std::vector<PaintedFace>& faces, int runs) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, displaybench::kWidth, displaybench::kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto t0 = Clock::now();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const PaintedFace& f : faces) {
      cairo_move_to(cr, f.xy[0], f.xy[1]);
      for (std::size_t i = 2; i < f.xy.size(); i += 2) cairo_line_to(cr, f.xy[i], f.xy[i + 1]);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, f.rgb[0], f.rgb[1], f.rgb[2]);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return best;
}
#endif

struct Fixture {
  Fixture() {
    displaybench::OpenTerrainWindow();
    painted = RecordPaintedFaces();
  }
  std::vector<PaintedFace> painted;
};

Fixture& TheFixture() {
  static Fixture* f = new Fixture;  // kept for the whole run
  return *f;
}

double QuickPaintOnce(std::uint8_t options) {
  PrepareQuickPaint(options);
  const auto t0 = Clock::now();
  if (ComposeQuickPaint(kSlot) == 0) PaintQuickPaintScene(kSlot);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_QuickPaintNormal(benchmark::State& state) {
  Fixture& f = TheFixture();
  double best = 1e300;
  for (auto _ : state) best = std::min(best, QuickPaintOnce(kQuickShowColor));
  state.counters["faces"] = static_cast<double>(f.painted.size());
#ifdef KELVQ_HAS_CAIRO
  const double cairo = CairoSeconds(f.painted, 3);
  state.counters["Cairo s"] = cairo;
  state.counters["vs Cairo"] = cairo > 0 ? best / cairo : 0;
#endif
}

void BM_QuickPaintBetter(benchmark::State& state) {
  TheFixture();
  for (auto _ : state) QuickPaintOnce(kQuickShowColor | kQuickBetter);
}

// The shadow table is dropped before each run, so every run computes it.
void BM_QuickPaintShadows(benchmark::State& state) {
  TheFixture();
  for (auto _ : state) {
    FreeShadowPolygons();
    QuickPaintOnce(kQuickShowColor | kQuickShadows);
  }
  state.counters["faces with shadows"] = gShadowTable.last + 1;
}

BENCHMARK(BM_QuickPaintNormal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QuickPaintBetter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuickPaintShadows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
