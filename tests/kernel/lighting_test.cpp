// Lights and their shadow maps, the lighting sums, the kernel's standard
// surface shaders, and the Fresnel helpers.
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/render/lighting.h"
#include "kernel/render/lights.h"
#include "kernel/shaderlib.h"
#include "kernel/shaders/fresnel.h"

namespace {

class LightingTest : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        LiCreateStandardLights();
        LiCreateStandardSurfaceShaders();
        LwEnableShadows(1);
        Sample(0, 0, 0, 0, 0, 1);
    }
    void TearDown() override {
        for (LiLight* light : lights_) LiDeleteLight(light);
        LwSetShadingContext(nullptr, nullptr, 0, 1);
        LwEnableShadows(0);
        gLwReuseLightSample = 0;
        KernelTest::TearDown();
    }

    // A light of the standard component `name`, deleted at the end.
    LiLight* Light(const char* name) {
        LiLight* light = LiCreateLight(name);
        if (light) lights_.push_back(light);
        return light;
    }

    void Set(LiLight* light, const char* name, float x, float y = 0, float z = 0) {
        const float value[3] = {x, y, z};
        LiSetLightParameter(light, name, value);
    }

    void SetInt(LiLight* light, const char* name, int value) {
        LiSetLightParameter(light, name, &value);
    }

    // Makes `lights` the render's lights (prepared) with their ambient sum.
    void Use(std::vector<LiLight*> lights) {
        LiSetLights(int(lights.size()), lights.data());
        LwPrepareLights();
        float ambient[3];
        LiLight* first = LwSumAmbientLights(ambient);
        LwSetShadingContext(first, ambient, 0, 1);
    }

    // The sample at P with normal N, seen straight down -N.
    void Sample(float px, float py, float pz, float nx, float ny, float nz) {
        LiShadingSample& s = gShadingSample;
        const float P[3] = {px, py, pz}, N[3] = {nx, ny, nz};
        for (int i = 0; i < 3; ++i) {
            s.P[i] = s.Pw[i] = P[i];
            s.N[i] = s.Ng[i] = N[i];
            s.unitI[i] = s.I[i] = -N[i];
        }
        s.reverse = 0;
        s.surface = nullptr;
    }

    std::vector<LiLight*> lights_;
};

TEST_F(LightingTest, RegistryAndParameters) {
    int count;
    char** names;
    LiGetLightShaderNames(&count, &names);
    ASSERT_EQ(count, 5);
    const char* sorted[] = {"ambient", "distant", "eye", "point", "spot"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(names[i], sorted[i]);
    LiCreateStandardLights();  // a second registration keeps the first
    LiGetLightShaderNames(&count, &names);
    EXPECT_EQ(count, 5);
    // An incompatible version is reported and not registered.
    LiRegisterLightShader("other", -1, "VUDE 2.0 1 Jan 1999", 0, nullptr, nullptr, nullptr,
                          [](void*) {}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h.MessagesOf(kLwMsgShaderVersion).size(), 1u);
    EXPECT_EQ(LwFindLightComponent("other"), nullptr);

    EXPECT_EQ(LiCreateLight("lamp"), nullptr);
    EXPECT_TRUE(h.HasMessage(kLwMsgGeneral, kLwError, "LiCreateLight: Could not find component"));

    struct Table {
        const char* light;
        int kind, count;
        const char* last;
        int last_type;
    };
    for (const Table& t : {Table{"spot", 3, 12, "shadow softness", -2},
                           Table{"point", 2, 8, "shadow softness", -2},
                           Table{"distant", 1, 8, "shadow softness", -2},
                           Table{"eye", 5, 2, "colour", -4}, Table{"ambient", 0, 2, "colour", -4}}) {
        LiLight* light = Light(t.light);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->kind, t.kind);
        const char* name;
        int n;
        const char** pnames;
        int* types;
        void** values;
        LiGetLightParameterTable(light, &name, &n, &pnames, &types, &values);
        EXPECT_STREQ(name, t.light);
        ASSERT_EQ(n, t.count) << t.light;
        EXPECT_STREQ(pnames[n - 1], t.last);
        EXPECT_EQ(types[n - 1], t.last_type);
    }
    LiLight* spot = lights_[0];
    const char* name;
    int n;
    const char** pnames;
    int* types;
    void** values;
    LiGetLightParameterTable(spot, &name, &n, &pnames, &types, &values);
    EXPECT_EQ(types[4], -7);  // "fall off"
    EXPECT_EQ(*static_cast<float*>(values[5]), 60.0f);
    EXPECT_EQ(static_cast<float*>(values[2])[2], 1.0f);
    LiGetLightParameterTable(nullptr, &name, &n, &pnames, &types, &values);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(n, 0);

    // A copy takes every parameter, and no shadow maps.
    Set(spot, "intensity", 2.0f);
    Set(spot, "location", 1, 2, 3);
    LiLight* copy = LiCopyLight(spot);
    lights_.push_back(copy);
    EXPECT_EQ(copy->intensity, 2.0f);
    EXPECT_EQ(copy->location[1], 2.0f);
    EXPECT_EQ(copy->prepared, 0);
    float colour[3];
    LiGetLightColour(copy, colour);
    EXPECT_EQ(colour[0], 2.0f);
    EXPECT_EQ(copy->prepared, 1);
    LiGetLightColour(nullptr, colour);
    EXPECT_EQ(colour[0], 0.0f);
    EXPECT_EQ(LiCopyLight(nullptr), nullptr);
}

