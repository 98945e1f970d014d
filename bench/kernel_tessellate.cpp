// Hot paths of curved-surface tessellation: monotone splitting and
// triangulation of parameter regions with holes, quad-tree subdivision with
// balancing and output, and a whole trimmed tessellation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernel/geometry/quadtree.h"
#include "kernel/geometry/seg2d.h"
#include "kernel/geometry/tilecove.h"
#include "kernel/kernel.h"
#include "bench/kernel_hooks.h"

namespace {

// Measures the kernel's 2D tessellation code in three benchmarks that share one shape. Each
// installs the allocation hooks and initialises the kernel modules it uses, then in every timed
// iteration builds, processes and frees its structures, and ends the modules before destroying the
// free lists. The kernel's callbacks here take no state of the benchmark's own, so the counts, the
// depth limit and the vertex pool are globals. A benchmark therefore has to set the depth before
// its loop and clear its counter after reporting.
void InstallMallocHooks() {
    LiHooks hooks = MallocHooks();
    LiInstallHooks(&hooks);
}

struct Point {
    float u, v;
};

// A wavy outer outline of n points with a ring of k wavy holes.
std::vector<std::vector<Point>> Region(int n, int holes, int hole_points) {
    std::vector<std::vector<Point>> rings;
    std::vector<Point> outer;
    for (int i = 0; i < n; i++) {
        // The radius stays between 0.8 and 1.2. The farthest a hole point can lie is 0.55 + 0.2 *
        // 1.2 = 0.79, inside that minimum.
        double a = 2 * M_PI * i / n;
        double r = 1 + 0.15 * std::sin(7 * a) + 0.05 * std::cos(23 * a);
        outer.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
    }
    rings.push_back(outer);
    for (int h = 0; h < holes; h++) {
        double c = 2 * M_PI * h / holes;
        double cx = 0.55 * std::cos(c), cy = 0.55 * std::sin(c);
        // Nine tenths of half the distance between neighbouring centres, before the wave is added:
        // 12 holes give about 0.128, while 4 give 0.35 and are capped at 0.2.
        double size = 0.9 * std::sin(M_PI / holes) * 0.55;
        if (size > 0.2) size = 0.2;
        std::vector<Point> ring;
        for (int i = 0; i < hole_points; i++) {
            // The negative angle runs the hole clockwise, opposite to the outer outline.
            double a = -2 * M_PI * i / hole_points;
            double r = size * (1 + 0.2 * std::sin(5 * a));
            ring.push_back({float(cx + r * std::cos(a)), float(cy + r * std::sin(a))});
        }
        rings.push_back(ring);
    }
    return rings;
}

segment_loop_2d* BuildLoops(const std::vector<std::vector<Point>>& rings) {
    segment_loop_2d* list = nullptr;
    for (const auto& ring : rings) {
        LwBeginSegmentLoop();
        for (const Point& p : ring) {
            float uv[2] = {p.u, p.v};
            LwNewSegment(uv, nullptr);
        }
        // The list so far goes in and the extended one comes back, so the rings chain up; with no
        // rings the result stays null.
        list = LwEndSegmentLoop(kLwLoopUnclassified, list);
    }
    return list;
}

long gTriangles = 0;
void CountTriangle(void*, void*, void*) {
    gTriangles++;
}

void BM_TriangulatePolygonWithHoles(benchmark::State& state) {
    InstallMallocHooks();
    LwInitSegments2D();
    auto rings = Region(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 24);
    for (auto _ : state) {
        segment_loop_2d* list = BuildLoops(rings);
        int inverted;
        LwClassifyLoops(list, &inverted);
        // The returned list replaces the old one, and it is this one that is triangulated and
        // freed.
        list = LwSplitMonotone(list, 1, 0, nullptr);
        LwTriangulateMonotone(list, 1, nullptr, CountTriangle);
        LwFreeSegmentLoops(&list, 1, nullptr);
    }
    // The count runs over all iterations, and kIsRate divides it by the elapsed time, giving
    // triangles per second.
    state.counters["triangles"] =
        benchmark::Counter(double(gTriangles), benchmark::Counter::kIsRate);
    // The library may call this function several times while it settles the iteration count;
    // without the reset a later call would include earlier triangles.
    gTriangles = 0;
    LwTermSegments2D();
    LwDestroyFreeLists();
}
BENCHMARK(BM_TriangulatePolygonWithHoles)->Args({64, 0})->Args({256, 4})->Args({1024, 12});

// Vertex data of the quad-tree benchmarks: points in a preallocated pool.
struct Pool {
    std::vector<Point> points;
    size_t used = 0;
    // The returned pointer holds only until the pool next grows, so callers here use positions
    // instead.
    Point* Take(float u, float v) {
        // The added 64 lets an empty pool grow: 0, 64, 192, 448.
        if (used == points.size()) points.resize(points.size() * 2 + 64);
        points[used] = {u, v};
        return &points[used++];
    }
};
Pool gPool;

void* Midpoint(void* a, void* b) {
    // Indices, not pointers: the pool may move.
    auto ia = reinterpret_cast<size_t>(a) - 1, ib = reinterpret_cast<size_t>(b) - 1;
    // Copies, because Take may move the storage.
    Point p = gPool.points[ia], q = gPool.points[ib];
    gPool.Take((p.u + q.u) / 2, (p.v + q.v) / 2);
    // Handles are the index plus one, which keeps null free. After the four corners the first
    // midpoint lands at index 4 and its handle is 5, the new value of used.
    return reinterpret_cast<void*>(gPool.used);
}

int gMaxLevel = 6;
// Refines towards a curve through the domain, as a screen test would.
int DecideNearCurve(quad* q, quad*) {
    void* c[4];
    LwQuadCorners(q, c);
    const Point& a = gPool.points[reinterpret_cast<size_t>(c[0]) - 1];
    const Point& b = gPool.points[reinterpret_cast<size_t>(c[2]) - 1];
    if (LwQuadLevel(q) >= gMaxLevel) return kLwQuadLeaf;
    double cu = (a.u + b.u) / 2, cv = (a.v + b.v) / 2;
    // Vertical distance from the quad's centre to v = 0.5 + 0.3 sin(6u). For the whole domain the
    // centre is (0.5, 0.5) and d is about 0.04, less than the width 1, so it splits.
    double d = std::fabs(cv - 0.5 - 0.3 * std::sin(6 * cu));
    return d < (b.u - a.u) ? kLwQuadSplitFour : kLwQuadLeaf;
}

void BM_QuadTreeSubdivideAndEmit(benchmark::State& state) {
    InstallMallocHooks();
    LwInitQuadTrees();
    gMaxLevel = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Rewinding keeps the storage but restarts the handles, so the corners taken next match
        // the fixed handles 1 to 4.
        gPool.used = 0;
        gPool.Take(0, 0);
        gPool.Take(1, 0);
        gPool.Take(1, 1);
        gPool.Take(0, 1);
        void* corners[4] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(2),
                            reinterpret_cast<void*>(3), reinterpret_cast<void*>(4)};
        quad* root = LwNewQuadTree(corners);
        LwSubdivideQuadTree(root, 1, DecideNearCurve, Midpoint, nullptr);
        LwQuadTreeTriangles(root, CountTriangle);
        LwFreeQuadTree(root, nullptr, nullptr);
    }
    state.counters["triangles"] =
        benchmark::Counter(double(gTriangles), benchmark::Counter::kIsRate);
    gTriangles = 0;
    LwTermQuadTrees();
    LwDestroyFreeLists();
}
BENCHMARK(BM_QuadTreeSubdivideAndEmit)->Arg(5)->Arg(7)->Arg(9);

