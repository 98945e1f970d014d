#include "render/shadingroutines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/scene.h"
#include "kernel/shaderlib.h"
#include "kernel/shading.h"
#include "materials/decals.h"
#include "platform/checkedcasts.h"
#include "render/decalblocks.h"

EnvironmentLookupProc gEnvLookup = nullptr;
void (*gEnvEvaluate)(void* parameters) = nullptr;
void* gEnvParameters = nullptr;
float gEnvDirection[3] = {0, 0, 0};
float gEnvDepth = 0;
float gEnvFaceScales[6] = {1, 1, 1, 1, 1, 1};
float gEnvSphereOffset = 0;

namespace {

constexpr double kShadingPi = 3.14159265358979323846;

// The decal list of the current point; a foreign count never walks past 32.
int ActiveDecalCount(int count) { return std::clamp(count, 0, kMaxDecals); }
KernelDecal* DecalArray() { return static_cast<KernelDecal*>(gLayerArray); }

// The words of the context a decal's placement sets: s, t, their widths and
// the texture derivatives (ten floats in a row in the sample), then the texture
// frame (sixteen in a row), whose normal, last, is the reference normal.
static_assert(offsetof(LiShadingSample, dPdt) + 3 * sizeof(float) - offsetof(LiShadingSample, s) ==
              10 * sizeof(float));
static_assert(sizeof(LwTextureFrame) == 16 * sizeof(float) && offsetof(LwTextureFrame, normal) == 13 * sizeof(float));
constexpr int kDecalContextWords = 26;

// Float by float: the words were just stored one float at a time, and wider
// loads of them would wait for those stores.
inline void CopyDecalWords(float* to, const float* from, int n) {
#pragma GCC unroll 16
  for (int k = 0; k < n; ++k) to[k] = from[k];
}

void CaptureDecalContext(float out[kDecalContextWords]) {
  CopyDecalWords(out, &gShadingSample.s, 10);
  CopyDecalWords(out + 10, gTextureFrame.origin, 16);
}

void LoadDecalContext(const float in[kDecalContextWords]) {
  CopyDecalWords(&gShadingSample.s, in, 10);
  CopyDecalWords(gTextureFrame.origin, in + 10, 16);
}

struct DecalSwapArea {
  float context[kDecalContextWords];
  float colour[3];
  float normal[3];
};

// Direction 0 puts the decal's context in place of the live one (kind 3 also
// its reference normal as the normal to perturb); direction 1 puts the live
// one back.
void SwapDecalShadingContext(const KernelDecal& decal, DecalSwapArea* save, int direction, int kind) {
  LiShadingSample& s = gShadingSample;
  if (direction == 0) {
    CaptureDecalContext(save->context);
    std::memcpy(save->colour, s.Co, sizeof save->colour);
    std::memcpy(save->normal, s.N, sizeof save->normal);
    LoadDecalContext(decal.shading.context);
    if (kind == 3) std::memcpy(s.N, decal.shading.context + 23, sizeof(float) * 3);
  } else {
    LoadDecalContext(save->context);
    std::memcpy(s.Co, save->colour, sizeof save->colour);
    std::memcpy(s.N, save->normal, sizeof save->normal);
  }
}

// A traced reflection may shade another point of these same decals, which
// rewrites their coverage, results and context, and points the layer list
// elsewhere: all of that is kept across the shader and put back.
void RunKeepingDecals(const KernelDecalShader& shader, KernelDecal* decals, int n) {
  KernelDecalShading kept[kMaxDecals];
  for (int i = 0; i < n; ++i) kept[i] = decals[i].shading;
  void* const array = gLayerArray;
  const std::int16_t count = gLayerCount;
  const LwTextureFrame frame = gTextureFrame;
  shader.evaluate(shader.block);
  for (int i = 0; i < n; ++i) decals[i].shading = kept[i];
  gLayerArray = array;
  gLayerCount = count;
  gTextureFrame = frame;
}

// Colour or reflectance: every covering decal's shader, then the composite
// from the last decal to the first. Each shader starts from the live colour and
// normal; one that reads the placement's context runs in it, and the live
// context comes back once all have run (a context-free shader reads none of it).
void BlendDecalChannel(float colour[3], float* transmission, std::uint32_t bit, bool reflectance) {
  KernelDecal* decals = DecalArray();
  const int n = decals ? ActiveDecalCount(gLayerCount) : 0;
  const std::uint8_t freeBit = reflectance ? kDecalReflectanceReadsNoContext : kDecalColourReadsNoContext;
  LiShadingSample& s = gShadingSample;
  float liveColour[3], liveNormal[3], liveContext[kDecalContextWords];
  CopyDecalWords(liveColour, s.Co, 3);
  CopyDecalWords(liveNormal, s.N, 3);
  bool swapped = false;
  for (int i = 0; i < n; ++i) {
    KernelDecal& d = decals[i];
    const KernelDecalShader& shader = reflectance ? d.reflectance : d.colour;
    if (!d.shading.covers || !(d.flags & bit) || !shader.evaluate) continue;
    if (!reflectance && (d.shading.contextFree & kDecalUniformColour)) {
      CopyDecalWords(d.shading.colour, d.shading.uniformColour, 3);
      continue;
    }
    if (!(d.shading.contextFree & freeBit)) {
      if (!swapped) CaptureDecalContext(liveContext);
      swapped = true;
      LoadDecalContext(d.shading.context);
    }
    gLayersActive = 0;
    if (reflectance && (d.shading.contextFree & kDecalReflectanceTraces))
      RunKeepingDecals(shader, decals, n);
    else
      shader.evaluate(shader.block);
    gLayersActive = 1;
    CopyDecalWords(d.shading.colour, s.Co, 3);
    CopyDecalWords(s.Co, liveColour, 3);
    CopyDecalWords(s.N, liveNormal, 3);
  }
  if (swapped) LoadDecalContext(liveContext);
  // In scalars: the results were just stored a float at a time, and the
  // compiler's paired loads and stores of a small array would stall on them.
  float p = 1.0f, c0 = 1.0f, c1 = 1.0f, c2 = 1.0f;
  bool first = true;
  for (int i = n - 1; i >= 0; --i) {
    const KernelDecal& d = decals[i];
    if (!d.shading.covers || !(d.flags & bit)) continue;
    const float t = d.shading.showThrough;
    const float r = d.shading.colour[0], g = d.shading.colour[1], b = d.shading.colour[2];
    if (first) {
      c0 = r, c1 = g, c2 = b;
    } else {
      c0 = r + (c0 - r) * t;
      c1 = g + (c1 - g) * t;
      c2 = b + (c2 - b) * t;
    }
    first = false;
    p *= t;
  }
  colour[0] = c0;
  colour[1] = c1;
  colour[2] = c2;
  *transmission = p;
}

// The registry's component whose operation the decal's shader runs, null when
// the library does not know it.
const LiShaderComponent* DecalShaderComponent(const LwShaderRegistry& registry, const KernelDecalShader& shader) {
  for (const auto* c = reinterpret_cast<const LiShaderComponent*>(registry.list.first); c; c = c->next)
    if (c->evaluate_full == shader.evaluate || c->evaluate_preview == shader.evaluate) return c;
  return nullptr;
}

// Whether a decal's shader may read the context its placement leaves: s and t
// with their widths and derivatives, or the texture frame, which the library's
// shaders reach only with P or Pw. "s" alone asks only that the texture space
// runs (the plain colour needs it for that). A shader not found reads it.
bool DecalShaderReadsContext(const LwShaderRegistry& registry, const KernelDecalShader& shader) {
  const LiShaderComponent* c = DecalShaderComponent(registry, shader);
  if (!c) return true;
  const LiShaderRequirements& r = c->requirements;
  return r.t || r.ds || r.dt || r.dPds || r.dPdt || r.u || r.v || r.du || r.dv || r.dPdu || r.dPdv || r.P || r.Pw ||
         r.needs_uv || r.needs_uv_derivatives;
}

// Whether a decal's reflectance shader may trace rays; a shader not found may.
bool DecalReflectionTraces(const KernelDecal& d) {
  if (!(d.flags & kDecalHasReflectance) || !d.reflectance.evaluate) return false;
  const LiShaderComponent* c = DecalShaderComponent(gLwReflectanceShaders, d.reflectance);
  return !c || c->requirements.ray_trace;
}

std::uint8_t DecalContextFreeBits(const KernelDecal& d) {
  const bool colourFree = !DecalShaderReadsContext(gLwColourShaders, d.colour);
  const bool reflectanceFree = !DecalShaderReadsContext(gLwReflectanceShaders, d.reflectance);
  std::uint8_t bits = 0;
  if (DecalReflectionTraces(d)) bits |= kDecalReflectanceTraces;
  if (colourFree) bits |= kDecalColourReadsNoContext;
  if (reflectanceFree) bits |= kDecalReflectanceReadsNoContext;
  // Displacement always runs in the placement's context: it bends its reference normal.
  if ((!(d.flags & kDecalHasColour) || colourFree) && (!(d.flags & kDecalHasReflectance) || reflectanceFree) &&
      !(d.flags & kDecalHasDisplacement))
    bits |= kDecalChannelsReadNoContext;
  return bits;
}

// Whether a shader's result is the same at every point: it asks for nothing but
// its outputs (and, for a colour, "s", which it asks for only so that the
// texture space runs). A shader the library does not know may read anything.
bool DecalShaderIsUniform(const LwShaderRegistry& registry, const KernelDecalShader& shader) {
  const LiShaderComponent* c = DecalShaderComponent(registry, shader);
  if (!c) return false;
  LiShaderRequirements r = c->requirements;
  if (&registry == &gLwTransparencyShaders) r.To = r.alpha = 0;
  else r.Co = r.s = r.needs_st = 0;
  static const LiShaderRequirements kNothing{};
  return std::memcmp(&r, &kNothing, sizeof r) == 0;
}

// Runs a uniform shader once, outside any point, keeping the sample's colour,
// normal, transmission and opacity and the layer switch around it; its result
// is left in the copies given.
void RunUniformDecalShader(const KernelDecalShader& shader, float colour[3], float transmission[3],
                           float* opacity) {
  LiShadingSample& s = gShadingSample;
  float keptColour[3], keptNormal[3], keptTransmission[3];
  CopyDecalWords(keptColour, s.Co, 3);
  CopyDecalWords(keptNormal, s.N, 3);
  CopyDecalWords(keptTransmission, s.To, 3);
  const float keptOpacity = s.alpha;
  const std::int16_t layers = gLayersActive;
  gLayersActive = 0;
  shader.evaluate(shader.block);
  gLayersActive = layers;
  CopyDecalWords(colour, s.Co, 3);
  CopyDecalWords(transmission, s.To, 3);
  *opacity = s.alpha;
  CopyDecalWords(s.Co, keptColour, 3);
  CopyDecalWords(s.N, keptNormal, 3);
  CopyDecalWords(s.To, keptTransmission, 3);
  s.alpha = keptOpacity;
}

// The decal's share of the colour beneath it (T) from a transparency shader's
// opacity and transmission.
inline float DecalShowThrough(float opacity, const float transmission[3]) {
  return std::max(1.0f - opacity, (transmission[0] + transmission[1] + transmission[2]) / 3.0f);
}

// The uniform colour and transparency shaders run once, at preparation.
void PrepareUniformDecalShaders(KernelDecal& d) {
  float colour[3], transmission[3], opacity = 1;
  if ((d.flags & kDecalHasColour) && d.colour.evaluate && DecalShaderIsUniform(gLwColourShaders, d.colour)) {
    RunUniformDecalShader(d.colour, d.shading.uniformColour, transmission, &opacity);
    d.shading.contextFree |= kDecalUniformColour;
  }
  if (d.transparency.evaluate && DecalShaderIsUniform(gLwTransparencyShaders, d.transparency)) {
    RunUniformDecalShader(d.transparency, colour, d.shading.transmission, &d.shading.opacity);
    d.shading.showThrough = DecalShowThrough(d.shading.opacity, d.shading.transmission);
    d.shading.contextFree |= kDecalUniformTransparency;
  }
}

inline float ClampedAcos(float x) {
  if (x <= -1.0f) return static_cast<float>(kShadingPi);
  if (x >= 1.0f) return 0.0f;
  return std::acos(x);
}

// The image angle of (x, y), straight up or down when x is almost nothing.
inline float ImageAngle(float x, float y) {
  if (std::fabs(x) < 1e-7f) return static_cast<float>(y >= 0 ? kShadingPi / 2 : -kShadingPi / 2);
  return std::atan2(y, x);
}

float HalfAngleBetween(float t, float c) {
  const float twoPi = static_cast<float>(2 * kShadingPi), half = static_cast<float>(kShadingPi / 2);
  if (t > half && c < -half) return std::fabs(c - t + twoPi);
  if (t < -half && c > half) return std::fabs(t - c + twoPi);
  return std::fabs(t - c);
}

void Cross3(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

bool Normalise3(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(l > 0)) return false;
  for (int k = 0; k < 3; ++k) v[k] /= l;
  return true;
}

// Two unit vectors across the axis from a to b.
void ConeRadials(const float a[3], const float b[3], float e1[3], float e2[3]) {
  float axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  if (!Normalise3(axis)) axis[2] = 1;
  const float helper[3] = {std::fabs(axis[0]) < 0.9f ? 1.0f : 0.0f, std::fabs(axis[0]) < 0.9f ? 0.0f : 1.0f, 0};
  Cross3(axis, helper, e1);
  Normalise3(e1);
  Cross3(axis, e1, e2);
  Normalise3(e2);
}

// Walks a circle of the cone's base seen from the apex and answers the image
// angle of the tangent from the apex; false when no tangent turns up.
template <typename Project>
bool ConeTangentAngle(Project project, const float apex2[2], const float base[3], const float e1[3],
                      const float e2[3], float radius, int steps, double step, float* angle) {
  float previous[2] = {0, 0};
  float firstCross = 0;
  for (int i = 0; i <= steps; ++i) {
    const double theta = i * step;
    const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = base[k] + radius * (c * e1[k] + s * e2[k]);
    float q[2];
    project(p, q);
    const float v[2] = {q[0] - apex2[0], q[1] - apex2[1]};
    if (i >= 1) {
      const float cross = previous[0] * v[1] - previous[1] * v[0];
      if (i == 1) {
        firstCross = cross;
      } else if (cross == 0 || (cross > 0) != (firstCross > 0)) {
        *angle = ImageAngle(previous[0], previous[1]);
        return true;
      }
    }
    previous[0] = v[0], previous[1] = v[1];
  }
  return false;
}

void DecalShaderPrepare(const KernelDecalShader& shader) {
  if (shader.prepare) shader.prepare(shader.block);
}

}  // namespace