TEST_F(LightingTest, ShadowCameraParametersInvalidateTheMaps) {
    LiLight* spot = Light("spot");
    spot->shadow_valid = 1;
    Set(spot, "location", 0, 0, 1);  // as it is
    EXPECT_EQ(spot->shadow_valid, 1);
    Set(spot, "shadow softness", 3.0f);
    EXPECT_EQ(spot->shadow_valid, 1);
    EXPECT_EQ(spot->prepared, 0);
    Set(spot, "to", 0, 1, 0);
    EXPECT_EQ(spot->shadow_valid, 0);
    spot->shadow_valid = 1;
    SetInt(spot, "shadow resolution", 512);
    EXPECT_EQ(spot->shadow_valid, 0);

    // Prepare: cone cosines, axes and filter.
    Set(spot, "to", 0, 0, 1);
    Set(spot, "cone angle", 200.0f);
    Set(spot, "cone delta angle", 500.0f);
    SetInt(spot, "shadow resolution", 256);
    SetInt(spot, "shadow quality", 1);
    Set(spot, "shadow softness", 0.5f);
    LwPrepareShaderParameters(spot->component, spot);
    EXPECT_EQ(spot->direction[2], 1.0f);  // location = target
    EXPECT_NEAR(spot->cone_cos_outer, std::cos(89.5 * M_PI / 180), 1e-6);
    EXPECT_NEAR(spot->cone_cos_inner, spot->cone_cos_outer, 1e-6);
    EXPECT_EQ(spot->shadow_up[0], 1.0f);  // vertical light
    EXPECT_EQ(spot->softness_factor, 1.0f);
    EXPECT_EQ(spot->filter_count_u * spot->filter_count_v, 1);
    SetInt(spot, "shadow quality", 4);
    LwPrepareShaderParameters(spot->component, spot);
    EXPECT_EQ(spot->filter_count_u, 4);
    EXPECT_EQ(spot->filter_count_v, 4);
    EXPECT_EQ(spot->filter_step_u, 0.5f);
    EXPECT_EQ(spot->filter_jitter_v, 0.25f);
    // Wide windows are capped at 16 samples.
    Set(spot, "shadow softness", 8.0f);
    LwPrepareShaderParameters(spot->component, spot);
    EXPECT_EQ(spot->filter_count_u * spot->filter_count_v, 16);
}

TEST_F(LightingTest, ActiveListPutsAmbientLightsFirst) {
    LiLight* a = Light("ambient");
    LiLight* s = Light("spot");
    LiLight* b = Light("ambient");
    LiLight* p = Light("point");
    Set(a, "intensity", 0.25f);
    Set(b, "colour", 0.5f, 0.0f, 1.0f);
    LiLight* array[] = {a, s, b, nullptr, p};
    LiSetLights(5, array);
    int count;
    LiLight** stored;
    LiGetLights(&count, &stored);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(stored[2], b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, s);
    EXPECT_EQ(s->next, p);
    LwPrepareLights();
    float ambient[3];
    EXPECT_EQ(LwSumAmbientLights(ambient), s);
    EXPECT_NEAR(ambient[0], 0.25f + 0.05f, 1e-6);
    EXPECT_NEAR(ambient[1], 0.25f, 1e-6);
    EXPECT_NEAR(ambient[2], 0.25f + 0.1f, 1e-6);
    LiSetLights(1, &p);
    LiGetLights(&count, &stored);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(LwSumAmbientLights(ambient), p);
    EXPECT_EQ(ambient[0], 0.0f);
    LiSetLights(0, nullptr);
    EXPECT_EQ(LwSumAmbientLights(ambient), nullptr);
}

// A deleted light leaves the active list at once: the next render's preparation, or a
// shadow pass run before that render gives its own lights, never reaches its record,
// which the free list has taken back (its first word is the list's link).
TEST_F(LightingTest, ADeletedLightLeavesTheActiveList) {
    LiLight* a = Light("ambient");
    LiLight* d = Light("distant");
    LiLight* gone = LiCreateLight("spot");
    ASSERT_NE(gone, nullptr);
    LiLight* array[] = {a, gone, d};
    LiSetLights(3, array);
    LiDeleteLight(gone);
    int count;
    LiLight** stored;
    LiGetLights(&count, &stored);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(stored[0], a);
    EXPECT_EQ(stored[1], d);
    float ambient[3];
    EXPECT_EQ(LwSumAmbientLights(ambient), d);
    EXPECT_EQ(d->next, nullptr) << "the list ends at the distant light";
    // The record is taken again for a new light: the list still holds only the two.
    LiLight* again = Light("point");
    LwPrepareLights();
    LiGetLights(&count, &stored);
    EXPECT_EQ(count, 2);
    for (LiLight* l = a; l; l = l->next) EXPECT_NE(l, again);
    LiSetLights(0, nullptr);
}

