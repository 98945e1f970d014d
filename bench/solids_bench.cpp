// Union, intersection and difference of two closed spheres of about 10,000
// triangles each, the second moved by half a radius: triangles in general
// position, and a triangulated globe whose quads' triangle pairs are coplanar. When CGAL is installed the
// same meshes go through its corefinement Boolean in the same program, and each
// operation reports its time over CGAL's as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "bench/result_digest.h"
#include "bench/scratch_window.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/matelinks.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "shell/startup.h"
#include "solids/classify.h"
#include "solids/solidbool.h"
#include "toolbox/files.h"
#include "tools/options/toolstate.h"

#ifdef KELVQ_HAS_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

constexpr std::int16_t kSlot = 2;
constexpr int kStacks = 71, kSlices = 71;  // 2 * 71 * 70 = 9,940 triangles
constexpr double kRadius = 10;  // SphereMesh's

struct Mesh {
  std::vector<ModelPoint> points;
  std::vector<std::vector<std::int32_t>> faces;  // clockwise seen from outside
};

Mesh Sphere(double cx, double cy, double cz, bool turned) {
  Mesh m;
  SphereMesh(cx, cy, cz, turned, kStacks, kSlices, &m.points, &m.faces);
  return m;
}

const Mesh& First(bool turned) {
  static const Mesh m[2] = {Sphere(0, 0, 0, false), Sphere(0, 0, 0, true)};
  return m[turned];
}
const Mesh& Second(bool turned) {
  static const Mesh m[2] = {Sphere(kRadius / 2, kRadius * 0.013, kRadius * 0.007, false),
                            Sphere(kRadius / 2, kRadius * 0.013, kRadius * 0.007, true)};
  return m[turned];
}

// A scratch project in window slot 2 with its journal open, as the program keeps one.
class Project {
 public:
  Project() {
    gNewObjectsStatus = 1;
    gSingleResultObject = 0;
    for (int turned = 0; turned < 2; ++turned) {
      first_[turned] = Add(First(turned));
      second_[turned] = Add(Second(turned));
      if (ObjectFacesOutward(&object(first_[turned])) != 1 || ObjectFacesOutward(&object(second_[turned])) != 1)
        std::abort();
    }
  }

  // Runs the operation and deletes what it made; the faces of the result, and
  // when asked the digest of every record of the objects made.
  std::int32_t Run(std::int16_t operation, bool turned, std::uint64_t* digest = nullptr) {
    ProjectModel& p = gWindowRecords[kSlot].project;
    const std::int32_t before = *p.lastObject;
    gUndoStepCount = 0;
    if (BooleanSolidObjects(kSlot, operation, first_[turned], second_[turned], 222, nullptr, nullptr) < 0) std::abort();
    if (!RecordedErrors().empty()) std::abort();
    std::int32_t faces = 0;
    if (digest) {
      ResultDigest d;
      for (std::int32_t i = before + 1; i <= *p.lastObject; ++i) DigestObjectRecords(p.objects[i], &d);
      *digest = d.value();
    }
    for (std::int32_t i = *p.lastObject; i > before; --i) {
      faces += p.objects[i].lastFace + 1;
      if (p.objects[i].groupNode >= 0) RemoveGroupNode(p.groupNodes, p.objects[i].groupNode);
      DeleteObject(kSlot, i, 0);
    }
    *p.lastObject = before;
    return faces;
  }

 private:
  static ObjectRecord& object(std::int32_t i) { return gWindowRecords[kSlot].project.objects[i]; }

  static std::int32_t Add(const Mesh& m) {
    ProjectModel& p = gWindowRecords[kSlot].project;
    if (GrowObjectArray(kSlot, 1) != 0) std::abort();
    const std::int32_t index = ++*p.lastObject;
    if (ReserveNewObjectArrays(kSlot, index, 1, 1, 1, 1) != 0) std::abort();
    ObjectRecord& o = object(index);
    for (const ModelPoint& q : m.points) AddObjectPoint(&o, &q);
    for (const auto& f : m.faces)
      if (AddFace(&o, static_cast<std::int32_t>(f.size()), f.data()) != 1) std::abort();
    LinkMateSegments(&o);
    if (GrowGroupNodes(kSlot, 2) != 0) std::abort();
    AddNewObjectToGroupTree(kSlot);
    return index;
  }

