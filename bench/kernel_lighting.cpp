// The lighting of one sample: "plastic" under three spot lights, with and
// without shadow maps (256 x 256, quality 4), against the same ambient,
// diffuse and specular sums written plainly; and one filtered shadow-map
// lookup against a plain 16-tap read of the same texels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/render/lighting.h"
#include "bench/kernel_hooks.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSamples = 1024;
constexpr int kMap = 256;

struct Sample {
    float P[3], N[3], I[3];
};

struct Scene {
    LiLight* spots[3];
    LiState* state;
    std::vector<Sample> samples;
};

// A map of squared distances from the light with a raised square in the
// middle, so that lookups near it see both hidden and lit texels.
void StoreMap(LiLight* light) {
    // The light keeps this pointer after the function returns, so the block comes from the
    // kernel's allocator and not from a local buffer.
    auto* data = static_cast<float*>(LwAllocateRenderMemory(kMap * kMap * sizeof(float)));
    for (int y = 0; y < kMap; ++y)
        for (int x = 0; x < kMap; ++x) {
            // The strict tests raise texels 97 to 159 on each axis. Against the depth of 100 used
            // in BM_ShadowLookup, 25 counts as hidden and 110 as lit.
            const bool raised = x > 96 && x < 160 && y > 96 && y < 160;
            data[y * kMap + x] = raised ? 25.0f : 110.0f;
        }
    LiShadowMap& map = light->shadow_maps[0];
    map.data = data;
    // The rectangle's bounds are inclusive: 0 to 255 gives rows of 256 texels, matching the layout
    // written above.
    map.x0 = map.y0 = 0;
    map.x1 = map.y1 = kMap - 1;
    light->map_resolution = kMap;
}

// The kernel must already be started. The lights are set and prepared before the shading context
// and the state, and EndScene takes it all down again.
Scene MakeScene(bool shadows) {
    Scene scene;
    const float locations[3][3] = {{0, 0, 10}, {4, 0, 9}, {-3, 3, 8}};
    for (int k = 0; k < 3; ++k) {
        LiLight* spot = LiCreateLight("spot");
        LiSetLightParameter(spot, "location", locations[k]);
        const float cone = 90.0f;
        LiSetLightParameter(spot, "cone angle", &cone);
        const int on = shadows ? 1 : 0;
        LiSetLightParameter(spot, "shadows", &on);
        if (shadows) StoreMap(spot);
        scene.spots[k] = spot;
    }
    LiSetLights(3, scene.spots);
    LwPrepareLights();
    float ambient[3];
    // Both arguments are evaluated before the call is entered, so the array is already filled when
    // LwSetShadingContext reads it, whichever argument comes first.
    LwSetShadingContext(LwSumAmbientLights(ambient), ambient, 0, 1);
    LwEnableShadows(shadows ? 1 : 0);
    scene.state = LiCreateState();
    LiSetReflectanceShader(scene.state, "plastic");
    float colour[3];
    LwPrepareState(scene.state, colour);
    // A fixed seed makes the runs with and without shadows draw their samples from the same
    // sequence.
    LwSeedRandom(3);
    for (int i = 0; i < kSamples; ++i) {
        Sample s;
        s.P[0] = LwRandom() * 6.0f - 3.0f;
        s.P[1] = LwRandom() * 6.0f - 3.0f;
        s.P[2] = 0.0f;
        const float tilt = LwRandom() * 0.4f - 0.2f;
        s.N[0] = tilt;
        s.N[1] = 0.0f;
        // Completes a unit normal: a tilt of 0.2 gives sqrt(0.96), about 0.98. PlainPlastic relies
        // on this, since it never normalises N. The incident vector below is unit length too (0.36
        // + 0.64 = 1).
        s.N[2] = std::sqrt(1.0f - tilt * tilt);
        s.I[0] = 0.0f;
        s.I[1] = 0.6f;
        s.I[2] = -0.8f;
        scene.samples.push_back(s);
    }
    return scene;
}

// The kernel's light list is emptied before the lights are deleted, so it never holds dead
// pointers; terminating comes last.
void EndScene(Scene& scene) {
    LiSetLights(0, nullptr);
    for (LiLight* spot : scene.spots) LiDeleteLight(spot);
    LiDeleteState(scene.state);
    LiTerminate();
}

// Must run before every evaluate_full: the shader's result is read back from Co, the same field
// that carries the surface colour in. The 0.8 has to match the factor at the end of PlainPlastic.
void Load(const Sample& s) {
    LiShadingSample& g = gShadingSample;
    for (int i = 0; i < 3; ++i) {
        g.P[i] = g.Pw[i] = s.P[i];
        g.N[i] = g.Ng[i] = s.N[i];
        g.unitI[i] = s.I[i];
        g.Co[i] = 0.8f;
    }
}