// Stores `maps` maps of one block for the light, each the rectangle
// [lo, hi]^2 filled with `depth`; map `special` gets `special_depth`.
void StoreMaps(LiLight* light, int maps, int lo, int hi, float depth, int special,
               float special_depth) {
    const int side = hi - lo + 1;
    auto* block = static_cast<float*>(
        LwAllocateRenderMemory(static_cast<long>(maps) * side * side * sizeof(float)));
    for (int m = 0; m < maps; ++m) {
        LiShadowMap& map = light->shadow_maps[m];
        map.data = block + m * side * side;
        map.x0 = map.y0 = lo;
        map.x1 = map.y1 = hi;
        for (int i = 0; i < side * side; ++i) map.data[i] = m == special ? special_depth : depth;
    }
}

TEST_F(LightingTest, ShadowMapLookups) {
    LiLight* point = Light("point");
    LwPrepareShaderParameters(point->component, point);
    const float N0[3] = {0, 0, 0}, any[3] = {0, 0, 1};
    // No map stored: never shadowed.
    const float above[3] = {0, 0, 5};
    EXPECT_EQ(LwPointShadow(above, any, N0, point), 0.0f);
    // The texels round the map centre of face 4 (+z) are nearer than the point.
    StoreMaps(point, 6, 127, 128, 1e30f, 4, 0.0f);
    EXPECT_EQ(LwPointShadow(above, any, N0, point), 1.0f);
    const float below[3] = {0, 0, -5};
    EXPECT_EQ(LwPointShadow(below, any, N0, point), 0.0f);
    // (3, 3, 1): the x face wins the tie with y, off the map centre.
    const float tie[3] = {3, 3, 1};
    EXPECT_EQ(LwPointShadow(tie, any, N0, point), 0.0f);
    LwFreeLightShadow(point);
    EXPECT_EQ(point->shadow_maps[3].data, nullptr);
    StoreMaps(point, 6, 0, 255, 1e30f, 0, 0.0f);
    EXPECT_EQ(LwPointShadow(tie, any, N0, point), 1.0f);

    // A window wholly outside the stored rectangle reads nothing.
    LwFreeLightShadow(point);
    StoreMaps(point, 1, 10, 20, 0.0f, -1, 0.0f);
    LwSeedRandom(7);
    const int32_t next_before = LwRandomInteger();
    LwSeedRandom(7);
    EXPECT_EQ(LwShadowMapLookup(0.9, 0.9, 1.0f, point, 0), 0.0f);
    EXPECT_EQ(LwRandomInteger(), next_before);  // no random number was drawn
    // Half the window over stored texels: some of the samples are hidden.
    const float fraction = LwShadowMapLookup(15.0 / 256, 10.0 / 256, 1.0f, point, 0);
    EXPECT_GT(fraction, 0.0f);
    EXPECT_LT(fraction, 1.0f);
    LiDeleteLightShadow(point);
    EXPECT_EQ(point->shadow_valid, 0);

    // A spot: outside its cone the point is in shadow; inside it reads map 0.
    LiLight* spot = Light("spot");
    Set(spot, "location", 0, 0, 10);
    LwPrepareShaderParameters(spot->component, spot);
    StoreMaps(spot, 1, 120, 135, 1e30f, -1, 0.0f);
    const float under[3] = {0, 0, 0}, aside[3] = {100, 0, 0};
    EXPECT_EQ(LwSpotShadow(under, any, N0, spot), 0.0f);
    EXPECT_EQ(LwSpotShadow(aside, any, N0, spot), 1.0f);
    LiLight* distant = Light("distant");
    LwPrepareShaderParameters(distant->component, distant);
    distant->shadow_extent = 10.0f;
    distant->shadow_extent_inverse = 0.1f;
    StoreMaps(distant, 1, 0, 255, 0.0f, -1, 0.0f);
    EXPECT_EQ(LwDistantShadow(aside, any, N0, distant), 0.0f);  // off the map square
}

// A point on the light itself, and softnesses a file may hold, give an answer
// between lit and hidden rather than a map texel no integer can number.
TEST_F(LightingTest, ShadowLookupsTakeAnySoftnessAndAPointOnTheLight) {
    LiLight* point = Light("point");
    const float N0[3] = {0, 0, 0}, any[3] = {0, 0, 1};
    const float at_light[3] = {0, 0, 0}, above[3] = {0, 0, 5};
    const float inf = std::numeric_limits<float>::infinity();
    for (float softness : {1.0f, 1e30f, inf}) {
        Set(point, "shadow softness", softness);
        LwPrepareShaderParameters(point->component, point);
        StoreMaps(point, 6, 0, 255, 0.0f, -1, 0.0f);  // every texel nearer than any point
        // Nothing lies between the light and its own place.
        EXPECT_EQ(LwPointShadow(at_light, any, N0, point), 0.0f) << softness;
        const float f = LwPointShadow(above, any, N0, point);
        EXPECT_GE(f, 0.0f) << softness;
        EXPECT_LE(f, 1.0f) << softness;
        if (softness == 1.0f) {
            EXPECT_EQ(f, 1.0f);
        }
        LwFreeLightShadow(point);
    }
}

