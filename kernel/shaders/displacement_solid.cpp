// Displacement shaders in space: reliefs of the shaded point mapped through
// the texture frame, so that they run on over edges and curved surfaces
// (clouds, cubes, wood rings, marbles, roughness, castings; the polka balls
// share the wrapped dots' block in displacement.cpp).
#include <cmath>
#include <cstddef>

#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/displacement.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"
#include "kernel/shaders/transparency.h"
#include "kernel/shaders/unit.h"

namespace {

#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

constexpr const char* kSolidNeeds[] = {"P", "N", "s"};

inline float Ramp(float low, float high, float x) {
    return static_cast<float>(LwSmoothStep(low, high, x));
}

// The sum over octaves of |0.5 - noise| at doubling frequencies, with
// weights halving from 1.
float OctaveSum(const float q[3], int octaves) {
    // The octaves double a copy, so the caller's q stays as it was; CastingHeight reads q again
    // for its dents after this sum.
    float p[3] = {q[0], q[1], q[2]};
    float weight = 1.0f, sum = 0.0f;
    // An octave count of zero or less skips the loop and gives 0, which callers without a lower
    // limit on detail rely on. With two octaves reading noise 0.3 and 0.9 the sum is 0.2 * 1 + 0.4
    // * 0.5 = 0.4.
    for (int i = 0; i < octaves; i++) {
        sum += std::fabs(0.5f - LwNoise3(p)) * weight;
        for (float& c : p) c *= 2.0f;
        weight *= 0.5f;
    }
    return sum;
}

// The unit's relief at the sample's frame point times `frequency`.
void Bump(LwSolidHeight height, const void* derived, float frequency, int face_forward = 1) {
    // With no derived record the point is never mapped, so the frequency passed in is not read and
    // may be any value. The frame is still called, because the decal layers have to act without a
    // relief.
    if (!derived) {
        LwSolidDisplacement(nullptr, nullptr, nullptr, face_forward);
        return;
    }
    float q[3];
    // The frequency is folded into q here, so the height functions work in units of the pattern
    // and must not apply it a second time.
    LwFramePoint(gShadingSample.P, frequency, q);
    LwSolidDisplacement(height, derived, q, face_forward);
}

// ---- solid clouds ----
struct CloudsDerived {
    float frequency;
    int32_t octaves;
    float first_weight;
    float clouds;
    float background;
};
struct CloudsBlock {
    int32_t prepared;
    float scale;
    float background;
    float clouds;
    int32_t detail;
    void* derived;
};
// The initialisers go by position, so a field added to or moved in the block needs the same change
// here. The same holds for the defaults of the other units.
constexpr CloudsBlock kCloudsDefaults = {0, 1.0f, 0.0f, 0.5f, 2, nullptr};
constexpr LwUnitParameter kCloudsParams[] = {
    PARAM(CloudsBlock, scale, kLiParamReal, "scale"),
    PARAM(CloudsBlock, background, kLiParamReal, "background colour"),
    PARAM(CloudsBlock, clouds, kLiParamReal, "clouds colour"),
    PARAM(CloudsBlock, detail, kLiParamInteger, "detail"),
};
LW_DEFINE_UNIT(Clouds, CloudsBlock, kCloudsDefaults, kCloudsParams)
LW_DERIVED_HOOKS(Clouds, CloudsBlock, CloudsDerived)

void CloudsPrepare(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    auto* d = static_cast<CloudsDerived*>(b->derived);
    // Without a record there is nothing to fill, and the evaluate hook sees the same null and
    // hands it on to Bump.
    if (!d) return;
    d->frequency = LwSafeReciprocal(b->scale, 5.0f, 100000.0f);
    // At least one octave is kept so that the weight total below cannot be zero when it is divided
    // into 1.
    d->octaves = b->detail < 1 ? 1 : (b->detail > 10 ? 10 : b->detail);
    float weights = 0.0f, w = 0.5f;
    // Adds up the halving weights to find the factor that brings their total to 1. Detail 2 gives
    // 0.5 + 0.25 = 0.75 and a first_weight of about 1.333; detail 1 gives 0.5 and 2.
    for (int i = 0; i < d->octaves; i++) {
        weights += w;
        w *= 0.5f;
    }
    d->first_weight = 1.0f / weights;
    d->clouds = b->clouds;
    d->background = b->background;
}
float CloudsHeight(const float q[3], const void* p) {
    auto* d = static_cast<const CloudsDerived*>(p);
    float sum = LwCloudsSum(q, d->octaves, d->first_weight);
    // Blends linearly from background at a sum of 0 to clouds at a sum of 1, then scales to a
    // quarter. With the defaults the height runs from 0 to 0.125 between those two sums.
    return 0.25f * (d->background + (d->clouds - d->background) * sum);
}
void CloudsEvaluate(void* p) {
    auto* d = static_cast<const CloudsDerived*>(static_cast<CloudsBlock*>(p)->derived);
    // The 0 is a filler for the null case, where Bump returns before it would use a frequency.
    Bump(CloudsHeight, d, d ? d->frequency : 0.0f);
}

// ---- cubes ----
struct CubesDerived {
    float frequency;
    float odd;
    float even;
};
struct CubesBlock {
    int32_t prepared;
    float size;
    float odd;
    float even;
    void* derived;
};
constexpr CubesBlock kCubesDefaults = {0, 1.0f, 0.5f, 0.0f, nullptr};
constexpr LwUnitParameter kCubesParams[] = {
    PARAM(CubesBlock, size, kLiParamReal, "size"),
    PARAM(CubesBlock, odd, kLiParamReal, "odd colour"),
    PARAM(CubesBlock, even, kLiParamReal, "even colour"),
};
LW_DEFINE_UNIT(Cubes, CubesBlock, kCubesDefaults, kCubesParams)
LW_DERIVED_HOOKS(Cubes, CubesBlock, CubesDerived)

void CubesPrepare(void* p) {
    auto* b = static_cast<CubesBlock*>(p);
    auto* d = static_cast<CubesDerived*>(b->derived);
    if (!d) return;
    d->frequency = LwSafeReciprocal(b->size, 1.0f, 10000.0f);
    d->odd = b->odd;
    d->even = b->even;
}
// Sub-cubes of half the size alternate like a checker board in three
// dimensions, their faces softened over 0.05 on either side.
float CubesHeight(const float q[3], const void* p) {
    auto* d = static_cast<const CubesDerived*>(p);
    float g = 1.0f;
    // The sign holds the parity of the three axes: each axis in the lower half of its cell flips
    // it. It ends at -1 when one or three axes are in the lower half. So (0.25, 0.25, 0.25) flips
    // three times and gives 0.1 * even, while (0.75, 0.25, 0.25) flips twice and gives 0.1 * odd.
    int sign = 1;
    for (int i = 0; i < 3; i++) {
        float f = LwWrap(q[i]);
        if (!(f > 0.5f)) sign = -sign;
        // Turns the place in the cell into a place in the sub-cube, then folds it into the
        // distance to the nearer face, from 0 to 0.5. For f = 0.9, t goes 1.8, 0.8, 0.2.
        float t = 2.0f * f;
        if (t > 1.0f) t -= 1.0f;
        if (t > 0.5f) t = 1.0f - t;
        // On the face itself t is 0, the middle of the ramp, so g is 0.5. When the other two axes
        // are clear of their faces, w is then 0.5 from both neighbours and the heights meet
        // without a step. Beyond 0.05 the ramp would be 1, so it is skipped.
        if (!(t > 0.05f)) g *= Ramp(-0.05f, 0.05f, t);
    }
    float w = sign == -1 ? g : 1.0f - g;
    return 0.1f * (d->odd + (d->even - d->odd) * w);
}
void CubesEvaluate(void* p) {
    auto* d = static_cast<const CubesDerived*>(static_cast<CubesBlock*>(p)->derived);
    Bump(CubesHeight, d, d ? d->frequency : 0.0f);
}

// ---- simple wood ----
struct WoodDerived {
    float ring_frequency;
    // Unlike the rest of the record, this is rewritten by WoodEvaluate at each sample, which is
    // why that method holds a pointer to a record it may change.
    float axis[3];
    float light;
    float dark;
    float noise;
};
struct WoodBlock {
    int32_t prepared;
    float scale;
    float light;
    float dark;
    float noise;
    void* derived;
};
constexpr WoodBlock kWoodDefaults = {0, 1.0f, 0.2f, 0.0f, 0.5f, nullptr};
constexpr LwUnitParameter kWoodParams[] = {
    PARAM(WoodBlock, scale, kLiParamReal, "scale"),
    PARAM(WoodBlock, light, kLiParamReal, "light amplitude"),
    PARAM(WoodBlock, dark, kLiParamReal, "dark  amplitude"),
    PARAM(WoodBlock, noise, kLiParamReal, "noise"),
};
LW_DEFINE_UNIT(Wood, WoodBlock, kWoodDefaults, kWoodParams)
LW_DERIVED_HOOKS(Wood, WoodBlock, WoodDerived)

void WoodPrepare(void* p) {
    auto* b = static_cast<WoodBlock*>(p);
    auto* d = static_cast<WoodDerived*>(b->derived);
    if (!d) return;
    d->ring_frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    LwCopy3(d->axis, gTextureFrame.axis_z);
    d->light = b->light;
    d->dark = b->dark;
    d->noise = b->noise;
}
// Rings about the grain axis through the texture origin, moved by noise.
float WoodHeight(const float q[3], const void* p) {
    auto* d = static_cast<const WoodDerived*>(p);
    float along = LwDot3(q, d->axis);
    // The squared distance from the axis is the squared length less the squared part along the
    // axis, which holds for an axis of unit length. Close to the axis rounding can take the
    // difference below zero, so the root is taken just for positive values.
    float r2 = LwDot3(q, q) - along * along;
    float r = r2 > 0.0f ? std::sqrt(r2) : 0.0f;
    const float ten[3] = {10.0f * q[0], 10.0f * q[1], 10.0f * q[2]};
    // The noise shifts the phase of the ring, not the radius, so a noise setting of 0.5 moves a
    // ring by half its spacing where LwNoise3 gives 1, whatever the ring frequency.
    float t = LwWrap(d->ring_frequency * r + d->noise * LwNoise3(ten));
    // Across one ring the profile climbs slowly from t = 0 to 0.8, stays at 1 until 0.83, falls
    // steeply to 0 at 0.9 and stays there to the next ring. At its top the default height is 0.1 *
    // 0.2 = 0.02.
    float ring = Ramp(0.0f, 0.8f, t) * (1.0f - Ramp(0.83f, 0.9f, t));
    return d->dark + 0.1f * ring * (d->light - d->dark);
}
// The point is taken from the texture origin without the axes.
void WoodEvaluate(void* p) {
    auto* d = static_cast<WoodDerived*>(static_cast<WoodBlock*>(p)->derived);
    if (!d) {
        LwSolidDisplacement(nullptr, nullptr, nullptr, 1);
        return;
    }
    const LwTextureFrame& f = gTextureFrame;
    // The grain follows the texture space of each sample.
    LwCopy3(d->axis, f.axis_z);
    const float* point = gShadingSample.P;
    float q[3];
    // Bump is not used here because it would map through the whole frame and apply a frequency.
    // The grain axis is copied straight from the frame, so q must keep the same unrotated
    // directions for the dot product in WoodHeight to be right. The ring frequency is applied
    // later, to the radius.
    for (int i = 0; i < 3; i++) q[i] = (point[i] - f.origin[i]) * f.solid_scale;
    LwSolidDisplacement(WoodHeight, d, q, 1);
}

// ---- marble and blue marble: knots in the derived block ----
struct MarbleDerived {
    float grain_amount;
    float frequency;
    float grain_frequency;
    int32_t detail;
    float knots[13];
};
struct MarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float ground;
    float vein;
    float contrast;
    float grain;
    float grain_scale;
    void* derived;
};
constexpr MarbleBlock kMarbleDefaults = {0, 1.0f, 4, 0.2f, 0.0f, 1.0f, 1.0f, 1.0f, nullptr};
constexpr LwUnitParameter kMarbleParams[] = {
    PARAM(MarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(MarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(MarbleBlock, ground, kLiParamReal, "ground height"),
    PARAM(MarbleBlock, vein, kLiParamReal, "vein height"),
    PARAM(MarbleBlock, contrast, kLiParamReal, "vein contrast"),
    PARAM(MarbleBlock, grain, kLiParamReal, "grain"),
    PARAM(MarbleBlock, grain_scale, kLiParamReal, "grain scale"),
};
LW_DEFINE_UNIT(Marble, MarbleBlock, kMarbleDefaults, kMarbleParams)
LW_DERIVED_HOOKS(Marble, MarbleBlock, MarbleDerived)

void MarblePrepare(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    auto* d = static_cast<MarbleDerived*>(b->derived);
    if (!d) return;
    // Halved here because MarbleHeight multiplies it by 0.5 - noise. With the default grain of 1,
    // noise 0 scales the height by 1.25 and noise 0.5 leaves it alone.
    d->grain_amount = 0.5f * b->grain;
    d->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    // This multiplies a q that Bump has already scaled by `frequency`, so a change of scale
    // resizes the grain together with the veins, and grain scale sets its size relative to them.
    d->grain_frequency = LwSafeReciprocal(0.03f * b->grain_scale, 2.0f, 10000.0f);
    d->detail = b->detail;
    LwMarbleKnotValues(d->knots, b->ground, b->vein, b->contrast);
}
float MarbleHeight(const float q[3], const void* p) {
    auto* d = static_cast<const MarbleDerived*>(p);
    float v = LwMarbleValue(LwTurbulence3(q, d->detail) - 0.4f, d->knots, d->knots[0]);
    const float g[3] = {d->grain_frequency * q[0], d->grain_frequency * q[1],
                        d->grain_frequency * q[2]};
    // The grain is a factor on the height and not an addition, so it fades out where the marble
    // value is near 0.
    v = v * (1.0f + (0.5f - LwNoise3(g)) * d->grain_amount);
    return 0.1f * v;
}
void MarbleEvaluate(void* p) {
    auto* d = static_cast<const MarbleDerived*>(static_cast<MarbleBlock*>(p)->derived);
    Bump(MarbleHeight, d, d ? d->frequency : 0.0f);
}

struct BlueMarbleDerived {
    float frequency;
    int32_t detail;
    float knots[13];
};
struct BlueMarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float height;
    void* derived;
};
constexpr BlueMarbleBlock kBlueMarbleDefaults = {0, 1.0f, 3, 0.2f, nullptr};
constexpr LwUnitParameter kBlueMarbleParams[] = {
    PARAM(BlueMarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(BlueMarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(BlueMarbleBlock, height, kLiParamReal, "height"),
};
LW_DEFINE_UNIT(BlueMarble, BlueMarbleBlock, kBlueMarbleDefaults, kBlueMarbleParams)
LW_DERIVED_HOOKS(BlueMarble, BlueMarbleBlock, BlueMarbleDerived)

void BlueMarblePrepare(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    auto* d = static_cast<BlueMarbleDerived*>(b->derived);
    if (!d) return;
    // One factor for each of the 13 knots; the table, the loop below and the record's array must
    // keep the same length. At the default height of 0.2 the knots take the values 0.25, 0.2, 0.15
    // and 0.1, before BlueMarbleHeight scales the result by 0.1.
    static const float kFactors[13] = {1.25f, 1.25f, 1.0f, 1.0f, 1.0f,  1.25f, 1.25f,
                                       0.75f, 0.75f, 0.5f, 0.5f, 1.25f, 0.5f};
    d->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    d->detail = b->detail;
    for (int k = 0; k < 13; k++) d->knots[k] = b->height * kFactors[k];
}
float BlueMarbleHeight(const float q[3], const void* p) {
    auto* d = static_cast<const BlueMarbleDerived*>(p);
    return 0.1f * LwMarbleValue(LwTurbulence3(q, d->detail) - 0.375f, d->knots, d->knots[0]);
}
void BlueMarbleEvaluate(void* p) {
    auto* d = static_cast<const BlueMarbleDerived*>(static_cast<BlueMarbleBlock*>(p)->derived);
    Bump(BlueMarbleHeight, d, d ? d->frequency : 0.0f);
}

// ---- rough ----
LW_DEFINE_UNIT(Rough, LwRoughBlock, kLwRoughDefaults, kLwRoughParams)
LW_DERIVED_HOOKS(Rough, LwRoughBlock, LwRoughDerived)

void RoughPrepare(void* p) {
    auto* b = static_cast<LwRoughBlock*>(p);
    // The frequency goes into the block and not the record, so RoughEvaluate can read it without
    // testing the record first.
    LwPrepareRough(b, LwSafeReciprocal(b->scale, 5.0f, 100000.0f));
}
float RoughHeight(const float q[3], const void* p) {
    auto* d = static_cast<const LwRoughDerived*>(p);
    float sum = OctaveSum(q, d->octaves);
    // The sum serves both as the height and as the factor that sharpens it. With the default
    // amplitude, stored as 0.5, a sum of 0.4 and sharpness 3 give 0.5 * 0.4 * 0.4 * 0.4 = 0.032.
    return LwSharpen(d->amplitude * sum, sum, d->sharpness);
}
// Rough bumps may turn the normal away from the surface.
void RoughEvaluate(void* p) {
    auto* b = static_cast<LwRoughBlock*>(p);
    Bump(RoughHeight, b->derived, b->frequency, 0);
}

// ---- casting ----
struct CastingDerived {
    int32_t octaves;
    float amplitude;
    float dent_frequency;
    float threshold;
    float dent_gain;
};
struct CastingBlock {
    int32_t prepared;
    float scale;
    float amplitude;
    float dent_amplitude;
    float dent_scale;
    float threshold;
    int32_t detail;
    // Not a parameter: CastingPrepare works it out from scale, and CastingEvaluate reads it.
    float frequency;
    void* derived;
};
constexpr CastingBlock kCastingDefaults = {0, 1.0f, 0.05f, 0.5f, 1.0f, 0.8f, 2, 0.0f, nullptr};
constexpr LwUnitParameter kCastingParams[] = {
    PARAM(CastingBlock, scale, kLiParamReal, "scale"),
    PARAM(CastingBlock, amplitude, kLiParamReal, "casting amplitude"),
    PARAM(CastingBlock, dent_amplitude, kLiParamReal, "dented amplitude"),
    PARAM(CastingBlock, dent_scale, kLiParamReal, "dented scale"),
    PARAM(CastingBlock, threshold, kLiParamReal, "dented threshold"),
    PARAM(CastingBlock, detail, kLiParamInteger, "detail"),
};
LW_DEFINE_UNIT(Casting, CastingBlock, kCastingDefaults, kCastingParams)
LW_DERIVED_HOOKS(Casting, CastingBlock, CastingDerived)

void CastingPrepare(void* p) {
    auto* b = static_cast<CastingBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 5.0f, 10000.0f);
    auto* d = static_cast<CastingDerived*>(b->derived);
    if (!d) return;
    // Just the upper end is limited. A detail of 0 or less makes OctaveSum return 0 and leaves the
    // dents alone on the surface.
    d->octaves = b->detail > 10 ? 10 : b->detail;
    d->amplitude = b->amplitude;
    // A dent scale too near zero to divide by counts as 1.
    d->dent_frequency = std::fabs(b->dent_scale) < 0.001f ? 1.0f : 1.0f / b->dent_scale;
    // A threshold of 1 or more is replaced by 0, which keeps 1 - threshold above zero for the
    // division in the next line.
    d->threshold = b->threshold < 1.0f ? b->threshold : 0.0f;
    // Scaled so that a dent reaches the full dent amplitude where the noise is 1. The defaults
    // give 0.5 / (1 - 0.8) = 2.5, so noise of 0.9 adds 0.1 * 2.5 = 0.25.
    d->dent_gain = b->dent_amplitude / (1.0f - d->threshold);
}
// A fine roughness with dents where a coarse noise rises above the threshold.
float CastingHeight(const float q[3], const void* p) {
    auto* d = static_cast<const CastingDerived*>(p);
    float h = d->amplitude * OctaveSum(q, d->octaves);
    const float f = d->dent_frequency;
    // Without the offsets, a dent scale of 1 would read the noise at the very point that the first
    // octave of OctaveSum reads, and the dents would follow the fine roughness.
    const float dent[3] = {f * q[0] + 100.0f, f * q[1] + 200.0f, f * q[2] + 300.0f};
    float c = LwNoise3(dent);
    // The excess over the threshold is added, not the noise itself, so a dent starts from zero at
    // its rim and leaves no step in the height.
    if (c > d->threshold) h += (c - d->threshold) * d->dent_gain;
    return h;
}
void CastingEvaluate(void* p) {
    auto* b = static_cast<CastingBlock*>(p);
    Bump(CastingHeight, b->derived, b->frequency);
}

#undef PARAM

}  // namespace

// The hook names are pasted from the prefix, so a unit must define Evaluate, Prepare, Attach and
// Detach under exactly that prefix; the last two come from LW_DERIVED_HOOKS.
#define SOLID_UNIT(prefix, noise)                                                         \
    LW_REGISTER_UNIT(LiRegisterDisplacementShader, kSolidNeeds, prefix, prefix##Evaluate, \
                     prefix##Prepare, prefix##Attach, prefix##Detach, noise)

int LwRegisterDisplacementCasting(const char* name) {
    SOLID_UNIT(Casting, 1);
}
int LwRegisterDisplacementRough(const char* name) {
    SOLID_UNIT(Rough, 1);
}
int LwRegisterDisplacementBlueMarble(const char* name) {
    SOLID_UNIT(BlueMarble, 1);
}
int LwRegisterDisplacementMarble(const char* name) {
    SOLID_UNIT(Marble, 1);
}
int LwRegisterDisplacementSimpleWood(const char* name) {
    SOLID_UNIT(Wood, 1);
}
int LwRegisterDisplacementCubes(const char* name) {
    // The last argument is 0 here and 1 for the other units: CubesHeight is built from LwWrap and
    // ramps and calls no noise function.
    SOLID_UNIT(Cubes, 0);
}
int LwRegisterDisplacementSolidClouds(const char* name) {
    SOLID_UNIT(Clouds, 1);
}
