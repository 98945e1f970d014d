// Texture mappings and decals.
//
// Decals: a LumenField Full Z-Buffer render, 640 x 480, preparation and finish, of a
// cube under a flat mapping whose faces carry 0, 1, 8 and 32 covering decals with
// plain-colour styles. Reported: "1/0", one decal's time over none (goal at most
// 1.5), and "32/8" (goal at most 4).
//
// Fitting: FitSizeToTiles of a cylindrical mapping on a 100,000-face mantle (1000
// around x 100 up) against the same call with a flat mapping, in the same run:
// "cylindrical/flat" (goal at most 4; the joining of the faces' angular ranges
// must not grow quadratically).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_window.h"
#include "bench/render_start.h"
#include "base/filetypes.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "model/shaderlayer.h"
#include "materials/tilefitting.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/lightlist.h"
#include "model/matrix.h"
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

constexpr std::int16_t kCubeSlot = 2;
constexpr std::int16_t kMantleSlot = 3;
constexpr double kPi = 3.14159265358979323846;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void StartOnce() { StartRenderBench("kelvQ_MappingBench", kCubeSlot); }

ObjectRecord* NewObject(std::int16_t slot, std::int32_t faces, std::int32_t points) {
  WindowRecord& w = gWindowRecords[slot];
  GrowObjectArray(slot, 1);
  const std::int32_t index = ++*w.project.lastObject;
  ReserveNewObjectArrays(slot, index, faces, faces, 4 * faces, points);
  return &w.project.objects[index];
}

void Quad(ObjectRecord* o, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
  const std::int32_t outline = ++o->lastOutline, face = ++o->lastFace, first = o->lastSegment + 1;
  o->faces[face] = {outline, 0, 0};
  o->outlines[outline] = {first, 0, outline, outline, face};
  const std::int32_t p[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) o->segments[first + i] = {p[i], 0, -1, first + (i + 3) % 4, first + (i + 1) % 4, outline};
  o->lastSegment += 4;
}

// The cube's window: a plain style for the cube and one plain colour per decal.
WindowRecord& CubeWindow() {
  StartOnce();
  WindowRecord& w = gWindowRecords[kCubeSlot];
  if (*w.project.lastObject >= 0) return w;
  SetPalette(w.window, w.colorTable->palette, 0);
  for (int i = 0; i <= kMaxDecals; ++i) {
    SurfaceStyle* s = AppendStyleRecord(w.surfaceStyles, i == 0 ? "Cube" : "Decal");
    if (!s) std::abort();
    const float colour[3] = {0.2f + 0.02f * i, 0.8f - 0.02f * i, 0.5f};
    std::memcpy(s->colour.parameters, colour, sizeof colour);
  }
  ObjectRecord* o = NewObject(kCubeSlot, 6, 8);
  for (int k = 0; k < 8; ++k) o->points[++o->lastPoint] = ModelPoint{k & 1 ? 10.0 : 0.0, k & 2 ? 10.0 : 0.0, k & 4 ? 10.0 : 0.0};
  Quad(o, 0, 1, 3, 2), Quad(o, 4, 6, 7, 5), Quad(o, 0, 4, 5, 1), Quad(o, 2, 3, 7, 6), Quad(o, 0, 2, 6, 4),
      Quad(o, 1, 5, 7, 3);
  SetObjectAttributeShort(o, 1, kTagColor);
  TextureMapping m;
  InitTextureMapping(&m);
  m.kind = kMappingFlat;
  m.uSize = m.vSize = 2.5;
  SetTextureMapping(o, &o->ring, &m, 0);
  LightRecord* l = LightAt(w.lights, AddLightRecord(w.lights, nullptr));
  l->type = kPointLight;
  l->intensity = 60;
  const double at[3] = {-20, -30, 40};
  std::memcpy(l->location, at, sizeof at);
  w.projectionKind = 0;
  w.viewAngles[0] = 0.8, w.viewAngles[2] = 0.5;
  const double r[4] = {-12, -10, 22, 18};
  std::memcpy(w.viewRect, r, sizeof r);
  BuildViewMatrices(&w);
  w.renderSettings.flags &= ~kRenderShadows;
  w.renderSettings.lumenFieldType = 4;
  return w;
}