// A whole trimmed tessellation: the unit domain less a wavy hole.
void* TrimInterpolate(segment_2d*, segment_2d*, double, int) {
    return nullptr;
}
int SplitTo(quad* q, quad*) {
    // Position plays no part, so the refinement is even, and each further level can quadruple the
    // quads.
    return LwQuadLevel(q) < gMaxLevel ? kLwQuadSplitFour : kLwQuadLeaf;
}
long gPolygons = 0;
void CountPolygon(int, void**, int) {
    gPolygons++;
}

void BM_TrimmedTessellation(benchmark::State& state) {
    InstallMallocHooks();
    LwInitSegments2D();
    LwInitQuadTrees();
    LwInitSurfaceCells();
    gMaxLevel = static_cast<int>(state.range(0));
    std::vector<Point> hole;
    for (int i = 0; i < 200; i++) {
        double a = -2 * M_PI * i / 200;
        // The radius runs from 0.24 to 0.36, so the hole stays within 0.14 to 0.86 of the unit
        // domain.
        double r = 0.3 * (1 + 0.2 * std::sin(9 * a));
        hole.push_back({float(0.5 + r * std::cos(a)), float(0.5 + r * std::sin(a))});
    }
    for (auto _ : state) {
        segment_loop_2d* loops = BuildLoops({hole});
        LiBound2D rect = {0, 1, 0, 1};
        // Null vertices are enough, since CountPolygon looks at none of them.
        void* corners[4] = {nullptr, nullptr, nullptr, nullptr};
        quad* root = LwNewTrimmedQuadTree(&rect, corners, &loops, 0, TrimInterpolate);
        LwSubdivideTrimmedTree(root, SplitTo, TrimInterpolate, nullptr);
        LwEmitTrimmedTree(root, 1, nullptr, 0, CountPolygon);
        // The tree was built on the loops, so it is freed before them.
        LwFreeTrimmedTree(root, nullptr);
        LwFreeSegmentLoops(&loops, 1, nullptr);
    }
    state.counters["polygons"] = benchmark::Counter(double(gPolygons), benchmark::Counter::kIsRate);
    gPolygons = 0;
    // The modules end in the reverse of the order they were started.
    LwTermSurfaceCells();
    LwTermQuadTrees();
    LwTermSegments2D();
    LwDestroyFreeLists();
}
BENCHMARK(BM_TrimmedTessellation)->Arg(3)->Arg(5);

}  // namespace