// The filtered comparison exactly as the filter is described, one table
// value at a time.
float ReferenceLookup(double u, double v, float depth, const LiLight* light, int map) {
    const LiShadowMap& m = light->shadow_maps[map];
    const double U = u * light->map_resolution, V = v * light->map_resolution;
    const int xlo = static_cast<int>(U - light->filter_width_u);
    const int xhi = static_cast<int>(std::ceil(U + light->filter_width_u));
    const int ylo = static_cast<int>(V - light->filter_width_v);
    const int yhi = static_cast<int>(std::ceil(V + light->filter_width_v));
    if (xlo > m.x1 || xhi < m.x0 || ylo > m.y1 || yhi < m.y0) return 0.0f;
    LwStartRandomTable();
    int hidden = 0;
    float su = static_cast<float>(U - light->filter_width_u + light->filter_jitter_u);
    for (int i = 0; i < light->filter_count_u; ++i, su += light->filter_step_u) {
        float sv = static_cast<float>(V - light->filter_width_v + light->filter_jitter_v);
        for (int j = 0; j < light->filter_count_v; ++j, sv += light->filter_step_v) {
            const int x = static_cast<int>(LwNextTableRandom() * light->filter_jitter_u + su);
            const int y = static_cast<int>(LwNextTableRandom() * light->filter_jitter_v + sv);
            if (x >= m.x0 && x <= m.x1 && y >= m.y0 && y <= m.y1 &&
                m.data[(y - m.y0) * (m.x1 - m.x0 + 1) + (x - m.x0)] < depth)
                ++hidden;
        }
    }
    return static_cast<float>(hidden) / (light->filter_count_u * light->filter_count_v);
}

TEST_F(LightingTest, FilteredLookupFollowsTheTableValueByValue) {
    // Runs of table values, across the table's end and longer than it.
    LwSeedRandom(9);
    LwStartRandomTable();
    std::vector<float> one_by_one;
    for (int i = 0; i < 400; ++i) one_by_one.push_back(LwNextTableRandom());
    LwSeedRandom(9);
    LwStartRandomTable();
    std::vector<float> runs;
    float scratch[256];
    for (int count : {32, 99, 150, 1, 100, 18}) {
        const float* run = LwNextTableRandoms(scratch, count);
        runs.insert(runs.end(), run, run + count);
    }
    runs.push_back(LwNextTableRandom());
    ASSERT_EQ(runs.size(), one_by_one.size() + 1);
    for (size_t i = 0; i < one_by_one.size(); ++i) ASSERT_EQ(runs[i], one_by_one[i]) << i;

    // The lookup against the description, for the usual filter and others,
    // over windows inside, across and off a cropped map.
    LiLight* spot = Light("spot");
    auto* block = static_cast<float*>(LwAllocateRenderMemory(40 * 30 * sizeof(float)));
    for (int i = 0; i < 40 * 30; ++i) block[i] = float((i * 7919) % 13);
    LiShadowMap& map = spot->shadow_maps[0];
    map.data = block;
    map.x0 = 100;
    map.x1 = 139;
    map.y0 = 50;
    map.y1 = 79;
    for (int quality : {4, 1, 9, 16}) {
        for (float softness : {1.0f, 2.5f}) {
            SetInt(spot, "shadow quality", quality);
            Set(spot, "shadow softness", softness);
            LwPrepareShaderParameters(spot->component, spot);
            for (int k = 0; k < 200; ++k) {
                const double u = (95 + 50 * ((k * 37) % 100) / 100.0) / 256;
                const double v = (45 + 40 * ((k * 61) % 100) / 100.0) / 256;
                const float depth = float(k % 14);
                LwSeedRandom(k);
                const float expected = ReferenceLookup(u, v, depth, spot, 0);
                LwSeedRandom(k);
                ASSERT_EQ(LwShadowMapLookup(u, v, depth, spot, 0), expected)
                    << quality << " " << softness << " " << k;
            }
        }
    }
}

TEST_F(LightingTest, SumsOverTheLitLights) {
    // A point light 2 above the sample: fall-off 3 gives a quarter.
    LiLight* point = Light("point");
    Set(point, "location", 0, 0, 2);
    Use({point});
    LwLightSample();
    ASSERT_EQ(LwLitLights(), point);
    float D[3];
    LwDiffuse(D);
    EXPECT_NEAR(D[0], 1.0f, 1e-6);
    SetInt(point, "fall off", 3);
    LwLightSample();
    LwDiffuse(D);
    EXPECT_NEAR(D[0], 0.25f, 1e-6);
    SetInt(point, "fall off", 5);
    LwLightSample();
    LwDiffuse(D);
    EXPECT_NEAR(D[0], 0.2f, 1e-6);

    // A spot halfway between its cone cosines gets half.
    LiLight* spot = Light("spot");
    Set(spot, "location", 0, 0, 1);
    Set(spot, "beam distribution", 0.0f);
    Use({spot});
    const double c = (spot->cone_cos_outer + spot->cone_cos_inner) / 2.0;
    const float r = static_cast<float>(std::sqrt(1.0 / (c * c) - 1.0));
    Sample(r, 0, 0, 0, 0, 1);
    LwLightSample();
    ASSERT_EQ(LwLitLights(), spot);
    EXPECT_NEAR(spot->attenuation, 0.5f, 1e-3);
    // Just outside the outer cone it is not lit.
    const float outside = static_cast<float>(std::tan(std::acos(spot->cone_cos_outer)) * 1.001);
    Sample(outside, 0, 0, 0, 0, 1);
    LwLightSample();
    EXPECT_EQ(LwLitLights(), nullptr);
    EXPECT_EQ(spot->lit, 0);

    // A distant light behind the surface adds nothing; an eye light adds
    // its colour whatever its attenuation holds.
    LiLight* distant = Light("distant");
    Set(distant, "location", 0, 0, -1);
    LiLight* eye = Light("eye");
    Set(eye, "intensity", 0.5f);
    Use({distant, eye});
    Sample(0, 0, 0, 0, 0, 1);
    LwLightSample();
    ASSERT_EQ(LwLitLights(), eye);
    EXPECT_EQ(eye->next_lit, nullptr);
    eye->attenuation = 123.0f;
    float S[3];
    LwDiffuse(D);
    LwSpecular(S, 10.0);
    EXPECT_NEAR(D[0], 0.5f, 1e-6);
    EXPECT_NEAR(S[0], 0.5f, 1e-6);
    LwPhongSpecular(S, 10.0);
    EXPECT_NEAR(S[0], 0.5f, 1e-6);
}

