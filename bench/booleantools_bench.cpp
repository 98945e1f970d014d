// The Boolean tool against its engine, and topology compaction against a plain
// one-pass remap.
//
// ToolDifference: tool 224 through DoBooleanTool on two overlapping closed spheres
// of about 10,000 triangles each picked in the scratch window, status Ghost (so the
// operands' undo steps and the compound step are written), against
// BooleanSolidObjects alone on the same operands in the same run; "ratio" is the
// tool's time over the engine's (goal: within 1.3).
//
// Compaction: a grid of 100,000 quads with every tenth face, its outline and its
// segments marked deleted, squeezed by CompactObjectTopology, against a one-pass
// remap of the same arrays with an index table per array (goal: within 3).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/errors.h"
#include "bench/result_digest.h"
#include "bench/scratch_window.h"
#include "model/picklist.h"
#include "materials/attributes.h"
#include "model/arrays.h"
#include "model/compaction.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "shell/startup.h"
#include "solids/solidbool.h"
#include "toolbox/files.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/toolstate.h"
#include "tools/solids/booleantools.h"

namespace {

constexpr std::int16_t kSlot = 2;

double Seconds(const std::function<void()>& f, int repeats) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeats; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

ObjectRecord& Object(std::int32_t i) { return gWindowRecords[kSlot].project.objects[i]; }
ProjectModel& Project() { return gWindowRecords[kSlot].project; }

// With pairByEnds the mates are paired through a table of edge ends (the grid is
// too large for the general pairing in a debug build).
std::int32_t AddObject(const std::vector<ModelPoint>& points, const std::vector<std::vector<std::int32_t>>& faces,
                       bool pairByEnds = false) {
  if (GrowObjectArray(kSlot, 1) != 0) std::abort();
  const std::int32_t index = ++*Project().lastObject;
  std::int32_t segments = 0;
  for (const auto& f : faces) segments += static_cast<std::int32_t>(f.size());
  const auto n = static_cast<std::int32_t>(faces.size());
  if (ReserveNewObjectArrays(kSlot, index, n, n, segments, static_cast<std::int32_t>(points.size())) != 0)
    std::abort();
  ObjectRecord& o = Object(index);
  for (const ModelPoint& q : points) AddObjectPoint(&o, &q);
  for (const auto& f : faces)
    if (AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()) != 1) std::abort();
  if (pairByEnds) {
    std::unordered_map<std::uint64_t, std::int32_t> ends;
    auto key = [](std::int32_t p, std::int32_t q) { return (std::uint64_t(std::uint32_t(p)) << 32) | std::uint32_t(q); };
    for (std::int32_t s = 0; s <= o.lastSegment; ++s)
      ends[key(o.segments[s].startPoint, o.segments[o.segments[s].next].startPoint)] = s;
    for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
      auto it = ends.find(key(o.segments[o.segments[s].next].startPoint, o.segments[s].startPoint));
      if (it != ends.end()) o.segments[s].mate = it->second;
    }
  } else {
    LinkMateSegments(&o);
  }
  if (GrowGroupNodes(kSlot, 2) != 0) std::abort();
  AddNewObjectToGroupTree(kSlot);
  return index;
}

// Deletes the objects after `before` and puts the operands back as they were.
void Reset(std::int32_t before, std::int32_t a, std::int32_t b) {
  ProjectModel& p = Project();
  for (std::int32_t i = *p.lastObject; i > before; --i) {
    if (p.objects[i].groupNode >= 0) RemoveGroupNode(p.groupNodes, p.objects[i].groupNode);
    DeleteObject(kSlot, i, 0);
  }
  *p.lastObject = before;
  SetObjectFlags(&Object(a), 0, kObjectGhosted);
  SetObjectFlags(&Object(b), 0, kObjectGhosted);
  ResetUndoJournal(kSlot);
}

void ToolDifference(benchmark::State& state) {
  ScratchWindow scratch;
  std::vector<ModelPoint> points;
  std::vector<std::vector<std::int32_t>> faces;
  SphereMesh(0, 0, 0, false, 71, 71, &points, &faces);
  const std::int32_t a = AddObject(points, faces);
  points.clear();
  faces.clear();
  SphereMesh(5, 0.13, 0.07, false, 71, 71, &points, &faces);
  const std::int32_t b = AddObject(points, faces);
  const std::int32_t before = *Project().lastObject;
  gOperandStatusOption = 1;
  gNewObjectStatusOption = 1;
  auto tool = [&] {
    PickList* list = gWindowRecords[kSlot].pickList;
    AddToPickList(kSlot, list, 0, 0, 0, 0, kPickObject, a, -1, nullptr);
    AddToPickList(kSlot, list, 0, 0, 0, 0, kPickObject, b, -1, nullptr);
    if (DoBooleanTool(kSlot, 0, 0, 2) != 1 || !RecordedErrors().empty()) std::abort();
  };
  auto engine = [&] {
    gUndoStepCount = 0;
    gSingleResultObject = 0;
    if (BooleanSolidObjects(kSlot, 2, a, b, 224, nullptr, nullptr) < 0) std::abort();
  };
  for (auto _ : state) {
    tool();
    state.PauseTiming();
    Reset(before, a, b);
    state.ResumeTiming();
  }
  double ours = 0, theirs = 0;
  for (int i = 0; i < 3; ++i) {
    ours += Seconds(tool, 1);
    Reset(before, a, b);
    theirs += Seconds(engine, 1);
    Reset(before, a, b);
  }
  state.counters["ratio"] = ours / theirs;
}

