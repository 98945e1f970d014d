// Face meshing: MeshObjectFaces on a 1000 x 1000 face with a centred 64-sided hole of
// radius 300, step 10 (about 10,000 cells), with triangulation off and on. When Clipper
// and GLU are installed the same program clips the face (even-odd) against each of the
// 100 x 100 cells with Clipper and tessellates each piece with GLU; each of our
// workloads then reports its time over the peer's as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/scratch_window.h"
#include "model/objects.h"
#include "model/topology.h"
#include "solids/facemesh.h"
#include "tools/options/modelingdialogs.h"

#if defined(KELVQ_HAS_CLIPPER) && defined(KELVQ_HAS_GLU)
#include <GL/glu.h>
#include <clipper.hpp>
// Set only when the build has both libraries; the peer code and the "ratio" counter depend on it.
#define FACEMESH_BENCH_PEER 1
#endif

namespace {

// FaceMeshBenchBuild makes a fresh one-face object, FaceMeshBenchOurs sets the global mesh options
// and times only the MeshObjectFaces call, and FaceMeshBench averages those times. With the peer
// compiled in, FaceMeshBenchPeer works on the same outline and hole, without the project, and its
// mean over three runs divides ours. The face is rebuilt for each iteration because meshing works
// on the object itself. Set-up calls that fail abort the program, so a broken scene never yields a
// figure.
constexpr double kFaceMeshBenchPi = 3.141592653589793;

std::vector<ModelPoint> FaceMeshBenchHole() {
  std::vector<ModelPoint> hole;
  for (int k = 0; k < 64; ++k) {
    // k = 0 gives (800, 500) and k = 16 gives (500, 200), so the hole runs clockwise where the
    // outline runs counterclockwise.
    const double a = -2 * kFaceMeshBenchPi * k / 64;  // the other way round from the outline
    hole.push_back({500 + 300 * std::cos(a), 500 + 300 * std::sin(a), 0});
  }
  return hole;
}

// The face as object 0 of the scratch project.
void FaceMeshBenchBuild(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  // Emptying the project first is what makes the new object number 0, the index the timing code
  // uses.
  DeleteAllObjects(slot, 0);
  if (GrowObjectArray(slot, 1) != 0) std::abort();
  const std::int32_t index = ++*w.project.lastObject;
  // Room for one face, two outlines, and 4 + 64 = 68 segments and points.
  if (ReserveNewObjectArrays(slot, index, 1, 2, 68, 68) != 0) std::abort();
  ObjectRecord& o = w.project.objects[index];
  const ModelPoint outer[4] = {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}};
  for (const ModelPoint& p : outer) AddObjectPoint(&o, &p);
  for (const ModelPoint& p : FaceMeshBenchHole()) AddObjectPoint(&o, &p);
  const std::int32_t ring[4] = {0, 1, 2, 3};
  if (AddFace(&o, 4, ring) != 1) std::abort();
  std::vector<std::int32_t> hole;
  // The outline's corners took points 0 to 3, so the hole's are 4 to 67.
  for (int k = 0; k < 64; ++k) hole.push_back(4 + k);
  if (AddOutline(&o, 64, hole.data(), 0) != 1) std::abort();
  // The hole is the outline added last. A face's outlines form a circular list, so with two of
  // them each is both the next and the previous of the other.
  const std::int32_t first = o.faces[0].firstOutline, k = o.lastOutline;
  o.outlines[first].next = o.outlines[first].previous = k;
  o.outlines[k].next = o.outlines[k].previous = first;
}

double FaceMeshBenchOurs(std::int16_t slot, std::uint8_t triangulate, std::int32_t* faces) {
  FaceMeshBenchBuild(slot);
  for (int i = 0; i < 3; ++i) gMeshDimensions[i] = 10, gMeshAxes[i] = 1;
  gMeshAlignment = 0;
  gMeshTriangulate = triangulate;
  double lo[3], hi[3], step[3];
  std::int32_t count[3];
  ObjectRecord* o = &gWindowRecords[slot].project.objects[0];
  // The clock starts after the build and the option settings, so neither counts towards the
  // result.
  const auto start = std::chrono::steady_clock::now();
  if (!MeshObjectFaces(slot, 0, o, 1, 0, 0, lo, hi, count, step, 1)) std::abort();
  // The clock stops before the count is read; lastFace is an index, hence the + 1.
  const auto end = std::chrono::steady_clock::now();
  *faces = gWindowRecords[slot].project.objects[0].lastFace + 1;
  return std::chrono::duration<double>(end - start).count();
}

