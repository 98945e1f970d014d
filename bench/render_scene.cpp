// A model window's scene handed to the kernel, and whole LumenField renders.
//
// Conversion: the 200,704-face grid of projectfile_bench.cpp as a project,
// prepared for a Full Z-Buffer render rebuilding everything, against memcpy of
// its vertex bytes (9.6 MB) in the same run ("x memcpy", goal at most 150); then
// an unchanged second preparation, which converts nothing ("second/first", goal
// under 0.25).
//
// Whole render: the ray-trace benchmark's scene (kernel_raytrace.cpp) as a
// project, spheres as 32 x 16 smooth meshes, 640 x 480, one thread, Preview and
// Full Raytrace, preparation and render together. When povray was found at
// configure time it renders bench/scenes/raytrace.pov as that benchmark does and
// the time ratio is reported (goal: at most 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "bench/bench_window.h"
#include "bench/render_start.h"
#include "bench/grid_project.h"
#include "base/filetypes.h"
#include "materials/attributes.h"
#include "model/shaderlayer.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/lightlist.h"
#include "model/objects.h"
#include "model/windows.h"
#include "base/errorlatch.h"
#include "render/kernelstart.h"
#include "model/lightlist.h"
#include "render/renderrun.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "tests/render/style_records.h"
#include "toolbox/dialogs.h"
#include "toolbox/palettes.h"
#include "views/viewstate.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each scene keeps a window of its own, is built on first use and then stays for the rest of the
// run.
constexpr std::int16_t kGridSlot = 2;
constexpr std::int16_t kSceneSlot = 3;
constexpr int kGrid = 448;
constexpr double kPi = 3.14159265358979323846;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Start-up, with the grid's window.
void StartOnce() { StartRenderBench("kelvQ_RenderSceneBench", kGridSlot); }

// ---- Styles and the grid ----

std::int16_t KindNamed(std::int16_t type, const char* name) {
  // Kinds without a name are passed over, and -1 tells the caller that no kind matched.
  for (std::int16_t kind = 0; kind < ShaderKindCount(type); ++kind)
    if (const char* k = ShaderKindName(type, kind); k && std::strcmp(k, name) == 0) return kind;
  return -1;
}

void AddPlasticStyle(WindowRecord& w, const char* name, float r, float g, float b) {
  SurfaceStyle* s = AppendStyleRecord(w.surfaceStyles, name);
  const std::int16_t plastic = KindNamed(1, "plastic2");
  // Checked before the record or the kind is used; a benchmark without its material would measure
  // another scene.
  if (!s || plastic < 0) std::abort();
  std::int16_t version = 0;
  GetShaderParameterVersion(1, plastic, &version);
  // The reflectance layer is set to the plastic shader at the version just looked up. The colour
  // is held in a separate layer, whose first three parameters take red, green and blue.
  InitShaderLayer(&s->reflectance, 1, plastic, version);
  const float colour[3] = {r, g, b};
  std::memcpy(s->colour.parameters, colour, sizeof colour);
}

WindowRecord& GridWindow() {
  StartOnce();
  WindowRecord& w = gWindowRecords[kGridSlot];
  // An empty object list means the window has not been filled yet. Later calls skip the block and
  // return the same grid.
  if (*w.project.lastObject < 0) {
    AddGridObject(kGridSlot, kGrid);
    AddPlasticStyle(w, "Grid", 0.7f, 0.7f, 0.7f);
    w.projectionKind = 0;
    w.viewAngles[0] = 0.8, w.viewAngles[2] = 0.5;
    // The view spans -100 to 448 x 12 + 100 = 5,476 in both directions, a margin of 100 on each
    // side.
    const double r[4] = {-100, -100, kGrid * 12.0 + 100, kGrid * 12.0 + 100};
    std::memcpy(w.viewRect, r, sizeof r);
    // Comes after the projection kind, the angles and the view rectangle, so that the matrices are
    // built from the new values.
    BuildViewMatrices(&w);
    w.renderSettings.flags &= ~kRenderShadows;  // the grid has no lights
    w.renderSettings.lumenFieldType = 4;
    SetPalette(w.window, w.colorTable->palette, 0);
  }
  return w;
}

// Prepares the window's scene and lets the finish skip the render; seconds.
double Prepare(std::int16_t slot) {
  gCurrentWindow = slot;
  SetPort(gWindowRecords[slot].window);
  // A copy, because the preparation and the finish take the rectangle by pointer and the window's
  // own must stay as it is.
  Rect area = gWindowRecords[slot].drawingRect;
  const auto start = Clock::now();
  const std::int32_t result = PrepareRenderScene(slot, 1, &area, 1);
  const double seconds = Seconds(start);
  // Queried before the finish runs, so the code printed on failure is the one the preparation
  // left.
  const std::int16_t code = RenderErrorLatch(kLatchQuery, 0, 0);
  // The finish is called even after a failed preparation, and before the abort. It lies outside
  // the measured time.
  FinishLumenFieldRender(slot, &area, kRenderStopped);
  if (result != 0) {
    std::fprintf(stderr, "preparation failed: %d (latched %d)\n", result, code);
    std::abort();
  }
  return seconds;
}