  ScratchWindow window_;
  std::int32_t first_[2] = {-1, -1}, second_[2] = {-1, -1};
};

Project& TheProject() {
  static Project project;
  return project;
}

#ifdef KELVQ_HAS_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

SurfaceMesh ToSurfaceMesh(const Mesh& m) {
  SurfaceMesh s;
  std::vector<SurfaceMesh::Vertex_index> v;
  for (const ModelPoint& p : m.points) v.push_back(s.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
  // CGAL turns its faces counter-clockwise seen from outside.
  for (const auto& f : m.faces) s.add_face(v[f[2]], v[f[1]], v[f[0]]);
  return s;
}

// The operation on fresh copies of the meshes (corefinement changes its inputs); the result's faces.
std::size_t RunCgal(std::int16_t operation, bool turned) {
  static const SurfaceMesh a[2] = {ToSurfaceMesh(First(false)), ToSurfaceMesh(First(true))};
  static const SurfaceMesh b[2] = {ToSurfaceMesh(Second(false)), ToSurfaceMesh(Second(true))};
  SurfaceMesh x = a[turned], y = b[turned], out;
  namespace PMP = CGAL::Polygon_mesh_processing;
  bool ok = operation == 0   ? PMP::corefine_and_compute_union(x, y, out)
            : operation == 1 ? PMP::corefine_and_compute_intersection(x, y, out)
                             : PMP::corefine_and_compute_difference(x, y, out);
  if (!ok) std::abort();
  return out.number_of_faces();
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Wall-clock seconds of one run; the CPU seconds too, steadier on a loaded machine.
template <typename F>
double Seconds(F work, int repeats, double* cpu) {
  const double cpu_start = ProcessCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) work();
  *cpu = (ProcessCpuSeconds() - cpu_start) / repeats;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}
#endif

void SphereBoolean(benchmark::State& state) {
  const auto operation = static_cast<std::int16_t>(state.range(0));
  const bool turned = state.range(1) != 0;
  Project& project = TheProject();
  std::int32_t faces = 0;
  // The objects made and deleted are the work that cannot be optimised away.
  for (auto _ : state) faces = project.Run(operation, turned);
  state.counters["result faces"] = faces;
  // The records the plain searches made, digested: faster searches must keep them exactly.
  constexpr std::uint64_t kDigests[2][3] = {
      {0x719d92c3382a350cull, 0x205e7f1aae721aa2ull, 0xfd6da728800b1b23ull},
      {0xabd8eab8424b2fa1ull, 0x958ce221bab1fbc6ull, 0x83fd8de134f000d8ull}};
  std::uint64_t digest = 0;
  project.Run(operation, turned, &digest);
  if (digest != kDigests[turned][operation]) state.SkipWithError("the result's records differ from the plain search's");
#ifdef KELVQ_HAS_CGAL
  double ours_cpu = 0, theirs_cpu = 0;
  const double ours = Seconds([&] { project.Run(operation, turned); }, 5, &ours_cpu);
  std::size_t theirs_faces = 0;
  const double theirs = Seconds([&] { theirs_faces = RunCgal(operation, turned); }, 5, &theirs_cpu);
  state.counters["CGAL faces"] = static_cast<double>(theirs_faces);
  state.counters["ratio"] = ours / theirs;
  state.counters["CPU ms"] = ours_cpu * 1e3;
  state.counters["CGAL CPU ms"] = theirs_cpu * 1e3;
  state.counters["CPU ratio"] = ours_cpu / theirs_cpu;
#endif
}
BENCHMARK(SphereBoolean)
    ->ArgNames({"operation", "turned"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