void PrepareDecals(int count, void* decals) {
  auto* list = static_cast<KernelDecal*>(decals);
  if (!list) return;
  for (int i = 0; i < ActiveDecalCount(count); ++i) {
    KernelDecal& d = list[i];
    if (d.space.block) DecalShaderPrepare(d.space);
    if (d.flags & kDecalHasColour) DecalShaderPrepare(d.colour);
    if (d.flags & kDecalHasReflectance) DecalShaderPrepare(d.reflectance);
    if (d.transparency.prepare && d.transparency.block) DecalShaderPrepare(d.transparency);
    if (d.flags & kDecalHasDisplacement) DecalShaderPrepare(d.displacement);
    d.shading.contextFree = DecalContextFreeBits(d);
    PrepareUniformDecalShaders(d);
    const std::uint32_t unlimited = kDecalNoLimitAcross | kDecalNoLimitUp;
    if ((d.flags & unlimited) == unlimited && (d.shading.contextFree & kDecalChannelsReadNoContext) &&
        (!d.transparency.evaluate || (d.shading.contextFree & kDecalUniformTransparency)))
      d.shading.contextFree |= kDecalPlacementUnused;
  }
}

std::int16_t EvaluateDecalCoverage(int count, void* decals) {
  gLayersActive = 0;
  auto* list = static_cast<KernelDecal*>(decals);
  if (!list) return 0;
  LiShadingSample& s = gShadingSample;
  // The placements leave their words in the context: the texture space sets
  // its own straight after this hook, so nothing is put back.
  bool any = false, onlyOpaque = true;
  float sum = 0;
  for (int i = 0; i < ActiveDecalCount(count); ++i) {
    KernelDecal& d = list[i];
    d.shading.covers = 0;
    if (!(d.flags & kDecalVisible)) continue;
    if (d.space.evaluate && !(d.shading.contextFree & kDecalPlacementUnused)) d.space.evaluate(d.space.block);
    if (d.flags & kDecalHasTransparency) onlyOpaque = false;
    const float* r = d.tileRange;
    const bool across = (d.flags & kDecalNoLimitAcross) || (r[0] <= s.s && s.s < r[1]);
    const bool up = (d.flags & kDecalNoLimitUp) || (r[2] <= s.t && s.t < r[3]);
    if (!across || !up) continue;
    d.shading.covers = 1;
    any = true;
    float t = 0;
    if (d.shading.contextFree & kDecalUniformTransparency) {
      t = d.shading.showThrough;
      if (t > 0.999999f && !(d.flags & kDecalHasTransparency)) d.shading.covers = 0;
    } else if (d.transparency.evaluate) {
      float keptColour[3];
      CopyDecalWords(keptColour, s.To, 3);
      const float keptOpacity = s.alpha;
      d.transparency.evaluate(d.transparency.block);
      t = DecalShowThrough(s.alpha, s.To);
      if (t > 0.999999f && !(d.flags & kDecalHasTransparency)) {
        d.shading.covers = 0;
      } else {
        CopyDecalWords(d.shading.transmission, s.To, 3);
        d.shading.opacity = s.alpha;
      }
      CopyDecalWords(s.To, keptColour, 3);
      s.alpha = keptOpacity;
    } else {
      std::fill(d.shading.transmission, d.shading.transmission + 3, 0.0f);
      d.shading.opacity = 1;
    }
    if (!d.shading.covers) continue;
    d.shading.showThrough = t;
    sum += 1 - t;
    if (!(d.shading.contextFree & kDecalChannelsReadNoContext)) CaptureDecalContext(d.shading.context);
  }
  const bool result = sum >= 1e-6f ? any : (any && !onlyOpaque);
  gLayersActive = result ? 1 : 0;
  return gLayersActive;
}