void GridConversion(benchmark::State& state) {
  WindowRecord& w = GridWindow();
  // Four corners for each quad with three floats each: 448 x 448 x 4 x 3 x 4 = 9,633,792 bytes.
  const std::size_t vertexBytes = static_cast<std::size_t>(kGrid) * kGrid * 4 * 3 * sizeof(float);
  std::vector<char> from(vertexBytes, 1), to(vertexBytes, 2);
  // Best times: the first iteration also pays for the kernel's first blocks and pages.
  double first = 1e30, second = 1e30, copy = 1e30, cold = 0;
  // Sums over the whole run, checked after the loop. The grid is one object, so ten iterations
  // must give 10 conversions in the first preparations and 0 in the second ones.
  std::int32_t converted = 0, again = 0;
  for (auto _ : state) {
    // Every object changed: everything is converted again.
    MarkObjectChanged(&w.project.objects[0].changeWord, 1, static_cast<std::int16_t>(0xFF00));
    const double rebuilt = Prepare(kGridSlot);
    // Zero means not yet set, so only the first iteration's time is kept as the cold one.
    if (cold == 0) cold = rebuilt;
    first = std::min(first, rebuilt);
    // Read before the next Prepare, which reports its own count in the same global.
    converted += gLastPreparation.objectsConverted;
    // Nothing is marked as changed between the two calls, so this one measures a preparation that
    // finds its objects already converted.
    second = std::min(second, Prepare(kGridSlot));
    again += gLastPreparation.objectsConverted;
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), vertexBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    copy = std::min(copy, Seconds(start));
  }
  if (converted != static_cast<std::int32_t>(state.iterations()) || again != 0) state.SkipWithError("wrong conversions");
  state.counters["cold first ms"] = cold * 1e3;
  state.counters["first ms"] = first * 1e3;
  state.counters["second ms"] = second * 1e3;
  state.counters["memcpy ms"] = copy * 1e3;
  state.counters["x memcpy"] = first / copy;
  state.counters["second/first"] = second / first;
}
BENCHMARK(GridConversion)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- The ray-trace scene ----

// Objects built face by face, their segments mated through the edge map.
struct Builder {
  // The calls go in a fixed order: Begin, then the points, then faces that name those points by
  // index, then End, which joins the edges. One builder can make objects one after another.
  WindowRecord& w;
  std::int16_t slot;
  // Points into the window's object array. It is set in Begin after the array has grown and is
  // valid for the current object only.
  ObjectRecord* o = nullptr;

  // The counts must cover all that Point and Face add later, since those two write without
  // checking for room. The face count is passed twice because each face has exactly one outline.
  std::int32_t Begin(std::int32_t faces, std::int32_t segments, std::int32_t points) {
    GrowObjectArray(slot, 1);
    const std::int32_t index = ++*w.project.lastObject;
    ReserveNewObjectArrays(slot, index, faces, faces, segments, points);
    o = &w.project.objects[index];
    return index;
  }
  std::int32_t Point(double x, double y, double z) {
    o->points[++o->lastPoint] = ModelPoint{x, y, z};
    return o->lastPoint;
  }
  // A face through the points, clockwise seen from outside.
  void Face(std::initializer_list<std::int32_t> points) {
    const std::int32_t outline = ++o->lastOutline;
    const std::int32_t face = ++o->lastFace;
    const std::int32_t first = o->lastSegment + 1;
    const auto n = static_cast<std::int32_t>(points.size());
    o->faces[face] = {outline, 0, 0};
    o->outlines[outline] = {first, 0, outline, outline, face};
    std::int32_t i = 0;
    for (std::int32_t p : points) {
      // The segments form a ring. With four points and first = 8, segment 8 gets the neighbours 11
      // and 9, and the modulo closes the ring at both ends. The mate stays -1 until End finds one.
      o->segments[first + i] = {p, 0, -1, first + (i + n - 1) % n, first + (i + 1) % n, outline};
      ++i;
    }
    // Moved on only after the loop, as the new segments are placed relative to the old last index.
    o->lastSegment += n;
  }
  void End(std::int16_t colour) {
    // Maps each directed edge to its segment. Neighbouring faces wound the same way run along
    // their shared edge in opposite directions, so a segment's mate is found under the reversed
    // pair: 0 to 1 in the box's first face meets 1 to 0 in its third.
    std::unordered_map<std::int64_t, std::int32_t> edges;
    // The start point fills the upper 32 bits and the end point the lower. The unsigned cast keeps
    // the sign of the end point from spreading into the upper half.
    auto key = [](std::int32_t a, std::int32_t b) { return (static_cast<std::int64_t>(a) << 32) | std::uint32_t(b); };
    for (std::int32_t s = 0; s <= o->lastSegment; ++s)
      edges[key(o->segments[s].startPoint, o->segments[o->segments[s].next].startPoint)] = s;
    for (std::int32_t s = 0; s <= o->lastSegment; ++s) {
      const auto mate = edges.find(key(o->segments[o->segments[s].next].startPoint, o->segments[s].startPoint));
      // An edge with no neighbour, such as the four sides of the ground, keeps its -1.
      if (mate != edges.end()) o->segments[s].mate = mate->second;
    }
    SetObjectAttributeShort(o, colour, kTagColor);
    MarkObjectChanged(&o->changeWord, 1, static_cast<std::int16_t>(0xFF00));
  }