TEST_F(LightingTest, IntegerExponentServesTheFirstLightOnly) {
    LiLight* one = Light("distant");
    LiLight* two = Light("distant");
    Set(one, "location", 0, 1, 1);
    Set(two, "location", 0, -1, 1);
    Use({one, two});
    Sample(0, 0, 0, 0, 0, 1);
    LwLightSample();
    float real[3], integer[3];
    gLwSpecularExponent1 = 0;
    LwSpecular(real, 10.0);
    gLwSpecularExponent1 = 10;
    LwSpecular(integer, 10.0);
    EXPECT_EQ(gLwSpecularExponent1, 0);
    EXPECT_NEAR(integer[0], real[0], 1e-5);
    EXPECT_GT(real[0], 0.0f);
    // H = L + V for unit L at 45 degrees: c = cos 22.5; weighted by N . L.
    const double ch = std::cos(M_PI / 8);
    EXPECT_NEAR(real[1], 2 * std::pow(ch, 10.0) * std::sqrt(0.5), 1e-5);
}

TEST_F(LightingTest, HardShadowsTraceRaysInsteadOfTheMap) {
    LiLight* spot = Light("spot");
    Set(spot, "location", 0, 0, 10);
    Set(spot, "beam distribution", 0.0f);
    SetInt(spot, "shadows", 1);
    Use({spot});
    StoreMaps(spot, 1, 0, 255, 0.0f, -1, 0.0f);  // everything nearer: a map shadows
    Sample(0, 0, 0, 0, 0, 1);
    LwLightSample();
    EXPECT_EQ(LwLitLights(), nullptr);
    // Resolution 0: the ray-traced test, which finds nothing in this scene.
    SetInt(spot, "shadow resolution", 0);
    LwLightSample();
    EXPECT_EQ(LwLitLights(), spot);
    EXPECT_EQ(spot->attenuation, 1.0f);
    EXPECT_EQ(LwShadingStackDepth(), 0);
    // With shadows switched off no shadow routine runs.
    SetInt(spot, "shadow resolution", 256);
    LwEnableShadows(0);
    LwLightSample();
    EXPECT_EQ(LwLitLights(), spot);
}

int gLightingShadowCalls = 0;
float LightingCountedShadow(const float*, const float*, const float*, LiLight*) {
    ++gLightingShadowCalls;
    return 0.0f;
}

// Decal layers shading the point again take the surface's lit list; another
// point samples again, and so does a light whose own shadow routine may draw
// random numbers.
TEST_F(LightingTest, ASecondSampleOfThePointKeepsItsLitList) {
    LiLight* point = Light("point");
    Set(point, "location", 0, 0, 2);
    Use({point});
    // Only decal layers sample a point again, right after the surface did.
    gLayersActive = 1;
    Sample(0, 0, 0, 0, 0, 1);
    LwLightSample();
    ASSERT_EQ(LwLitLights(), point);
    const float sampled = point->attenuation;
    gLwReuseLightSample = 1;
    point->attenuation = -1.0f;  // marks the list kept from the first sample
    LwLightSample();
    EXPECT_EQ(point->attenuation, -1.0f);
    EXPECT_EQ(LwLitLights(), point);
    Sample(0, 0, 0, 0, 0.6f, 0.8f);
    LwLightSample();
    EXPECT_EQ(point->attenuation, sampled) << "a new normal samples again";
    gLwReuseLightSample = 0;
    point->attenuation = -1.0f;
    LwLightSample();
    EXPECT_EQ(point->attenuation, sampled) << "outside the window every call samples";

    SetInt(point, "shadows", 1);
    point->shadow_function = LightingCountedShadow;
    point->shadow_resolution = 256;
    Sample(0, 0, 0, 0, 0, 1);
    gLightingShadowCalls = 0;
    LwLightSample();
    gLwReuseLightSample = 1;
    LwLightSample();
    EXPECT_EQ(gLightingShadowCalls, 2);
    gLayersActive = 0;
}

// A component light: its evaluate routine leaves a colour and a vector to
// the light in the sample.
struct ComponentBlock {
    int32_t prepared;
};
void ComponentEvaluate(void*) {
    LiShadingSample& s = gShadingSample;
    s.Cl[0] = s.Cl[1] = s.Cl[2] = 2.0f;
    s.L[0] = 0;
    s.L[1] = 3;
    s.L[2] = 4;
}
void* ComponentMake() {
    return LwAllocateRenderMemory(sizeof(ComponentBlock));
}
void ComponentTable(void*, int* count, const char***, int**, void***) {
    *count = 0;
}
int ComponentSet(void*, int, const void*) {
    return 0;
}