void BlendDecalColours(float colour[3], float* transmission) {
  BlendDecalChannel(colour, transmission, kDecalHasColour, false);
}

void BlendDecalReflections(float colour[3], float* transmission) {
  BlendDecalChannel(colour, transmission, kDecalHasReflectance, true);
}

void BlendDecalNormals(float normal[3], float* transmission) {
  KernelDecal* decals = DecalArray();
  const int n = decals ? ActiveDecalCount(gLayerCount) : 0;
  for (int i = 0; i < n; ++i) {
    KernelDecal& d = decals[i];
    if (!d.shading.covers || !(d.flags & kDecalHasDisplacement) || !d.displacement.evaluate) continue;
    DecalSwapArea save;
    SwapDecalShadingContext(d, &save, 0, 3);
    gLayersActive = 0;
    d.displacement.evaluate(d.displacement.block);
    gLayersActive = 1;
    std::memcpy(d.shading.normal, gShadingSample.N, sizeof d.shading.normal);
    SwapDecalShadingContext(d, &save, 1, 3);
  }
  float sum[3] = {0, 0, 0};
  float p = 1;
  for (int i = n - 1; i >= 0; --i) {
    KernelDecal& d = decals[i];
    if (!d.shading.covers || !(d.flags & kDecalHasDisplacement)) continue;
    const float t = d.shading.showThrough;
    for (int k = 0; k < 3; ++k) {
      d.shading.normal[k] *= 1 - t;
      sum[k] = sum[k] * t + d.shading.normal[k];
    }
    p *= t;
  }
  const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  if (length > 0) {
    for (int k = 0; k < 3; ++k) normal[k] = sum[k] / length * (1 - p);
  } else {
    std::memcpy(normal, sum, sizeof sum);
    p = 1;
  }
  *transmission = p;
}

