// Plain rounding against building its result.
//
// PlainEdges: tool 347, plain, Edge, radius 0.1, 4 points, on every edge of one object
// holding 84 disjoint unit cubes (1,008 edges, as a union with Status Of New Objects 0
// makes) picked whole in the scratch window, against a reference that builds an object
// with the rounded result's faces through AddFace and pairs its mates with
// LinkMateSegments in the same run; "ratio" is the tool's time over the reference's
// (goal: within 10).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "bench/scratch_window.h"
#include "model/picklist.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "solids/roundrecord.h"
#include "tools/solids/rounding.h"

namespace {

constexpr std::int16_t kRoundBenchSlot = ScratchWindow::kSlot;

double RoundBenchSeconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

ProjectModel& RoundBenchProject() { return gWindowRecords[kRoundBenchSlot].project; }

// A new object of the given points and faces (every face one outline).
std::int32_t RoundBenchObject(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces) {
  if (GrowObjectArray(kRoundBenchSlot, 1) != 0) std::abort();
  const std::int32_t index = ++*RoundBenchProject().lastObject;
  std::int32_t segments = 0;
  for (const auto& f : faces) segments += static_cast<std::int32_t>(f.size());
  const auto n = static_cast<std::int32_t>(faces.size());
  if (ReserveNewObjectArrays(kRoundBenchSlot, index, n, n, segments, static_cast<std::int32_t>(points.size())) != 0)
    std::abort();
  ObjectRecord& o = RoundBenchProject().objects[index];
  for (const ModelPoint& q : points) AddObjectPoint(&o, &q);
  for (const auto& f : faces)
    if (AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()) != 1) std::abort();
  LinkMateSegments(&o);
  if (GrowGroupNodes(kRoundBenchSlot, 2) != 0) std::abort();
  AddNewObjectToGroupTree(kRoundBenchSlot);
  return index;
}

// 84 unit cubes, 2 apart, in one object.
void RoundBenchCubes(std::vector<ModelPoint>* points, std::vector<std::vector<std::int32_t>>* faces) {
  for (int k = 0; k < 84; ++k) {
    const double x = 2.0 * (k % 7), y = 2.0 * ((k / 7) % 4), z = 2.0 * (k / 28);
    const std::int32_t base = static_cast<std::int32_t>(points->size());
    for (int i = 0; i < 8; ++i) points->push_back({x + (i & 1), y + ((i >> 1) & 1), z + ((i >> 2) & 1)});
    for (auto f : std::vector<std::vector<std::int32_t>>{{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                          {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}}) {
      for (auto& p : f) p += base;
      faces->push_back(f);
    }
  }
}

// The faces of an object as point lists.
void RoundBenchFacesOf(const ObjectRecord& o, std::vector<std::vector<std::int32_t>>* faces) {
  faces->clear();
  for (std::int32_t f = 0; f <= o.lastFace; ++f) {
    std::vector<std::int32_t> ring;
    const std::int32_t first = o.outlines[o.faces[f].firstOutline].firstSegment;
    std::int32_t s = first;
    do {
      ring.push_back(o.segments[s].startPoint);
      s = o.segments[s].next;
    } while (s != first && s >= 0);
    faces->push_back(ring);
  }
}

void RoundBenchReset(std::int32_t keep) {
  ProjectModel& p = RoundBenchProject();
  for (std::int32_t i = *p.lastObject; i > keep; --i) {
    if (p.objects[i].groupNode >= 0) RemoveGroupNode(p.groupNodes, p.objects[i].groupNode);
    DeleteObject(kRoundBenchSlot, i, 0);
  }
  *p.lastObject = keep;
  ResetUndoJournal(kRoundBenchSlot);
}

void PlainEdges(benchmark::State& state) {
  ScratchWindow scratch;
  std::vector<ModelPoint> points;
  std::vector<std::vector<std::int32_t>> faces;
  RoundBenchCubes(&points, &faces);
  gRoundingTypeOption = 0;
  gRoundingMethodOption = 1;
  gRoundingRadiusOption = 0.1;
  gRoundingPointsOption = 4;
  const std::int32_t keep = *RoundBenchProject().lastObject;
  std::int32_t cubes = -1;
  auto tool = [&] {
    cubes = RoundBenchObject(points, faces);
    AddToPickList(kRoundBenchSlot, gWindowRecords[kRoundBenchSlot].pickList, 0, 0, 0, 0, kPickObject, cubes, -1, nullptr);
    if (DoRoundingTool(kRoundBenchSlot, 0, 0) != 1 || !RecordedErrors().empty()) std::abort();
  };
  std::vector<ModelPoint> resultPoints;
  std::vector<std::vector<std::int32_t>> resultFaces;
  auto reference = [&] { RoundBenchObject(resultPoints, resultFaces); };
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours += RoundBenchSeconds(tool);
    state.PauseTiming();
    const ObjectRecord& o = RoundBenchProject().objects[cubes];
    resultPoints.assign(o.points, o.points + o.lastPoint + 1);
    RoundBenchFacesOf(o, &resultFaces);
    RoundBenchReset(keep);
    theirs += RoundBenchSeconds(reference);
    RoundBenchReset(keep);
    state.ResumeTiming();
  }
  state.counters["faces"] = static_cast<double>(resultFaces.size());
  state.counters["ratio"] = ours / theirs;
}

BENCHMARK(PlainEdges)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
