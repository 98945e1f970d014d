// The ray tracer on one scene at 640 x 480, one thread, in modes 8 and 9
// (anti-alias threshold 0.1): a ground quad (+-20, +-20, 0), 24 spheres of
// radius 0.6 and 15 boxes of edge 0.8, seen from (0, -14, 6) toward
// (0, 0, 0.5), 45 degrees across the height, two white point lights with
// ray-cast shadows, ambient 0.1, "plastic". The baseline, in the same run,
// traces mode 8 at 160 x 120 with octree levels 0 (every polygon tested for
// every ray); the ratio compares camera rays per second. When povray was
// found at configure time and is still there, it renders
// bench/scenes/raytrace.pov, the same scene, without and with
// anti-aliasing, and the time ratios against modes 8 and 9 are reported.
// KELVQ_BENCH_FRAME_ONLY=1 leaves the baseline out (its ratio then reads 0),
// so that a profile of the run holds the measured frame alone.
// Each frame's rows are hashed as they arrive, and the label ends with the
// hash of the last frame, so that two builds can be checked to draw the same
// pictures byte for byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "kernel/kernel.h"
#include "kernel/render/raytrace.h"
#include "bench/frame_hash.h"
#include "bench/kernel_hooks.h"
#include "bench/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Scene {
    std::vector<LiPrimitive*> primitives;
    std::vector<LiLight*> lights;
};

Scene* gScene = nullptr;

// The frame being drawn: its row width in bytes and the hash of its rows in
// order (FNV-1a over 8-byte words).
size_t gRowBytes = 0;
uint64_t gFrameHash = 0;

void HashRow(int row, const void* pixels) { gFrameHash = HashFrameRow(gFrameHash, row, pixels, gRowBytes); }

LiState* Plastic(float r, float g, float b) {
    LiState* state = LiCreateState();
    LiSetColourShader(state, "plain");
    const float colour[3] = {r, g, b};
    LiSetColourParameter(state, "colour", colour);
    LiSetReflectanceShader(state, "plastic");
    return state;
}

LiPrimitive* Quad(const float* corners, LiState* state) {
    const int types[1] = {0};
    const float* values[1] = {corners};
    LiPrimitive* p = LiCreatePolygon(4, 1, types, values);
    LiSetPrimitiveState(p, state);
    return p;
}

// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1), faces wound
// counter-clockwise seen from outside.
void Box(float x0, float y0, float z0, float x1, float y1, float z1, LiState* state,
         std::vector<LiPrimitive*>* out) {
    const float faces[6][12] = {
        {x0, y0, z0, x0, y1, z0, x1, y1, z0, x1, y0, z0},  // bottom
        {x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1},  // top
        {x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1},  // front (-y)
        {x0, y1, z0, x0, y1, z1, x1, y1, z1, x1, y1, z0},  // back (+y)
        {x0, y0, z0, x0, y0, z1, x0, y1, z1, x0, y1, z0},  // left (-x)
        {x1, y0, z0, x1, y1, z0, x1, y1, z1, x1, y0, z1},  // right (+x)
    };
    for (const auto& f : faces) out->push_back(Quad(f, state));
}

Scene* Build() {
    if (gScene) return gScene;
    StartKernelOnMallocHooks();
    LiHooks hooks = MallocHooks();
    hooks.DriverWriteScanline = HashRow;
    LiInstallHooks(&hooks);
    gScene = new Scene;
    const float ground[12] = {-20, -20, 0, 20, -20, 0, 20, 20, 0, -20, 20, 0};
    gScene->primitives.push_back(Quad(ground, Plastic(0.7f, 0.7f, 0.7f)));
    LiState* red = Plastic(0.8f, 0.2f, 0.2f);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            const float c[3] = {-5.0f + 2 * i, -3.0f + 2 * j, 0.6f};
            LiPrimitive* s = LiCreateSphere(c, 0.6);
            LiSetPrimitiveState(s, red);
            gScene->primitives.push_back(s);
        }
    LiState* blue = Plastic(0.2f, 0.3f, 0.8f);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j) {
            const float x = -4.0f + 2 * i, y = -2.0f + 2 * j;
            Box(x - 0.4f, y - 0.4f, 0.0f, x + 0.4f, y + 0.4f, 0.8f, blue, &gScene->primitives);
        }
    const float positions[2][3] = {{-6, -8, 10}, {8, -4, 6}};
    const float intensities[2] = {0.8f, 0.5f};
    for (int k = 0; k < 2; ++k) {
        LiLight* light = LiCreateLight("point");
        LiSetLightParameter(light, "location", positions[k]);
        LiSetLightParameter(light, "intensity", &intensities[k]);
        const int on = 1, resolution = 0;
        LiSetLightParameter(light, "shadows", &on);
        LiSetLightParameter(light, "shadow resolution", &resolution);
        gScene->lights.push_back(light);
    }
    LiLight* ambient = LiCreateLight("ambient");
    const float dim = 0.1f;
    LiSetLightParameter(ambient, "intensity", &dim);
    gScene->lights.push_back(ambient);
    LiSetLights(static_cast<int>(gScene->lights.size()), gScene->lights.data());
    LiSetRenderPrimitives(gScene->primitives.data(), static_cast<int>(gScene->primitives.size()));
    const float eye[3] = {0, -14, 6}, target[3] = {0, 0, 0.5f}, up[3] = {0, 0, 1};
    LiSetCamera(eye, target, up, 1, 45.0);
    LiSetHitherYon(0.1, 100);
    LiSetPixelType(0);
    const float threshold = 0.1f;
    LiSetRenderOption(4, &threshold);
    return gScene;
}

