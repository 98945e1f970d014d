// Transparency shaders: uniform and view-dependent opacities, the glows of
// lights, wrapped patterns and image masks over s and t, and solid patterns
// of the shaded point. Each writes "alpha" and "To" and, but for the cone
// flare, blends the decal layers in last.
#include "kernel/shaders/transparency.h"

#include <climits>
#include <cmath>
#include <cstddef>

#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/render/lighting.h"
#include "kernel/scene.h"
#include "kernel/shaders/handles.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"
#include "kernel/shaders/unit.h"

namespace {

// Binds a parameter's text name to its type and its byte offset in the block. A renamed or moved
// field follows automatically, but the type given here must be kept in step with the field by
// hand.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 0.5f * kPi;
constexpr float kTwoPi = 2.0f * kPi;

constexpr const char* kUniformNeeds[] = {"To", "alpha"};
constexpr const char* kViewNeeds[] = {"To", "N", "unitI", "alpha"};
// "To" is absent because ConeEvaluate writes alpha alone. The image, wrapped and solid lists do
// name it, since their shaders also write the transmitted colour.
constexpr const char* kConeNeeds[] = {"Pw", "unitI", "alpha"};
constexpr const char* kImageNeeds[] = {"To", "N", "s", "t", "dPds", "dPdt", "alpha"};
constexpr const char* kWrappedNeeds[] = {"To", "s", "t", "alpha"};
constexpr const char* kSolidNeeds[] = {"To", "P", "s", "alpha"};
constexpr const char* kWoodNeeds[] = {"To", "Pw", "s", "alpha"};

inline float Ramp(float low, float high, float x) {
    return static_cast<float>(LwSmoothStep(low, high, x));
}

// Passes To and alpha for change in place, so a shader must have written both before it calls
// this. Anything written afterwards would overwrite the blended layers.
void ApplyLayers() {
    LiShadingSample& s = gShadingSample;
    if (gLayersActive) LwApplyTransparencyLayers(s.To, &s.alpha);
}

// The common ending: opacity 1 - tau, nothing transmitted, then the layers.
void Finish(float tau) {
    // tau is a transparency: 0 gives alpha 1 and 1 gives alpha 0. It is not clamped here, so a
    // caller whose formula can leave 0 to 1 has to limit it first.
    LiShadingSample& s = gShadingSample;
    s.alpha = 1.0f - tau;
    LwSet3(s.To, 0.0f, 0.0f, 0.0f);
    ApplyLayers();
}

// sin(acos(a)) for the view-dependent shaders.
inline double Across(float a) {
    // The angle's sine from its cosine: a = 0.6 or -0.6 gives 0.8, and 1 or -1 gives 0. Beyond
    // that range acos yields NaN, so callers must test the dot product before they call.
    return std::sin(std::acos(static_cast<double>(a)));
}

// ---- no trans (no parameters) ----
void NoTransEvaluate(void*) {
    Finish(0.0f);
}

// ---- plain2 ----
struct PlainBlock {
    // The blocks below open with this field. It starts at 0 and is not listed as a parameter.
    int32_t prepared;
    float colour[3];
    // Derived by PlainPrepare from colour; the zeros in the defaults only hold until it runs.
    float transmitted[3];
};
constexpr PlainBlock kPlainDefaults = {0, {0.5f, 0.5f, 0.5f}, {0, 0, 0}};
constexpr LwUnitParameter kPlainParams[] = {
    PARAM(PlainBlock, colour, kLiParamColour, "colour"),
};
LW_DEFINE_UNIT(Plain, PlainBlock, kPlainDefaults, kPlainParams)

void PlainPrepare(void* p) {
    auto* b = static_cast<PlainBlock*>(p);
    // What passes is the complement of the colour, channel by channel: colour (1, 0, 0.25)
    // transmits (0, 1, 0.75).
    for (int i = 0; i < 3; i++) b->transmitted[i] = 1.0f - b->colour[i];
}
void PlainEvaluate(void* p) {
    auto* b = static_cast<PlainBlock*>(p);
    // Alpha stays at full and the colour in To carries the transparency. This is why the shader
    // cannot end in Finish, which would clear To.
    gShadingSample.alpha = 1.0f;
    LwCopy3(gShadingSample.To, b->transmitted);
    ApplyLayers();
}

// ---- simple ----
struct SimpleBlock {
    int32_t prepared;
    float transp;
    // One minus transp, worked out in SimplePrepare so that evaluation only copies it. It is not a
    // parameter.
    float opacity;
};
constexpr SimpleBlock kSimpleDefaults = {0, 0.5f, 0.0f};
constexpr LwUnitParameter kSimpleParams[] = {
    PARAM(SimpleBlock, transp, kLiParamReal, "transp"),
};
LW_DEFINE_UNIT(Simple, SimpleBlock, kSimpleDefaults, kSimpleParams)

void SimplePrepare(void* p) {
    auto* b = static_cast<SimpleBlock*>(p);
    b->opacity = 1.0f - b->transp;
}
void SimpleEvaluate(void* p) {
    gShadingSample.alpha = static_cast<SimpleBlock*>(p)->opacity;
    LwSet3(gShadingSample.To, 0.0f, 0.0f, 0.0f);
    ApplyLayers();
}

// ---- edge density ----
struct EdgeBlock {
    int32_t prepared;
    float center;
    float edge;
    int32_t falloff;
};
constexpr EdgeBlock kEdgeDefaults = {0, 0.9f, 0.5f, 2};
constexpr LwUnitParameter kEdgeParams[] = {
    PARAM(EdgeBlock, center, kLiParamReal, "center transp"),
    PARAM(EdgeBlock, edge, kLiParamReal, "edge transp"),
    PARAM(EdgeBlock, falloff, kLiParamInteger, "falloff"),
};
LW_DEFINE_UNIT(Edge, EdgeBlock, kEdgeDefaults, kEdgeParams)

void EdgeEvaluate(void* p) {
    auto* b = static_cast<EdgeBlock*>(p);
    float a = LwDot3(gShadingSample.unitI, gShadingSample.N);
    // Used as it stands when rounding takes the dot product past 1 or -1, or when it is NaN. It is
    // also what the formula below gives at exactly 1 or -1, so there is no jump.
    float tau = b->center;
    if (a >= -1.0f && a <= 1.0f) {
        // g is 0 where the ray runs along the normal and 1 where it grazes the surface, so tau
        // goes from center to edge. With the defaults and a = -0.6, the sine is 0.8, g is 0.64 and
        // tau is 0.5 + 0.36 * 0.4 = 0.644. The sign of a does not matter.
        float g = LwPower(Across(a), b->falloff);
        tau = b->edge + (1.0f - g) * (b->center - b->edge);
        // The two transparencies are not range-checked as parameters, so the blend is held to 0 to
        // 1 here.
        if (tau < 0.0f) tau = 0.0f;
        if (tau > 1.0f) tau = 1.0f;
    }
    Finish(tau);
}

// ---- radial flare ----
struct RadialBlock {
    int32_t prepared;
    float intensity;
    int32_t falloff;
};
constexpr RadialBlock kRadialDefaults = {0, 0.5f, 2};
constexpr LwUnitParameter kRadialParams[] = {
    PARAM(RadialBlock, intensity, kLiParamReal, "intensity"),
    PARAM(RadialBlock, falloff, kLiParamInteger, "falloff"),
};
LW_DEFINE_UNIT(Radial, RadialBlock, kRadialDefaults, kRadialParams)

void RadialPrepare(void* p) {
    auto* b = static_cast<RadialBlock*>(p);
    // The magnitude is written back; the most negative integer has none.
    if (b->falloff < 0) b->falloff = b->falloff == INT32_MIN ? INT32_MAX : -b->falloff;
}
void RadialEvaluate(void* p) {
    auto* b = static_cast<RadialBlock*>(p);
    float a = LwDot3(gShadingSample.unitI, gShadingSample.N);
    float tau;
    // Rounding can carry the dot product just below -1, where acos has no value. The result used
    // is the formula's own value at -1, the full glow.
    if (a < -1.0f) {
        tau = 1.0f - b->intensity;
    } else if (a > 0.0f) {
        // Ray and normal point the same way, so the surface shows no glow and is fully clear.
        tau = 1.0f;
    } else {
        // The glow is strongest where the ray meets the surface head on and fades to nothing at
        // grazing angles. With the defaults and a = -0.8, the sine is 0.6, so tau is 1 - 0.4 * 0.4
        // * 0.5 = 0.92. An intensity above 1 can push tau negative, hence the clamp.
        tau = 1.0f - LwPower(1.0 - Across(a), b->falloff) * b->intensity;
        if (tau < 0.0f) tau = 0.0f;
    }
    Finish(tau);
}

// ---- cone flare ----
// A projection of the cone: its state (-1 behind the eye, 0 no silhouette,
// 1 found), silhouette half-angles, axis angle and apex in the image.
struct ConeProjection {
    int32_t state;
    float outer;
    float inner;
    float axis;
    float apex_x;
    float apex_y;
};

// The first fields are parameters. From length on, the values are derived by ConePrepare, while
// the ray fields are rewritten during shading by RaySet. The block is therefore not constant
// between samples.
struct ConeBlock {
    int32_t prepared;
    float intensity;
    float origin[3];
    float coi[3];
    float outer_radius;
    float inner_radius;
    int32_t falloff;
    float length;
    float axis[3];
    float cos_half_angle;
    float across1[3];
    float across2[3];
    ConeProjection primary;
    int32_t perspective;
    float aspect;
    float ray[3];  // the last reflection-ray direction and its projection
    ConeProjection ray_set;
    // Belongs to ray_set and is filled by the same call. Read it only after RaySet has run for the
    // current sample.
    double ray_matrix[16];
};
constexpr ConeBlock kConeDefaults = {0,  0.5f, {0, 0, 0}, {0, 0, 1}, 1.0f,      0.5f,
                                     2,  0,    {0, 0, 0}, 0,         {0, 0, 0}, {0, 0, 0},
                                     {}, 0,    0,         {0, 0, 0}, {},        {}};
constexpr LwUnitParameter kConeParams[] = {
    PARAM(ConeBlock, intensity, kLiParamReal, "intensity"),
    PARAM(ConeBlock, origin, kLiParamPoint, "origin"),
    PARAM(ConeBlock, coi, kLiParamPoint, "coi"),
    PARAM(ConeBlock, outer_radius, kLiParamReal, "outer radius"),
    PARAM(ConeBlock, inner_radius, kLiParamReal, "inner radius"),
    PARAM(ConeBlock, falloff, kLiParamInteger, "falloff"),
};
LW_DEFINE_UNIT(Cone, ConeBlock, kConeDefaults, kConeParams)

// Equal silhouette angles leave no ramp between them.
void NoRampWithoutWidth(ConeProjection* set) {
    // ConeEvaluate divides by outer - inner, so a near-zero width would blow up the ramp. State 0
    // makes it skip that step.
    if (set->state == 1 && std::fabs(set->outer - set->inner) < 0.0001f) set->state = 0;
}

void ConePrepare(void* p) {
    auto* b = static_cast<ConeBlock*>(p);
    // Clears the stored direction along with its projection. No ray of unit length lies within
    // 0.0001 of zero in all three components, so the first reflected sample after a prepare cannot
    // match and projects the cone afresh.
    LwSet3(b->ray, 0.0f, 0.0f, 0.0f);
    b->ray_set = ConeProjection{};
    b->primary = ConeProjection{};
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = b->coi[i] - b->origin[i];
    // The negated comparison below also catches a NaN length, which a plain "less than" would let
    // through.
    float length = LwLength3(d);
    // An end at the origin has no axis: the glow is not drawn.
    if (!(length >= 1e-6f)) {
        b->length = 0.0f;
        b->primary.state = -1;
        return;
    }
    b->length = length;
    for (int i = 0; i < 3; i++) b->axis[i] = d[i] / length;
    // Adjacent side over hypotenuse of the outer cone. With length 1 and outer radius 1 this is 1
    // / sqrt(2), about 0.707.
    b->cos_half_angle = length / std::sqrt(length * length + b->outer_radius * b->outer_radius);
    const float* a = b->axis;
    // The helper vector in the other branch is the axis tilted towards z. For an axis already
    // along z it would be parallel to it and the cross product would vanish, so x and y are taken
    // directly.
    if (std::fabs(a[0]) < 0.0001f && std::fabs(a[1]) < 0.0001f) {
        LwSet3(b->across1, 1.0f, 0.0f, 0.0f);
        LwSet3(b->across2, 0.0f, 1.0f, 0.0f);
    } else {
        // The unnormalised axis with its own length added in z: an axis of (2, 0, 0) gives (2, 0,
        // 2). It is never parallel to the axis here, so the two cross products yield unit vectors
        // at right angles to the axis and to each other.
        float up[3] = {b->coi[0] - b->origin[0], b->coi[1] - b->origin[1],
                       b->coi[2] + length - b->origin[2]};
        LwNormalise3(up);
        LwCross3(b->across1, a, up);
        LwNormalise3(b->across1);
        LwCross3(b->across2, a, b->across1);
        LwNormalise3(b->across2);
    }
    // The projection for samples seen directly. Reflected samples use ray_set instead.
    ConeProjection& set = b->primary;
    set.state = LwProjectConeFlare(b->origin, b->coi, b->outer_radius, b->inner_radius, &set.outer,
                                   &set.inner, &set.axis, &set.apex_x, &set.apex_y);
    NoRampWithoutWidth(&set);
    // Perspective and aspect serve only the silhouette step for direct samples, so the camera is
    // not asked for them when there is no silhouette. The other values fetched are not used.
    if (set.state == 1) {
        float eye[3], target[3], up[3];
        double angle = 0.0, pixel_aspect = 1.0, scale = 1.0;
        int width = 0, height = 0;
        LiGetCamera(eye, target, up, &b->perspective, &angle);
        LiGetImageSize(&width, &height, &pixel_aspect, &scale);
        // Converted before the division, since integers would truncate: 480 by 640 must give 0.75,
        // not 0.
        b->aspect = static_cast<float>(height) / static_cast<float>(width);
    }
}

// The projection seen along the current reflection ray, kept for the runs
// of samples that share one direction.
const ConeProjection& RaySet(ConeBlock* b) {
    const float* ray = gShadingSample.unitI;
    if (std::fabs(ray[0] - b->ray[0]) < 0.0001f && std::fabs(ray[1] - b->ray[1]) < 0.0001f &&
        std::fabs(ray[2] - b->ray[2]) < 0.0001f)
        return b->ray_set;
    // The direction saved is the one the projection was made for, and a match does not update it.
    // A slow drift over many samples is therefore measured from that direction and cannot build up
    // unnoticed.
    LwCopy3(b->ray, ray);
    ConeProjection& set = b->ray_set;
    set.state =
        LwProjectConeFlareAlongRay(ray, b->axis, b->cos_half_angle, b->across1, b->across2,
                                   b->origin, b->coi, b->outer_radius, b->inner_radius, &set.outer,
                                   &set.inner, &set.axis, &set.apex_x, &set.apex_y, b->ray_matrix);
    NoRampWithoutWidth(&set);
    return set;
}

void ConeEvaluate(void* p) {
    auto* b = static_cast<ConeBlock*>(p);
    LiShadingSample& s = gShadingSample;
    // No usable cone: alpha 0 draws nothing. The test must come before the division by length,
    // which ConePrepare sets to 0 for a cone without an axis.
    if (b->primary.state == -1) {
        s.alpha = 0.0f;
        return;
    }
    const float d[3] = {s.Pw[0] - b->origin[0], s.Pw[1] - b->origin[1], s.Pw[2] - b->origin[2]};
    // Distance from the origin measured along the axis; it runs from 0 at the origin to length at
    // coi.
    float a = LwDot3(d, b->axis);
    float tau;
    if (a < 0.0f) {
        // Before the origin the glow has its full strength, the same value base takes at a = 0, so
        // the two join without a step.
        tau = 1.0f - b->intensity;
    } else if (a > b->length) {
        tau = 1.0f;
    } else {
        // Fades along the axis. With intensity 0.5, falloff 2 and a point halfway along, base is 1
        // - 0.25 * 0.5 = 0.875; at the far end it reaches 1.
        float base = 1.0f - LwPower(1.0f - a / b->length, b->falloff) * b->intensity;
        tau = base;
        // The choice must match the coordinates computed below: screen space for direct samples,
        // the ray's own matrix for reflected ones. RaySet also refreshes that matrix, so it has to
        // be called first.
        const ConeProjection& set = gReflectionDepth != 0 ? RaySet(b) : b->primary;
        if (set.state != 0) {
            float x, y;
            if (gReflectionDepth == 0) {
                float clip[4];
                LiTransformToScreen(clip, s.Pw);
                x = clip[0];
                y = clip[1];
                // A perspective camera leaves homogeneous coordinates that need the division by w.
                if (b->perspective) {
                    x /= clip[3];
                    y /= clip[3];
                }
                // Brings y to the same scale as x. Otherwise angles around the apex would be
                // distorted in an image that is not square.
                y *= b->aspect;
            } else {
                // The point is taken as a row vector, and the matrix's translation entries, 12 and
                // 13, are left out.
                const double* m = b->ray_matrix;
                x = static_cast<float>(s.Pw[0] * m[0] + s.Pw[1] * m[4] + s.Pw[2] * m[8]);
                y = static_cast<float>(s.Pw[0] * m[1] + s.Pw[1] * m[5] + s.Pw[2] * m[9]);
            }
            // Measured from the projected apex, so that atan2 gives the bearing of the sample as
            // seen from the tip of the cone.
            x -= set.apex_x;
            y -= set.apex_y;
            float theta =
                std::fabs(x) < 0.0001f ? (y > 0.0f ? kHalfPi : -kHalfPi) : std::atan2(y, x);
            // Bearings jump by a full turn at plus and minus pi. For theta = 3.0 and phi = -3.0
            // the plain difference is 6.0, while the wrapped one is -3.0 - 3.0 + 6.283 = 0.283.
            // The two wrapped cases subtract in opposite orders, which does no harm as only the
            // magnitude is used.
            float phi = set.axis;
            float delta;
            if (theta > kHalfPi && phi < -kHalfPi)
                delta = phi - theta + kTwoPi;
            else if (theta < -kHalfPi && phi > kHalfPi)
                delta = theta - phi + kTwoPi;
            else
                delta = theta - phi;
            float off = std::fabs(delta);
            // Within the inner silhouette the axial fade stands alone. From inner to outer, a half
            // cosine takes ramp from 1 to 0 and tau from base to fully clear. Halfway, with base
            // 0.875, ramp is 0.5 and tau is 0.875 + 0.5 * 0.125 = 0.9375.
            if (off > set.inner) {
                float ramp =
                    0.5f * std::cos(kPi * (off - set.inner) / (set.outer - set.inner)) + 0.5f;
                tau = base + (1.0f - ramp) * (1.0f - base);
            }
        }
    }
    s.alpha = 1.0f - tau;
}

// ---- wrapped image ----
LW_DEFINE_UNIT(Image, LwImageBlock, kLwImageDefaults, kLwImageParams)

void ImageEvaluate(void* p) {
    auto* b = static_cast<LwImageBlock*>(p);
    LiShadingSample& s = gShadingSample;
    // The handle is resolved again for each sample rather than kept in the block.
    auto* texture = static_cast<LiTexture*>(LwHandleTarget(b->texture));
    if (texture) {
        // False means the point lies outside the repeats and To was not written, so the block's
        // own colour stands in. That colour then goes through the same mask or inversion as a
        // sampled one.
        if (!LwSampleImage(s.To, 3, texture, b->flags, b->frequency, &b->range))
            LwCopy3(s.To, b->colour);
        // Mask mode is all or nothing. A texel whose three channels are all at most 0.0001 becomes
        // fully clear, and any other becomes fully opaque.
        if (b->flags & kLwImageMask) {
            float clear = (s.To[0] <= 0.0001f && s.To[1] <= 0.0001f && s.To[2] <= 0.0001f);
            LwSet3(s.To, clear, clear, clear);
        } else {
            // The image holds opacity per channel while To holds transmission, so a white texel
            // blocks everything and a black one lets everything through.
            for (float& c : s.To) c = 1.0f - c;
        }
    }
    // Folds the coloured transmission into one opacity by its mean: To of (0.2, 0.4, 0.6) gives
    // alpha 0.6. To is then cleared so that the transparency is not counted twice. Without the
    // flag, To keeps its colour and alpha is 1.
    if (b->flags & kLwImageOpacity) {
        s.alpha = 1.0f - (s.To[0] + s.To[1] + s.To[2]) / 3.0f;
        LwSet3(s.To, 0.0f, 0.0f, 0.0f);
    } else {
        s.alpha = 1.0f;
    }
    ApplyLayers();
}

// ---- wrapped grid ----
struct GridBlock {
    int32_t prepared;
    float scale;
    float width;
    float height;
    float grid_size;
    float grid;
    float background;
    // Derived by GridPrepare from the scale and sizes. GridEvaluate reads it in place of those
    // parameters.
    LwGridGeometry g;
};
constexpr GridBlock kGridDefaults = {0, 1.0f, 0.8f, 0.8f, 0.2f, 0.0f, 1.0f, {}};
constexpr LwUnitParameter kGridParams[] = {
    PARAM(GridBlock, scale, kLiParamReal, "scale"),
    PARAM(GridBlock, width, kLiParamReal, "width"),
    PARAM(GridBlock, height, kLiParamReal, "height"),
    PARAM(GridBlock, grid_size, kLiParamReal, "grid size"),
    PARAM(GridBlock, grid, kLiParamReal, "grid transp"),
    PARAM(GridBlock, background, kLiParamReal, "background transp"),
};
LW_DEFINE_UNIT(Grid, GridBlock, kGridDefaults, kGridParams)

void GridPrepare(void* p) {
    auto* b = static_cast<GridBlock*>(p);
    LwPrepareGrid(&b->g, b->scale, b->width, b->height, b->grid_size);
}
void GridEvaluate(void* p) {
    auto* b = static_cast<GridBlock*>(p);
    float m = LwGridWeight(&b->g, gShadingSample.s, gShadingSample.t);
    // Weight 0 gives the grid lines and weight 1 the background between them; values between blend
    // the two linearly.
    Finish(b->grid + m * (b->background - b->grid));
}

// ---- wrapped brick ----
struct BrickBlock {
    int32_t prepared;
    float scale;
    float brick_width;
    float brick_height;
    float mortar_size;
    float brick;
    float mortar;
    LwBrickGeometry g;
};
constexpr BrickBlock kBrickDefaults = {0, 1.0f, 0.9f, 0.4f, 0.1f, 0.0f, 1.0f, {}};
constexpr LwUnitParameter kBrickParams[] = {
    PARAM(BrickBlock, scale, kLiParamReal, "scale"),
    PARAM(BrickBlock, brick_width, kLiParamReal, "brick width"),
    PARAM(BrickBlock, brick_height, kLiParamReal, "brick height"),
    PARAM(BrickBlock, mortar_size, kLiParamReal, "mortar size"),
    PARAM(BrickBlock, brick, kLiParamReal, "brick transp"),
    PARAM(BrickBlock, mortar, kLiParamReal, "mortar transp"),
};
LW_DEFINE_UNIT(Brick, BrickBlock, kBrickDefaults, kBrickParams)

void BrickPrepare(void* p) {
    auto* b = static_cast<BrickBlock*>(p);
    LwPrepareBrick(&b->g, b->scale, b->brick_width, b->brick_height, b->mortar_size);
}
void BrickEvaluate(void* p) {
    auto* b = static_cast<BrickBlock*>(p);
    float m = LwBrickWeight(&b->g, gShadingSample.s, gShadingSample.t);
    // The weight runs the other way from the grid's: 1 is the brick itself and 0 the mortar.
    Finish(b->mortar + m * (b->brick - b->mortar));
}

// ---- wrapped textured brick ----
struct TexturedBrickBlock {
    int32_t prepared;
    float scale;
    float brick_width;
    float brick_height;
    float mortar_size;
    float brick1;
    float brick2;
    float mortar;
    float rough_scale;
    float rough_amplitude;
    LwTexturedBrickGeometry g;
};
constexpr TexturedBrickBlock kTexturedBrickDefaults = {0,    1.0f, 0.9f, 0.4f, 0.1f, 0.25f,
                                                       0.0f, 1.0f, 1.0f, 1.0f, {}};
constexpr LwUnitParameter kTexturedBrickParams[] = {
    PARAM(TexturedBrickBlock, scale, kLiParamReal, "scale"),
    PARAM(TexturedBrickBlock, brick_width, kLiParamReal, "brick width"),
    PARAM(TexturedBrickBlock, brick_height, kLiParamReal, "brick height"),
    PARAM(TexturedBrickBlock, mortar_size, kLiParamReal, "mortar size"),
    PARAM(TexturedBrickBlock, brick1, kLiParamReal, "brick transp 1"),
    PARAM(TexturedBrickBlock, brick2, kLiParamReal, "brick transp 2"),
    PARAM(TexturedBrickBlock, mortar, kLiParamReal, "mortar transp"),
    PARAM(TexturedBrickBlock, rough_scale, kLiParamReal, "rough scale"),
    PARAM(TexturedBrickBlock, rough_amplitude, kLiParamReal, "rough amplitude"),
};
LW_DEFINE_UNIT(TexturedBrick, TexturedBrickBlock, kTexturedBrickDefaults, kTexturedBrickParams)

LwSharedTable gBrickTable = {nullptr, kLwBrickTableSize, 0};
LW_SHARED_TABLE_HOOKS(TexturedBrick, gBrickTable)

void TexturedBrickPrepare(void* p) {
    auto* b = static_cast<TexturedBrickBlock*>(p);
    LwPrepareTexturedBrick(&b->g, b->scale, b->brick_width, b->brick_height, b->mortar_size,
                           b->rough_scale, b->rough_amplitude, 10000.0f);
}
void TexturedBrickEvaluate(void* p) {
    auto* b = static_cast<TexturedBrickBlock*>(p);
    LwBrickCell cell;
    // Scales s and t into brick units with the factors TexturedBrickPrepare stored, so that the
    // cell lookup works on a fixed layout.
    LwTexturedBrickCell(&b->g, gShadingSample.s * b->g.inverse_width,
                        gShadingSample.t * b->g.half_inverse_height, &cell);
    // Pure mortar needs no brick tone, so the table lookup is skipped.
    if (cell.weight == 0.0f) {
        Finish(b->mortar);
        return;
    }
    float tone = LwTexturedBrickTone(&cell, gBrickTable.values);
    // The tone picks a transparency between the two brick values: 1 gives brick1 and 0 gives
    // brick2. With the defaults, a tone of 0.4 gives 0.1. At a cell weight of 0.5 against mortar 1
    // the result is then 1 + 0.5 * (0.1 - 1) = 0.55.
    float brick = b->brick2 + tone * (b->brick1 - b->brick2);
    Finish(cell.weight == 1.0f ? brick : b->mortar + cell.weight * (brick - b->mortar));
}

// ---- wrapped polka and solid polka (one block layout, tables of their own) ----
struct PolkaBlock {
    int32_t prepared;
    float scale;
    float separation;
    float radius;
    float softness;
    float background;
    float spot;
    LwPolkaGeometry g;
};
constexpr PolkaBlock kPolkaDefaults = {0, 1.0f, 1.0f, 0.4f, 0.1f, 1.0f, 0.0f, {}};
constexpr LwUnitParameter kPolkaParams[] = {
    PARAM(PolkaBlock, scale, kLiParamReal, "scale"),
    PARAM(PolkaBlock, separation, kLiParamReal, "separation"),
    PARAM(PolkaBlock, radius, kLiParamReal, "radius"),
    PARAM(PolkaBlock, softness, kLiParamReal, "edge softness"),
    PARAM(PolkaBlock, background, kLiParamReal, "background transp"),
    PARAM(PolkaBlock, spot, kLiParamReal, "spot transp"),
};
// Both units share the layout, defaults, parameters and PolkaPrepare. A change to PolkaBlock
// therefore affects the wrapped and the solid form alike.
LW_DEFINE_UNIT(Polka, PolkaBlock, kPolkaDefaults, kPolkaParams)
LW_DEFINE_UNIT(SolidPolka, PolkaBlock, kPolkaDefaults, kPolkaParams)

void PolkaPrepare(void* p) {
    auto* b = static_cast<PolkaBlock*>(p);
    LwPreparePolka(&b->g, b->scale, b->separation, b->radius, b->softness);
}
void PolkaEvaluate(void* p) {
    auto* b = static_cast<PolkaBlock*>(p);
    float m = LwPolkaWeight(&b->g, gShadingSample.s, gShadingSample.t);
    // Weight 0 is the spot and 1 the background, in the solid form as well.
    Finish(b->spot + m * (b->background - b->spot));
}
void SolidPolkaEvaluate(void* p) {
    auto* b = static_cast<PolkaBlock*>(p);
    float q[3];
    // The factor is 1 because the scale already went into the geometry in PolkaPrepare. Passing a
    // frequency here, as the other solid patterns do, would apply it twice.
    LwFramePoint(gShadingSample.P, 1.0f, q);
    float m = LwSolidPolkaWeight(&b->g, q);
    Finish(b->spot + m * (b->background - b->spot));
}

// ---- wrapped checker and cubes (one block layout, tables of their own) ----
struct CheckerBlock {
    int32_t prepared;
    float size;
    float odd;
    float even;
    // Derived from size by CheckerPrepare, which serves both units. CheckerEvaluate applies it to
    // s and t, CubesEvaluate to the point in the texture frame.
    float frequency;
};
constexpr CheckerBlock kCheckerDefaults = {0, 1.0f, 1.0f, 0.0f, 0.0f};
constexpr LwUnitParameter kCheckerParams[] = {
    PARAM(CheckerBlock, size, kLiParamReal, "size"),
    PARAM(CheckerBlock, odd, kLiParamReal, "odd transp"),
    PARAM(CheckerBlock, even, kLiParamReal, "even transp"),
};
LW_DEFINE_UNIT(Checker, CheckerBlock, kCheckerDefaults, kCheckerParams)
LW_DEFINE_UNIT(Cubes, CheckerBlock, kCheckerDefaults, kCheckerParams)

void CheckerPrepare(void* p) {
    auto* b = static_cast<CheckerBlock*>(p);
    b->frequency = LwSafeReciprocal(b->size, 1.0f, 10000.0f);
}
void CheckerEvaluate(void* p) {
    auto* b = static_cast<CheckerBlock*>(p);
    float w = LwCheckerWeight(b->frequency, gShadingSample.s, gShadingSample.t);
    // Weight 0 gives the odd value and 1 the even one.
    Finish(b->odd + w * (b->even - b->odd));
}
void CubesEvaluate(void* p) {
    auto* b = static_cast<CheckerBlock*>(p);
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    // A hard choice between the two values, with no blending at the faces of the cubes.
    Finish(LwCubesOdd(q) ? b->odd : b->even);
}

// ---- wrapped stripe ----
struct StripeBlock {
    int32_t prepared;
    float size;
    float width;
    float background;
    float stripe;
    float fuzz;
    float angle;
    LwStripeGeometry g;
};
constexpr StripeBlock kStripeDefaults = {0, 1.0f, 0.2f, 1.0f, 0.0f, 0.1f, 0.0f, {}};
constexpr LwUnitParameter kStripeParams[] = {
    PARAM(StripeBlock, size, kLiParamReal, "size"),
    PARAM(StripeBlock, width, kLiParamReal, "width"),
    PARAM(StripeBlock, background, kLiParamReal, "background transp"),
    PARAM(StripeBlock, stripe, kLiParamReal, "stripe transp"),
    PARAM(StripeBlock, fuzz, kLiParamReal, "fuzz"),
    PARAM(StripeBlock, angle, kLiParamReal, "angle"),
};
LW_DEFINE_UNIT(Stripe, StripeBlock, kStripeDefaults, kStripeParams)

void StripePrepare(void* p) {
    auto* b = static_cast<StripeBlock*>(p);
    LwPrepareStripe(&b->g, b->size, b->width, b->fuzz, b->angle);
}
void StripeEvaluate(void* p) {
    auto* b = static_cast<StripeBlock*>(p);
    // Width and fuzz are passed again beside the prepared geometry, so the weight depends on both
    // the block's raw parameters and what StripePrepare derived.
    float m = LwStripeWeight(&b->g, b->width, b->fuzz, gShadingSample.s, gShadingSample.t);
    Finish(b->background + m * (b->stripe - b->background));
}

// ---- eroded ----
struct ErodedBlock {
    int32_t prepared;
    float scale;
    float coverage;
    float fuzz;
    float frequency;
    float low;
    float high;
};
constexpr ErodedBlock kErodedDefaults = {0, 1.0f, 0.5f, 0.1f, 0.0f, 0.0f, 0.0f};
constexpr LwUnitParameter kErodedParams[] = {
    PARAM(ErodedBlock, scale, kLiParamReal, "scale"),
    PARAM(ErodedBlock, coverage, kLiParamReal, "coverage"),
    PARAM(ErodedBlock, fuzz, kLiParamReal, "fuzz"),
};
LW_DEFINE_UNIT(Eroded, ErodedBlock, kErodedDefaults, kErodedParams)

void ErodedPrepare(void* p) {
    auto* b = static_cast<ErodedBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 10.0f, 10000.0f);
    // Centres a band of width fuzz on coverage: 0.5 and 0.1 give 0.45 to 0.55. The noise passes
    // through this band to make the soft edge.
    b->low = b->coverage - b->fuzz / 2.0f;
    b->high = b->coverage + b->fuzz / 2.0f;
}
void ErodedEvaluate(void* p) {
    auto* b = static_cast<ErodedBlock*>(p);
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    // The ramp is used directly as opacity, not transparency. Finish would invert it, so its
    // remaining steps are written out here.
    gShadingSample.alpha = Ramp(b->low, b->high, LwNoise3(q));
    LwSet3(gShadingSample.To, 0.0f, 0.0f, 0.0f);
    ApplyLayers();
}