void BlendDecalTransmission(float colour[3], float* opacity) {
  KernelDecal* decals = DecalArray();
  const int n = decals ? ActiveDecalCount(gLayerCount) : 0;
  for (int i = n - 1; i >= 0; --i) {
    const KernelDecal& d = decals[i];
    if (!d.shading.covers || !(d.flags & kDecalHasTransparency)) continue;
    const float o = d.shading.opacity;
    const float* t = d.shading.transmission;
    if (d.flags & kDecalTransparencyFilters) {
      *opacity *= o;
      for (int k = 0; k < 3; ++k) colour[k] += (1 - colour[k]) * t[k];
    } else {
      *opacity += o * (1 - *opacity);
      for (int k = 0; k < 3; ++k) colour[k] *= t[k];
    }
  }
}

void FitBackgroundImageTo(int width, int height, float s, float* sx, float* sy, float* ox, float* oy) {
  *sx = *sy = 1;
  *ox = *oy = 0;
  if (width <= 0 || height <= 0 || !(std::fabs(s) > 0)) return;
  const double w = width, h = height;
  if (h < w) {
    *sy = static_cast<float>(h / w);
    const double g = h / (s * w);
    *oy = static_cast<float>(s * std::fabs(std::ceil(g) - g) / 2);
  } else if (w < h) {
    *sx = static_cast<float>(w / h);
    const double g = w / (s * h);
    *ox = static_cast<float>(s * std::fabs(std::ceil(g) - g) / 2);
  }
}