  void Box(double x0, double y0, double z0, double x1, double y1, double z1, std::int16_t colour) {
    Begin(6, 24, 8);
    // The bits of k choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is therefore (x1, y0,
    // z1). The faces below rely on this numbering.
    for (int k = 0; k < 8; ++k) Point(k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? z1 : z0);
    Face({0, 1, 3, 2});
    Face({4, 6, 7, 5});
    Face({0, 4, 5, 1});
    Face({2, 3, 7, 6});
    Face({0, 2, 6, 4});
    Face({1, 5, 7, 3});
    End(colour);
  }

  void Sphere(double x, double y, double z, double radius, int around, int up, std::int16_t colour) {
    // For 32 x 16 this reserves 512 faces, 2,048 segments and 482 points. The segment count is an
    // upper limit, since the triangles at the poles need three each and 1,984 are used.
    Begin(around * up, 4 * around * up, around * (up - 1) + 2);
    const std::int32_t south = Point(x, y, z - radius);
    for (int j = 1; j < up; ++j)
      for (int k = 0; k < around; ++k) {
        // The latitude runs from pole to pole over j. The poles themselves are left out, as each
        // is a single point; with 16 steps, j = 8 is the equator.
        const double phi = -kPi / 2 + kPi * j / up, a = 2 * kPi * k / around;
        Point(x + radius * std::cos(phi) * std::cos(a), y + radius * std::cos(phi) * std::sin(a),
              z + radius * std::sin(phi));
      }
    const std::int32_t north = Point(x, y, z + radius);
    // Point 0 is the south pole and ring j starts at 1 + (j - 1) * around. The modulo joins the
    // last column to the first: with 32 around, at(1, 32) is point 1 again and at(2, 0) is 33.
    auto at = [&](int j, int k) { return 1 + (j - 1) * around + (k % around); };
    for (int k = 0; k < around; ++k) Face({south, at(1, k), at(1, k + 1)});
    for (int j = 1; j < up - 1; ++j)
      for (int k = 0; k < around; ++k) Face({at(j, k), at(j + 1, k), at(j + 1, k + 1), at(j, k + 1)});
    for (int k = 0; k < around; ++k) Face({at(up - 1, k), north, at(up - 1, k + 1)});
    End(colour);
  }
};