TEST_F(LightingTest, ComponentLightsUseTheirOwnColourAndDistance) {
    LiRegisterLightShader("beam", -1, kLwVersionText, 0, nullptr, ComponentEvaluate,
                          ComponentEvaluate, [](void*) {}, ComponentMake,
                          [](void* b) { LwFreeRenderMemory(b); }, ComponentTable, ComponentSet,
                          nullptr, nullptr);
    LiLight* beam = Light("beam");
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->kind, 4);
    beam->shadows = 1;
    Use({beam});
    Sample(0, 0, 0, 0, 0, 1);
    LwLightSample();
    ASSERT_EQ(LwLitLights(), beam);
    EXPECT_EQ(beam->distance, 5.0f);  // what the shadow ray reads
    EXPECT_NEAR(beam->to_light[2], 0.8f, 1e-6);
    float D[3], S[3];
    LwDiffuse(D);
    EXPECT_NEAR(D[0], 2.0f * 4.0f / 5.0f, 1e-6);
    // The specular half vector uses the unit direction to the light.
    LwSpecular(S, 1.0);
    const float H[3] = {0, 0.6f, 1.8f};
    EXPECT_NEAR(S[0], 2.0f * H[2] / std::sqrt(H[1] * H[1] + H[2] * H[2]), 1e-5);
}