void FitBackgroundImage(float s, float* sx, float* sy, float* ox, float* oy) {
  int width = 0, height = 0;
  double aspect = 1, scale = 1;
  LiGetImageSize(&width, &height, &aspect, &scale);
  FitBackgroundImageTo(width, height, s, sx, sy, ox, oy);
}

int CubeFaceLookup(float* u, float* v, const float d[3]) {
  const float x = d[0], y = d[1], z = d[2];
  if (std::fabs(y) >= std::fabs(x) && std::fabs(y) > std::fabs(z)) {
    if (y < 0) {
      *u = 1 - (x / y + 1) / 2, *v = 1 - (z / y + 1) / 2;
      return 0;
    }
    *u = (x / y + 1) / 2, *v = (z / y + 1) / 2;
    return 2;
  }
  if (std::fabs(x) > std::fabs(z)) {
    if (x < 0) {
      *u = 1 - (y / x + 1) / 2, *v = 1 - (z / x + 1) / 2;
      return 3;
    }
    *u = (y / x + 1) / 2, *v = (z / x + 1) / 2;
    return 1;
  }
  if (z < 0) {
    *u = 1 - (x / z + 1) / 2, *v = 1 - (y / z + 1) / 2;
    return 5;
  }
  if (z == 0) {  // the zero direction: the middle of the top face
    *u = *v = 0.5f;
    return 4;
  }
  *u = (x / z + 1) / 2, *v = (y / z + 1) / 2;
  return 4;
}