// ---- marble and blue marble: each block owns a knot table ----
float* NewKnots() {
    auto* knots = static_cast<float*>(LwAllocateRenderMemory(13 * sizeof(float)));
    if (!knots) LwReport(kLwMsgMemory, kLwError, "Cannot allocate shader tables");
    return knots;
}

struct BlueMarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float transp1;
    float transp2;
    float frequency;
    float* knots;
};
constexpr BlueMarbleBlock kBlueMarbleDefaults = {0, 1.0f, 3, 1.0f, 0.0f, 0.0f, nullptr};
constexpr LwUnitParameter kBlueMarbleParams[] = {
    PARAM(BlueMarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(BlueMarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(BlueMarbleBlock, transp1, kLiParamReal, "transp1"),
    PARAM(BlueMarbleBlock, transp2, kLiParamReal, "transp2"),
};
LW_DEFINE_UNIT(BlueMarble, BlueMarbleBlock, kBlueMarbleDefaults, kBlueMarbleParams)
LW_KNOT_HOOKS(BlueMarble, BlueMarbleBlock, NewKnots)

void BlueMarblePrepare(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    // Without a table there is nothing to fill. BlueMarbleEvaluate makes the same test and then
    // leaves the surface fully clear.
    if (!b->knots) return;
    const float t1 = b->transp1, t2 = b->transp2, mean = (t1 + t2) / 2.0f;
    // The literal ones stay clear whatever the parameters say. Entries 0, 1 and 11 are all t1, so
    // values off either end of the range agree. With the defaults the table reads 1 in its first
    // seven places, then 0.5, 0.5, 0, 0, 1, 0.
    const float knots[13] = {t1, t1, 1, 1, 1, t1, t1, mean, mean, t2, t2, t1, t2};
    for (int k = 0; k < 13; k++) b->knots[k] = knots[k];
}
void BlueMarbleEvaluate(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    float tau = 1.0f;
    if (b->knots) {
        float q[3];
        LwFramePoint(gShadingSample.P, b->frequency, q);
        // The shift puts turbulence from 0.375 to 0.625 onto the range the knots cover: 0.5
        // becomes 0.125, halfway along. Anything outside takes an end value.
        tau = LwMarbleValue(LwTurbulence3(q, b->detail) - 0.375f, b->knots, 1.0f);
    }
    Finish(tau);
}

struct MarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float ground;
    float vein;
    float contrast;
    float grain;
    float grain_scale;
    float frequency;
    float grain_frequency;
    float half_grain;
    float* knots;
};
constexpr MarbleBlock kMarbleDefaults = {0,    1.0f, 4,    1.0f, 0.0f, 1.0f,
                                         1.0f, 1.0f, 0.0f, 0.0f, 0.0f, nullptr};
constexpr LwUnitParameter kMarbleParams[] = {
    PARAM(MarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(MarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(MarbleBlock, ground, kLiParamReal, "ground transp"),
    PARAM(MarbleBlock, vein, kLiParamReal, "vein transp"),
    PARAM(MarbleBlock, contrast, kLiParamReal, "vein contrast"),
    PARAM(MarbleBlock, grain, kLiParamReal, "grain"),
    PARAM(MarbleBlock, grain_scale, kLiParamReal, "grain scale"),
};
LW_DEFINE_UNIT(Marble, MarbleBlock, kMarbleDefaults, kMarbleParams)
LW_KNOT_HOOKS(Marble, MarbleBlock, NewKnots)

void MarblePrepare(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    // This multiplies a point already scaled by frequency, so grain_scale is relative to the
    // marble's own scale and the grain grows with the pattern.
    b->grain_frequency = LwSafeReciprocal(b->grain_scale * 0.03f, 2.0f, 10000.0f);
    b->half_grain = b->grain / 2.0f;
    if (b->knots) LwMarbleKnotValues(b->knots, b->ground, b->vein, b->contrast);
}
void MarbleEvaluate(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    // Fully clear if the knot table could not be had, the same outcome as in the blue marble.
    float alpha = 0.0f;
    if (b->knots) {
        float q[3];
        LwFramePoint(gShadingSample.P, b->frequency, q);
        float tau = LwMarbleValue(LwTurbulence3(q, b->detail) - 0.4f, b->knots, 1.0f);
        const float g[3] = {q[0] * b->grain_frequency, q[1] * b->grain_frequency,
                            q[2] * b->grain_frequency};
        // Varies tau around its marble value. Noise of 0.5 changes nothing; noise of 0.1 with
        // half_grain 0.5 multiplies tau by 0.4 * 0.5 + 1 = 1.2.
        tau = tau * ((0.5f - LwNoise3(g)) * b->half_grain + 1.0f);
        // Both the grain factor and the knots, which can be negative, may take tau out of 0 to 1,
        // so the opacity is limited here.
        alpha = tau <= 0.0f ? 1.0f : (tau >= 1.0f ? 0.0f : 1.0f - tau);
    }
    gShadingSample.alpha = alpha;
    LwSet3(gShadingSample.To, 0.0f, 0.0f, 0.0f);
    ApplyLayers();
}

// ---- simple wood ----
struct WoodBlock {
    int32_t prepared;
    float scale;
    float light;
    float dark;
    float noise;
    float frequency;
    float axis[3];
};
constexpr WoodBlock kWoodDefaults = {0, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, {0, 0, 1}};
constexpr LwUnitParameter kWoodParams[] = {
    PARAM(WoodBlock, scale, kLiParamReal, "scale"),
    PARAM(WoodBlock, light, kLiParamReal, "light wood transp"),
    PARAM(WoodBlock, dark, kLiParamReal, "dark wood transp"),
    PARAM(WoodBlock, noise, kLiParamReal, "noise"),
};
LW_DEFINE_UNIT(Wood, WoodBlock, kWoodDefaults, kWoodParams)

void WoodPrepare(void* p) {
    auto* b = static_cast<WoodBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    // Gives the axis a value from the frame current at prepare time; WoodEvaluate replaces it for
    // each sample.
    LwCopy3(b->axis, gTextureFrame.axis_z);
}
void WoodEvaluate(void* p) {
    auto* b = static_cast<WoodBlock*>(p);
    const float* origin = gTextureFrame.origin;
    const float* pw = gShadingSample.Pw;
    // Works from the world point Pw with the frame's origin taken off, not through LwFramePoint.
    // The offset and the axis must therefore come from the same texture frame.
    const float d[3] = {pw[0] - origin[0], pw[1] - origin[1], pw[2] - origin[2]};
    // The trunk follows the texture space of each sample.
    LwCopy3(b->axis, gTextureFrame.axis_z);
    float m = LwWoodWeight(d, b->axis, b->frequency, b->noise);
    // Weight 1 is light wood and 0 dark wood. With the defaults the light wood is opaque and the
    // dark wood clear.
    Finish(b->dark + m * (b->light - b->dark));
}

// ---- solid clouds ----
struct CloudsBlock {
    int32_t prepared;
    float scale;
    float background;
    float clouds;
    int32_t detail;
    float frequency;
    float first_weight;
    int32_t octaves;
};
constexpr CloudsBlock kCloudsDefaults = {0, 1.0f, 0.0f, 1.0f, 2, 0.0f, 0.0f, 0};
constexpr LwUnitParameter kCloudsParams[] = {
    PARAM(CloudsBlock, scale, kLiParamReal, "scale"),
    PARAM(CloudsBlock, background, kLiParamReal, "background transp"),
    PARAM(CloudsBlock, clouds, kLiParamReal, "clouds transp"),
    PARAM(CloudsBlock, detail, kLiParamInteger, "detail"),
};
LW_DEFINE_UNIT(Clouds, CloudsBlock, kCloudsDefaults, kCloudsParams)

void CloudsPrepare(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 5.0f, 100000.0f);
    // The octave count and the weight of the first octave are both derived from detail and belong
    // together; CloudsEvaluate uses them as a pair.
    LwCloudsOctaves(b->detail, &b->octaves, &b->first_weight);
}
void CloudsEvaluate(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    float sum = LwCloudsSum(q, b->octaves, b->first_weight);
    // A sum of 0 gives the background value and 1 the clouds value, with a linear blend between.
    Finish(b->background + sum * (b->clouds - b->background));
}

#undef PARAM

}  // namespace

namespace {

// Tests q against [low, high]: 0 inside; 1 outside with the outside colour;
// otherwise q is clamped to 0 below or 0.999 above and the answer is 2.
int ImageRange(float* q, int32_t low, int32_t high, int32_t flags) {
    // Coordinates within the repeats pass through unchanged. Outside them, without the flat flag,
    // the result lies at the edge of a single tile, not at low or high: for a range of 0 to 2, 2.5
    // becomes 0.999 and -0.3 becomes 0.
    if (LwInsideRepeat(*q, low, high)) return 0;
    if (flags & kLwImageOutsideFlat) return 1;
    *q = *q > static_cast<float>(high) ? 0.999f : 0.0f;
    return 2;
}

}  // namespace

// Samples with the surface derivatives turned to lie across n. The filtered lookup takes no
// derivatives as arguments, so they are swapped in the shared sample and put back afterwards.
// Decal layers and later shaders then see the original values.
void LwSampleFootprint(float* out, int channels, LiTexture* texture, const float n[3]) {
    LiShadingSample& s = gShadingSample;
    float keep_ds[3], keep_dt[3];
    LwCopy3(keep_ds, s.dPds);
    LwCopy3(keep_dt, s.dPdt);
    // When dPdt runs along n their cross product vanishes and would leave no usable footprint, so
    // the derivatives are then kept as they are.
    if (1.0f - std::fabs(LwDot3(s.dPdt, n)) > 0.0001f) {
        // The order matters: the new dPds is built from the old dPdt, and the new dPdt from the
        // new dPds. Both end up perpendicular to n.
        LwCross3(s.dPds, n, s.dPdt);
        LwCross3(s.dPdt, n, s.dPds);
    }
    LwTextureSampleFiltered(out, channels, texture);
    LwCopy3(s.dPds, keep_ds);
    LwCopy3(s.dPdt, keep_dt);
}

// Returns false, with out untouched, when the point is outside the repeats and the flat flag is
// set; the caller then supplies the colour. Otherwise it fills out and returns true. An axis
// flagged as unlimited is not tested.
bool LwSampleImage(float* out, int channels, LiTexture* texture, int32_t flags, float frequency,
                   const LwImageRepeat* range) {
    LiShadingSample& s = gShadingSample;
    float sp = s.s * frequency;
    float tp = s.t * frequency;
    int answer = 0;
    bool clamped = false;
    if (!(flags & kLwImageUnlimitedS)) {
        answer = ImageRange(&sp, range->s_low, range->s_high, flags);
        clamped = answer == 2;
    }
    // Once s has called for the outside colour, t cannot change the outcome and is not tested.
    if (answer != 1 && !(flags & kLwImageUnlimitedT)) {
        answer = ImageRange(&tp, range->t_low, range->t_high, flags);
        // The answer for t overwrites the one for s, so clamping on either axis is remembered
        // separately. With s clamped and t inside, answer ends at 0 but clamped stays true.
        clamped = clamped || answer == 2;
    }
    if (answer == 1) return false;
    // The lookups read s and t from the shared sample, so the scaled values are put there for the
    // call and the originals restored before returning. Without this the decal layers would see
    // the scaled coordinates.
    const float keep_s = s.s, keep_t = s.t;
    s.s = sp;
    s.t = tp;
    // A clamped coordinate no longer moves with the surface, so the derivatives say nothing useful
    // about it and a single point is sampled instead.
    if ((flags & kLwImagePointSampling) || clamped)
        LwTextureSample(out, channels, texture);
    else
        LwSampleFootprint(out, channels, texture, s.N);
    s.s = keep_s;
    s.t = keep_t;
    return true;
}

void LwImagePrepare(void* block) {
    auto* b = static_cast<LwImageBlock*>(block);
    // A scale that is too small, negative or NaN falls back to a frequency of 1. A scale of 0.25
    // gives 4, that is, four tiles per unit of s or t.
    b->frequency = b->scale >= 0.0001f ? 1.0f / b->scale : 1.0f;
    LwPrepareImageRepeat(&b->range, b->flags, b->repeat_s, b->repeat_t);
}

void LwPrepareImageRepeat(LwImageRepeat* range, int32_t flags, int32_t repeat_s, int32_t repeat_t) {
    // Halved as a double so that odd repeats keep their half for the rounding below.
    double half_s = repeat_s / 2.0;
    double half_t = repeat_t / 2.0;
    if (flags & kLwImageCentreS) {
        // An odd repeat cannot be split evenly, and the spare tile goes to the positive side: 3
        // gives -1 to 2, while 4 gives -2 to 2.
        range->s_low = static_cast<int32_t>(-std::floor(half_s));  // half an int32
        range->s_high = static_cast<int32_t>(std::ceil(half_s));  // half an int32
    } else {
        range->s_low = 0;
        range->s_high = repeat_s;
    }
    if (flags & kLwImageCentreT) {
        // Rounded the opposite way from s, so the spare tile goes to the negative side: 3 gives -2
        // to 1.
        range->t_low = static_cast<int32_t>(-std::ceil(half_t));  // half an int32
        range->t_high = static_cast<int32_t>(std::floor(half_t));  // half an int32
    } else {
        // Negated in 64 bits: the most negative repeat has no 32-bit negative.
        int64_t low = -static_cast<int64_t>(repeat_t);
        // Uncentred tiles run from 0 towards negative t, so a repeat of 3 gives -3 to 0. For the
        // most negative repeat the negation is 2147483648, one too many for 32 bits, and is held
        // at the maximum.
        range->t_low = low > INT32_MAX ? INT32_MAX : static_cast<int32_t>(low);
        range->t_high = 0;
    }
}

// Maps e from 0 to 0.25 onto the whole knot spline, so 0.1 is looked up at 0.4. Below and above
// that range it returns knot 0 or 11 without a lookup. A null table or a failed lookup returns the
// caller's own fallback, failed.
float LwMarbleValue(float e, const float* knots, float failed) {
    if (!knots) return failed;
    if (e < 0.0f) return knots[0];
    float e4 = 4.0f * e;
    if (e4 > 1.0f) return knots[11];
    float value;
    return LwSplineLookup(&value, e4, 13, knots) ? value : failed;
}

// Builds the table for the plain marble: knots 0, 1 and 11 take the ground value, the rest the
// vein value plus a step scaled by contrast. With ground 1, vein 0 and contrast 1, knot 2 is 0.5 *
// 0.8 = 0.4 and knot 9 is -0.4. Nothing is clamped, so users of the table must limit the result.
void LwMarbleKnotValues(float knots[13], float ground, float vein, float contrast) {
    static const float kVeinSteps[13] = {0,    0,     0.5f,  0.3f,  0.2f, 0.1f, 0.06f,
                                         0.1f, -0.2f, -0.5f, -0.3f, 0,    -0.1f};
    const float c = static_cast<float>(0.8 * contrast);
    for (int k = 0; k < 13; k++)
        knots[k] = (k == 0 || k == 1 || k == 11) ? ground : vein + kVeinSteps[k] * c;
}

// The arguments are the list of sample fields needed, the unit, its evaluate and prepare
// functions, a pair of hooks for units that hold a table, and a closing number. The field list has
// to cover what the evaluate function reads.
#define TRANSPARENCY_UNIT(...) LW_REGISTER_UNIT(LiRegisterTransparencyShader, __VA_ARGS__)

int LwRegisterTransparencyConeFlare(const char* name) {
    TRANSPARENCY_UNIT(kConeNeeds, Cone, ConeEvaluate, ConePrepare, nullptr, nullptr, 0);
}
// Has neither parameters nor derived values, so it uses the shared empty unit and passes no
// prepare function.
int LwRegisterTransparencyNoTrans(const char* name) {
    TRANSPARENCY_UNIT(kUniformNeeds, LwEmptyUnit, NoTransEvaluate, nullptr, nullptr, nullptr, 0);
}
int LwRegisterTransparencyPlain(const char* name) {
    TRANSPARENCY_UNIT(kUniformNeeds, Plain, PlainEvaluate, PlainPrepare, nullptr, nullptr, 0);
}
// Uses the public LwImagePrepare, which works on the common image block instead of one defined in
// this namespace.
int LwRegisterTransparencyWrappedImage(const char* name) {
    TRANSPARENCY_UNIT(kImageNeeds, Image, ImageEvaluate, LwImagePrepare, nullptr, nullptr, 0);
}
int LwRegisterTransparencyEroded(const char* name) {
    TRANSPARENCY_UNIT(kSolidNeeds, Eroded, ErodedEvaluate, ErodedPrepare, nullptr, nullptr, 1);
}
int LwRegisterTransparencyWrappedGrid(const char* name) {
    TRANSPARENCY_UNIT(kWrappedNeeds, Grid, GridEvaluate, GridPrepare, nullptr, nullptr, 0);
}
int LwRegisterTransparencyRadialFlare(const char* name) {
    TRANSPARENCY_UNIT(kViewNeeds, Radial, RadialEvaluate, RadialPrepare, nullptr, nullptr, 0);
}
int LwRegisterTransparencyEdgeDensity(const char* name) {
    TRANSPARENCY_UNIT(kViewNeeds, Edge, EdgeEvaluate, nullptr, nullptr, nullptr, 0);
}
int LwRegisterTransparencySimple(const char* name) {
    TRANSPARENCY_UNIT(kUniformNeeds, Simple, SimpleEvaluate, SimplePrepare, nullptr, nullptr, 0);
}
// The attach and detach hooks manage the knot table that each block owns. Without them knots would
// stay null and the surface would be fully clear.
int LwRegisterTransparencyBlueMarble(const char* name) {
    TRANSPARENCY_UNIT(kSolidNeeds, BlueMarble, BlueMarbleEvaluate, BlueMarblePrepare,
                      BlueMarbleAttach, BlueMarbleDetach, 1);
}
int LwRegisterTransparencyMarble(const char* name) {
    TRANSPARENCY_UNIT(kSolidNeeds, Marble, MarbleEvaluate, MarblePrepare, MarbleAttach,
                      MarbleDetach, 1);
}
int LwRegisterTransparencySimpleWood(const char* name) {
    TRANSPARENCY_UNIT(kWoodNeeds, Wood, WoodEvaluate, WoodPrepare, nullptr, nullptr, 1);
}
int LwRegisterTransparencyWrappedBrick(const char* name) {
    TRANSPARENCY_UNIT(kWrappedNeeds, Brick, BrickEvaluate, BrickPrepare, nullptr, nullptr, 0);
}
// The hooks passed here take and release the one shared brick table, unlike the marbles' hooks,
// which serve a table per block.
int LwRegisterTransparencyWrappedTexturedBrick(const char* name) {
    TRANSPARENCY_UNIT(kWrappedNeeds, TexturedBrick, TexturedBrickEvaluate, TexturedBrickPrepare,
                      TexturedBrickTake, TexturedBrickRelease, 1);
}
// Pairs its own evaluate function with the checker's prepare, which works because both units use
// CheckerBlock.
int LwRegisterTransparencyCubes(const char* name) {
    TRANSPARENCY_UNIT(kSolidNeeds, Cubes, CubesEvaluate, CheckerPrepare, nullptr, nullptr, 0);
}
int LwRegisterTransparencySolidClouds(const char* name) {
    TRANSPARENCY_UNIT(kSolidNeeds, Clouds, CloudsEvaluate, CloudsPrepare, nullptr, nullptr, 1);
}
// Shares PolkaPrepare with the wrapped form but asks for the solid fields, since it reads P where
// the other reads s and t.
int LwRegisterTransparencySolidPolka(const char* name) {
    TRANSPARENCY_UNIT(kSolidNeeds, SolidPolka, SolidPolkaEvaluate, PolkaPrepare, nullptr, nullptr,
                      0);
}
int LwRegisterTransparencyWrappedPolka(const char* name) {
    TRANSPARENCY_UNIT(kWrappedNeeds, Polka, PolkaEvaluate, PolkaPrepare, nullptr, nullptr, 0);
}
int LwRegisterTransparencyWrappedChecker(const char* name) {
    TRANSPARENCY_UNIT(kWrappedNeeds, Checker, CheckerEvaluate, CheckerPrepare, nullptr, nullptr, 0);
}
int LwRegisterTransparencyWrappedStripe(const char* name) {
    TRANSPARENCY_UNIT(kWrappedNeeds, Stripe, StripeEvaluate, StripePrepare, nullptr, nullptr, 0);
}
