// Drawing a whole window in wire frame: about 100,000 edges of up to 40 pixels into an
// open 1024 x 768 32-bit redraw buffer, the copy to the window included, reprojecting
// every object (DrawModelWireframe) or from the cached points (DrawModelFromCache).
// When Cairo was found at configure time the same window-coordinate segments are
// stroked on an image surface, one stroke per segment, and the ratio is reported.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/bench_meshes.h"
#include "bench/bench_window.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "toolbox/palettes.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

#ifdef KELVQ_HAS_CAIRO
#include <cairo.h>
#endif

namespace {

constexpr std::int16_t kSlot = 2;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
using benchmesh::kMeshes;
using benchmesh::Segment;

struct Scene {
  Scene() {
    WindowRecord& w = benchmesh::OpenMeshWindow("kelvQ_ViewsBench", kSlot, kWidth, kHeight);
    BuildViewMatrices(&w);
    w.redrawSettings->flags = kRedrawBuffersActive | kRedrawUpdateScreen | kRedrawMatchDepth;
    SetPort(w.window);
    OpenRedrawBuffer(&w, w.redrawBuffer);
    Draw(DrawModelWireframe);
    // The segments as the drawer hands them to the device.
    segments = benchmesh::RecordSegments([] { Draw(DrawModelFromCache); });
  }

  static void Draw(std::int16_t (*draw)(std::int16_t)) {
    WindowRecord& w = gWindowRecords[kSlot];
    BeginRedrawBufferDrawing(&w, w.redrawBuffer);
    EraseRect(&w.drawingRect);
    AddRedrawBufferDirtyRect(w.redrawBuffer, &w.drawingRect);
    draw(kSlot);
    EndRedrawBufferDrawing(&w, w.redrawBuffer);
  }

  std::vector<Segment> segments;
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // kept for the whole run
  return *scene;
}

#ifdef KELVQ_HAS_CAIRO
struct CairoPeer {
  CairoPeer() {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
  }
  ~CairoPeer() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Draw(const std::vector<Segment>& segments) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const Segment& s : segments) {
      cairo_move_to(cr, s.x0 + 0.5, s.y0 + 0.5);
      cairo_line_to(cr, s.x1 + 0.5, s.y1 + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

// Seconds per drawing of the segments with Cairo, measured once.
double CairoSeconds() {
  static double seconds = [] {
    CairoPeer peer;
    const std::vector<Segment>& segments = TheScene().segments;
    peer.Draw(segments);
    const int runs = 5;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) peer.Draw(segments);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  }();
  return seconds;
}
#endif

void RunDrawing(benchmark::State& state, std::int16_t (*draw)(std::int16_t)) {
  Scene& scene = TheScene();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) Scene::Draw(draw);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["edges"] = static_cast<double>(scene.segments.size());
#ifdef KELVQ_HAS_CAIRO
  state.counters["vs Cairo"] = seconds / static_cast<double>(state.iterations()) / CairoSeconds();
#else
  (void)seconds;
#endif
}

void BM_DrawModelWireframe(benchmark::State& state) { RunDrawing(state, DrawModelWireframe); }
BENCHMARK(BM_DrawModelWireframe)->Unit(benchmark::kMillisecond);

void BM_DrawModelFromCache(benchmark::State& state) { RunDrawing(state, DrawModelFromCache); }
BENCHMARK(BM_DrawModelFromCache)->Unit(benchmark::kMillisecond);

#ifdef KELVQ_HAS_CAIRO
void BM_CairoSegments(benchmark::State& state) {
  const std::vector<Segment>& segments = TheScene().segments;
  CairoPeer peer;
  for (auto _ : state) peer.Draw(segments);
  state.counters["edges"] = static_cast<double>(segments.size());
}
BENCHMARK(BM_CairoSegments)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
