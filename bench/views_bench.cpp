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

#include "bench/bench_window.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "toolbox/palettes.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/colors.h"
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
constexpr int kCells = 10;      // a mesh of 10 x 10 quads: 220 edges drawn once each
constexpr int kMeshes = 455;    // about 100,000 edges
constexpr double kCell = 36.0;  // model units: edges of about 24 pixels

struct Segment {
  int x0, y0, x1, y1;
};

std::vector<Segment>* gRecording = nullptr;
int gPenX = 0, gPenY = 0;

win32::BOOL RecordMoveTo(win32::HDC, int h, int v, win32::LPPOINT) {
  gPenX = h, gPenY = v;
  return 1;
}

win32::BOOL RecordLineTo(win32::HDC, int h, int v) {
  gRecording->push_back({gPenX, gPenY, h, v});
  gPenX = h, gPenY = v;
  return 1;
}

// A mesh of quads lying in a tilted plane at the given place.
void AddMesh(std::mt19937& random, std::uniform_real_distribution<double>& place) {
  GrowObjectArray(kSlot, 1);
  WindowRecord& w = gWindowRecords[kSlot];
  std::int32_t index = ++*w.project.lastObject;
  const int points = (kCells + 1) * (kCells + 1), faces = kCells * kCells;
  ReserveNewObjectArrays(kSlot, index, faces, faces, 4 * faces, points);
  ObjectRecord& o = w.project.objects[index];
  double ox = place(random), oy = place(random), oz = place(random) * 0.3;
  double tilt = place(random) * 0.002;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i)
      o.points[j * (kCells + 1) + i] = {ox + i * kCell, oy + j * kCell, oz + (i + j) * kCell * tilt};
  o.lastPoint = points - 1;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      int p = j * (kCells + 1) + i;
      std::int32_t corners[4] = {p, p + kCells + 1, p + kCells + 2, p + 1};
      std::int32_t face = ++o.lastFace, outline = ++o.lastOutline, first = o.lastSegment + 1;
      o.faces[face] = {outline, 0, 0};
      o.outlines[outline] = {first, 0, outline, outline, face};
      for (int k = 0; k < 4; ++k)
        o.segments[first + k] = {corners[k], 0, -1, first + (k + 3) % 4, first + (k + 1) % 4, outline};
      o.lastSegment += 4;
    }
  // Mates across neighbouring quads, so that shared edges are drawn once.
  auto segmentOf = [](int i, int j, int k) { return 4 * (j * kCells + i) + k; };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      if (i + 1 < kCells) {
        o.segments[segmentOf(i, j, 2)].mate = segmentOf(i + 1, j, 0);
        o.segments[segmentOf(i + 1, j, 0)].mate = segmentOf(i, j, 2);
      }
      if (j + 1 < kCells) {
        o.segments[segmentOf(i, j, 1)].mate = segmentOf(i, j + 1, 3);
        o.segments[segmentOf(i, j + 1, 3)].mate = segmentOf(i, j, 1);
      }
    }
  std::int16_t color = static_cast<std::int16_t>(1 + index % 16);
  SetAttribute(&o.ring, kTagColor, &o.attributes, nullptr, &color);
}

struct Scene {
  Scene() {
    WindowRecord& w = OpenBenchWindow("kelvQ_ViewsBench", 1280, 1024, kSlot, kWidth, kHeight);
    SetPalette(w.window, w.colorTable->palette, 0);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> place(-600, 250);
    for (int i = 0; i < kMeshes; ++i) AddMesh(random, place);
    double r[4] = {-760, -570, 760, 570};
    std::memcpy(w.viewRect, r, sizeof r);
    BuildViewMatrices(&w);
    w.redrawSettings->flags = kRedrawBuffersActive | kRedrawUpdateScreen | kRedrawMatchDepth;
    SetPort(w.window);
    OpenRedrawBuffer(&w, w.redrawBuffer);
    Draw(DrawModelWireframe);
    // The segments as the drawer hands them to the device.
    std::vector<Segment> recorded;
    gRecording = &recorded;
    auto move = DrawingHooks.MoveTo;
    auto line = DrawingHooks.LineTo;
    DrawingHooks.MoveTo = RecordMoveTo;
    DrawingHooks.LineTo = RecordLineTo;
    Draw(DrawModelFromCache);
    DrawingHooks.MoveTo = move;
    DrawingHooks.LineTo = line;
    gRecording = nullptr;
    segments = std::move(recorded);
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
