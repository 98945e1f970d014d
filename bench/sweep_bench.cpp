// An Axial Sweep of a 64-point circle along an open helix of 2,000 vertices (radius
// 100, 40 vertices a turn): GenerateSweepPoints and BuildClosedSourceFaces against a
// plain reference in the same run that places the same rows from one bisector frame
// and mitre factor per vertex into a std::vector and the quads into another.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/scratch_window.h"
#include "model/objects.h"
#include "model/topology.h"
#include "tools/generate/sweepfaces.h"
#include "tools/generate/sweepplace.h"
#include "tools/options/generationdialogs.h"
#include "views/planes.h"

namespace {

// Times a sweep that writes into a window's model arrays against a direct version that writes into
// vectors. SweepHelix prepares the path and the section twice, as plain vectors for ReferenceSweep
// and as objects in the scratch window for GenerateSweepPoints. The path object must be opened and
// moved into the temporary plane's coordinates before the first iteration, and the reference
// planes are restored after the last. Only the sweep counts as iteration time; the reference
// appears in the counters alone.
constexpr int kSweepBenchVertices = 2000;
constexpr int kSweepBenchSourcePoints = 64;

// Vertex 40 lies one full turn above vertex 0, at height 20, so 2,000 vertices make almost 50
// turns.
ModelPoint HelixVertex(int i) {
  const double t = 2 * 3.141592653589793 * i / 40;
  return {100 * std::cos(t), 100 * std::sin(t), 0.5 * i};
}

std::int32_t NewBenchObject(std::int16_t slot) {
  if (GrowObjectArray(slot, 1) != 0) std::abort();
  // lastObject is the index of the last object, so the increment yields the new one. Callers keep
  // this index and look the record up again through BenchObject, so no reference is held across a
  // later GrowObjectArray.
  const std::int32_t index = ++*gWindowRecords[slot].project.lastObject;
  if (ReserveNewObjectArrays(slot, index, 1, 1, 1, 1) != 0) std::abort();
  return index;
}

ObjectRecord& BenchObject(std::int16_t slot, std::int32_t i) { return gWindowRecords[slot].project.objects[i]; }

// The same rows and quads, placed directly: each row the section in the plane of the
// bisector at its vertex, stretched by the mitre factor across the path.
void ReferenceSweep(const std::vector<ModelPoint>& path, const std::vector<ModelPoint>& section,
                    std::vector<ModelPoint>* rows, std::vector<std::array<std::int32_t, 4>>* quads) {
  // The path needs at least two points, and neighbours must differ, because unit divides by the
  // length.
  const std::size_t P = path.size(), n = section.size();
  rows->clear();
  quads->clear();
  auto unit = [](double x, double y, double z, double out[3]) {
    const double l = std::sqrt(x * x + y * y + z * z);
    out[0] = x / l, out[1] = y / l, out[2] = z / l;
  };
  // The frame starts from this fixed direction, so the path must not run parallel to z, where
  // across would have zero length. The helix climbs only 0.5 for about 15.7 of horizontal travel.
  double up[3] = {0, 0, 1};
  for (std::size_t j = 0; j < P; ++j) {
    const ModelPoint& a = path[j == 0 ? 0 : j - 1];
    const ModelPoint& b = path[j];
    const ModelPoint& c = path[j + 1 < P ? j + 1 : j];
    double tin[3], tout[3], t[3];
    // At the first vertex a equals b, so the outgoing difference stands in for the incoming one;
    // the next line does the reverse at the last vertex. Both ends thus get tin equal to tout, and
    // m equal to 1.
    unit(b.x - a.x + (j == 0 ? c.x - b.x : 0), b.y - a.y + (j == 0 ? c.y - b.y : 0), b.z - a.z + (j == 0 ? c.z - b.z : 0), tin);
    unit(c.x - b.x + (j + 1 == P ? b.x - a.x : 0), c.y - b.y + (j + 1 == P ? b.y - a.y : 0), c.z - b.z + (j + 1 == P ? b.z - a.z : 0), tout);
    unit(tin[0] + tout[0], tin[1] + tout[1], tin[2] + tout[2], t);
    // The dot product is the cosine of half the bend. The helix bends by about 9 degrees at a
    // vertex, giving 1 / cos 4.5, about 1.003.
    const double m = 1 / (t[0] * tin[0] + t[1] * tin[1] + t[2] * tin[2]);
    double across[3] = {up[1] * t[2] - up[2] * t[1], up[2] * t[0] - up[0] * t[2], up[0] * t[1] - up[1] * t[0]};
    // The coordinates arrive by value, so the output may overwrite the vector being normalised.
    unit(across[0], across[1], across[2], across);
    // t and across are perpendicular unit vectors, so their cross product already has length 1.
    double normal[3] = {t[1] * across[2] - t[2] * across[1], t[2] * across[0] - t[0] * across[2],
                        t[0] * across[1] - t[1] * across[0]};
    for (const ModelPoint& s : section)
      rows->push_back({b.x + s.x * m * across[0] + s.y * normal[0], b.y + s.x * m * across[1] + s.y * normal[1],
                       b.z + s.x * m * across[2] + s.y * normal[2]});
  }
  for (std::size_t i = 0; i + 1 < P; ++i)
    for (std::size_t k = 0; k < n; ++k) {
      // Adding n before subtracting 1 keeps the unsigned value from wrapping at k = 0, whose
      // neighbour is the last column. With n = 64 the first quad is {0, 63, 127, 64}.
      const auto q = static_cast<std::int32_t>(i * n + k), q2 = static_cast<std::int32_t>(i * n + (k + n - 1) % n);
      quads->push_back({q, q2, q2 + static_cast<std::int32_t>(n), q + static_cast<std::int32_t>(n)});
    }
}

void SweepHelix(benchmark::State& state) {
  ScratchWindow scratch;
  const std::int16_t slot = ScratchWindow::kSlot;
  gSweepOptions = kDefaultSweepOptions;
  gSweepSingleSegmentPath = 0;
  gSweepPathChanged = 0;
  gSweepState.secondSource = -1;
  std::vector<ModelPoint> path, section;
  for (int i = 0; i < kSweepBenchVertices; ++i) path.push_back(HelixVertex(i));
  for (int k = 0; k < kSweepBenchSourcePoints; ++k) {
    // The minus sign runs the circle clockwise seen from +z: point 1 lies at -5.625 degrees.
    const double t = -2 * 3.141592653589793 * k / kSweepBenchSourcePoints;
    section.push_back({5 * std::cos(t), 5 * std::sin(t), 0});
  }
  // The path copy and the source copy as the driver leaves them.
  const std::int32_t pathCopy = NewBenchObject(slot);
  {
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : path) ids.push_back(AddObjectPoint(&BenchObject(slot, pathCopy), &p));
    AddFace(&BenchObject(slot, pathCopy), kSweepBenchVertices, ids.data());
    ObjectRecord& o = BenchObject(slot, pathCopy);
    // Cutting the links at both ends turns the outline into an open chain from the first vertex to
    // the last.
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
  }
  const std::int32_t sourceCopy = NewBenchObject(slot);
  {
    std::vector<std::int32_t> ids;
    for (const ModelPoint& p : section) ids.push_back(AddObjectPoint(&BenchObject(slot, sourceCopy), &p));
    AddFace(&BenchObject(slot, sourceCopy), kSweepBenchSourcePoints, ids.data());
  }
  std::int16_t saved = 0;
  SetTempPlaneThroughPoints(slot, &path[0], &path[1], &path[2], &saved);
  {
    const ReferencePlane* plane = WindowReferencePlane(slot, 3);
    ObjectRecord& o = BenchObject(slot, pathCopy);
    // Only the object's points change; the vector path stays in world coordinates, which
    // ReferenceSweep works in.
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) WorldToPlane(plane, &o.points[p], false);
  }
  const std::int32_t made = NewBenchObject(slot);
  std::int32_t faces = 0, outlines = 0, segments = 0, points = 0;
  SweepResultCounts(0, kSweepBenchVertices, 1, kSweepBenchSourcePoints, 1, &faces, &outlines, &segments, &points);
  // Space for the whole result is reserved once, ahead of the loop, so this call is not part of
  // the measured time.
  ReserveNewObjectArrays(slot, made, faces + 1, outlines + 1, segments + 2, points);

  std::vector<ModelPoint> rows;
  std::vector<std::array<std::int32_t, 4>> quads;
  double sweepSeconds = 0, referenceSeconds = 0;
  using Clock = std::chrono::steady_clock;
  const ModelPoint origin{0, 0, 0};
  for (auto _ : state) {
    ObjectRecord& o = BenchObject(slot, made);
    // Marks the arrays empty before the clock starts, so that each iteration rebuilds the result
    // from index 0 instead of appending to the previous one.
    o.lastFace = o.lastOutline = o.lastSegment = o.lastPoint = -1;
    auto start = Clock::now();
    // The points come first; the faces are built only if that call returned nonzero.
    if (!GenerateSweepPoints(slot, sourceCopy, made, 0, 1, 1, &origin, kSweepBenchVertices, kSweepBenchSourcePoints, 0,
                             pathCopy, &saved) ||
        !BuildClosedSourceFaces(slot, sourceCopy, made, 0, 1, kSweepBenchVertices, 0, 1, kSweepBenchSourcePoints))
      std::abort();
    const double sweep = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    // rows and quads keep their capacity when cleared, so after the first iteration the reference
    // no longer pays for growing them.
    ReferenceSweep(path, section, &rows, &quads);
    const double reference = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(rows.data());
    benchmark::DoNotOptimize(quads.data());
    sweepSeconds += sweep;
    referenceSeconds += reference;
    state.SetIterationTime(sweep);
  }
  RestoreReferencePlanes(slot, saved);
  const double n = static_cast<double>(state.iterations());
  state.counters["faces"] = BenchObject(slot, made).lastFace + 1;
  state.counters["sweep ms"] = sweepSeconds / n * 1e3;
  state.counters["reference ms"] = referenceSeconds / n * 1e3;
  state.counters["sweep / reference"] = sweepSeconds / referenceSeconds;
}
BENCHMARK(SweepHelix)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
