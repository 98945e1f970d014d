// The shading services the shader library calls back: direction lookups,
// background fitting, decal coverage and blending, cone glow geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
#include "materials/decals.h"
#include "render/decalblocks.h"
#include "render/hooks.h"
#include "render/shadingroutines.h"

namespace {

// The decal and environment globals outlive a test: leave them empty.
class ShadingRoutines : public ::testing::Test {
 protected:
  void TearDown() override {
    gLayersActive = 0;
    gLayerCount = 0;
    gLayerArray = nullptr;
    ClearEnvironmentLookup();
  }
};

struct LookupCase {
  float direction[3];
  int face;
  float u, v;
};

TEST_F(ShadingRoutines, CubeAndSphereLookupsMapDirections) {
  const LookupCase cube[] = {
      {{0, 0, 1}, 4, 0.5f, 0.5f},   {{0, -1, 0}, 0, 0.5f, 0.5f}, {{0, 1, 0}, 2, 0.5f, 0.5f},
      {{1, 0, 0}, 1, 0.5f, 0.5f},   {{-1, 0, 0}, 3, 0.5f, 0.5f}, {{0, 0, -1}, 5, 0.5f, 0.5f},
      {{0.5f, 0, 1}, 4, 0.75f, 0.5f}, {{1, 1, 0}, 2, 1.0f, 0.5f},
  };
  for (const LookupCase& c : cube) {
    float u = -1, v = -1;
    EXPECT_EQ(CubeFaceLookup(&u, &v, c.direction), c.face) << c.direction[0] << c.direction[1] << c.direction[2];
    EXPECT_NEAR(u, c.u, 1e-6);
    EXPECT_NEAR(v, c.v, 1e-6);
  }
  gEnvSphereOffset = 0;
  const LookupCase sphere[] = {
      {{0, 0, -1}, 0, 0, 0}, {{0, 0, 1}, 0, 0, 1}, {{0, 0, -0.0f}, 0, 0, 1}, {{1, 0, 0}, 0, 0, 0.5f},
      {{0, 1, 0}, 0, -0.25f, 0.5f}, {{-1, 0, 0}, 0, -0.5f, 0.5f},
  };
  for (const LookupCase& c : sphere) {
    float u = -1, v = -1;
    SphereLookup(&u, &v, c.direction);
    EXPECT_NEAR(u, c.u, 1e-6) << c.direction[0] << c.direction[1] << c.direction[2];
    EXPECT_NEAR(v, c.v, 1e-6);
  }
  float u = 0, v = 0;
  gEnvDepth = 0;
  PlaneLookup(&u, &v, sphere[3].direction);
  EXPECT_EQ(u, 1.0f);
  EXPECT_EQ(gEnvDepth, 0.0f);
}

TEST_F(ShadingRoutines, BackgroundImagesKeepSquareTiles) {
  struct {
    int w, h;
    float s, sx, sy, ox, oy;
  } cases[] = {
      {200, 100, 0.3f, 1, 0.5f, 0, 0.05f},
      {100, 200, 0.3f, 0.5f, 1, 0.05f, 0},
      {100, 100, 0.3f, 1, 1, 0, 0},
      {200, 100, 0.5f, 1, 0.5f, 0, 0},  // whole tiles: no offset
      {0, 100, 0.3f, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    float sx, sy, ox, oy;
    FitBackgroundImageTo(c.w, c.h, c.s, &sx, &sy, &ox, &oy);
    EXPECT_NEAR(sx, c.sx, 1e-6) << c.w << "x" << c.h;
    EXPECT_NEAR(sy, c.sy, 1e-6);
    EXPECT_NEAR(ox, c.ox, 1e-6);
    EXPECT_NEAR(oy, c.oy, 1e-6);
  }
}

// Test decals: the placement sets s and t from the decal's own value; the
// colour shader answers the decal's colour.
struct ShadingDecalSetup {
  float s, t;
  float colour[3];
  float opacity;
};
ShadingDecalSetup gShadingDecalSetups[40];

void ShadingTestSpace(void* block) {
  const auto* d = static_cast<ShadingDecalSetup*>(block);
  gShadingSample.s = d->s;
  gShadingSample.t = d->t;
}
void ShadingTestColour(void* block) {
  std::memcpy(gShadingSample.Co, static_cast<ShadingDecalSetup*>(block)->colour, sizeof(float) * 3);
}
void ShadingTestTransparency(void* block) {
  const auto* d = static_cast<ShadingDecalSetup*>(block);
  gShadingSample.alpha = d->opacity;
  gShadingSample.To[0] = gShadingSample.To[1] = gShadingSample.To[2] = 0;
}

std::vector<KernelDecal> MakeShadingDecals(int n) {
  std::vector<KernelDecal> decals(n);
  for (int i = 0; i < n; ++i) {
    KernelDecal& d = decals[i];
    std::memset(&d, 0, sizeof d);
    d.flags = kDecalVisible | kDecalHasColour;
    d.tileRange[0] = d.tileRange[2] = 0;
    d.tileRange[1] = d.tileRange[3] = 1;
    gShadingDecalSetups[i] = {0.5f, 0.5f, {0.1f * i, 0.2f, 0.3f}, 1};
    d.space = {ShadingTestSpace, nullptr, &gShadingDecalSetups[i]};
    d.colour = {ShadingTestColour, nullptr, &gShadingDecalSetups[i]};
  }
  return decals;
}

TEST_F(ShadingRoutines, DecalsCoverAndBlendTheirColours) {
  // One opaque decal replaces the colour.
  auto decals = MakeShadingDecals(2);
  decals[1].flags &= ~kDecalVisible;
  ASSERT_EQ(EvaluateDecalCoverage(2, decals.data()), 1);
  EXPECT_EQ(gLayersActive, 1);
  gLayerCount = 2;
  gLayerArray = decals.data();
  float colour[3], p = -1;
  BlendDecalColours(colour, &p);
  EXPECT_LT(p, 0.0001f);
  EXPECT_FLOAT_EQ(colour[1], 0.2f);
  EXPECT_EQ(gLayersActive, 1);

  // Two half-transparent decals: P 0.25 and c1 + (c2 - c1) * 0.5.
  decals = MakeShadingDecals(3);
  for (int i = 1; i < 3; ++i) {
    decals[i].flags |= kDecalHasTransparency;
    decals[i].transparency = {ShadingTestTransparency, nullptr, &gShadingDecalSetups[i]};
    gShadingDecalSetups[i].opacity = 0.5f;
  }
  gShadingDecalSetups[0].s = 2;  // outside its tile
  ASSERT_EQ(EvaluateDecalCoverage(3, decals.data()), 1);
  EXPECT_EQ(decals[0].shading.covers, 0);
  gLayerCount = 3;
  gLayerArray = decals.data();
  BlendDecalColours(colour, &p);
  EXPECT_FLOAT_EQ(p, 0.25f);
  const float c1 = 0.1f, c2 = 0.2f;
  EXPECT_NEAR(colour[0], c1 + (c2 - c1) * 0.5f, 1e-6);

  // Transmission: without the filter bit the opacities stack.
  float to[3] = {1, 1, 1}, opacity = 0;
  BlendDecalTransmission(to, &opacity);
  EXPECT_FLOAT_EQ(opacity, 0.75f);

  // Tile ranges: an unlimited direction is not tested.
  decals = MakeShadingDecals(1);
  gShadingDecalSetups[0].s = 5;
  EXPECT_EQ(EvaluateDecalCoverage(1, decals.data()), 0);
  decals[0].flags |= kDecalNoLimitAcross;
  EXPECT_EQ(EvaluateDecalCoverage(1, decals.data()), 1);
}

// A reflectance shader that traces a ray, as a mirror does: the ray meets
// another point of the same surface, outside every decal, whose shading
// covers and blends this very decal list before the shader answers its colour.
std::vector<KernelDecal>* gTracedDecals = nullptr;
void ShadingTestTracedReflection(void* block) {
  LiShadingSample kept = gShadingSample;
  for (int i = 0; i < 2; ++i) gShadingDecalSetups[i].s = 5;  // the hit lies outside their tiles
  EvaluateDecalCoverage(2, gTracedDecals->data());
  gLayerCount = 2;
  gLayerArray = gTracedDecals->data();
  float colour[3], p;
  BlendDecalColours(colour, &p);
  for (int i = 0; i < 2; ++i) gShadingDecalSetups[i].s = 0.5f;
  gShadingSample = kept;  // the ray gives the sample back
  std::memcpy(gShadingSample.Co, static_cast<ShadingDecalSetup*>(block)->colour, sizeof(float) * 3);
}

// The reflections of decals blend as the decals covered the point, also when
// a decal's reflection shaded another point of the same decals meanwhile.
TEST_F(ShadingRoutines, ATracedDecalReflectionKeepsTheDecalsItWasBlendedWith) {
  auto decals = MakeShadingDecals(2);
  gTracedDecals = &decals;
  for (int i = 0; i < 2; ++i) {
    decals[i].flags |= kDecalHasReflectance | kDecalHasTransparency;
    decals[i].transparency = {ShadingTestTransparency, nullptr, &gShadingDecalSetups[i]};
    gShadingDecalSetups[i].opacity = 0.5f;
  }
  decals[0].reflectance = {ShadingTestTracedReflection, nullptr, &gShadingDecalSetups[0]};
  decals[1].reflectance = {ShadingTestColour, nullptr, &gShadingDecalSetups[1]};
  PrepareDecals(2, decals.data());
  ASSERT_EQ(EvaluateDecalCoverage(2, decals.data()), 1);
  gLayerCount = 2;
  gLayerArray = decals.data();
  float colour[3], p = -1;
  BlendDecalReflections(colour, &p);
  // Both decals, half see-through: c0 + (c1 - c0) * 0.5 and P 0.25.
  EXPECT_FLOAT_EQ(p, 0.25f);
  EXPECT_NEAR(colour[0], 0.0f + (0.1f - 0.0f) * 0.5f, 1e-6);
  EXPECT_EQ(decals[0].shading.covers, 1);
  EXPECT_EQ(decals[1].shading.covers, 1);
  EXPECT_EQ(gLayerArray, decals.data());
  EXPECT_EQ(gLayersActive, 1);
  gTracedDecals = nullptr;
}

// A colour shader unknown to the library: it answers the s and t it sees, so
// it must run in its decal's placement.
void ShadingTestColourFromPlacement(void*) {
  gShadingSample.Co[0] = gShadingSample.s;
  gShadingSample.Co[1] = gShadingSample.t;
  gShadingSample.Co[2] = gTextureFrame.solid_scale;
}

// Decals whose shaders read none of the placement's context skip the swap; the
// blend is the same as with every shader run in its placement.
TEST_F(ShadingRoutines, ContextFreeDecalShadersBlendAsInTheirPlacement) {
  LiShaderComponent* plain = LwFindShaderComponent(&gLwColourShaders.list, "plain2");
  LiShaderComponent* matte = LwFindShaderComponent(&gLwReflectanceShaders.list, "matte2");
  ASSERT_TRUE(plain && matte);
  void* plainBlock = LwMakeShaderParameters(plain);
  void* matteBlock = LwMakeShaderParameters(matte);
  ASSERT_TRUE(plainBlock && matteBlock);
  const float red[3] = {0.9f, 0.1f, 0.2f};
  ASSERT_TRUE(LwSetShaderParameter(plain, plainBlock, "colour", red));

  auto decals = MakeShadingDecals(3);
  decals[0].colour = {plain->evaluate_full, plain->prepare, plainBlock};
  decals[0].reflectance = {matte->evaluate_full, matte->prepare, matteBlock};
  decals[0].flags |= kDecalHasReflectance;
  decals[1].colour = {ShadingTestColourFromPlacement, nullptr, nullptr};
  decals[2].colour = {plain->evaluate_full, plain->prepare, plainBlock};
  decals[2].flags |= kDecalHasDisplacement;
  for (int i = 0; i < 3; ++i) {
    decals[i].flags |= kDecalHasTransparency;
    decals[i].transparency = {ShadingTestTransparency, nullptr, &gShadingDecalSetups[i]};
    gShadingDecalSetups[i].opacity = 0.6f;
    gShadingDecalSetups[i].s = 0.25f + 0.1f * i;
  }
  PrepareDecals(3, decals.data());
  EXPECT_EQ(decals[0].shading.contextFree, kDecalColourReadsNoContext | kDecalReflectanceReadsNoContext |
                                                kDecalChannelsReadNoContext | kDecalUniformColour);
  EXPECT_EQ(decals[1].shading.contextFree, 0) << "a shader the library does not know may read it";
  // Displacement always bends the placement's normal.
  EXPECT_EQ(decals[2].shading.contextFree, kDecalColourReadsNoContext | kDecalUniformColour);

  struct Blend {
    float colour[3], colourP, reflectance[3], reflectanceP, s, t, scale;
  };
  auto run = [&] {
    const float live[3] = {0.3f, 0.6f, 0.9f}, n[3] = {0, 0, 1};
    std::memcpy(gShadingSample.Co, live, sizeof live);
    std::memcpy(gShadingSample.N, n, sizeof n);
    Blend b{};
    gTextureFrame.solid_scale = 2;  // the frame the test placements keep
    EXPECT_EQ(EvaluateDecalCoverage(3, decals.data()), 1);
    // The texture space sets its own placement after the coverage hook.
    gShadingSample.s = 7, gShadingSample.t = 8;
    gTextureFrame.solid_scale = 3;
    gLayerCount = 3;
    gLayerArray = decals.data();
    BlendDecalColours(b.colour, &b.colourP);
    BlendDecalReflections(b.reflectance, &b.reflectanceP);
    b.s = gShadingSample.s, b.t = gShadingSample.t, b.scale = gTextureFrame.solid_scale;
    return b;
  };
  const Blend quick = run();
  for (auto& d : decals) d.shading.contextFree = 0;
  const Blend swapped = run();
  EXPECT_EQ(std::memcmp(&quick, &swapped, sizeof quick), 0);
  // The live context comes back, and the placement-reading shader saw its own.
  EXPECT_EQ(quick.s, 7);
  EXPECT_EQ(quick.t, 8);
  EXPECT_EQ(quick.scale, 3);
  EXPECT_FLOAT_EQ(decals[1].shading.colour[0], 0.35f);
  EXPECT_EQ(decals[1].shading.colour[2], 2);
  LwFreeShaderParameters(plain, plainBlock);
  LwFreeShaderParameters(matte, matteBlock);
}

// The library's uniform transparencies (no trans, plain, simple) run once at
// preparation; per point the decal covers, shows through and transmits as when
// the shader runs there. A shader the library does not know runs per point.
TEST_F(ShadingRoutines, UniformDecalTransparenciesRunOnceAtPreparation) {
  struct Case {
    const char* shader;  // null: the test's own
    const char* parameter;
    float value[3];
    bool hasTransparency;
    bool uniform;
    int covers;
  };
  const Case cases[] = {
      {"no trans", nullptr, {}, false, true, 1},
      {"plain2", "colour", {0.2f, 0.4f, 0.6f}, true, true, 1},
      {"simple", "transp", {0.3f}, true, true, 1},
      {"plain2", "colour", {0, 0, 0}, false, true, 0},  // invisible without a transparency of its own
      {nullptr, nullptr, {}, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shader ? c.shader : "unknown");
    auto decals = MakeShadingDecals(1);
    KernelDecal& d = decals[0];
    LiShaderComponent* component = nullptr;
    void* block = nullptr;
    if (c.shader) {
      component = LwFindShaderComponent(&gLwTransparencyShaders.list, c.shader);
      ASSERT_NE(component, nullptr);
      block = LwMakeShaderParameters(component);
      if (c.parameter) { ASSERT_TRUE(LwSetShaderParameter(component, block, c.parameter, c.value)); }
      d.transparency = {component->evaluate_full, component->prepare, block};
    } else {
      gShadingDecalSetups[0].opacity = 0.4f;
      d.transparency = {ShadingTestTransparency, nullptr, &gShadingDecalSetups[0]};
    }
    if (c.hasTransparency) d.flags |= kDecalHasTransparency;
    gShadingSample.alpha = 0.77f;
    PrepareDecals(1, decals.data());
    EXPECT_EQ((d.shading.contextFree & kDecalUniformTransparency) != 0, c.uniform);
    EXPECT_EQ(gShadingSample.alpha, 0.77f) << "the sample is kept around the preparation";
    auto cover = [&] {
      std::vector<float> out;
      EvaluateDecalCoverage(1, decals.data());
      out.push_back(d.shading.covers);
      if (d.shading.covers)
        out.insert(out.end(), {d.shading.showThrough, d.shading.opacity, d.shading.transmission[0],
                               d.shading.transmission[1], d.shading.transmission[2]});
      return out;
    };
    const std::vector<float> once = cover();
    EXPECT_EQ(once.front(), c.covers);
    d.shading.contextFree &= static_cast<std::uint8_t>(~kDecalUniformTransparency);
    EXPECT_EQ(cover(), once) << "as when the shader runs at the point";
    EXPECT_EQ(gShadingSample.alpha, 0.77f);
    if (component) LwFreeShaderParameters(component, block);
  }
}

// Placements run only when something reads what they leave: an unlimited decal
// whose channels read no context and whose transparency is uniform covers and
// blends as when its placement runs; a limited one, or one with a transparency
// the library does not know, runs it.
int gShadingPlacementRuns = 0;
void ShadingCountingSpace(void* block) {
  ++gShadingPlacementRuns;
  ShadingTestSpace(block);
}

TEST_F(ShadingRoutines, UnreadPlacementsAreNotRun) {
  LiShaderComponent* plain = LwFindShaderComponent(&gLwColourShaders.list, "plain2");
  LiShaderComponent* none = LwFindShaderComponent(&gLwTransparencyShaders.list, "no trans");
  ASSERT_TRUE(plain && none);
  void* plainBlock = LwMakeShaderParameters(plain);
  const float green[3] = {0.1f, 0.8f, 0.3f};
  ASSERT_TRUE(LwSetShaderParameter(plain, plainBlock, "colour", green));
  struct Case {
    std::uint32_t limits;
    bool knownTransparency;
    bool runs;
  };
  const std::uint32_t unlimited = kDecalNoLimitAcross | kDecalNoLimitUp;
  const Case cases[] = {
      {unlimited, true, false}, {kDecalNoLimitAcross, true, true}, {unlimited, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limits << " " << c.knownTransparency);
    auto decals = MakeShadingDecals(1);
    KernelDecal& d = decals[0];
    d.flags |= c.limits;
    d.space = {ShadingCountingSpace, nullptr, &gShadingDecalSetups[0]};
    d.colour = {plain->evaluate_full, plain->prepare, plainBlock};
    if (c.knownTransparency) {
      d.transparency = {none->evaluate_full, none->prepare, nullptr};
    } else {
      gShadingDecalSetups[0].opacity = 1;
      d.transparency = {ShadingTestTransparency, nullptr, &gShadingDecalSetups[0]};
    }
    PrepareDecals(1, decals.data());
    EXPECT_EQ((d.shading.contextFree & kDecalPlacementUnused) == 0, c.runs);
    auto blend = [&] {
      const float live[3] = {0.3f, 0.6f, 0.9f};
      std::memcpy(gShadingSample.Co, live, sizeof live);
      EXPECT_EQ(EvaluateDecalCoverage(1, decals.data()), 1);
      gLayerCount = 1;
      gLayerArray = decals.data();
      std::vector<float> out(4);
      BlendDecalColours(out.data(), &out[3]);
      EXPECT_EQ(std::memcmp(gShadingSample.Co, live, sizeof live), 0) << "the live colour stays";
      return out;
    };
    gShadingPlacementRuns = 0;
    const std::vector<float> quick = blend();
    EXPECT_EQ(gShadingPlacementRuns, c.runs ? 1 : 0);
    EXPECT_FLOAT_EQ(quick[1], 0.8f);
    d.shading.contextFree = 0;
    gShadingPlacementRuns = 0;
    EXPECT_EQ(blend(), quick) << "as with the placement and every shader run at the point";
    EXPECT_EQ(gShadingPlacementRuns, 1);
  }
  LwFreeShaderParameters(plain, plainBlock);
}

TEST_F(ShadingRoutines, AForeignDecalCountNeverWalksPastThirtyTwo) {
  auto decals = MakeShadingDecals(32);
  for (auto& d : decals) d.flags &= ~kDecalVisible;
  // A count above the block's limit stops at 32 (ASan would catch a read past it).
  EXPECT_EQ(EvaluateDecalCoverage(1000, decals.data()), 0);
  gLayerCount = 1000;
  gLayerArray = decals.data();
  float colour[3], p = 0;
  BlendDecalColours(colour, &p);
  EXPECT_EQ(p, 1.0f);
  float normal[3] = {0, 0, 1};
  BlendDecalNormals(normal, &p);
  EXPECT_EQ(p, 1.0f);
  gLayerArray = nullptr;
  gLayerCount = 0;
}

TEST_F(ShadingRoutines, TheTiledCubeTakesATinyScaleAsOne) {
  ClearEnvironmentLookup();
  gEnvFaceScales[4] = 1e-12f;
  gEnvDirection[0] = 0.3f, gEnvDirection[1] = 0.1f, gEnvDirection[2] = 1;
  TiledCubeEnvironmentColour(nullptr);  // no environment map: black, and no division by nothing
  for (float c : gShadingSample.Cb) EXPECT_TRUE(std::isfinite(c));
  ClearEnvironmentLookup();
}

TEST_F(ShadingRoutines, AConeBehindTheEyeHasNoGlow) {
  const float eye[3] = {0, -10, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  LiSetCamera(eye, target, up, 1, 40);
  LiSetImageSize(200, 100, 1, 1);
  float half1, half2, axis, ax, ay;
  const float apex[3] = {0, -20, 0};
  float base[3] = {0, -15, 0};
  EXPECT_EQ(ConeFlareScreenAngles(apex, base, 2, 1, &half1, &half2, &axis, &ax, &ay), -1);
  // In front, across the view: both silhouettes found, the outer one wider.
  const float apex2[3] = {-2, 0, 0};
  float base2[3] = {2, 0, 0};
  ASSERT_EQ(ConeFlareScreenAngles(apex2, base2, 2, 1, &half1, &half2, &axis, &ax, &ay), 1);
  EXPECT_GT(half1, half2);
  EXPECT_GT(half2, 0.0f);
  EXPECT_NEAR(axis, 0.0f, 1e-4);
  // Looking straight down the axis: apex and base meet in the image.
  const float apex3[3] = {0, 5, 0};
  float base3[3] = {0, 8, 0};
  EXPECT_EQ(ConeFlareScreenAngles(apex3, base3, 2, 1, &half1, &half2, &axis, &ax, &ay), 0);
}

// The glow shader with the program's own projection: a cone whose end lies behind the
// eye has that end moved in the shader's block, where its reflection rays read it.
TEST_F(ShadingRoutines, AConeEndBehindTheEyeIsMovedInTheGlowShadersBlock) {
  InstallRenderHooks();
  const float eye[3] = {0, -10, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
  LiSetCamera(eye, target, up, 1, 40);
  LiSetImageSize(200, 100, 1, 1);
  LiState* cone = LiCreateState();
  ASSERT_NE(cone, nullptr);
  LiSetTransparencyShader(cone, "cone flare");
  const float origin[3] = {2, 0, 0}, end[3] = {2, -20, 0};
  ASSERT_EQ(LiSetTransparencyParameter(cone, "origin", origin), 1);
  ASSERT_EQ(LiSetTransparencyParameter(cone, "coi", end), 1);
  LwPrepareShaderParameters(cone->transparency_shader, cone->transparency_parameters);
  const char* name = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  LiGetTransparencyParameterTable(cone, &name, &count, &names, &types, &values);
  const float* coi = nullptr;
  for (int i = 0; i < count; ++i)
    if (std::strcmp(names[i], "coi") == 0) coi = static_cast<const float*>(values[i]);
  ASSERT_NE(coi, nullptr);
  // Half-way from the origin to where the axis crosses the eye plane (y = -10).
  EXPECT_NEAR(coi[0], 2.0f, 1e-5f);
  EXPECT_NEAR(coi[1], -5.0f, 1e-5f);
  EXPECT_NEAR(coi[2], 0.0f, 1e-5f);
  LiDeleteState(cone);
}

}  // namespace