int SphereLookup(float* u, float* v, const float d[3]) {
  const float r = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  if (r > 1e-6f) {
    float a = ClampedAcos(d[0] / r);
    if (d[1] < 0) a = -a;
    *u = gEnvSphereOffset - a / static_cast<float>(2 * kShadingPi);
    *v = 1 - ClampedAcos(-d[2]) / static_cast<float>(kShadingPi);
  } else {
    *u = 0;
    *v = d[2] >= 0 ? 1.0f : 0.0f;
  }
  return 0;
}

int PlaneLookup(float* u, float* v, const float d[3]) {
  *u = d[0], *v = d[1];
  gEnvDepth = d[2];
  return 0;
}

void TiledCubeEnvironmentColour(void*) {
  float u = 0, v = 0;
  const int face = CubeFaceLookup(&u, &v, gEnvDirection);
  float scale = gEnvFaceScales[face];
  if (std::fabs(scale) < 1e-9f) scale = 1;  // a zero scale would divide by nothing
  float direction[3] = {gEnvDirection[0], gEnvDirection[1], gEnvDirection[2]};
  if (scale != 1) {
    const float fu = std::fmod(u / scale, 1.0f) - 0.5f;  // fmod truncates toward zero
    const float fv = std::fmod(v / scale, 1.0f) - 0.5f;
    const float sign = (face == 0 || face == 3 || face == 5) ? -0.5f : 0.5f;
    switch (face) {
      case 0:
      case 2:
        direction[0] = fu, direction[1] = sign, direction[2] = fv;
        break;
      case 1:
      case 3:
        direction[0] = sign, direction[1] = fu, direction[2] = fv;
        break;
      default:
        direction[0] = fu, direction[1] = fv, direction[2] = sign;
        break;
    }
    Normalise3(direction);
  }
  LiEnvironmentLookupCurrent(gShadingSample.Cb, direction, 0.0);
}