WindowRecord& RayTraceWindow() {
  StartOnce();
  WindowRecord& w = gWindowRecords[kSceneSlot];
  // The window pointer is set once below, so later calls return the finished scene instead of
  // adding its objects again.
  if (w.window) return w;
  InitWindowRecord(kSceneSlot, kModelWindowKind);
  Rect bounds{700, 20, 700 + 640, 20 + 480};
  // A Pascal string: the first byte holds the length, 5.
  const unsigned char title[] = "\x05" "Scene";
  w.window = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, kSceneSlot);
  w.drawingRect = Rect{0, 0, 640, 480};
  w.slotState = kSlotShown;
  if (gHighestWindowSlot < kSceneSlot) gHighestWindowSlot = kSceneSlot;
  SetPalette(w.window, w.colorTable->palette, 0);
  AddPlasticStyle(w, "Ground", 0.7f, 0.7f, 0.7f);   // colour 1
  AddPlasticStyle(w, "Red", 0.8f, 0.2f, 0.2f);      // colour 2
  AddPlasticStyle(w, "Blue", 0.2f, 0.3f, 0.8f);     // colour 3
  Builder b{w, kSceneSlot};
  b.Begin(1, 4, 4);
  b.Point(-20, -20, 0), b.Point(20, -20, 0), b.Point(20, 20, 0), b.Point(-20, 20, 0);
  // This order is clockwise from above, so the ground faces up.
  b.Face({0, 3, 2, 1});
  b.End(1);
  // 24 spheres of 512 faces each. Their centres lie one radius above the ground, so they rest on
  // it.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j) b.Sphere(-5.0 + 2 * i, -3.0 + 2 * j, 0.6, 0.6, 32, 16, 2);
  // 15 boxes, whose centres fall midway between those of the spheres, at x from -4 to 4 and y from
  // -2 to 2.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j) {
      const double x = -4.0 + 2 * i, y = -2.0 + 2 * j;
      b.Box(x - 0.4, y - 0.4, 0.0, x + 0.4, y + 0.4, 0.8, 3);
    }
  // Two white point lights with ray-cast shadows, ambient 0.1.
  const double positions[2][3] = {{-6, -8, 10}, {8, -4, 6}};
  const float intensities[2] = {80, 50};
  for (int k = 0; k < 2; ++k) {
    // The new light's index is turned into a record afresh for each light, so no pointer is kept
    // across an addition.
    LightRecord* l = LightAt(w.lights, AddLightRecord(w.lights, nullptr));
    l->type = kPointLight;
    l->fallOff = 0;
    l->intensity = intensities[k];
    l->flags |= kLightShadows | kLightHardShadows;
    std::memcpy(l->location, positions[k], sizeof positions[k]);
  }
  w.lightSettings->level = 0.1f;
  // From (0, -14, 6) toward (0, 0, 0.5), 45 degrees across the height.
  w.projectionKind = 2;
  w.viewPoint = ModelPoint{0, -14, 6};
  w.centreOfInterest = ModelPoint{0, 0, 0.5};
  // Half the angle across the width, derived from half of the 45 degrees across the height: 4/3 x
  // tan 22.5 is about 0.552, which gives about 28.9 degrees.
  w.viewAngle = std::atan(640.0 / 480.0 * std::tan(22.5 * kPi / 180));
  w.viewAngles[0] = kPi / 2;
  w.renderSettings.flags |= kRenderShadows;
  return w;
}

#if defined(KELVQ_POVRAY) && defined(KELVQ_POVRAY_SCENE)
// povray's time for the scene, or 0 when it cannot be run.
double PovraySeconds(bool antiAliased) {
  if (access(KELVQ_POVRAY, X_OK) != 0) return 0.0;
  // Same size and one thread as our render, with no display and the image thrown away.
  // Antialiasing is switched on only for the comparison with Full Raytrace.
  const std::string command = std::string(KELVQ_POVRAY) + " +I" + KELVQ_POVRAY_SCENE +
                              " +W640 +H480 +WT1 -D -GA +O/dev/null " + (antiAliased ? "+A0.1 +AM2 +R4" : "-A") +
                              " >/dev/null 2>&1";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return 0.0;
  // Covers the whole command, so povray's start-up and the parsing of its scene count along with
  // the render.
  return Seconds(start);
}
#else
double PovraySeconds(bool) { return 0.0; }
#endif

// Preview (5) and Full Raytrace (6): the preparation and the render of the window.
void WholeRender(benchmark::State& state) {
  WindowRecord& w = RayTraceWindow();
  const auto type = static_cast<std::int16_t>(state.range(0));
  // Set on every run, because both render types share the one window.
  w.renderSettings.lumenFieldType = type;
  double prepare = 0, total = 0, povray = 0;
  int povrayRuns = 0;
  for (auto _ : state) {
    gCurrentWindow = kSceneSlot;
    SetPort(w.window);
    Rect area = w.drawingRect;
    const auto start = Clock::now();
    const std::int32_t result = PrepareRenderScene(kSceneSlot, 1, &area, 1);
    // Both times are taken from the same start, so the total already contains the preparation.
    prepare += Seconds(start);
    // The preparation's result is handed on to the finish; the render runs in this call.
    FinishLumenFieldRender(kSceneSlot, &area, static_cast<std::int16_t>(result));
    total += Seconds(start);
    if (result != 0) state.SkipWithError("preparation failed");
    // Runs inside the loop but after our times are taken. The benchmark's own time column includes
    // it, so the comparison rests on the counters.
    const double p = PovraySeconds(type == 6);
    if (p > 0) {
      povray += p;
      ++povrayRuns;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms/frame"] = total / n * 1e3;
  state.counters["prepare ms"] = prepare / n * 1e3;
  // Only successful povray runs are averaged, and with none of them there is nothing to divide by.
  if (povrayRuns > 0) {
    state.counters["povray ms/frame"] = povray / povrayRuns * 1e3;
    state.counters["time/povray"] = (total / n) / (povray / povrayRuns);
  } else {
    state.SetLabel("no povray");
  }
  // For a person to look at: the screen with the window as rendered.
  if (const char* png = std::getenv("KELVQ_BENCH_PNG")) host::headless::SavePng(png);
}
BENCHMARK(WholeRender)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