// ---- The plain sums ----

struct PlainSpot {
    float location[3], direction[3], colour[3];
    float cos_outer, cos_inner, beam;
};

// Two parabolas that meet at one half: t = 0.25 gives 0.125 and t = 0.75 gives 0.875. When a
// equals b, one of the early returns is taken for any ordinary x, so the division never sees a
// zero width.
float Smooth(float a, float b, float x) {
    if (x <= a) return 0.0f;
    if (x >= b) return 1.0f;
    const float t = (x - a) / (b - a);
    return t <= 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
}

void PlainPlastic(const PlainSpot* spots, const float ambient[3], const Sample& s, float out[3]) {
    float D[3] = {0, 0, 0}, S[3] = {0, 0, 0};
    bool first = true;
    for (int k = 0; k < 3; ++k) {
        const PlainSpot& l = spots[k];
        const float L[3] = {l.location[0] - s.P[0], l.location[1] - s.P[1], l.location[2] - s.P[2]};
        const float d = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
        // L runs from the sample to the light, so a sample inside the cone needs a direction that
        // also points back toward the light.
        const float cs = (l.direction[0] * L[0] + l.direction[1] * L[1] + l.direction[2] * L[2]) / d;
        // Left undivided by d, which cannot change its sign; the division is made once, in the
        // diffuse sum.
        const float ndl = s.N[0] * L[0] + s.N[1] * L[1] + s.N[2] * L[2];
        // Written as a negated test so that a NaN cosine, from a sample exactly at the light, is
        // skipped as well.
        if (!(cs > l.cos_outer) || ndl <= 0.0f) continue;
        const float a = static_cast<float>(std::pow(double(cs), double(l.beam))) *
                        Smooth(l.cos_outer, l.cos_inner, cs);
        // The sum of the unit vectors toward the light and toward the viewer. It is not unit
        // length, so its length is divided out below, and only when hn is positive.
        const float H[3] = {L[0] / d - s.I[0], L[1] / d - s.I[1], L[2] / d - s.I[2]};
        const float hn = H[0] * s.N[0] + H[1] * s.N[1] + H[2] * s.N[2];
        float spec = 0.0f;
        if (hn > 0.0f) {
            const float c = hn / std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
            // LwPower serves the first light that reaches this point, which need not be spot 0: if
            // spot 0 is skipped by its cone, spot 1 takes it. Later lights use std::pow.
            spec = first ? LwPower(c, 10) : static_cast<float>(std::pow(double(c), 10.0));
            first = false;
        }
        for (int i = 0; i < 3; ++i) {
            D[i] += ndl * a / d * l.colour[i];
            S[i] += spec * a * l.colour[i];
        }
    }
    // The surface colour scales ambient and diffuse but not specular: with no ambient, D = 1 and S
    // = 0.2 give 0.6 + 0.1 = 0.7.
    for (int i = 0; i < 3; ++i) out[i] = (ambient[i] + 0.75f * D[i]) * 0.8f + 0.5f * S[i];
}

