// A lathe of a closed 2,000-point profile at 360 steps (BuildRevolutionFaces) against
// a plain reference in the same run that turns the same points with a sine and cosine
// table into a std::vector and writes the quad indices into another; and a screw of
// 30 cycles of 64 points, whose thread rows are welded by a sort.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/scratch_window.h"
#include "model/objects.h"
#include "model/topology.h"
#include "tools/generate/revolution.h"
#include "tools/generate/screws.h"
#include "tools/options/generationdialogs.h"

namespace {

// These give 2,000 x 360 = 720,000 points, and as many quads, for each pass of the reference.
constexpr int kLatheBenchPoints = 2000;
constexpr int kLatheBenchSteps = 360;

// Hands back an index, not a reference: callers look the record up again through LatheBenchObject,
// so no address taken before the object array grew is kept.
std::int32_t NewLatheBenchObject(std::int16_t slot) {
  if (GrowObjectArray(slot, 1) != 0) std::abort();
  const std::int32_t index = ++*gWindowRecords[slot].project.lastObject;
  if (ReserveNewObjectArrays(slot, index, 1, 1, 1, 1) != 0) std::abort();
  return index;
}

ObjectRecord& LatheBenchObject(std::int16_t slot, std::int32_t i) { return gWindowRecords[slot].project.objects[i]; }

// The same levels and quads straight into vectors.
void ReferenceLathe(const std::vector<ModelPoint>& profile, int steps, std::vector<ModelPoint>* points,
                    std::vector<std::array<std::int32_t, 4>>* quads) {
  const auto n = static_cast<std::int32_t>(profile.size());
  // The angles are the same for every profile point, so sine and cosine are taken once per step
  // and the loop over the points only multiplies and adds.
  std::vector<double> cosines(static_cast<std::size_t>(steps)), sines(static_cast<std::size_t>(steps));
  for (int j = 0; j < steps; ++j) {
    cosines[j] = std::cos(j * 2 * 3.141592653589793 / steps);
    sines[j] = std::sin(j * 2 * 3.141592653589793 / steps);
  }
  // Clearing keeps the capacity, so only the first pass pays for growing the two vectors.
  points->clear();
  quads->clear();
  for (int j = 0; j < steps; ++j)
    for (const ModelPoint& p : profile)
      points->push_back({p.x * cosines[j] - p.z * sines[j], p.y, p.x * sines[j] + p.z * cosines[j]});
  for (std::int32_t j = 0; j < steps; ++j) {
    // The last step joins back to the first level: at j = 359 of 360, (j + 1) % steps is 0 and so
    // is b. In the same way k = 1999 wraps to point 0, which closes the profile.
    const std::int32_t a = j * n, b = (j + 1) % steps * n;
    for (std::int32_t k = 0; k < n; ++k) quads->push_back({a + k, a + (k + 1) % n, b + (k + 1) % n, b + k});
  }
}

void LatheProfile(benchmark::State& state) {
  ScratchWindow scratch;
  const std::int16_t slot = ScratchWindow::kSlot;
  gRevolutionType = 0;
  gRevolutionOptions = kDefaultRevolutionOptions;
  std::vector<ModelPoint> profile;
  for (int k = 0; k < kLatheBenchPoints; ++k) {
    // A circle of radius 10 centred 50 from the y axis, so x stays between 40 and 60, clear of the
    // axis the reference turns about. The minus sign runs it clockwise in x and y: k = 500 gives t
    // = -pi/2 and the point 50, -10, 0.
    const double t = -2 * 3.141592653589793 * k / kLatheBenchPoints;
    profile.push_back({50 + 10 * std::cos(t), 10 * std::sin(t), 0});
  }
  const std::int32_t source = NewLatheBenchObject(slot);
  {
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : profile) ids.push_back(AddObjectPoint(&LatheBenchObject(slot, source), &p));
    AddFace(&LatheBenchObject(slot, source), kLatheBenchPoints, ids.data());
  }
  const std::int32_t made = NewLatheBenchObject(slot);
  std::vector<ModelPoint> points;
  std::vector<std::array<std::int32_t, 4>> quads;
  double latheSeconds = 0, referenceSeconds = 0;
  using Clock = std::chrono::steady_clock;
  const double step = 2 * 3.141592653589793 / kLatheBenchSteps;
  for (auto _ : state) {
    ObjectRecord& o = LatheBenchObject(slot, made);
    // Index -1 means no records, so every pass builds into the same emptied object and not onto
    // the faces of the pass before.
    o.lastFace = o.lastOutline = o.lastSegment = o.lastPoint = -1;
    auto start = Clock::now();
    if (BuildRevolutionFaces(slot, &LatheBenchObject(slot, source), 0, &LatheBenchObject(slot, made), 1, 212, 0, step,
                             kLatheBenchSteps, 1) != 0)
      std::abort();
    const double lathe = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    ReferenceLathe(profile, kLatheBenchSteps, &points, &quads);
    const double reference = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(quads.data());
    latheSeconds += lathe;
    referenceSeconds += reference;
    // Only the build goes into the reported time; the reference shows in the counters alone.
    state.SetIterationTime(lathe);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["faces"] = LatheBenchObject(slot, made).lastFace + 1;
  state.counters["lathe ms"] = latheSeconds / n * 1e3;
  state.counters["reference ms"] = referenceSeconds / n * 1e3;
  // A ratio of the summed times, not a mean of the ratios of single passes.
  state.counters["lathe / reference"] = latheSeconds / referenceSeconds;
}
BENCHMARK(LatheProfile)->UseManualTime()->Unit(benchmark::kMillisecond);

// The thread of a screw of 30 cycles of 64 points, welded by a sort.
void ScrewThread(benchmark::State& state) {
  ScratchWindow scratch;
  const std::int16_t slot = ScratchWindow::kSlot;
  gScrewBoltOptions = kDefaultScrewBoltOptions;
  gScrewBoltOptions.cycles = 30;
  gScrewBoltOptions.pointsPerCycle = 64;
  gScrewBoltOptions.hasHead = 0;
  gScrewBoltOptions.hasNeck = 0;
  std::int32_t faces = 0;
  for (auto _ : state) {
    const std::int32_t made = BuildScrewBolt(slot, 2, -1, 0, 0, 1);
    if (made < 0) std::abort();
    faces = LatheBenchObject(slot, made).lastFace + 1;
    // Keeps screws from piling up over the passes. No pause surrounds it, so its time counts with
    // the build, and the faces must be read before it.
    DeleteObject(slot, made, 0);
  }
  state.counters["faces"] = faces;
}
BENCHMARK(ScrewThread)->Unit(benchmark::kMillisecond);

}  // namespace