TEST_F(LightingTest, ShadingMaths) {
    EXPECT_EQ(LwSmoothStep(0, 1, 0.25), 0.125);
    EXPECT_EQ(LwSmoothStep(0, 1, 0.75), 0.875);
    EXPECT_EQ(LwSmoothStep(0, 1, -1), 0.0);
    EXPECT_EQ(LwSmoothStep(0.5, 0.5, 0.5), 0.0);
    const float knots[5] = {0, 1, 2, 4, 8};
    float out = -1;
    EXPECT_EQ(LwSplineLookup(&out, 0.5, 3, knots), 0);
    EXPECT_EQ(LwSplineLookup(&out, -0.1, 5, knots), 0);
    EXPECT_EQ(out, -1.0f);
    ASSERT_EQ(LwSplineLookup(&out, 1.0, 5, knots), 1);
    EXPECT_EQ(out, 4.0f);  // K(count - 2), read from knots 1..4 only
    ASSERT_EQ(LwSplineLookup(&out, 0.0, 5, knots), 1);
    EXPECT_EQ(out, 1.0f);
    const float colours[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float colour[3];
    ASSERT_EQ(LwColourSplineLookup(colour, 1.0, 4, colours), 1);
    EXPECT_EQ(colour[1], 1.0f);

    const float N[3] = {0, 0, 1}, I[3] = {0.6f, 0, -0.8f};
    float R[3];
    LwReflect(R, I, N);
    EXPECT_NEAR(R[2], 0.8f, 1e-6);
    float T[3];
    ASSERT_EQ(LwRefract(T, I, N, 1.5), 1);
    EXPECT_NEAR(T[0], 0.4f, 1e-6);  // sin t = sin i / 1.5
    // From inside glass at a grazing angle: total internal reflection.
    const float grazing[3] = {0.9f, 0, std::sqrt(1 - 0.81f)};
    EXPECT_EQ(LwRefract(T, grazing, N, 1.5), 0);
    float U[3];
    EXPECT_EQ(LwUnitDifference(U, N, N), 2);
    EXPECT_EQ(LwUnitDifference(U, I, N), 0);
    EXPECT_EQ(LwCosinePower(N, I, 2.0), 0.0);
    EXPECT_NEAR(LwCosinePower(N, N, 5.0), 1.0, 1e-12);
    const float view[3] = {0, 0, 1};
    EXPECT_EQ(LwTransmissionHalfVector(U, I, view, 1.5), 1);
}

// ---- Standard surface shaders ----

struct PlasticMirror {
    int32_t prepared;
    float ambient, diffuse, specular, roughness, colour[3];
    float exponent;
    int32_t integer_exponent;
    float weighted[3];
};

TEST_F(LightingTest, StandardShadersPrepareTheirExponents) {
    LiShaderComponent* plastic = LwFindShaderComponent(&gLwReflectanceShaders.list, "plastic");
    LiShaderComponent* phong = LwFindShaderComponent(&gLwReflectanceShaders.list, "phong");
    ASSERT_NE(plastic, nullptr);
    struct Case {
        LiShaderComponent* component;
        const char* parameter;
        float value, exponent;
        int integer;
    };
    for (const Case& c : {Case{plastic, "roughness", 0.1f, 10.0f, 10},
                          Case{plastic, "roughness", 0.3f, 3.3333333f, 0},
                          Case{plastic, "roughness", 0.0005f, 1000.0f, 1000},
                          Case{phong, "exponent", 0.5f, 1.0f, 1},
                          Case{phong, "exponent", 9.995f, 9.995f, 10}}) {
        void* block = LwMakeShaderParameters(c.component);
        LwSetShaderParameter(c.component, block, c.parameter, &c.value);
        LwPrepareShaderParameters(c.component, block);
        auto* b = static_cast<PlasticMirror*>(block);
        EXPECT_NEAR(b->exponent, c.exponent, 1e-5) << c.parameter << " " << c.value;
        EXPECT_EQ(b->integer_exponent, c.integer) << c.parameter << " " << c.value;
        EXPECT_EQ(b->weighted[0], 0.5f);
        // Any parameter change asks for preparation again.
        LwSetShaderParameter(c.component, block, "ambient factor", &c.value);
        EXPECT_EQ(b->prepared, 0);
        LwFreeShaderParameters(c.component, block);
    }
    // An exponent read from a style that no integer holds: no integer power.
    for (float value : {3e9f, 1e30f, std::numeric_limits<float>::infinity()}) {
        void* block = LwMakeShaderParameters(phong);
        LwSetShaderParameter(phong, block, "exponent", &value);
        LwPrepareShaderParameters(phong, block);
        EXPECT_EQ(static_cast<PlasticMirror*>(block)->integer_exponent, 0) << value;
        LwFreeShaderParameters(phong, block);
    }

    LiShaderComponent* plain = LwFindShaderComponent(&gLwTransparencyShaders.list, "plain");
    void* block = LwMakeShaderParameters(plain);
    const float colour[3] = {0.25f, 0.5f, 1.0f};
    LwSetShaderParameter(plain, block, "colour", colour);
    LwPrepareShaderParameters(plain, block);
    plain->evaluate_full(block);
    EXPECT_EQ(gShadingSample.To[0], 0.75f);
    EXPECT_EQ(gShadingSample.To[1], 0.5f);
    EXPECT_EQ(gShadingSample.To[2], 0.0f);
    LwFreeShaderParameters(plain, block);

    // Names, and a second registration changes nothing.
    LiCreateStandardSurfaceShaders();
    int count;
    char** names;
    LiGetReflectanceShaderNames(&count, &names);
    ASSERT_EQ(count, 5);
    EXPECT_STREQ(names[0], "constant");
    EXPECT_STREQ(names[4], "plastic");
    LiGetTransparencyShaderNames(&count, &names);
    EXPECT_EQ(count, 3);
    LiGetDisplacementShaderNames(&count, &names);
    EXPECT_EQ(count, 1);
    LiShaderComponent* none = LwFindShaderComponent(&gLwDisplacementShaders.list, "none");
    EXPECT_EQ(none->evaluate_full, nullptr);
}

TEST_F(LightingTest, PlasticLightsTheSurface) {
    LiLight* ambient = Light("ambient");
    LiLight* distant = Light("distant");
    Set(distant, "location", 0, 0, 1);
    Use({ambient, distant});
    LiState* state = LiCreateState();
    LiSetReflectanceShader(state, "plastic");
    float colour[3];
    LwPrepareState(state, colour);
    Sample(0, 0, 0, 0, 0, 1);
    LiShadingSample& s = gShadingSample;
    s.Co[0] = 0.5f;
    s.Co[1] = 1.0f;
    s.Co[2] = 0.0f;
    state->reflectance_shader->evaluate_full(state->reflectance_parameters);
    // (1 x 0.1 + 0.75 x 1) x Co + 0.5 x 1 (head-on highlight).
    EXPECT_NEAR(s.Co[0], 0.85f * 0.5f + 0.5f, 1e-5);
    EXPECT_NEAR(s.Co[1], 0.85f + 0.5f, 1e-5);
    EXPECT_NEAR(s.Co[2], 0.5f, 1e-5);
    LiSetReflectanceShader(state, "matte");
    LwPrepareState(state, colour);
    s.Co[0] = 1.0f;
    state->reflectance_shader->evaluate_full(state->reflectance_parameters);
    EXPECT_NEAR(s.Co[0], 1.1f, 1e-5);
    LiDeleteState(state);
}

// ---- Fresnel ----

TEST(Fresnel, ConductorIndicesAgree) {
    const float n15[3] = {1.5f, 1.5f, 1.5f}, k0[3] = {0, 0, 0};
    float R[3], n[3], k[3];
    LwReflectanceFromIndex(R, n15, k0);
    EXPECT_NEAR(R[0], 0.04f, 1e-7);
    LrUzeriFromReflectance(n, R, k0);
    EXPECT_NEAR(n[0], 1.5f, 1e-5);
    LwAbsorptionFromReflectance(k, R, n15);
    EXPECT_NEAR(k[0], 0.0f, 2e-3);
    // A metal: k comes back; n is the larger root, which gives the same R.
    const float metal_n[3] = {0.2f, 0.9f, 1.1f}, metal_k[3] = {3.9f, 2.4f, 2.2f};
    LwReflectanceFromIndex(R, metal_n, metal_k);
    LrUzeriFromReflectance(n, R, metal_k);
    LwAbsorptionFromReflectance(k, R, metal_n);
    float again[3];
    LwReflectanceFromIndex(again, n, metal_k);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(k[j], metal_k[j], 1e-4);
        EXPECT_GE(n[j], metal_n[j]);
        EXPECT_NEAR(again[j], R[j], 1e-5);
    }
    // R at or beyond 1 (and below 0) stays finite.
    const float edge[3] = {1.0f, 2.0f, -0.5f}, big_k[3] = {0, 0, 5};
    LrUzeriFromReflectance(n, edge, big_k);
    LwAbsorptionFromReflectance(k, edge, n15);
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(std::isfinite(n[j])) << j;
        EXPECT_TRUE(std::isfinite(k[j])) << j;
    }
}

