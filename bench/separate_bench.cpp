// The Separate tool's labelling: one object of 50 disjoint closed spheres of 200
// triangles each (10,000 faces). LabelConnectedFaces is timed against a union-find
// labelling of the same faces over their mate links (parts numbered by their lowest
// face, as ours are) in the same run, the counter "ratio" being ours over it; the
// whole SeparateObjectIntoParts is reported beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "bench/scratch_window.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "solids/separate.h"
#include "tools/options/modelingdialogs.h"

namespace {

constexpr int kSeparateBenchSpheres = 50;
constexpr int kSeparateBenchSlices = 10;
constexpr int kSeparateBenchStacks = 11;  // 2 x 10 x 10 = 200 triangles a sphere

void SeparateBenchBuild(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  // The benchmark reads the object as objects[0] and splits number 0, so nothing may stand before
  // it in the slot.
  DeleteAllObjects(slot, 0);
  if (GrowObjectArray(slot, 1) != 0) std::abort();
  const std::int32_t index = ++*w.project.lastObject;
  const int perSphere = kSeparateBenchSlices * (kSeparateBenchStacks - 1) + 2;
  // Room for everything at once: one outline a face, three segments a triangle, and 102 points a
  // sphere (ten rings of ten and two poles), 5,100 in all.
  if (ReserveNewObjectArrays(slot, index, 10000, 10000, 30000, kSeparateBenchSpheres * perSphere) != 0) std::abort();
  ObjectRecord& o = w.project.objects[index];
  const double pi = 3.141592653589793;
  for (int k = 0; k < kSeparateBenchSpheres; ++k) {
    // Radius 1 and centres 10 apart leave a gap of 8, so no two spheres touch.
    const double cx = 10.0 * k;
    const std::int32_t base = o.lastPoint + 1;
    const ModelPoint south{cx, 0, -1}, north{cx, 0, 1};
    AddObjectPoint(&o, &south);
    for (int i = 1; i < kSeparateBenchStacks; ++i)
      for (int j = 0; j < kSeparateBenchSlices; ++j) {
        const double phi = -pi / 2 + pi * i / kSeparateBenchStacks, theta = 2 * pi * j / kSeparateBenchSlices;
        const ModelPoint p{cx + std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
        AddObjectPoint(&o, &p);
      }
    AddObjectPoint(&o, &north);
    // Relies on the order the points were added in: south pole, rings 1 to 10 going up, north
    // pole. j wraps round the ring: in the first sphere ring(2, 10) is 1 + 10 + 0 = 11, the same
    // point as ring(2, 0).
    auto ring = [&](int i, int j) { return base + 1 + (i - 1) * kSeparateBenchSlices + (j % kSeparateBenchSlices); };
    const std::int32_t top = o.lastPoint;
    for (int j = 0; j < kSeparateBenchSlices; ++j) {
      const std::int32_t low[3] = {base, ring(1, j + 1), ring(1, j)};
      const std::int32_t high[3] = {top, ring(kSeparateBenchStacks - 1, j), ring(kSeparateBenchStacks - 1, j + 1)};
      AddFace(&o, 3, low);
      AddFace(&o, 3, high);
      // Nine bands of ten quads give 180 triangles, the two caps the other 20. Triangles that
      // share an edge run along it in opposite directions.
      for (int i = 1; i + 1 < kSeparateBenchStacks; ++i) {
        const std::int32_t t1[3] = {ring(i, j), ring(i, j + 1), ring(i + 1, j + 1)};
        const std::int32_t t2[3] = {ring(i, j), ring(i + 1, j + 1), ring(i + 1, j)};
        AddFace(&o, 3, t1);
        AddFace(&o, 3, t2);
      }
    }
  }
  // The results of AddFace are not looked at above, so this count is what catches a face that was
  // not added.
  if (o.lastFace + 1 != 10000) std::abort();
  LinkMateSegments(&o);
}

// Union-find over the mate links, parts then numbered by their lowest face.
std::int32_t SeparateBenchUnionFind(const ObjectRecord& o, std::vector<std::int32_t>* labels) {
  const std::int32_t faces = o.lastFace + 1;
  std::vector<std::int32_t> parent(static_cast<std::size_t>(faces));
  std::iota(parent.begin(), parent.end(), 0);
  // Each step points a face at its grandparent and moves there, which shortens the path for later
  // searches: with 3 -> 2 -> 1 -> 0, find(3) sets parent[3] to 1, then reaches 0.
  auto find = [&](std::int32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const std::int32_t m = o.segments[s].mate;
    if (m < 0) continue;
    const std::int32_t a = find(o.outlines[o.segments[s].outline].face), b = find(o.outlines[o.segments[m].outline].face);
    // The lower root stays a root, so the root of a part is its lowest face.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  labels->assign(static_cast<std::size_t>(faces), -1);
  std::vector<std::int32_t> partOfRoot(static_cast<std::size_t>(faces), -1);
  std::int32_t last = -1;
  // Going up through the faces numbers a part when its lowest face is met: the first sphere's
  // faces 0 to 199 get part 0, the next 200 part 1. The highest number is returned, -1 for an
  // object without faces.
  for (std::int32_t f = 0; f < faces; ++f) {
    const std::int32_t r = find(f);
    if (partOfRoot[r] < 0) partOfRoot[r] = ++last;
    (*labels)[f] = partOfRoot[r];
  }
  return last;
}

void SeparateBench(benchmark::State& state) {
  ScratchWindow window;
  const std::int16_t slot = ScratchWindow::kSlot;
  SeparateBenchBuild(slot);
  double ours = 0, peer = 0, whole = 0;
  std::int32_t parts = 0;
  for (auto _ : state) {
    const ObjectRecord& o = gWindowRecords[slot].project.objects[0];
    // Labels from the pass before are wiped ahead of the clock, so this filling is not in the
    // time.
    gFaceLabels.assign(static_cast<std::size_t>(o.lastFace + 5), kUnlabelledFace);
    auto start = std::chrono::steady_clock::now();
    parts = LabelConnectedFaces(&o) + 1;
    auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    std::vector<std::int32_t> labels;
    start = std::chrono::steady_clock::now();
    const std::int32_t peerParts = SeparateBenchUnionFind(o, &labels) + 1;
    end = std::chrono::steady_clock::now();
    peer += std::chrono::duration<double>(end - start).count();
    // Both sides number parts by their lowest face, so the labels must agree face by face and not
    // just in count.
    if (peerParts != parts || !std::equal(labels.begin(), labels.end(), gFaceLabels.begin())) std::abort();
  }
  // The whole split, once: fifty objects made, the operand kept.
  gOperandStatusOption = 0;
  std::int32_t count = 0;
  const auto start = std::chrono::steady_clock::now();
  // Runs after the timed passes because it adds objects to the slot.
  if (!SeparateObjectIntoParts(slot, 0, &count)) std::abort();
  whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["parts"] = parts;
  state.counters["ratio"] = ours / peer;
  state.counters["separate_ms"] = whole * 1000;
  // Swapping with an empty vector gives the memory back, where clear would keep it.
  std::vector<std::int32_t>().swap(gFaceLabels);
  DeleteAllObjects(slot, 0);
}

BENCHMARK(SeparateBench)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