#ifdef FACEMESH_BENCH_PEER
// triangles goes up once for each vertex GLU delivers, so a single triangle adds three.
struct FaceMeshBenchTess {
  std::vector<double> coordinates;
  std::int64_t triangles = 0;
};
void GLAPIENTRY FaceMeshBenchVertex(void*, void* data) { ++static_cast<FaceMeshBenchTess*>(data)->triangles; }
void GLAPIENTRY FaceMeshBenchCombine(GLdouble c[3], void*[4], GLfloat[4], void** out, void* data) {
  auto* t = static_cast<FaceMeshBenchTess*>(data);
  t->coordinates.push_back(c[0]);
  *out = nullptr;
}
// Does nothing, but registering an edge flag callback makes GLU emit separate triangles only, with
// no fans or strips.
void GLAPIENTRY FaceMeshBenchEdge(GLboolean, void*) {}

// Clipper cuts the face against each cell; GLU tessellates every piece.
double FaceMeshBenchPeer(std::int64_t* pieces) {
  // Clipper works on integers, so coordinates are kept in thousandths: a cell side of 10 becomes
  // 10,000.
  const double scale = 1000;
  ClipperLib::Paths subject(2);
  for (const ModelPoint& p : std::vector<ModelPoint>{{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}, {0, 1000, 0}})
    subject[0].push_back({static_cast<ClipperLib::cInt>(p.x * scale), static_cast<ClipperLib::cInt>(p.y * scale)});
  // The hole's corners are not whole numbers even after scaling, so they are rounded to the
  // nearest step rather than cut off.
  for (const ModelPoint& p : FaceMeshBenchHole())
    subject[1].push_back({static_cast<ClipperLib::cInt>(std::llround(p.x * scale)), static_cast<ClipperLib::cInt>(std::llround(p.y * scale))});
  FaceMeshBenchTess tess;
  GLUtesselator* t = gluNewTess();
  gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(FaceMeshBenchVertex));
  gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(FaceMeshBenchCombine));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG, reinterpret_cast<void(GLAPIENTRY*)()>(FaceMeshBenchEdge));
  gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  // The face lies in the plane z = 0, so giving the normal spares GLU from working one out for
  // each piece.
  gluTessNormal(t, 0, 0, 1);
  std::vector<std::vector<double>> storage;
  const auto start = std::chrono::steady_clock::now();
  *pieces = 0;
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j) {
      const ClipperLib::cInt x0 = static_cast<ClipperLib::cInt>(i * 10 * scale), y0 = static_cast<ClipperLib::cInt>(j * 10 * scale);
      const ClipperLib::cInt d = static_cast<ClipperLib::cInt>(10 * scale);
      ClipperLib::Path cell = {{x0, y0}, {x0 + d, y0}, {x0 + d, y0 + d}, {x0, y0 + d}};
      ClipperLib::Clipper clipper;
      clipper.AddPaths(subject, ClipperLib::ptSubject, true);
      clipper.AddPath(cell, ClipperLib::ptClip, true);
      ClipperLib::Paths result;
      clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
      // Cells wholly inside the hole leave nothing to tessellate and are not counted as pieces.
      if (result.empty()) continue;
      ++*pieces;
      // GLU holds on to the vertex pointers until gluTessEndPolygon. All contours get their slots
      // here, and each is resized in full before its first pointer is handed over, so nothing
      // moves in between.
      storage.assign(result.size(), {});
      gluTessBeginPolygon(t, &tess);
      for (std::size_t r = 0; r < result.size(); ++r) {
        std::vector<double>& v = storage[r];
        v.resize(result[r].size() * 3);
        gluTessBeginContour(t);
        for (std::size_t k = 0; k < result[r].size(); ++k) {
          v[3 * k] = result[r][k].X / scale, v[3 * k + 1] = result[r][k].Y / scale, v[3 * k + 2] = 0;
          gluTessVertex(t, &v[3 * k], &v[3 * k]);
        }
        gluTessEndContour(t);
      }
      gluTessEndPolygon(t);
    }
  const auto end = std::chrono::steady_clock::now();
  gluDeleteTess(t);
  return std::chrono::duration<double>(end - start).count();
}
#endif

void FaceMeshBench(benchmark::State& state) {
  ScratchWindow window;
  const auto triangulate = static_cast<std::uint8_t>(state.range(0));
  double ours = 0;
  std::int32_t faces = 0;
  for (auto _ : state) {
    const double seconds = FaceMeshBenchOurs(ScratchWindow::kSlot, triangulate, &faces);
    // Manual time leaves the rebuilding of the face out of the reported figure.
    state.SetIterationTime(seconds);
    ours += seconds;
  }
  // Turned into a mean per iteration here, to match the peer's mean below.
  ours /= static_cast<double>(state.iterations());
  state.counters["faces"] = faces;
#ifdef FACEMESH_BENCH_PEER
  std::int64_t pieces = 0;
  double peer = 0;
  for (int i = 0; i < 3; ++i) peer += FaceMeshBenchPeer(&pieces);
  peer /= 3;
  state.counters["peer_pieces"] = static_cast<double>(pieces);
  state.counters["ratio"] = ours / peer;
#endif
  DeleteAllObjects(ScratchWindow::kSlot, 0);
}

BENCHMARK(FaceMeshBench)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