void EvaluateBackgroundAsEnvironment(const float direction[3]) {
  LiShadingSample& s = gShadingSample;
  if (!gEnvEvaluate) return;
  const float xi = s.xi, yi = s.yi;
  const std::int32_t xp = s.xp, yp = s.yp;
  // Reflection rays come here without EnvironmentColour: the tiled cube reads
  // the direction from gEnvDirection.
  std::memmove(gEnvDirection, direction, sizeof gEnvDirection);
  if (gEnvLookup) {
    float u = 0, v = 0;
    gEnvLookup(&u, &v, direction);
    s.xi = u, s.yi = v;
    s.xp = ClampToInteger<std::int32_t>(u * 1000), s.yp = ClampToInteger<std::int32_t>(v * 1000);
  }
  const std::uint8_t keptSwitch = gReflectionBackgroundSwitch;
  const std::int16_t keptDepth = gReflectionDepth;
  gReflectionBackgroundSwitch = 0;
  gReflectionDepth = 0;
  gEnvEvaluate(gEnvParameters);
  gReflectionDepth = keptDepth;
  gReflectionBackgroundSwitch = keptSwitch;
  s.xi = xi, s.yi = yi, s.xp = xp, s.yp = yp;
  gEnvDepth = 0;
}

void EnvironmentColour(float colour[3], const float direction[3], float blur) {
  if (!gEnvEvaluate) {
    LiEnvironmentLookupCurrent(colour, direction, blur);
    return;
  }
  LiShadingSample& s = gShadingSample;
  float kept[3], keptDirection[3];
  std::memcpy(kept, s.Cb, sizeof kept);
  std::memcpy(keptDirection, gEnvDirection, sizeof keptDirection);
  std::memcpy(gEnvDirection, direction, sizeof gEnvDirection);
  EvaluateBackgroundAsEnvironment(direction);
  std::memcpy(colour, s.Cb, sizeof kept);
  std::memcpy(s.Cb, kept, sizeof kept);
  std::memcpy(gEnvDirection, keptDirection, sizeof keptDirection);
}

void ClearEnvironmentLookup() {
  gEnvLookup = nullptr;
  gEnvEvaluate = nullptr;
  gEnvParameters = nullptr;
  gEnvDepth = 0;
  std::fill(gEnvFaceScales, gEnvFaceScales + 6, 1.0f);
  gEnvSphereOffset = 0;
}