// A grid of n x n quads over (n + 1)^2 points.
std::int32_t Grid(int n) {
  std::vector<ModelPoint> points;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) points.push_back({double(i), double(j), 0});
  std::vector<std::vector<std::int32_t>> faces;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::int32_t k = j * (n + 1) + i;
      faces.push_back({k, k + n + 1, k + n + 2, k + 1});
    }
  return AddObject(points, faces, true);
}

// Every tenth face with its outline and segments marked deleted.
void MarkTenth(ObjectRecord* o) {
  for (std::int32_t f = 0; f <= o->lastFace; f += 10) {
    const std::int32_t k = o->faces[f].firstOutline;
    const std::int32_t first = o->outlines[k].firstSegment;
    std::int32_t s = first;
    do {
      const std::int32_t next = o->segments[s].next;
      const std::int32_t m = o->segments[s].mate;
      if (m >= 0) o->segments[m].mate = -1;
      o->segments[s] = {-1, -1, -1, -1, -1, -1};
      s = next;
    } while (s != first);
    DeleteOutlineRecord(o, k);
    DeleteFaceRecord(o, f);
  }
}

// The baseline: an index table per array, then one squeeze and remap per array.
void RemapOnce(ObjectRecord* o) {
  auto table = [](std::int32_t last, auto removed, std::vector<std::int32_t>* map) {
    map->assign(static_cast<std::size_t>(last + 1), -1);
    std::int32_t to = 0;
    for (std::int32_t i = 0; i <= last; ++i)
      if (!removed(i)) (*map)[i] = to++;
    return to - 1;
  };
  auto at = [](const std::vector<std::int32_t>& map, std::int32_t i) { return i < 0 ? i : map[i]; };
  std::vector<std::uint8_t> used(static_cast<std::size_t>(o->lastPoint + 1), 0);
  for (std::int32_t s = 0; s <= o->lastSegment; ++s)
    if (o->segments[s].startPoint >= 0) used[o->segments[s].startPoint] = 1;
  std::vector<std::int32_t> pm, sm, om, fm;
  const std::int32_t lp = table(o->lastPoint, [&](std::int32_t i) { return !used[i]; }, &pm);
  const std::int32_t ls = table(o->lastSegment, [&](std::int32_t i) { return o->segments[i].startPoint < 0; }, &sm);
  const std::int32_t lo = table(o->lastOutline, [&](std::int32_t i) { return o->outlines[i].firstSegment < 0; }, &om);
  const std::int32_t lf = table(o->lastFace, [&](std::int32_t i) { return o->faces[i].firstOutline < 0; }, &fm);
  for (std::int32_t i = 0; i <= o->lastPoint; ++i)
    if (pm[i] >= 0) o->points[pm[i]] = o->points[i];
  for (std::int32_t i = 0; i <= o->lastSegment; ++i) {
    if (sm[i] < 0) continue;
    SegmentRecord g = o->segments[i];
    g.startPoint = at(pm, g.startPoint);
    g.mate = at(sm, g.mate);
    g.previous = at(sm, g.previous);
    g.next = at(sm, g.next);
    g.outline = at(om, g.outline);
    o->segments[sm[i]] = g;
  }
  for (std::int32_t i = 0; i <= o->lastOutline; ++i) {
    if (om[i] < 0) continue;
    OutlineRecord r = o->outlines[i];
    r.firstSegment = at(sm, r.firstSegment);
    r.previous = at(om, r.previous);
    r.next = at(om, r.next);
    r.face = at(fm, r.face);
    o->outlines[om[i]] = r;
  }
  for (std::int32_t i = 0; i <= o->lastFace; ++i)
    if (fm[i] >= 0) {
      FaceRecord f = o->faces[i];
      f.firstOutline = at(om, f.firstOutline);
      o->faces[fm[i]] = f;
    }
  o->lastPoint = lp, o->lastSegment = ls, o->lastOutline = lo, o->lastFace = lf;
}

void Compaction(benchmark::State& state) {
  ScratchWindow scratch;
  const std::int32_t grid = Grid(316);  // 99,856 quads
  ObjectRecord work;
  InitObjectRecord(&work);
  auto fresh = [&] {
    FreeObjectData(&work);
    InitObjectRecord(&work);
    if (!CopyObject(&Object(grid), &work)) std::abort();
    MarkTenth(&work);
  };
  for (auto _ : state) {
    state.PauseTiming();
    fresh();
    state.ResumeTiming();
    if (CompactObjectTopology(&work) != 1) std::abort();
  }
  const std::int32_t faces = work.lastFace;
  double ours = 0, theirs = 0;
  for (int i = 0; i < 3; ++i) {
    fresh();
    ours += Seconds([&] { CompactObjectTopology(&work); }, 1);
    if (work.lastFace != faces) std::abort();
    fresh();
    theirs += Seconds([&] { RemapOnce(&work); }, 1);
    if (work.lastFace != faces) std::abort();
  }
  FreeObjectData(&work);
  state.counters["faces left"] = faces + 1;
  state.counters["ratio"] = ours / theirs;
}

BENCHMARK(ToolDifference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Compaction)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
