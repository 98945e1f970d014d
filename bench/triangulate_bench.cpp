// Triangulation of faces: (a) display use on an object of 20,000 planar faces of
// 4 to 8 corners, convex and L-shaped; (b) model use on one face of 1,000 corners
// (a circle with radial noise) with 10 square holes and one of 10,000 with 100.
// When GLU is installed its tessellator runs on the same faces, and CGAL's
// constrained Delaunay triangulation (hole domains marked) on (b); each of our
// workloads reports its time over the faster peer's as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "model/objects.h"
#include "model/topology.h"
#include "solids/triangulatecore.h"

#ifdef KELVQ_HAS_GLU
#include <GL/glu.h>
#endif
#ifdef KELVQ_HAS_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#endif

namespace {

using TriBenchRing = std::vector<ModelPoint>;
using TriBenchFace = std::vector<TriBenchRing>;  // outer ring, then holes

// (a): rows of small faces, alternately convex polygons of 4 to 8 corners and L shapes.
std::vector<TriBenchFace> DisplayFaces() {
  std::vector<TriBenchFace> faces;
  for (int i = 0; i < 20000; ++i) {
    const double x = (i % 200) * 10.0, y = (i / 200) * 10.0;
    if (i % 2) {
      faces.push_back({{{x, y, 0}, {x + 8, y, 0}, {x + 8, y + 4, 0}, {x + 4, y + 4, 0}, {x + 4, y + 8, 0}, {x, y + 8, 0}}});
    } else {
      const int n = 4 + (i / 2) % 5;
      TriBenchRing r;
      for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        r.push_back({x + 4 + 4 * std::cos(a), y + 4 + 4 * std::sin(a), 0});
      }
      faces.push_back({r});
    }
  }
  return faces;
}

// (b): a noisy circle of n corners with a grid of holes square holes.
TriBenchFace ModelFace(int n, int holes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> noise(-5, 5);
  TriBenchFace face(1);
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n, r = 100 + noise(random);
    face[0].push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  const int side = static_cast<int>(std::ceil(std::sqrt(holes)));
  const double cell = 120.0 / side, s = cell / 4;
  for (int h = 0; h < holes; ++h) {
    const double cx = -60 + cell * (h % side + 0.5), cy = -60 + cell * (h / side + 0.5);
    face.push_back({{cx - s, cy - s, 0}, {cx - s, cy + s, 0}, {cx + s, cy + s, 0}, {cx + s, cy - s, 0}});
  }
  return face;
}

ObjectRecord BuildTriBenchObject(const std::vector<TriBenchFace>& faces) {
  ObjectRecord o;
  InitObjectRecord(&o);
  for (const TriBenchFace& f : faces) {
    const std::int32_t face = o.lastFace + 1;
    for (std::size_t r = 0; r < f.size(); ++r) {
      std::vector<std::int32_t> ids;
      for (const ModelPoint& p : f[r]) ids.push_back(AddObjectPoint(&o, &p));
      if (r == 0) {
        if (!AddFace(&o, static_cast<std::int32_t>(ids.size()), ids.data())) std::abort();
      } else {
        if (!AddOutline(&o, static_cast<std::int32_t>(ids.size()), ids.data(), face)) std::abort();
        const std::int32_t k = o.lastOutline, first = o.faces[face].firstOutline;
        const std::int32_t tail = o.outlines[first].previous;
        o.outlines[tail].next = k, o.outlines[k].previous = tail, o.outlines[k].next = first, o.outlines[first].previous = k;
      }
    }
  }
  return o;
}

std::int64_t RunOurs(const ObjectRecord& o, bool display) {
  ObjectRecord* out = nullptr;
  const std::int16_t r = display ? TriangulateFaces(0, &o, 1, &out, -1, 0, 2, 1, 7, nullptr, nullptr)
                                 : TriangulateFaces(0, &o, 0, &out, -1, 1, 0, 1, 0x47, nullptr, nullptr);
  if (r != 0) std::abort();
  return out->lastFace + 1;
}

#ifdef KELVQ_HAS_GLU
std::int64_t gTriBenchGluVertices = 0;
void GLAPIENTRY TriBenchGluVertex(void*) { ++gTriBenchGluVertices; }
void GLAPIENTRY TriBenchGluBegin(GLenum) {}
void GLAPIENTRY TriBenchGluEnd() {}
void GLAPIENTRY TriBenchGluEdge(GLboolean) {}  // forces plain triangles
void GLAPIENTRY TriBenchGluCombine(GLdouble c[3], void*[4], GLfloat[4], void** out) { *out = c; }