int ConeFlareScreenAngles(const float apex[3], float base[3], float radius1, float radius2, float* half1,
                          float* half2, float* axisAngle, float* apexX, float* apexY) {
  *half1 = *half2 = *axisAngle = *apexX = *apexY = 0;
  float eye[3], target[3], up[3];
  int perspective = 0;
  double angle = 0;
  LiGetCamera(eye, target, up, &perspective, &angle);
  int width = 0, height = 0;
  double pixelAspect = 1, scale = 1;
  LiGetImageSize(&width, &height, &pixelAspect, &scale);
  const float aspect = width > 0 ? static_cast<float>(height) / static_cast<float>(width) : 1.0f;
  // The caller's end point is moved in place: its reflection rays must see the cone that is drawn.
  float* b = base;
  if (perspective) {
    float n[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    if (!Normalise3(n)) return 0;
    const float d = eye[0] * n[0] + eye[1] * n[1] + eye[2] * n[2];
    const float da = apex[0] * n[0] + apex[1] * n[1] + apex[2] * n[2] - d;
    if (da <= 0) return -1;
    const float db = b[0] * n[0] + b[1] * n[1] + b[2] * n[2] - d;
    if (db <= 0) {
      const float f = da / (da - db) / 2;
      for (int k = 0; k < 3; ++k) b[k] = apex[k] + (b[k] - apex[k]) * f;
      radius1 *= f;
      radius2 *= f;
    }
  }
  auto project = [&](const float world[3], float out[2]) {
    float clip[4];
    LiTransformToScreen(clip, world);
    float x = clip[0], y = clip[1];
    if (perspective && clip[3] != 0) x /= clip[3], y /= clip[3];
    out[0] = x, out[1] = y * aspect;
  };
  float a2[2], b2[2];
  project(apex, a2);
  project(b, b2);
  if (std::fabs(a2[0] - b2[0]) < 1e-6f && std::fabs(a2[1] - b2[1]) < 1e-6f) return 0;
  float e1[3], e2[3];
  ConeRadials(apex, b, e1, e2);
  const float c = ImageAngle(b2[0] - a2[0], b2[1] - a2[1]);
  float t2 = 0, t1 = 0;
  if (!ConeTangentAngle(project, a2, b, e1, e2, radius2, 63, kShadingPi / 32, &t2)) return 0;
  if (!ConeTangentAngle(project, a2, b, e1, e2, radius1, 63, kShadingPi / 32, &t1)) return 0;
  *half2 = HalfAngleBetween(t2, c);
  *half1 = HalfAngleBetween(t1, c);
  *axisAngle = c;
  *apexX = a2[0], *apexY = a2[1];
  return 1;
}

int ConeFlareRayAngles(const float ray[3], const float axis[3], float cosLimit, const float radial1[3],
                       const float radial2[3], const float apex[3], const float base[3], float radius1,
                       float radius2, float* half1, float* half2, float* axisAngle, float* apexX, float* apexY,
                       double matrix[16]) {
  *half1 = *half2 = *axisAngle = *apexX = *apexY = 0;
  for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
  if (std::fabs(ray[0] * axis[0] + ray[1] * axis[1] + ray[2] * axis[2]) > cosLimit) return 0;
  // Turn the ray onto z: about z by its azimuth, then about y by its elevation.
  const double phi = std::atan2(ray[1], ray[0]);
  const double length = std::sqrt(double(ray[0]) * ray[0] + double(ray[1]) * ray[1] + double(ray[2]) * ray[2]);
  if (!(length > 0)) return 0;
  const double theta = std::acos(std::clamp(ray[2] / length, -1.0, 1.0));
  const double cp = std::cos(phi), sp = std::sin(phi), ct = std::cos(theta), st = std::sin(theta);
  const double r[3][3] = {{ct * cp, ct * sp, -st}, {-sp, cp, 0}, {st * cp, st * sp, ct}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) matrix[col * 4 + row] = r[row][col];
  auto project = [&](const float p[3], float out[2]) {
    out[0] = static_cast<float>(r[0][0] * p[0] + r[0][1] * p[1] + r[0][2] * p[2]);
    out[1] = static_cast<float>(r[1][0] * p[0] + r[1][1] * p[1] + r[1][2] * p[2]);
  };
  float a2[2], b2[2];
  project(apex, a2);
  project(base, b2);
  if (std::fabs(a2[0] - b2[0]) < 1e-6f && std::fabs(a2[1] - b2[1]) < 1e-6f) return 0;
  const float c = ImageAngle(b2[0] - a2[0], b2[1] - a2[1]);
  float t2 = 0, t1 = 0;
  if (!ConeTangentAngle(project, a2, base, radial1, radial2, radius2, 31, kShadingPi / 16, &t2)) return 0;
  if (!ConeTangentAngle(project, a2, base, radial1, radial2, radius1, 31, kShadingPi / 16, &t1)) return 0;
  *half2 = HalfAngleBetween(t2, c);
  *half1 = HalfAngleBetween(t1, c);
  *axisAngle = c;
  *apexX = a2[0], *apexY = a2[1];
  return 1;
}

void InstallShadingRoutines(LiHooks* hooks) {
  hooks->PrepareDecalLayers = PrepareDecals;
  hooks->EvaluateDecalLayers = EvaluateDecalCoverage;
  hooks->EvaluateColourLayers = BlendDecalColours;
  hooks->EvaluateReflectanceLayers = BlendDecalReflections;
  hooks->EvaluateDisplacementLayers = BlendDecalNormals;
  hooks->ApplyTransparencyLayers = BlendDecalTransmission;
  hooks->EvaluateReflectionBackground = EvaluateBackgroundAsEnvironment;
  hooks->EvaluateEnvironmentReflection = EnvironmentColour;
  hooks->GetImagePatternScale = FitBackgroundImage;
  hooks->ProjectConeFlare = ConeFlareScreenAngles;
  hooks->ProjectConeFlareAlongRay = ConeFlareRayAngles;
}
