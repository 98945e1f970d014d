// Zooming and panning a wire-frame window: the model of the views benchmark (about
// 100,000 edges) in a 1024 x 768 window with an open redraw buffer. A zoom by 0.75 is
// followed by a whole redraw; a 40-pixel pan moves the cached points and pixels and
// redraws only the uncovered strip from the cache; the copy to the window is included.
// With Cairo found at configure time the same window-coordinate segments are stroked
// on an image surface (1 pixel, no antialiasing) and the ratio is reported: the goals
// are at most 1 x Cairo's time for a zoom and 0.25 x for a pan.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "base/units.h"
#include "bench/bench_meshes.h"
#include "bench/bench_window.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "toolbox/palettes.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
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

// The window's drawing through the buffer, clipped to the rectangle, then copied.
void Redraw(const Rect& area, std::int16_t (*draw)(std::int16_t)) {
  WindowRecord& w = gWindowRecords[kSlot];
  ClipRect(&area);
  BeginRedrawBufferDrawing(&w, w.redrawBuffer);
  EraseRect(&area);
  AddRedrawBufferDirtyRect(w.redrawBuffer, &area);
  draw(kSlot);
  EndRedrawBufferDrawing(&w, w.redrawBuffer);
  FlushRedrawBuffer(w.window, w.redrawBuffer, 1);
  ClipRect(&w.drawingRect);
}

struct Scene {
  Scene() {
    WindowRecord& w = benchmesh::OpenMeshWindow("kelvQ_ViewControlBench", kSlot, kWidth, kHeight);
    w.unitFormat->accuracy = 1e-6;
    BuildViewMatrices(&w);
    w.redrawSettings->flags = kRedrawBuffersActive | kRedrawUpdateScreen | kRedrawMatchDepth;
    SetPort(w.window);
    OpenRedrawBuffer(&w, w.redrawBuffer);
    Redraw(w.drawingRect, DrawModelWireframe);
    segments = benchmesh::RecordSegments([&w] { Redraw(w.drawingRect, DrawModelFromCache); });
  }
  std::vector<Segment> segments;
};

Scene& TheScene() {
  static Scene* scene = new Scene;
  return *scene;
}

#ifdef KELVQ_HAS_CAIRO
double CairoSeconds() {
  static double seconds = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    const std::vector<Segment>& segments = TheScene().segments;
    auto draw = [&] {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      for (const Segment& s : segments) {
        cairo_move_to(cr, s.x0 + 0.5, s.y0 + 0.5);
        cairo_line_to(cr, s.x1 + 0.5, s.y1 + 0.5);
        cairo_stroke(cr);
      }
      cairo_surface_flush(surface);
    };
    draw();
    const int runs = 5;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) draw();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return s;
  }();
  return seconds;
}
#endif

void Report(benchmark::State& state, double seconds) {
  state.counters["edges"] = static_cast<double>(TheScene().segments.size());
#ifdef KELVQ_HAS_CAIRO
  state.counters["vs Cairo"] = seconds / static_cast<double>(state.iterations()) / CairoSeconds();
#else
  (void)seconds;
#endif
}

void BM_ZoomAndRedraw(benchmark::State& state) {
  TheScene();
  WindowRecord& w = gWindowRecords[kSlot];
  bool in = true;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const double cx = (w.viewRect[0] + w.viewRect[2]) / 2, cy = (w.viewRect[1] + w.viewRect[3]) / 2;
    ZoomAboutPoint(kSlot, cx, cy, in ? 0.75 : 1 / 0.75);
    in = !in;
    Redraw(w.drawingRect, DrawModelWireframe);
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_ZoomAndRedraw)->Unit(benchmark::kMillisecond);

void BM_PanAndRedraw(benchmark::State& state) {
  TheScene();
  WindowRecord& w = gWindowRecords[kSlot];
  const double unit = w.viewWidth / (w.drawingRect.right - w.drawingRect.left);
  int sign = 1;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    PanView(kSlot, sign * 40 * unit, 0);
    // The pixels moved left (or right) by 40: only the uncovered strip is drawn.
    const Rect& d = w.drawingRect;
    const Rect strip = sign > 0 ? Rect{d.right - 40, d.top, d.right, d.bottom} : Rect{d.left, d.top, d.left + 40, d.bottom};
    Redraw(strip, DrawModelFromCache);
    sign = -sign;
  }
  Report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_PanAndRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