struct Frame {
    double ns;
    double rays;
    uint64_t hash;
};

Frame Trace(int mode, int width, int height, int levels) {
    Build();
    LiSetImageSize(width, height, 1.0, 1.0);
    LiSetRenderRegion(0, width - 1, 0, height - 1);
    LiSetRenderOption(0, &levels);
    LiSetRenderMode(mode);
    gRowBytes = size_t(width) * 3;
    gFrameHash = 0xCBF29CE484222325ull;
    const auto t0 = Clock::now();
    LiRenderImage(0);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    return {ns, double(LwCameraRayCount()), gFrameHash};
}

#if defined(KELVQ_POVRAY) && defined(KELVQ_POVRAY_SCENE)
// povray's time for the scene, or 0 when it cannot be run.
double PovrayNs(bool anti_aliased) {
    if (access(KELVQ_POVRAY, X_OK) != 0) return 0.0;
    const std::string command = std::string(KELVQ_POVRAY) + " +I" + KELVQ_POVRAY_SCENE +
                                " +W640 +H480 +WT1 -D -GA +O/dev/null " +
                                (anti_aliased ? "+A0.1 +AM2 +R4" : "-A") + " >/dev/null 2>&1";
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) return 0.0;
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}
#else
double PovrayNs(bool) {
    return 0.0;
}
#endif

// Modes 8 and 9 at 640 x 480 (octree levels 8) against the octree-less
// baseline, in camera rays per second.
void BM_RayTrace(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    double ns = 0, rays = 0, base_ns = 0, base_rays = 0, povray_ns = 0;
    int povray_runs = 0;
    uint64_t hash = 0;
    const char* frame_only = std::getenv("KELVQ_BENCH_FRAME_ONLY");
    const bool baseline = !(frame_only && *frame_only && *frame_only != '0');
    for (auto _ : state) {
        const Frame f = Trace(mode, 640, 480, 8);
        hash = f.hash;
        ns += f.ns;
        rays += f.rays;
        if (baseline) {
            const Frame b = Trace(8, 160, 120, 0);
            base_ns += b.ns;
            base_rays += b.rays;
        }
        const double p = PovrayNs(mode == 9);
        if (p > 0.0) {
            povray_ns += p;
            ++povray_runs;
        }
    }
    const double n = double(state.iterations());
    state.counters["ms/frame"] = ns / n / 1e6;
    state.counters["rays/s"] = rays / (ns / 1e9);
    state.counters["baseline rays/s"] = baseline ? base_rays / (base_ns / 1e9) : 0.0;
    state.counters["ratio"] = baseline ? (rays / ns) / (base_rays / base_ns) : 0.0;
    char frame[40];
    std::snprintf(frame, sizeof frame, "; frame %016llx", static_cast<unsigned long long>(hash));
    if (povray_runs > 0) {
        state.counters["povray ms/frame"] = povray_ns / povray_runs / 1e6;
        state.counters["time/povray"] = (ns / n) / (povray_ns / povray_runs);
        state.SetLabel("octree against levels 0; time against povray; " + BenchMachine() + frame);
    } else {
        state.SetLabel("octree against levels 0 (no povray); " + BenchMachine() + frame);
    }
}

BENCHMARK(BM_RayTrace)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