// n decals covering every face, each over the one before.
void GiveDecals(int n) {
  WindowRecord& w = gWindowRecords[kCubeSlot];
  ObjectRecord* o = &w.project.objects[0];
  DecalList list{};
  list.count = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    DecalRecord& d = list.decals[i];
    InitDecalRecord(&d);
    d.flags |= static_cast<std::int32_t>(kDecalNoLimitAcross | kDecalNoLimitUp);
    d.uSize = d.vSize = 3 + 0.1 * i;
    d.style = static_cast<std::int16_t>(i + 1);
  }
  SetObjectDecals(o, &o->ring, n > 0 ? &list : nullptr);
  MarkObjectChanged(&o->changeWord, 1, static_cast<std::int16_t>(0xFF00));
}

double RenderSeconds() {
  WindowRecord& w = gWindowRecords[kCubeSlot];
  gCurrentWindow = kCubeSlot;
  SetPort(w.window);
  Rect area = w.drawingRect;
  const auto start = Clock::now();
  const std::int32_t result = PrepareRenderScene(kCubeSlot, 1, &area, 1);
  FinishLumenFieldRender(kCubeSlot, &area, static_cast<std::int16_t>(result));
  if (result != 0) std::abort();
  return Seconds(start);
}

void DecalRenders(benchmark::State& state) {
  CubeWindow();
  const int counts[4] = {0, 1, 8, 32};
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  for (auto _ : state)
    for (int k = 0; k < 4; ++k) {
      GiveDecals(counts[k]);
      RenderSeconds();  // the first render after a change prepares the decals
      // Best of three: one render is a few milliseconds, short enough for a busy
      // machine's noise to swamp the ratio.
      for (int r = 0; r < 3; ++r) best[k] = std::min(best[k], RenderSeconds());
    }
  for (int k = 0; k < 4; ++k) state.counters[std::to_string(counts[k]) + " decals ms"] = best[k] * 1e3;
  state.counters["1/0"] = best[1] / best[0];
  state.counters["32/8"] = best[3] / best[2];
  if (const char* png = std::getenv("KELVQ_BENCH_PNG")) host::headless::SavePng(png);
}
BENCHMARK(DecalRenders)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Fitting ----

ObjectRecord* Mantle() {
  StartOnce();
  static ObjectRecord* mantle = nullptr;
  if (mantle) return mantle;
  OpenBenchModelWindow(kMantleSlot, 700, 64, 64);
  constexpr int kAround = 1000, kUp = 100;
  ObjectRecord* o = NewObject(kMantleSlot, kAround * kUp, kAround * (kUp + 1));
  for (int j = 0; j <= kUp; ++j)
    for (int k = 0; k < kAround; ++k) {
      const double a = 2 * kPi * k / kAround;
      o->points[++o->lastPoint] = ModelPoint{5 * std::cos(a), 5 * std::sin(a), 0.1 * j};
    }
  for (int j = 0; j < kUp; ++j)
    for (int k = 0; k < kAround; ++k) {
      const int n = (k + 1) % kAround;
      Quad(o, j * kAround + k, j * kAround + n, (j + 1) * kAround + n, (j + 1) * kAround + k);
    }
  mantle = o;
  return mantle;
}

double FitSeconds(std::int16_t kind) {
  ObjectRecord* o = Mantle();
  TextureMapping m;
  InitTextureMapping(&m);
  m.kind = kind;
  gCurrentMapping = &m;
  Matrix4 identity;
  SetIdentityMatrix(&identity);
  ReserveMappingPoints(o->lastPoint + 1);
  const auto start = Clock::now();
  FitSizeToTiles(o, &identity, 4, 4, 3);
  const double seconds = Seconds(start);
  gCurrentMapping = nullptr;
  if (kind == kMappingCylindrical && std::fabs(m.uSize - kPi / 2) > 1e-6) std::abort();
  return seconds;
}

void Fitting(benchmark::State& state) {
  double flat = 1e30, cylindrical = 1e30;
  for (auto _ : state) {
    flat = std::min(flat, FitSeconds(kMappingFlat));
    cylindrical = std::min(cylindrical, FitSeconds(kMappingCylindrical));
  }
  state.counters["flat ms"] = flat * 1e3;
  state.counters["cylindrical ms"] = cylindrical * 1e3;
  state.counters["cylindrical/flat"] = cylindrical / flat;
}
BENCHMARK(Fitting)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