// An index of 0, below 0 or not a number reflects everything, entering or leaving, at
// any angle: a finite answer and no refracted ray.
TEST(Fresnel, AnIndexOfZeroOrBelowReflectsEverything) {
    const float N[3] = {0, 0, 1};
    const float head_on[3] = {0, 0, -1}, out[3] = {0, 0, 1}, slant[3] = {0.6f, 0, -0.8f};
    for (const double index : {0.0, -0.0, -1.5, std::nan("")}) {
        for (const float* I : {head_on, out, slant}) {
            SCOPED_TRACE(::testing::Message() << "index " << index << " I.z " << I[2]);
            float F = -1, reflected[3], refracted[3] = {9, 9, 9};
            EXPECT_EQ(LwDielectricFresnel(&F, reflected, refracted, index, I, N), 0);
            EXPECT_EQ(F, 1.0f);
            EXPECT_EQ(refracted[0], 9.0f);
            for (float r : reflected) EXPECT_TRUE(std::isfinite(r));
        }
    }
}

// A conductor of index 0 and extinction 0 reflects everything at every angle, head on too,
// as the dielectric of index 0 does: never 0/0.
TEST(Fresnel, AConductorOfVanishingIndexReflectsEverything) {
    const float N[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    const float head_on[3] = {0, 0, -1}, slant[3] = {0.6f, 0, -0.8f}, grazing[3] = {1, 0, 0};
    for (const float* I : {head_on, slant, grazing}) {
        SCOPED_TRACE(::testing::Message() << "I.z " << I[2]);
        float F[3] = {-1, -1, -1};
        LwConductorFresnel(F, nullptr, zero, zero, I, N);
        for (float f : F) EXPECT_NEAR(f, 1.0f, 1e-6);
    }
}

TEST(Fresnel, DielectricAndConductorReflectance) {
    const float N[3] = {0, 0, 1}, I[3] = {0, 0, -1};
    float F, reflected[3], refracted[3] = {9, 9, 9};
    ASSERT_EQ(LwDielectricFresnel(&F, reflected, refracted, 1.5, I, N), 1);
    EXPECT_NEAR(F, 0.04f, 1e-6);
    EXPECT_NEAR(refracted[2], -1.0f, 1e-6);
    EXPECT_NEAR(reflected[2], 1.0f, 1e-6);
    // Leaving glass at a grazing angle: total internal reflection.
    const float leaving[3] = {0.95f, 0, std::sqrt(1 - 0.95f * 0.95f)};
    refracted[0] = 9;
    EXPECT_EQ(LwDielectricFresnel(&F, nullptr, refracted, 1.5, leaving, N), 0);
    EXPECT_EQ(F, 1.0f);
    EXPECT_EQ(refracted[0], 9.0f);

    const float n[3] = {0.2f, 0.9f, 1.1f}, k[3] = {3.9f, 2.4f, 2.2f};
    float Fc[3], R[3];
    LwConductorFresnel(Fc, nullptr, n, k, I, N);
    LwReflectanceFromIndex(R, n, k);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Fc[j], R[j], 1e-5);
    const float side[3] = {1, 0, 0};
    LwConductorFresnel(Fc, nullptr, n, k, side, N);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Fc[j], 1.0f, 1e-6);
}

TEST(Fresnel, WarpsAndBenders) {
    EXPECT_NEAR(LwWarpedSineSquared(M_PI / 4), 0.25f, 1e-6);
    EXPECT_EQ(LwWarpedSineSquared(-1.0), 0.0f);
    EXPECT_NEAR(LwWarpedSineSquared(3.0), 1.0f, 1e-6);
    EXPECT_NEAR(LwWarpedCosineSquared(3.0), 0.0f, 1e-6);

    const float N[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    float out[3];
    EXPECT_EQ(LwBendTowardNormal(out, down, N, 0.0, 0.5), 0);
    EXPECT_EQ(out[2], -1.0f);
    const float tilted[3] = {0.6f, 0, 0.8f};
    EXPECT_EQ(LwBendTowardNormal(out, tilted, N, 0.8, 0.6), 1);
    EXPECT_EQ(out[0], 0.6f);
    const float flat[3] = {1, 0, 0};
    EXPECT_EQ(LwBendTowardNormal(out, flat, N, 0.6, 0.8), 0);
    EXPECT_NEAR(out[2], 0.8f, 1e-6);
    EXPECT_NEAR(out[0], 0.6f, 1e-6);

    // Head-on incidence keeps normals within 45 degrees of Ng; one facing
    // away is brought to Ng's side.
    const float head_on[3] = {0, 0, -1};
    float shading[3] = {0.6f, 0, 0.8f};
    LwLimitShadingNormal(shading, N, head_on);
    EXPECT_EQ(shading[0], 0.6f);
    float away[3] = {0, 0.6f, -0.8f};
    LwLimitShadingNormal(away, N, head_on);
    EXPECT_NEAR(away[2], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(away[0] * away[0] + away[1] * away[1] + away[2] * away[2], 1.0, 1e-6);
}

}  // namespace
