// Whole frames through LiRenderImage: a height field of 224 x 224 vertices
// (99,458 triangles), z = 0.1 sin 6x cos 6y over [-1, 1]^2, seen in a 45
// degree perspective from (0, -2.5, 2), one distant light, "plastic", at
// 640 x 480 in the z-buffer modes 5, 6 and 10, the preview scanline 3 and
// the anti-aliased scanline 4 (always against mode 3).
// When OSMesa is installed the same triangles are drawn through it (flat
// and smooth, depth test, one directional light, one thread) and each mode
// reports its time against OSMesa's frame; without it, against mode 3.
// Each frame's rows are hashed as they arrive, and the label ends with the
// hash of the mode's last frame, so that two builds can be checked to draw
// the same pictures byte for byte.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "bench/frame_hash.h"
#include "bench/kernel_hooks.h"
#include "bench/machine.h"

#ifdef KELVQ_HAS_OSMESA
#define GL_GLEXT_PROTOTYPES
#include <GL/osmesa.h>
#include <GL/gl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGrid = 224;
constexpr int kWidth = 640, kHeight = 480;

struct Field {
    std::vector<float> points, normals;
    std::vector<int> counts, indices;
};

Field MakeField() {
    Field f;
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const double x = -1.0 + 2.0 * i / (kGrid - 1), y = -1.0 + 2.0 * j / (kGrid - 1);
            const double z = 0.1 * std::sin(6 * x) * std::cos(6 * y);
            const double zx = 0.6 * std::cos(6 * x) * std::cos(6 * y);
            const double zy = -0.6 * std::sin(6 * x) * std::sin(6 * y);
            const double l = std::sqrt(zx * zx + zy * zy + 1);
            f.points.insert(f.points.end(), {float(x), float(y), float(z)});
            f.normals.insert(f.normals.end(), {float(-zx / l), float(-zy / l), float(1 / l)});
        }
    for (int j = 0; j + 1 < kGrid; ++j)
        for (int i = 0; i + 1 < kGrid; ++i) {
            const int a = j * kGrid + i, b = a + 1, c = a + kGrid + 1, d = a + kGrid;
            f.indices.insert(f.indices.end(), {a, b, c, a, c, d});  // counter-clockwise from above
            f.counts.insert(f.counts.end(), {3, 3});
        }
    return f;
}

// The frame being drawn: the hash of its rows in order (FNV-1a over 8-byte
// words; pixel type 0 rows are 3 bytes a pixel).
uint64_t gFrameHash = 0;

void HashRow(int row, const void* pixels) { gFrameHash = HashFrameRow(gFrameHash, row, pixels, size_t(kWidth) * 3); }

struct KernelScene {
    LiPrimitive* field = nullptr;
    LiState* state = nullptr;
    LiLight* light = nullptr;
};

KernelScene* gScene = nullptr;

KernelScene* Scene() {
    if (gScene) return gScene;
    StartKernelOnMallocHooks();
    LiHooks hooks = MallocHooks();
    hooks.DriverWriteScanline = HashRow;
    LiInstallHooks(&hooks);
    gScene = new KernelScene;
    const Field f = MakeField();
    const int types[2] = {0, 1};  // position, normal
    const float* values[2] = {f.points.data(), f.normals.data()};
    gScene->field = LiCreatePolygonMesh(static_cast<int>(f.counts.size()), f.counts.data(),
                                        f.indices.data(), 2, types, values);
    gScene->state = LiCreateState();
    LiSetReflectanceShader(gScene->state, "plastic");
    LiSetPrimitiveState(gScene->field, gScene->state);
    gScene->light = LiCreateLight("distant");
    const float from[3] = {1, -2, 3}, to[3] = {0, 0, 0};
    LiSetLightParameter(gScene->light, "location", from);
    LiSetLightParameter(gScene->light, "to", to);
    LiSetLights(1, &gScene->light);
    LiSetRenderPrimitives(&gScene->field, 1);
    const float eye[3] = {0, -2.5f, 2}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LiSetImageSize(kWidth, kHeight, 1.0, 1.0);
    LiSetCamera(eye, target, up, 1, 45.0);
    LiSetHitherYon(0.5, 10);
    LiSetPixelType(0);
    return gScene;
}

double KernelFrameNs(int mode) {
    Scene();
    LiSetRenderMode(mode);
    gFrameHash = 0xCBF29CE484222325ull;
    const auto t0 = Clock::now();
    LiRenderImage(0);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

#ifdef KELVQ_HAS_OSMESA
struct MesaScene {
    OSMesaContext context = nullptr;
    std::vector<unsigned char> buffer;
    Field field;
};

MesaScene* gMesa = nullptr;

MesaScene* Mesa() {
    if (gMesa) return gMesa;
    setenv("LP_NUM_THREADS", "1", 1);
    gMesa = new MesaScene;
    gMesa->field = MakeField();
    gMesa->buffer.resize(size_t(kWidth) * kHeight * 4);
    gMesa->context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (!gMesa->context ||
        !OSMesaMakeCurrent(gMesa->context, gMesa->buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight))
        return gMesa;
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double hither = 0.5, yon = 10, t = hither * std::tan(22.5 * 3.14159265358979 / 180);
    glFrustum(-t * kWidth / kHeight, t * kWidth / kHeight, -t, t, hither, yon);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The camera at (0, -2.5, 2) looking at the origin, z up.
    const double pitch = std::atan2(2.0, 2.5) * 180 / 3.14159265358979;
    glRotated(-(90 - pitch), 1, 0, 0);
    glTranslated(0, 2.5, -2);
    const float light[4] = {1, -2, 3, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, gMesa->field.points.data());
    glNormalPointer(GL_FLOAT, 0, gMesa->field.normals.data());
    return gMesa;
}

double MesaFrameNs(bool smooth) {
    MesaScene* m = Mesa();
    if (!m->context) return 0.0;
    glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
    const auto t0 = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m->field.indices.size()), GL_UNSIGNED_INT,
                   m->field.indices.data());
    glFinish();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}
#endif

// The baseline of a mode: OSMesa's flat frame for mode 5, its smooth frame
// for 6 and 10, when present; otherwise the preview scanline.
double BaselineNs([[maybe_unused]] int mode) {
#ifdef KELVQ_HAS_OSMESA
    if (mode != 3 && mode != 4) {
        const double ns = MesaFrameNs(mode != 5);
        if (ns > 0.0) return ns;
    }
#endif
    return KernelFrameNs(3);
}

void BM_Render(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    double kernel_ns = 0, baseline_ns = 0;
    KernelFrameNs(mode);  // warm: free lists and buffers exist
    uint64_t hash = 0;
    for (auto _ : state) {
        kernel_ns += KernelFrameNs(mode);
        hash = gFrameHash;
        baseline_ns += BaselineNs(mode);
    }
    const double n = double(state.iterations());
    state.counters["kernel ms/frame"] = kernel_ns / n / 1e6;
    state.counters["baseline ms/frame"] = baseline_ns / n / 1e6;
    state.counters["ratio"] = kernel_ns / baseline_ns;
#ifdef KELVQ_HAS_OSMESA
    const std::string against = mode == 3 || mode == 4 ? "against mode 3" : "against OSMesa";
#else
    const std::string against = "against mode 3 (no OSMesa)";
#endif
    char frame[40];
    std::snprintf(frame, sizeof frame, "; frame %016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(against + "; " + BenchMachine() + frame);
}

BENCHMARK(BM_Render)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
