// Hot paths of the kernel core: free-list get/put, the fast root, the
// random generator and one pass of the shader stages.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "kernel/kernel.h"
#include "bench/kernel_hooks.h"

namespace {

// Each benchmark that needs the hooks installs them itself, so it also works when run alone
// through a filter.
void InstallMallocHooks() {
    LiHooks hooks = MallocHooks();
    LiInstallHooks(&hooks);
}

void BM_FreeListGetPut(benchmark::State& state) {
    InstallMallocHooks();
    LwFreeList* list = LwNewFreeList("bench", 48);
    // Holding 64 records at once makes the list hand out many different ones before any come back.
    void* held[64];
    for (auto _ : state) {
        for (void*& p : held) p = LwFreeListGet(list);
        for (void* p : held) LwFreeListPut(list, p);
        benchmark::ClobberMemory();
    }
    // The list made above goes with this call, so its pointer must not be used afterwards.
    LwDestroyFreeLists();
}
BENCHMARK(BM_FreeListGetPut);

void BM_FastRoot(benchmark::State& state) {
    InstallMallocHooks();
    // The root must be initialised before the first LwFastRoot and is released after the loop.
    LwInitFastRoot(12);
    float x = 1.0f, sum = 0.0f;
    for (auto _ : state) {
        sum += LwFastRoot(x);
        x += 0.25f;
        benchmark::DoNotOptimize(sum);
    }
    LwFreeFastRoot();
}
BENCHMARK(BM_FastRoot);

void BM_Random(benchmark::State& state) {
    // A fixed seed makes the benchmark start from the same state each time.
    LwSeedRandom(1);
    for (auto _ : state) benchmark::DoNotOptimize(LwRandom());
}
BENCHMARK(BM_Random);

void Colour(void*) { gShadingSample.Co[0] = gShadingSample.Co[1] = gShadingSample.Co[2] = 0.5f; }
void Transparency(void*) { gShadingSample.alpha = 0.5f; }

void BM_ShadeSample(benchmark::State& state) {
    InstallMallocHooks();
    LwShadingStages& st = gShadingStages;
    // Clears stages left by earlier use; st refers to the kernel's global table, so the
    // assignments take effect there.
    st = LwShadingStages{};
    st.colour = Colour;
    st.reflectance = Colour;
    st.transparency = Transparency;
    for (auto _ : state) {
        LwShadeSample();
        benchmark::DoNotOptimize(gShadingSample.Co[0]);
    }
}
BENCHMARK(BM_ShadeSample);

}  // namespace