void BM_PlasticThreeSpots(benchmark::State& state) {
    const bool shadows = state.range(0) != 0;
    StartKernelOnMallocHooks();
    Scene scene = MakeScene(shadows);
    LiShaderComponent* plastic = scene.state->reflectance_shader;
    void* block = scene.state->reflectance_parameters;
    // Copied after MakeScene has prepared the lights, so both sides work from the same cone
    // cosines, colours and beam exponents.
    PlainSpot plain[3];
    for (int k = 0; k < 3; ++k) {
        const LiLight* l = scene.spots[k];
        for (int i = 0; i < 3; ++i) {
            plain[k].location[i] = l->location[i];
            plain[k].direction[i] = l->direction[i];
            plain[k].colour[i] = l->light_colour[i];
        }
        plain[k].cos_outer = l->cone_cos_outer;
        plain[k].cos_inner = l->cone_cos_inner;
        plain[k].beam = l->beam_distribution;
    }
    const float ambient[3] = {0, 0, 0};
    double kernel_ns = 0.0, plain_ns = 0.0;
    // Both loops add into this sum, which is consumed at the end, so the compiler cannot drop
    // either as dead work.
    float sum = 0.0f;
    for (auto _ : state) {
        // The clock is read once per batch of 1024 samples, which spreads its cost thinly. The
        // kernel's share includes Load.
        auto t0 = Clock::now();
        for (const Sample& s : scene.samples) {
            Load(s);
            plastic->evaluate_full(block);
            sum += gShadingSample.Co[0];
        }
        auto t1 = Clock::now();
        for (const Sample& s : scene.samples) {
            float out[3];
            // The plain sums have no shadow test, so in the shadowed run the ratio also carries
            // the kernel's shadow work.
            PlainPlastic(plain, ambient, s, out);
            sum += out[0];
        }
        auto t2 = Clock::now();
        kernel_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plain_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    benchmark::DoNotOptimize(sum);
    const double n = double(state.iterations()) * kSamples;
    state.counters["kernel ns/sample"] = kernel_ns / n;
    state.counters["plain ns/sample"] = plain_ns / n;
    state.counters["ratio"] = kernel_ns / plain_ns;
    EndScene(scene);
}
BENCHMARK(BM_PlasticThreeSpots)->Arg(0)->Arg(1)->ArgName("shadows");

// The same texels read plainly: the 4 x 4 texels round (u, v), each tested
// against the stored rectangle (maps are stored cropped) and compared with
// the depth.
float PlainLookup(const LiShadowMap& m, double u, double v, float depth) {
    // The window starts one texel before the one holding (u, v): u = 0.5 gives 128 - 1, so columns
    // 127 to 130.
    const int X = static_cast<int>(u * kMap) - 1, Y = static_cast<int>(v * kMap) - 1;
    const int row = m.x1 - m.x0 + 1;
    int hidden = 0;
    for (int j = 0; j < 4; ++j) {
        const int y = Y + j;
        if (y < m.y0 || y > m.y1) continue;
        for (int i = 0; i < 4; ++i) {
            const int x = X + i;
            if (x < m.x0 || x > m.x1) continue;
            hidden += m.data[(y - m.y0) * row + (x - m.x0)] < depth;
        }
    }
    // The divisor stays 16 even when texels were skipped, so those outside the rectangle count as
    // lit: a window half outside with its other 8 texels hidden gives 0.5.
    return hidden / 16.0f;
}

// The same read without the per-texel rectangle tests, for a window known
// to lie inside the stored rectangle: the least a 16-tap read can cost.
float BlockLookup(const LiShadowMap& m, double u, double v, float depth) {
    const int X = static_cast<int>(u * kMap) - 1, Y = static_cast<int>(v * kMap) - 1;
    const int row = m.x1 - m.x0 + 1;
    // Nothing is checked from here on, so all of X to X + 3 and Y to Y + 3 must lie within the
    // stored bounds.
    const float* first = m.data + (Y - m.y0) * row + (X - m.x0);
    int hidden = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) hidden += first[j * row + i] < depth;
    return hidden / 16.0f;
}

void BM_ShadowLookup(benchmark::State& state) {
    StartKernelOnMallocHooks();
    Scene scene = MakeScene(true);
    LiLight* light = scene.spots[0];
    std::vector<double> us(kSamples), vs(kSamples);
    LwSeedRandom(5);
    for (int i = 0; i < kSamples; ++i) {
        // Coordinates from 0.3 to 0.7 put the windows within texels 75 to 181, which straddles the
        // raised square yet stays inside the map, as BlockLookup requires.
        us[i] = 0.3 + 0.4 * LwRandom();
        vs[i] = 0.3 + 0.4 * LwRandom();
    }
    // A reference into the light, valid only until EndScene deletes it.
    const LiShadowMap& map = light->shadow_maps[0];
    double kernel_ns = 0.0, plain_ns = 0.0, block_ns = 0.0;
    float sum = 0.0f;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The three loops read the same coordinates at the same depth, so their times differ only
        // by the lookup itself.
        for (int i = 0; i < kSamples; ++i) sum += LwShadowMapLookup(us[i], vs[i], 100.0f, light, 0);
        auto t1 = Clock::now();
        for (int i = 0; i < kSamples; ++i) sum += PlainLookup(map, us[i], vs[i], 100.0f);
        auto t2 = Clock::now();
        for (int i = 0; i < kSamples; ++i) sum += BlockLookup(map, us[i], vs[i], 100.0f);
        auto t3 = Clock::now();
        kernel_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plain_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
        block_ns += std::chrono::duration<double, std::nano>(t3 - t2).count();
    }
    benchmark::DoNotOptimize(sum);
    const double n = double(state.iterations()) * kSamples;
    state.counters["kernel ns/lookup"] = kernel_ns / n;
    state.counters["plain ns/lookup"] = plain_ns / n;
    state.counters["block ns/lookup"] = block_ns / n;
    // Above 1 means the kernel is slower than the plain read; the next ratio sets it against the
    // read without bounds tests.
    state.counters["ratio"] = kernel_ns / plain_ns;
    state.counters["ratio to block"] = kernel_ns / block_ns;
    EndScene(scene);
}
BENCHMARK(BM_ShadowLookup);

}  // namespace
