// The polygon Boolean on the shadow workload (the intersection of two
// overlapping quads, the tables kept between calls) and on the union of two
// 1,000-vertex star polygons. When Clipper is installed the same contours go
// through it in the same program, and each workload reports its time over
// Clipper's as the counter "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/result_digest.h"
#include "solids/polygonbool.h"
#include "solids/worktables.h"

#ifdef KELVQ_HAS_CLIPPER
#include <clipper.hpp>
#endif

namespace {

struct Point2 {
  double u;
  double v;
};
using Contour = std::vector<Point2>;

// Appends a contour as the one loop of list 0 or 1.
void LoadContour(std::int32_t list, const Contour& c) {
  auto n = static_cast<std::int32_t>(c.size());
  // All three tables get room before anything is written, and a failure ends the program, so no
  // half-loaded contour is ever timed.
  if (!GrowContourLoops(gContourLoopLast, 1) || !GrowContourNodes(gContourNodeLast, n) ||
      !GrowContourPoints(gContourPointLast, n))
    std::abort();
  std::int32_t loop = ++gContourLoopLast;
  std::int32_t first = gContourNodeLast + 1;
  for (std::int32_t i = 0; i < n; ++i) {
    gContourPoints[++gContourPointLast] = {c[i].u, c[i].v, 0};
    // The nodes form a ring: with n = 4 the first node links back to first + 3 and on to first +
    // 1. Adding n before the remainder keeps the index from going negative at i = 0.
    gContourNodes[++gContourNodeLast] = {loop, gContourPointLast, first + (i + n - 1) % n, first + (i + 1) % n, -1,
                                         -1, -1};
  }
  gContourLoops[loop] = {list, first, n, 3, -1};
  gContourLists[list] = {list, loop};
}

// Runs one operation on the tables; the number of result vertices.
std::int32_t RunOurs(const Contour& a, const Contour& b, std::int32_t operation) {
  if (!AllocContourTables()) std::abort();
  gContourPlane = {1, 0, 1, 0, 0};
  LoadContour(0, a);
  LoadContour(1, b);
  // The callers pass 1 for the intersection and 0 for the union, and the same value fills both
  // operation arguments. The operands are lists 0 and 1; the result is read from list 2.
  if (!PolygonBoolean(0, 1, operation, operation, 0)) std::abort();
  std::int32_t vertices = 0;
  // The result may consist of several loops, so their node counts are summed along the chain. A
  // negative index ends it, and an empty result gives 0.
  for (std::int32_t l = gContourLists[2].firstLoop; l >= 0; l = gContourLoops[l].next)
    vertices += gContourLoops[l].nodeCount;
  return vertices;
}

Contour Quad(double x, double y, double size, double turn) { return QuadContour<Contour>(x, y, size, turn); }

Contour Star(double x, double y, int spikes, double outer, double inner, double turn) {
  return StarContour<Contour>(x, y, spikes, outer, inner, turn);
}

// The 64 pairs lie on an 8 x 8 grid, each at its own angle. For i = 10 the first quad is at (12,
// 11) turned by 1.0, the second at (13.3, 11.6) turned by 0.87.
struct QuadPairs {
  std::vector<Contour> a, b;
  QuadPairs() {
    for (int i = 0; i < 64; ++i) {
      a.push_back(Quad(10 + i % 8, 10 + i / 8, 3, 0.1 * i));
      b.push_back(Quad(11.3 + i % 8, 10.6 + i / 8, 2.5, 0.37 + 0.05 * i));
    }
  }
};

const QuadPairs& Quads() {
  static const QuadPairs pairs;
  return pairs;
}

constexpr int kQuadCalls = 100000;

void BM_QuadIntersections(benchmark::State& state) {
  const QuadPairs& q = Quads();
  std::int64_t vertices = 0;
  for (auto _ : state) {
    // The mask cycles through the 64 pairs, so i = 70 uses pair 6; it works only while the number
    // of pairs is a power of two.
    for (int i = 0; i < kQuadCalls; ++i) vertices += RunOurs(q.a[i & 63], q.b[i & 63], 1);
    benchmark::DoNotOptimize(vertices);
  }
  // Freeing waits until the loop is over, so the calls reuse the tables instead of paying for them
  // each time.
  FreeContourTables();
  FreePolygonBuffers();
  state.SetItemsProcessed(state.iterations() * kQuadCalls);
}
BENCHMARK(BM_QuadIntersections)->Unit(benchmark::kMillisecond);

void BM_StarUnion(benchmark::State& state) {
  const Contour a = Star(0, 0, 500, 100, 60, 0), b = Star(3, 2, 500, 100, 60, 0.5);
  std::int32_t vertices = 0;
  for (auto _ : state) {
    if (!AllocPolygonBuffers()) std::abort();
    vertices = RunOurs(a, b, 0);
    benchmark::DoNotOptimize(vertices);
  }
  // Every record the plain quadratic searches left in the tables, digested:
  // faster searches must keep them exactly.
  ResultDigest d;
  // The digest reads what the last iteration left, so it must come before the tables are freed.
  DigestContourTables(&d);
  // The constant belongs to exactly these two stars; changing their size, place or turn needs a
  // new value. A mismatch marks the benchmark as failed.
  if (d.value() != 0x3a372e493b293db5ull) state.SkipWithError("the result's records differ from the plain search's");
  FreeContourTables();
  FreePolygonBuffers();
  state.counters["result vertices"] = vertices;
}
BENCHMARK(BM_StarUnion)->Unit(benchmark::kMillisecond);

#ifdef KELVQ_HAS_CLIPPER

// Clipper works on integers: a micrometre grid.
ClipperLib::Path ToPath(const Contour& c) {
  // Coordinates are scaled by a million and rounded to the nearest integer, so 11.3 becomes
  // 11,300,000. This conversion is part of Clipper's measured time.
  ClipperLib::Path p;
  p.reserve(c.size());
  for (const Point2& q : c)
    p.push_back({static_cast<ClipperLib::cInt>(std::llround(q.u * 1e6)),
                 static_cast<ClipperLib::cInt>(std::llround(q.v * 1e6))});
  return p;
}

std::size_t RunClipper(const Contour& a, const Contour& b, ClipperLib::ClipType type) {
  ClipperLib::Clipper clipper;
  clipper.AddPath(ToPath(a), ClipperLib::ptSubject, true);
  clipper.AddPath(ToPath(b), ClipperLib::ptClip, true);
  ClipperLib::Paths out;
  clipper.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  std::size_t vertices = 0;
  for (const auto& p : out) vertices += p.size();
  return vertices;
}

// Times the same work as the benchmark without the library, in seconds per iteration.
template <typename F>
double Seconds(F work, int repeats) {
  // Returns the mean wall-clock time of one call of the work, so repeats must be above zero.
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void BM_QuadIntersectionsClipper(benchmark::State& state) {
  const QuadPairs& q = Quads();
  std::int64_t vertices = 0;
  for (auto _ : state) {
    for (int i = 0; i < kQuadCalls; ++i)
      vertices += static_cast<std::int64_t>(RunClipper(q.a[i & 63], q.b[i & 63], ClipperLib::ctIntersection));
    benchmark::DoNotOptimize(vertices);
  }
  state.SetItemsProcessed(state.iterations() * kQuadCalls);
  // The ratio comes from separate runs after the benchmark loop, three rounds of 100,000 calls on
  // each side, so it does not depend on the library's iteration count.
  double ours = Seconds(
      [&] {
        for (int i = 0; i < kQuadCalls; ++i) vertices += RunOurs(q.a[i & 63], q.b[i & 63], 1);
      },
      3);
  double theirs = Seconds(
      [&] {
        for (int i = 0; i < kQuadCalls; ++i)
          vertices += static_cast<std::int64_t>(RunClipper(q.a[i & 63], q.b[i & 63], ClipperLib::ctIntersection));
      },
      3);
  FreeContourTables();
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_QuadIntersectionsClipper)->Unit(benchmark::kMillisecond);

void BM_StarUnionClipper(benchmark::State& state) {
  const Contour a = Star(0, 0, 500, 100, 60, 0), b = Star(3, 2, 500, 100, 60, 0.5);
  std::size_t vertices = 0;
  for (auto _ : state) {
    vertices = RunClipper(a, b, ClipperLib::ctUnion);
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["result vertices"] = static_cast<double>(vertices);
  // The buffers are allocated once, outside the timed runs, whereas BM_StarUnion asks for them in
  // every iteration.
  if (!AllocPolygonBuffers()) std::abort();
  double ours = Seconds([&] { RunOurs(a, b, 0); }, 5);
  // The repeat counts may differ because Seconds divides by them: 5 runs in 50 ms against 20 runs
  // in 400 ms are 10 ms and 20 ms per run, a ratio of 0.5.
  double theirs = Seconds([&] { RunClipper(a, b, ClipperLib::ctUnion); }, 20);
  FreeContourTables();
  FreePolygonBuffers();
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_StarUnionClipper)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
