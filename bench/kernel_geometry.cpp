// Hot paths of the primitive layer: the transformed copy of a polygon mesh
// that every render makes of every mesh, point transforms and planes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernel/geometry/polys.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/kernel.h"
#include "bench/kernel_hooks.h"

namespace {

// Brings up just the database and curved-surface parts. The hooks go in before any initialiser
// runs, and a caller deletes its primitives before the matching Stop.
void Start() {
    LiHooks hooks = MallocHooks();
    LiInstallHooks(&hooks);
    LwDatabaseInitialise();
    LwInitCurvedSurfaces();
}

void Stop() {
    LwTermCPrimitives();
    LwDatabaseTerminate();
    LwTermVertexTemplates();
    LwTermVertexVariables();
    LwDestroyFreeLists();
}

// A wavy n x n grid of quadrilaterals with normals, vertices shared.
LiPrimitive* Grid(int n) {
    std::vector<float> points, normals;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float z = 0.1f * std::sin(0.3f * i) * std::cos(0.2f * j);
            points.insert(points.end(), {float(i), float(j), z});
            // The normals stay flat instead of following the wave; they are there to be carried
            // along as a second vertex variable.
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        }
    std::vector<int> counts(n * n, 4), indices;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Each row holds n + 1 vertices, so for n = 16 the first face is 0, 1, 18, 17:
            // counter-clockwise seen from +z.
            const int a = i + (n + 1) * j;
            indices.insert(indices.end(), {a, a + 1, a + n + 2, a + n + 1});
        }
    const int types[2] = {kLwVarP, kLwVarN};
    const float* values[2] = {points.data(), normals.data()};
    return LiCreatePolygonMesh(n * n, counts.data(), indices.data(), 2, types, values);
}

void BM_TransformedMeshCopy(benchmark::State& state) {
    Start();
    LiPrimitive* mesh = Grid(static_cast<int>(state.range(0)));
    LiTransform* t = LwNewTransform();
    const float axis[3] = {1, 2, 3};
    LwSetRotationTransform(t, 0.4, axis);
    LiSetPrimitiveTransform(mesh, t);
    for (auto _ : state) {
        LiPrimitive* copy = LwTransformedPolygonMeshCopy(mesh);
        benchmark::DoNotOptimize(copy);
        // Deleting inside the loop keeps memory from growing with the iterations, but its cost is
        // part of the measured time.
        LiDeletePrimitive(copy);
    }
    // One item is one face: 256 per iteration for 16, 4096 for 64.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
    LiDeletePrimitive(mesh);
    Stop();
}
BENCHMARK(BM_TransformedMeshCopy)->Arg(16)->Arg(64);

void BM_TransformPoint(benchmark::State& state) {
    LiTransform t;
    const float axis[3] = {0, 1, 1};
    LwSetRotationTransform(&t, 0.3, axis);
    float p[3] = {1, 2, 3};
    for (auto _ : state) {
        // Transforming in place makes each call wait for the previous result, so this times a
        // dependent chain, not independent points.
        LwTransformPoint(p, p, &t);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_TransformPoint);

void BM_PolygonPlane(benchmark::State& state) {
    Start();
    LiPrimitive* mesh = Grid(8);
    // The polygon is borrowed from the mesh, so the mesh is deleted only after the loop.
    auto* polygon = static_cast<LwPolygon*>(static_cast<LwMeshRecord*>(mesh->data)->polygons.first);
    for (auto _ : state) benchmark::DoNotOptimize(LwComputePolygonPlane(polygon));
    LiDeletePrimitive(mesh);
    Stop();
}
BENCHMARK(BM_PolygonPlane);

}  // namespace