std::int64_t RunGlu(const std::vector<TriBenchFace>& faces) {
  GLUtesselator* t = gluNewTess();
  gluTessCallback(t, GLU_TESS_VERTEX, reinterpret_cast<void(GLAPIENTRY*)()>(TriBenchGluVertex));
  gluTessCallback(t, GLU_TESS_BEGIN, reinterpret_cast<void(GLAPIENTRY*)()>(TriBenchGluBegin));
  gluTessCallback(t, GLU_TESS_END, reinterpret_cast<void(GLAPIENTRY*)()>(TriBenchGluEnd));
  gluTessCallback(t, GLU_TESS_EDGE_FLAG, reinterpret_cast<void(GLAPIENTRY*)()>(TriBenchGluEdge));
  gluTessCallback(t, GLU_TESS_COMBINE, reinterpret_cast<void(GLAPIENTRY*)()>(TriBenchGluCombine));
  gluTessProperty(t, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(t, 0, 0, 1);
  gTriBenchGluVertices = 0;
  for (const TriBenchFace& f : faces) {
    gluTessBeginPolygon(t, nullptr);
    for (const TriBenchRing& r : f) {
      gluTessBeginContour(t);
      for (const ModelPoint& p : r) gluTessVertex(t, const_cast<GLdouble*>(&p.x), const_cast<ModelPoint*>(&p));
      gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
  }
  gluDeleteTess(t);
  return gTriBenchGluVertices / 3;
}
#endif

#ifdef KELVQ_HAS_CGAL
using TriBenchKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
struct TriBenchFaceInfo {
  int nesting = -1;
};
using TriBenchVb = CGAL::Triangulation_vertex_base_2<TriBenchKernel>;
using TriBenchFbInfo = CGAL::Triangulation_face_base_with_info_2<TriBenchFaceInfo, TriBenchKernel>;
using TriBenchFb = CGAL::Constrained_triangulation_face_base_2<TriBenchKernel, TriBenchFbInfo>;
using TriBenchTds = CGAL::Triangulation_data_structure_2<TriBenchVb, TriBenchFb>;
using TriBenchCdt = CGAL::Constrained_Delaunay_triangulation_2<TriBenchKernel, TriBenchTds, CGAL::Exact_predicates_tag>;

// Nesting levels by flood fill across constrained edges: odd levels are the domain.
std::int64_t RunCgal(const TriBenchFace& face) {
  TriBenchCdt cdt;
  for (const TriBenchRing& r : face) {
    std::vector<TriBenchKernel::Point_2> pts;
    for (const ModelPoint& p : r) pts.emplace_back(p.x, p.y);
    cdt.insert_constraint(pts.begin(), pts.end(), true);
  }
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().nesting = -1;
  std::vector<TriBenchCdt::Face_handle> border{cdt.infinite_face()};
  int level = 0;
  while (!border.empty()) {
    std::vector<TriBenchCdt::Face_handle> next;
    while (!border.empty()) {
      auto f = border.back();
      border.pop_back();
      if (f->info().nesting != -1) continue;
      std::vector<TriBenchCdt::Face_handle> queue{f};
      while (!queue.empty()) {
        auto g = queue.back();
        queue.pop_back();
        if (g->info().nesting != -1) continue;
        g->info().nesting = level;
        for (int i = 0; i < 3; ++i) {
          auto n = g->neighbor(i);
          if (n->info().nesting != -1) continue;
          (cdt.is_constrained({g, i}) ? next : queue).push_back(n);
        }
      }
    }
    border.swap(next);
    ++level;
  }
  std::int64_t inside = 0;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) inside += f->info().nesting % 2 == 1;
  return inside;
}
#endif

double SecondsOf(const std::function<void()>& f) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Our run, with the faster peer's time as the ratio's base.
// digest: the pieces the plain searches made, digested (ScratchObjectDigest).
void TriBenchOurs(benchmark::State& state, const char* name, const std::vector<TriBenchFace>& faces, bool display,
                  std::uint64_t digest) {
  ObjectRecord o = BuildTriBenchObject(faces);
  for (auto _ : state) benchmark::DoNotOptimize(RunOurs(o, display));
  // Timed as the peers are, the best of three runs: one run alone (the 10,000
  // corners' only iteration) mostly measures the allocator warming up.
  const double ours = SecondsOf([&] { benchmark::DoNotOptimize(RunOurs(o, display)); });
  double peer = 0;
#ifdef KELVQ_HAS_GLU
  peer = SecondsOf([&] { benchmark::DoNotOptimize(RunGlu(faces)); });
  state.counters["glu_ratio"] = ours / peer;
#endif
#ifdef KELVQ_HAS_CGAL
  if (!display) {
    const double cgal = SecondsOf([&] { benchmark::DoNotOptimize(RunCgal(faces[0])); });
    state.counters["cgal_ratio"] = ours / cgal;
    if (peer == 0 || cgal < peer) peer = cgal;
  }
#endif
  if (peer > 0) state.counters["ratio"] = ours / peer;
  // Faster searches must keep every piece exactly (the scratch object holds our last run's).
  if (ScratchObjectDigest() != digest) {
    std::fprintf(stderr, "%s digest %016llx\n", name, static_cast<unsigned long long>(ScratchObjectDigest()));
    state.SkipWithError("the pieces differ from the plain searches'");
  }
  FreeScratchObject();
  FreeObjectData(&o);
}

void BM_DisplayUse20000Faces(benchmark::State& state) {
  static const std::vector<TriBenchFace> faces = DisplayFaces();
  TriBenchOurs(state, "display", faces, true, 0x47f819a4e0445bc5ull);
}
void BM_ModelUse1000Corners10Holes(benchmark::State& state) {
  static const std::vector<TriBenchFace> faces{ModelFace(1000, 10)};
  TriBenchOurs(state, "model 1000", faces, false, 0x3486e967beec3639ull);
}
void BM_ModelUse10000Corners100Holes(benchmark::State& state) {
  static const std::vector<TriBenchFace> faces{ModelFace(10000, 100)};
  TriBenchOurs(state, "model 10000", faces, false, 0x2903a0a804563571ull);
}

}  // namespace

BENCHMARK(BM_DisplayUse20000Faces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelUse1000Corners10Holes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelUse10000Corners100Holes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
