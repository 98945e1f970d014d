// Displacement shaders over the texture coordinates: the evaluate frames,
// "no bumps", the embossed patterns (stripes, grid, checker, polka dots and
// the solid polka balls that share their block, bricks) and the reliefs (tread plate, knurl,
// dimples, roughness, image bump map). Each gives a height; the frame bends N by its differences
// and blends the decal layers' normal in.
#include "kernel/shaders/displacement.h"

#include <cmath>
#include <cstddef>

#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/shaders/handles.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"
#include "kernel/shaders/transparency.h"
#include "kernel/shaders/unit.h"

namespace {

// Builds one row of a parameter table. Nothing compares the type tag with the field's real type,
// so the two have to be kept in step by hand.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

constexpr const char* kNoBumpsNeeds[] = {"N"};
constexpr const char* kWrappedNeeds[] = {"N", "s", "t"};
constexpr const char* kSolidNeeds[] = {"P", "N", "s"};
// Ng is listed because BumpMapHeight passes it to LwSampleFootprint.
constexpr const char* kBumpMapNeeds[] = {"Ng", "N", "s", "t", "dPds", "dPdt"};

constexpr float kRootHalf = 0.7071067811865476f;

// The layers' normal offset V (already scaled by 1 - W) and their
// show-through weight W, asked while the layers-active switch is on.
struct Layers {
    // A copy of the switch taken by BeginLayers. FinishLayers goes by this copy, so both halves of
    // an evaluation follow the same answer.
    int32_t active;
    float vector[3];
    float weight;
};

// True when the layers cover the sample: N is then their direction alone.
bool BeginLayers(Layers* layers) {
    layers->active = gLayersActive != 0;
    // The neutral values are set before the switch is tested: no offset and full show-through, so
    // a caller may use the struct even when the layers are off.
    LwSet3(layers->vector, 0.0f, 0.0f, 0.0f);
    layers->weight = 1.0f;
    if (!layers->active) return false;
    LwEvaluateDisplacementLayers(layers->vector, &layers->weight);
    // A weight under 0.0001 counts as full cover. N then takes the layers' vector as it is,
    // without normalising, and the caller must return at once so that no relief is added on top.
    if (layers->weight < 0.0001f) {
        LwCopy3(gShadingSample.N, layers->vector);
        return true;
    }
    return false;
}

// N = unit vector of v; N stays as it is when v has no direction.
void SetNormal(const float v[3]) {
    float length = LwLength3(v);
    // The negated test also rejects a NaN length, which fails every comparison. Without this line
    // a zero or infinite length would write unusable components into N.
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    for (int i = 0; i < 3; i++) gShadingSample.N[i] = v[i] / length;
}

// Adds the offset to the current N and normalises the sum. For example N (0, 0, 1) with offset
// (0.5, 0, 0) has length 1.118 and becomes about (0.447, 0, 0.894). If the two cancel exactly,
// SetNormal leaves N alone.
void BlendLayers(const float vector[3]) {
    const float* n = gShadingSample.N;
    const float sum[3] = {n[0] + vector[0], n[1] + vector[1], n[2] + vector[2]};
    SetNormal(sum);
}

// Must run after the relief has bent N, so that the layers blend with the bumped normal. At a
// weight of 1 the layers contribute nothing and N is left untouched.
void FinishLayers(const Layers* layers) {
    if (layers->active && layers->weight < 1.0f) BlendLayers(layers->vector);
}

// The relief over (k s, k t) of a unit's derived block; a unit without one
// leaves only the layers to act.
void Emboss(LwWrappedHeight height, const void* derived, float k) {
    LwWrappedDisplacement(derived ? height : nullptr, derived, k);
}

// x folded into [0, period); a period of 0 gives NaN, which the normal
// routines turn into no bump.
inline float Fold(float x, float period) {
    // fmod keeps the sign of x, so a negative remainder is lifted by one period: -1 with a period
    // of 4 gives -1 and then 3.
    float r = std::fmod(x, period);
    if (x < 0.0f) r += period;
    return r;
}

// ---- no bumps (no parameters) ----
// A fully covering layer set still averages with the surface normal.
void NoBumpsEvaluate(void*) {
    if (!gLayersActive) return;
    float vector[3] = {0, 0, 0};
    float weight = 1.0f;
    LwEvaluateDisplacementLayers(vector, &weight);
    if (weight < 1.0f) BlendLayers(vector);
}

// ---- wrapped stripe ----
struct StripeDerived {
    // Prepare copies the parameters that the height routine needs in here, so that StripeHeight
    // can work from the single pointer it is given.
    LwStripeGeometry g;
    float width;
    float fuzz;
    float stripe;
    float background;
};
struct StripeBlock {
    int32_t prepared;
    float size;
    float width;
    // One height level, not a colour, although the table calls it "background colour". The colour
    // fields of the other patterns here are single reals as well.
    float background;
    float stripe;
    float fuzz;
    float angle;
    // Null in the defaults, and still null if the allocation fails. StripePrepare then does
    // nothing and StripeEvaluate leaves the layers alone to act.
    void* derived;
};
// The values are matched to the fields by position, so inserting or moving a field in StripeBlock
// means editing this list too.
constexpr StripeBlock kStripeDefaults = {0, 1.0f, 0.2f, 0.0f, 0.5f, 0.1f, 0.0f, nullptr};
constexpr LwUnitParameter kStripeParams[] = {
    PARAM(StripeBlock, size, kLiParamReal, "size"),
    PARAM(StripeBlock, width, kLiParamReal, "width"),
    PARAM(StripeBlock, background, kLiParamReal, "background colour"),
    PARAM(StripeBlock, stripe, kLiParamReal, "stripe colour"),
    PARAM(StripeBlock, fuzz, kLiParamReal, "fuzz"),
    PARAM(StripeBlock, angle, kLiParamReal, "angle"),
};
// These two macros supply the unit's hooks, among them StripeAttach and StripeDetach, which
// WRAPPED_UNIT later finds by pasting the prefix.
LW_DEFINE_UNIT(Stripe, StripeBlock, kStripeDefaults, kStripeParams)
LW_DERIVED_HOOKS(Stripe, StripeBlock, StripeDerived)

void StripePrepare(void* p) {
    auto* b = static_cast<StripeBlock*>(p);
    auto* d = static_cast<StripeDerived*>(b->derived);
    if (!d) return;
    LwPrepareStripe(&d->g, b->size, b->width, b->fuzz, b->angle);
    d->width = b->width;
    d->fuzz = b->fuzz;
    d->stripe = b->stripe;
    d->background = b->background;
}
// Mixes the two levels by the stripe weight and scales the result to a tenth. With the defaults,
// weight 1 gives 0.1 x 0.5 = 0.05, weight 0.5 gives 0.025 and weight 0 gives 0.
float StripeHeight(double u, double v, const void* p) {
    auto* d = static_cast<const StripeDerived*>(p);
    float m =
        LwStripeWeight(&d->g, d->width, d->fuzz, static_cast<float>(u), static_cast<float>(v));
    return 0.1f * (d->background + (d->stripe - d->background) * m);
}
void StripeEvaluate(void* p) {
    // The factor is 1 because size already went into the geometry, so s and t are used unscaled.
    Emboss(StripeHeight, static_cast<StripeBlock*>(p)->derived, 1.0f);
}

// ---- wrapped grid ----
struct GridDerived {
    LwGridGeometry g;
    float grid;
    float background;
};
struct GridBlock {
    int32_t prepared;
    float scale;
    float width;
    float height;
    float grid_size;
    float grid;
    float background;
    void* derived;
};
constexpr GridBlock kGridDefaults = {0, 1.0f, 0.8f, 0.8f, 0.2f, 0.5f, 0.0f, nullptr};
constexpr LwUnitParameter kGridParams[] = {
    PARAM(GridBlock, scale, kLiParamReal, "scale"),
    PARAM(GridBlock, width, kLiParamReal, "width"),
    PARAM(GridBlock, height, kLiParamReal, "height"),
    PARAM(GridBlock, grid_size, kLiParamReal, "grid size"),
    PARAM(GridBlock, grid, kLiParamReal, "grid colour"),
    PARAM(GridBlock, background, kLiParamReal, "background colour"),
};
LW_DEFINE_UNIT(Grid, GridBlock, kGridDefaults, kGridParams)
LW_DERIVED_HOOKS(Grid, GridBlock, GridDerived)

void GridPrepare(void* p) {
    auto* b = static_cast<GridBlock*>(p);
    auto* d = static_cast<GridDerived*>(b->derived);
    if (!d) return;
    LwPrepareGrid(&d->g, b->scale, b->width, b->height, b->grid_size);
    d->grid = b->grid;
    d->background = b->background;
}
float GridHeight(double u, double v, const void* p) {
    auto* d = static_cast<const GridDerived*>(p);
    float m = LwGridWeight(&d->g, static_cast<float>(u), static_cast<float>(v));
    // The factor 0.1 applies to the step between the levels, not to the grid level itself. With
    // the defaults the height runs from 0.5 at weight 0 to 0.45 at weight 1. The step of 0.05 is
    // as large as the stripe's, and the constant part drops out when heights are subtracted.
    return d->grid + 0.1f * m * (d->background - d->grid);
}
void GridEvaluate(void* p) {
    Emboss(GridHeight, static_cast<GridBlock*>(p)->derived, 1.0f);
}

// ---- wrapped checker ----
struct CheckerDerived {
    float frequency;
    float odd;
    float even;
};
struct CheckerBlock {
    int32_t prepared;
    float size;
    float odd;
    float even;
    void* derived;
};
constexpr CheckerBlock kCheckerDefaults = {0, 1.0f, 0.5f, 0.0f, nullptr};
constexpr LwUnitParameter kCheckerParams[] = {
    PARAM(CheckerBlock, size, kLiParamReal, "size"),
    PARAM(CheckerBlock, odd, kLiParamReal, "odd colour"),
    PARAM(CheckerBlock, even, kLiParamReal, "even colour"),
};
LW_DEFINE_UNIT(Checker, CheckerBlock, kCheckerDefaults, kCheckerParams)
LW_DERIVED_HOOKS(Checker, CheckerBlock, CheckerDerived)

void CheckerPrepare(void* p) {
    auto* b = static_cast<CheckerBlock*>(p);
    auto* d = static_cast<CheckerDerived*>(b->derived);
    if (!d) return;
    // The size is replaced by its reciprocal here, so CheckerHeight never sees the size itself and
    // a new size needs another prepare.
    d->frequency = LwSafeReciprocal(b->size, 1.0f, 10000.0f);
    d->odd = b->odd;
    d->even = b->even;
}
float CheckerHeight(double u, double v, const void* p) {
    auto* d = static_cast<const CheckerDerived*>(p);
    float w = LwCheckerWeight(d->frequency, static_cast<float>(u), static_cast<float>(v));
    // Weight 0 gives the odd level and weight 1 the even one: 0.05 and 0 with the defaults.
    return 0.1f * (d->odd + (d->even - d->odd) * w);
}
void CheckerEvaluate(void* p) {
    Emboss(CheckerHeight, static_cast<CheckerBlock*>(p)->derived, 1.0f);
}

// ---- wrapped polka and solid polka (one block layout, tables of their own) ----
struct PolkaDerived {
    LwPolkaGeometry g;
    float spot;
    float background;
};
struct PolkaBlock {
    int32_t prepared;
    float scale;
    float separation;
    float radius;
    float softness;
    float background;
    float spot;
    void* derived;
};
constexpr PolkaBlock kPolkaDefaults = {0, 1.0f, 1.0f, 0.4f, 0.1f, 0.0f, 0.5f, nullptr};
constexpr LwUnitParameter kPolkaParams[] = {
    PARAM(PolkaBlock, scale, kLiParamReal, "scale"),
    PARAM(PolkaBlock, separation, kLiParamReal, "separation"),
    PARAM(PolkaBlock, radius, kLiParamReal, "radius"),
    PARAM(PolkaBlock, softness, kLiParamReal, "edge softness"),
    PARAM(PolkaBlock, background, kLiParamReal, "background colour"),
    PARAM(PolkaBlock, spot, kLiParamReal, "spot colour"),
};
LW_DEFINE_UNIT(Polka, PolkaBlock, kPolkaDefaults, kPolkaParams)
LW_DEFINE_UNIT(SolidPolka, PolkaBlock, kPolkaDefaults, kPolkaParams)
LW_DERIVED_HOOKS(Polka, PolkaBlock, PolkaDerived)

void PolkaPrepare(void* p) {
    auto* b = static_cast<PolkaBlock*>(p);
    auto* d = static_cast<PolkaDerived*>(b->derived);
    if (!d) return;
    LwPreparePolka(&d->g, b->scale, b->separation, b->radius, b->softness);
    d->spot = b->spot;
    d->background = b->background;
}
// A cell of 0 has no dots: one height everywhere.
float PolkaHeight(double u, double v, const void* p) {
    auto* d = static_cast<const PolkaDerived*>(p);
    float c = LwPolkaWeight(&d->g, static_cast<float>(u), static_cast<float>(v));
    // The minus sign turns the relief over. With the defaults weight 0 gives 0 and weight 1 gives
    // -0.05, so the places of low weight stand higher than those of high weight.
    return -0.1f * (d->background + (d->spot - d->background) * c);
}
void PolkaEvaluate(void* p) {
    Emboss(PolkaHeight, static_cast<PolkaBlock*>(p)->derived, 1.0f);
}
// Unlike the wrapped dots the solid balls sink; a cell of 0 has none.
float SolidPolkaHeight(const float q[3], const void* p) {
    auto* d = static_cast<const PolkaDerived*>(p);
    float c = LwSolidPolkaWeight(&d->g, q);
    return 0.1f * (d->background + (d->spot - d->background) * c);
}
void SolidPolkaEvaluate(void* p) {
    void* d = static_cast<PolkaBlock*>(p)->derived;
    float q[3];
    // The point is passed on with a factor of 1, since the polka scale is already part of the
    // geometry made by PolkaPrepare.
    LwFramePoint(gShadingSample.P, 1.0f, q);
    // The final 1 asks for face forwarding, so the bent normal stays on the same side as the one
    // it replaces. A null block passes a null height, and only the layers act.
    LwSolidDisplacement(d ? SolidPolkaHeight : nullptr, d, q, 1);
}

// ---- wrapped brick ----
struct BrickDerived {
    LwBrickGeometry g;
    float brick;
    float mortar;
};
struct BrickBlock {
    int32_t prepared;
    float scale;
    float brick_width;
    float brick_height;
    float mortar_size;
    float brick;
    float mortar;
    void* derived;
};
constexpr BrickBlock kBrickDefaults = {0, 1.0f, 0.9f, 0.4f, 0.1f, 0.2f, 0.0f, nullptr};
constexpr LwUnitParameter kBrickParams[] = {
    PARAM(BrickBlock, scale, kLiParamReal, "scale"),
    PARAM(BrickBlock, brick_width, kLiParamReal, "brick width"),
    PARAM(BrickBlock, brick_height, kLiParamReal, "brick height"),
    PARAM(BrickBlock, mortar_size, kLiParamReal, "mortar size"),
    PARAM(BrickBlock, brick, kLiParamReal, "brick colour"),
    PARAM(BrickBlock, mortar, kLiParamReal, "mortar colour"),
};
LW_DEFINE_UNIT(Brick, BrickBlock, kBrickDefaults, kBrickParams)
LW_DERIVED_HOOKS(Brick, BrickBlock, BrickDerived)

void BrickPrepare(void* p) {
    auto* b = static_cast<BrickBlock*>(p);
    auto* d = static_cast<BrickDerived*>(b->derived);
    if (!d) return;
    LwPrepareBrick(&d->g, b->scale, b->brick_width, b->brick_height, b->mortar_size);
    d->brick = b->brick;
    d->mortar = b->mortar;
}
float BrickHeight(double u, double v, const void* p) {
    auto* d = static_cast<const BrickDerived*>(p);
    float m = LwBrickWeight(&d->g, static_cast<float>(u), static_cast<float>(v));
    // As in the grid, only the step is scaled by 0.1 and the first level is used whole. The
    // default levels of 0.2 and 0 give 0.02 on full brick and 0 in the mortar.
    return d->mortar + 0.1f * m * (d->brick - d->mortar);
}
void BrickEvaluate(void* p) {
    Emboss(BrickHeight, static_cast<BrickBlock*>(p)->derived, 1.0f);
}

// ---- wrapped textured brick ----
struct TexturedBrickDerived {
    LwTexturedBrickGeometry g;
    float brick1;
    float brick2;
    float mortar;
};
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
    void* derived;
};
constexpr TexturedBrickBlock kTexturedBrickDefaults = {0,    1.0f, 0.9f, 0.4f, 0.1f,   0.2f,
                                                       0.3f, 0.0f, 1.0f, 1.0f, nullptr};
constexpr LwUnitParameter kTexturedBrickParams[] = {
    PARAM(TexturedBrickBlock, scale, kLiParamReal, "scale"),
    PARAM(TexturedBrickBlock, brick_width, kLiParamReal, "brick width"),
    PARAM(TexturedBrickBlock, brick_height, kLiParamReal, "brick height"),
    PARAM(TexturedBrickBlock, mortar_size, kLiParamReal, "mortar size"),
    PARAM(TexturedBrickBlock, brick1, kLiParamReal, "brick colour 1"),
    PARAM(TexturedBrickBlock, brick2, kLiParamReal, "brick colour 2"),
    PARAM(TexturedBrickBlock, mortar, kLiParamReal, "mortar colour"),
    PARAM(TexturedBrickBlock, rough_scale, kLiParamReal, "rough scale"),
    PARAM(TexturedBrickBlock, rough_amplitude, kLiParamReal, "rough amplitude"),
};
LW_DEFINE_UNIT(TexturedBrick, TexturedBrickBlock, kTexturedBrickDefaults, kTexturedBrickParams)

LwSharedTable gBrickTable = {nullptr, kLwBrickTableSize, 0};

// Written out instead of using the common hooks, because this unit needs the shared random table
// as well as its own derived block. Each attach takes the table once and the matching detach
// releases it once; an unpaired call would upset the sharing between units.
void TexturedBrickAttach(void* p) {
    LwAttachDerived(&static_cast<TexturedBrickBlock*>(p)->derived, sizeof(TexturedBrickDerived));
    LwTakeSharedTable(&gBrickTable);
}
void TexturedBrickDetach(void* p) {
    // Undoes the steps of attach in reverse order.
    LwReleaseSharedTable(&gBrickTable);
    LwDetachDerived(&static_cast<TexturedBrickBlock*>(p)->derived);
}
void TexturedBrickPrepare(void* p) {
    auto* b = static_cast<TexturedBrickBlock*>(p);
    auto* d = static_cast<TexturedBrickDerived*>(b->derived);
    if (!d) return;
    LwPrepareTexturedBrick(&d->g, b->scale, b->brick_width, b->brick_height, b->mortar_size,
                           b->rough_scale, b->rough_amplitude, 10000.0f);
    d->brick1 = b->brick1;
    d->brick2 = b->brick2;
    d->mortar = b->mortar;
}
float TexturedBrickHeight(double u, double v, const void* p) {
    auto* d = static_cast<const TexturedBrickDerived*>(p);
    LwBrickCell cell;
    // The scaling to brick cells is done by the caller of LwTexturedBrickCell, as in the colour
    // version of this pattern.
    LwTexturedBrickCell(&d->g, static_cast<float>(u) * d->g.inverse_width,
                        static_cast<float>(v) * d->g.half_inverse_height, &cell);
    // Pure mortar needs no brick tone, so the random table is not consulted.
    if (cell.weight == 0.0f) return 0.1f * d->mortar;
    float tone = LwTexturedBrickTone(&cell, gBrickTable.values);
    // Tone 1 selects the first brick level and tone 0 the second. With the defaults a tone of 0.5
    // gives 0.25.
    float brick = d->brick2 + (d->brick1 - d->brick2) * tone;
    // Only the brick's edge, where the weight lies between the ends, is blended towards the
    // mortar. A brick level of 0.25 at weight 0.5 over mortar 0 becomes 0.125, and the returned
    // height 0.0125.
    if (cell.weight != 1.0f) brick = d->mortar + cell.weight * (brick - d->mortar);
    return 0.1f * brick;
}
void TexturedBrickEvaluate(void* p) {
    Emboss(TexturedBrickHeight, static_cast<TexturedBrickBlock*>(p)->derived, 1.0f);
}

// ---- wrapped tread plate ----
struct TreadDerived {
    float c0;  // where the bar's round end begins
    float c1;  // crown radius
    // Half the width of the bar, outside which the plate is flat. Crown and fillet share it: c1 +
    // c4 = r.
    float r;
    float r2;
    float c4;  // fillet radius
    float c4_squared;
    float amplitude;
    float c1_squared;
};
struct TreadBlock {
    int32_t prepared;
    float scale;
    float radius;
    float amplitude;
    float blend;
    // The factor from s and t to pattern units. It has no table row, and TreadPrepare sets it even
    // when there is no derived block.
    float k;
    void* derived;
};
constexpr TreadBlock kTreadDefaults = {0, 1.0f, 0.4f, 1.0f, 0.2f, 0.0f, nullptr};
constexpr LwUnitParameter kTreadParams[] = {
    PARAM(TreadBlock, scale, kLiParamReal, "scale"),
    PARAM(TreadBlock, radius, kLiParamReal, "radius"),
    PARAM(TreadBlock, amplitude, kLiParamReal, "amplitude"),
    PARAM(TreadBlock, blend, kLiParamReal, "blend"),
};
LW_DEFINE_UNIT(Tread, TreadBlock, kTreadDefaults, kTreadParams)
LW_DERIVED_HOOKS(Tread, TreadBlock, TreadDerived)

inline float UnitClamp(float x) {
    return x > 1.0f ? 1.0f : (x < 0.0f ? 0.0f : x);
}

void TreadPrepare(void* p) {
    auto* b = static_cast<TreadBlock*>(p);
    // The pattern repeats every 4 units, being a tile of 4 x 4 cells. The factor 4 makes one whole
    // tile span one scale length, so with a scale of 1 an s from 0 to 1 runs through all four
    // cells.
    b->k = 4.0f * LwSafeReciprocal(b->scale, 1.0f, 10000.0f);
    auto* d = static_cast<TreadDerived*>(b->derived);
    if (!d) return;
    // Both values are limited to 0 .. 1 so that the bar fits its cell and neither partial radius
    // turns negative. The defaults 0.4 and 0.2 give c0 = 0.6, c1 = 0.32 and c4 = 0.08.
    float r = UnitClamp(b->radius);
    float blend = UnitClamp(b->blend);
    d->c0 = 1.0f - r;
    d->c1 = (1.0f - blend) * r;
    d->r = r;
    d->r2 = r * r;
    d->c4 = blend * r;
    d->c4_squared = d->c4 * d->c4;
    d->amplitude = b->amplitude;
    d->c1_squared = d->c1 * d->c1;
}

// One bar along y = 0 from x = 0 to c0 with a round end about (c0, 0): a
// crown of radius c1 raised by c4 running into a fillet of radius c4.
float TreadElement(const TreadDerived* d, float x, float y) {
    if (y >= d->r) return 0.0f;
    if (x < d->c0) {
        // The crown is a circular arc across the bar. At y = 0 the default height is 0.32 + 0.08 =
        // 0.4, and at y = c1 it has dropped to c4 = 0.08.
        if (y < d->c1) return (std::sqrt(d->c1_squared - y * y) + d->c4) * d->amplitude;
        float e = d->r - y;
        // The fillet takes over at that same height: at y = c1, e equals c4 and the root is 0,
        // leaving c4. At y = r, e is 0 and the height is 0, so the surface meets the plate without
        // a step.
        return (d->c4 - std::sqrt(d->c4_squared - e * e)) * d->amplitude;
    }
    // Past c0 the same profile is used, with the distance from (c0, 0) in place of y. Squared
    // distances settle the region first, and a root is taken only where it is needed.
    float e2 = (x - d->c0) * (x - d->c0) + y * y;
    if (e2 > d->r2) return 0.0f;
    if (e2 < d->c1_squared) return (std::sqrt(d->c1_squared - e2) + d->c4) * d->amplitude;
    float e = d->r - std::sqrt(e2);
    return (d->c4 - std::sqrt(d->c4_squared - e * e)) * d->amplitude;
}

float TreadHeight(double u, double v, const void* p) {
    auto* d = static_cast<const TreadDerived*>(p);
    float big_u = Fold(static_cast<float>(u), 4.0f);
    float big_v = Fold(static_cast<float>(v), 4.0f);
    // Nothing may reach the integer conversion below unless it is finite, because converting NaN
    // to int is undefined.
    if (!std::isfinite(big_u) || !std::isfinite(big_v)) return 0.0f;
    float fu = 0.0f, fv = 0.0f;
    // Fold can return exactly 4: for u = -4 fmod gives -0, and 4 is added. That is the start of
    // the next tile, so it is treated as 0 with no fraction; otherwise the cell number could leave
    // 0 .. 15.
    if (big_u >= 4.0f)
        big_u = 0.0f;
    else
        fu = std::fmod(big_u, 1.0f);
    if (big_v >= 4.0f)
        big_v = 0.0f;
    else
        fv = std::fmod(big_v, 1.0f);
    int cell = 4 * static_cast<int>(big_u) + static_cast<int>(big_v);  // both in 0 .. 4
    // The bars of the 4 x 4 tile turn by quarter turns from cell to cell.
    switch (cell) {
        // Each case serves two cells lying two columns and two rows apart, which hold the same
        // part of a bar. Cells 0, 3, 12 and 15 meet at the corner of the tile and make up one
        // whole bar along u. For example u = 2.3 and v = 1.8 fall in cell 9, which asks for x =
        // 0.3 and y = 0.2: a default height of about 0.33.
        case 0:
        case 10:
            return TreadElement(d, fu, fv);
        case 1:
        case 11:
            return TreadElement(d, 1.0f - fv, fu);
        case 2:
        case 8:
            return TreadElement(d, fv, fu);
        case 3:
        case 9:
            return TreadElement(d, fu, 1.0f - fv);
        case 4:
        case 14:
            return TreadElement(d, fv, 1.0f - fu);
        case 5:
        case 15:
            return TreadElement(d, 1.0f - fu, 1.0f - fv);
        case 6:
        case 12:
            return TreadElement(d, 1.0f - fu, fv);
        // Takes the two cells that remain, 7 and 13.
        default:
            return TreadElement(d, 1.0f - fv, 1.0f - fu);
    }
}
void TreadEvaluate(void* p) {
    auto* b = static_cast<TreadBlock*>(p);
    Emboss(TreadHeight, b->derived, b->k);
}

// ---- wrapped knurl ----
struct KnurlDerived {
    // Where the smaller distance from the cell's centre exceeds q times the larger, KnurlHeight
    // rounds the ridge. A q of 1 leaves the ridges sharp.
    float q;
    float c1;
    float c2;
    float half_amplitude;
};
struct KnurlBlock {
    int32_t prepared;
    float scale;
    float blend;
    float amplitude;
    float k;
    void* derived;
};
constexpr KnurlBlock kKnurlDefaults = {0, 1.0f, 0.1f, 1.0f, 0.0f, nullptr};
constexpr LwUnitParameter kKnurlParams[] = {
    PARAM(KnurlBlock, scale, kLiParamReal, "scale"),
    PARAM(KnurlBlock, blend, kLiParamReal, "blend"),
    PARAM(KnurlBlock, amplitude, kLiParamReal, "amplitude"),
};
LW_DEFINE_UNIT(Knurl, KnurlBlock, kKnurlDefaults, kKnurlParams)
LW_DERIVED_HOOKS(Knurl, KnurlBlock, KnurlDerived)

void KnurlPrepare(void* p) {
    auto* b = static_cast<KnurlBlock*>(p);
    // One knurl fills one unit, so unlike the tread plate no factor for the tile is needed.
    b->k = LwSafeReciprocal(b->scale, 1.0f, 10000.0f);
    auto* d = static_cast<KnurlDerived*>(b->derived);
    if (!d) return;
    // Blend is limited through q: below 0 it acts as 0, and above 0.999 q stays at 0.001, so that
    // 1 / q below remains finite.
    float q = 1.0f - b->blend;
    if (b->blend < 0.0f) q = 1.0f;
    if (b->blend > 0.999f) q = 0.001f;
    d->q = q;
    // The default blend of 0.1 gives q = 0.9, c1 of about 0.0786 and c2 of about 0.9938.
    d->c1 = (1.0f / q - 1.0f) * kRootHalf;
    d->c2 = 1.0f - d->c1 * d->c1;
    d->half_amplitude = 0.5f * b->amplitude;
}
float KnurlHeight(double u, double v, const void* p) {
    auto* d = static_cast<const KnurlDerived*>(p);
    // a and b are the distances from the cell's centre along each axis. Doubled, the larger one is
    // 0 at the centre and 1 on the cell's edge, so its contours are squares and the cell becomes a
    // four-sided point.
    float a = std::fabs(LwWrap(static_cast<float>(u)) - 0.5f);
    float b = std::fabs(LwWrap(static_cast<float>(v)) - 0.5f);
    float big = 2.0f * (a > b ? a : b);
    float small = 2.0f * (a > b ? b : a);
    float x = big;
    if (d->q * big < small) {
        // Near a diagonal ridge: the rounded crest.
        float s = small + big;
        // At the limit small = q x big this formula gives x = big again, so the rounded crest
        // joins the sides without a step. On the diagonal it exceeds big: with the default blend
        // 0.5 becomes about 0.515, which lowers the crest.
        x = kRootHalf * (d->c1 + kRootHalf) *
            (s - std::sqrt(s * s - 2.0f * d->c2 * (small * small + big * big))) / d->c2;
        // On the diagonal near the cell's edge x can pass 1, about 1.03 at the corner by default.
        // The square in the return would then rise again, so x stops at 1, where the height is 0.
        if (x > 1.0f) x = 1.0f;
    }
    // The height falls with the square of the distance: half the amplitude at the centre, 0 on the
    // edge.
    return d->half_amplitude * (1.0f - x) * (1.0f - x);
}
void KnurlEvaluate(void* p) {
    auto* b = static_cast<KnurlBlock*>(p);
    Emboss(KnurlHeight, b->derived, b->k);
}

// ---- wrapped dimple ----
struct DimpleDerived {
    float period;
    float half;
    float depth;  // D: how far the cap's centre lies below its rim
    float r2;
    float c4;  // the cap ends at this squared distance
    float c5;  // the fillet's centre distance
    float c6;  // the fillet ends at this squared distance
    // The fillet's radius, the remaining cap height r - depth times blend.
    float f;
    float f2;
    int32_t negative;
};
struct DimpleBlock {
    int32_t prepared;
    float scale;
    float separation;
    float radius;
    float centre_depth;
    float blend;
    float k;
    void* derived;
};
constexpr DimpleBlock kDimpleDefaults = {0, 1.0f, 1.0f, 0.5f, 0.25f, 0.1f, 0.0f, nullptr};
constexpr LwUnitParameter kDimpleParams[] = {
    PARAM(DimpleBlock, scale, kLiParamReal, "scale"),
    PARAM(DimpleBlock, separation, kLiParamReal, "separation"),
    PARAM(DimpleBlock, radius, kLiParamReal, "radius"),
    PARAM(DimpleBlock, centre_depth, kLiParamReal, "centre depth"),
    PARAM(DimpleBlock, blend, kLiParamReal, "blend"),
};
LW_DEFINE_UNIT(Dimple, DimpleBlock, kDimpleDefaults, kDimpleParams)
LW_DERIVED_HOOKS(Dimple, DimpleBlock, DimpleDerived)

void DimplePrepare(void* p) {
    auto* b = static_cast<DimpleBlock*>(p);
    b->k = LwSafeReciprocal(b->scale, 1.0f, 10000.0f);
    // The absolute value is written back to the block, so the stored parameter itself is no longer
    // negative after a prepare.
    b->radius = std::fabs(b->radius);
    auto* d = static_cast<DimpleDerived*>(b->derived);
    if (!d) return;
    const float r = b->radius;
    const float depth = std::fabs(b->centre_depth);
    d->period = b->separation;
    d->half = 0.5f * b->separation;
    // The depth may not exceed the radius, so the cap's height r - depth, and the fillet radius
    // made from it, cannot be negative.
    d->depth = r < depth ? r : depth;
    d->r2 = r * r;
    d->f = (r - d->depth) * std::fabs(b->blend);
    float o = r + d->f;
    // o divides below. A radius of 0 also gives a fillet of 0, hence o = 0, which is replaced by
    // 1; the negated test catches NaN too.
    if (!(o > 0.0f)) o = 1.0f;
    float w = d->f + d->depth;
    float kx = r * w / o;
    // Finds where cap and fillet touch. The defaults give f = 0.025, o = 0.525 and w = 0.275, so
    // c4 is about 0.181 and c6 is 0.2: the cap ends at distance 0.426 and the fillet at 0.447.
    d->c4 = d->r2 - kx * kx;
    d->c6 = o * o - w * w;
    d->c5 = std::sqrt(d->c6);
    d->f2 = d->f * d->f;
    d->negative = b->centre_depth < 0.0f;
}
float DimpleHeight(double u, double v, const void* p) {
    auto* d = static_cast<const DimpleDerived*>(p);
    // Measures from the middle of the cell. With a separation of 0 both distances are NaN, both
    // tests below fail, and the fillet branch returns NaN.
    float dx = d->half - Fold(static_cast<float>(u), d->period);
    float dy = d->half - Fold(static_cast<float>(v), d->period);
    float e2 = dx * dx + dy * dy;
    float h;
    if (e2 > d->c6) {
        h = 0.0f;
    } else if (e2 < d->c4) {
        // The height at the centre is r - depth, 0.25 with the defaults. At the rim of the cap it
        // is about 0.012, which the fillet formula gives at that point as well.
        h = std::sqrt(d->r2 - e2) - d->depth;
    } else {
        float e = d->c5 - std::sqrt(e2);
        h = d->f - std::sqrt(d->f2 - e * e);
    }
    // The sign of the centre depth decides only the direction: zero or more raises the shape and a
    // negative value sinks it.
    return d->negative ? -h : h;
}
void DimpleEvaluate(void* p) {
    auto* b = static_cast<DimpleBlock*>(p);
    Emboss(DimpleHeight, b->derived, b->k);
}

// ---- wrapped rough ----
LW_DEFINE_UNIT(Rough, LwRoughBlock, kLwRoughDefaults, kLwRoughParams)
LW_DERIVED_HOOKS(Rough, LwRoughBlock, LwRoughDerived)

void RoughPrepare(void* p) {
    auto* b = static_cast<LwRoughBlock*>(p);
    // The frequency is stored in the block, where RoughEvaluate picks it up as the factor for s
    // and t.
    LwPrepareRough(b, 0.5f * LwSafeReciprocal(b->scale, 10.0f, 100000.0f));
}
float RoughHeight(double u, double v, const void* p) {
    auto* d = static_cast<const LwRoughDerived*>(p);
    float sum = 0.0f;
    // Each octave doubles the frequency and halves the weight, so three octaves have the weights
    // 1, 0.5 and 0.25. The absolute value folds the noise about 0.5 and leaves creases there. With
    // no octaves the sum, and so the height, is 0.
    for (int i = 0; i < d->octaves; i++) {
        double f = std::ldexp(1.0, i);
        sum += std::fabs(0.5f - LwNoise2(f * u, f * v)) * static_cast<float>(std::ldexp(1.0, -i));
    }
    return LwSharpen(d->amplitude * sum, sum, d->sharpness);
}
void RoughEvaluate(void* p) {
    auto* b = static_cast<LwRoughBlock*>(p);
    Emboss(RoughHeight, b->derived, b->frequency);
}

// ---- wrapped bump map ----
struct BumpMapDerived {
    float amplitude;  // 0.1 x "amplitude"
    int32_t texture;
    int32_t width;
    int32_t height;
    float step_s;
    float step_t;
    int32_t flags;
    LwImageRepeat range;
    LiTexture* image;  // the texture's object, looked up at each evaluate
};
struct BumpMapBlock {
    int32_t prepared;
    int32_t texture;  // a handle id
    int32_t width;
    int32_t height;
    float scale;
    float amplitude;
    int32_t flags;
    int32_t repeat_s;
    int32_t repeat_t;
    float k;
    void* derived;
};
constexpr BumpMapBlock kBumpMapDefaults = {0, 0, 0, 0, 1.0f, 0.1f, 14, 1, 1, 0.0f, nullptr};
constexpr LwUnitParameter kBumpMapParams[] = {
    PARAM(BumpMapBlock, texture, kLiParamInteger, "texture"),
    PARAM(BumpMapBlock, width, kLiParamInteger, "width"),
    PARAM(BumpMapBlock, height, kLiParamInteger, "height"),
    PARAM(BumpMapBlock, scale, kLiParamReal, "scale"),
    PARAM(BumpMapBlock, amplitude, kLiParamReal, "amplitude"),
    PARAM(BumpMapBlock, flags, kLiParamInteger, "flags"),
    PARAM(BumpMapBlock, repeat_s, kLiParamInteger, "repeat s"),
    PARAM(BumpMapBlock, repeat_t, kLiParamInteger, "repeat t"),
};
LW_DEFINE_UNIT(BumpMap, BumpMapBlock, kBumpMapDefaults, kBumpMapParams)
LW_DERIVED_HOOKS(BumpMap, BumpMapBlock, BumpMapDerived)

int16_t gBumpMapCalls = 0;

void BumpMapPrepare(void* p) {
    auto* b = static_cast<BumpMapBlock*>(p);
    // A scale below 0.0001, negative ones and NaN included, acts as 1. A scale of 0.5 gives k = 2.
    b->k = b->scale >= 0.0001f ? 1.0f / b->scale : 1.0f;
    auto* d = static_cast<BumpMapDerived*>(b->derived);
    if (!d) return;
    d->amplitude = 0.1f * b->amplitude;
    d->texture = b->texture;
    d->width = b->width;
    d->height = b->height;
    // One texel in texture coordinates: a width of 256 gives 1 / 256 = 0.00390625. A size of 0 or
    // less leaves the step at 0, and BumpMapEvaluate then treats the map as flat.
    d->step_s = b->width > 0 ? 1.0f / static_cast<float>(b->width) : 0.0f;
    d->step_t = b->height > 0 ? 1.0f / static_cast<float>(b->height) : 0.0f;
    d->flags = b->flags;
    LwPrepareImageRepeat(&d->range, b->flags, b->repeat_s, b->repeat_t);
}

// -1 inside [low, high], 0 flat outside, 1 clamped outside.
int BumpRange(double q, int32_t low, int32_t high, int32_t flags) {
    // Both limits belong to the inside, so q equal to high is still looked up in the normal way. A
    // NaN compares false and counts as inside too.
    if (!(q > high || q < low)) return -1;
    return (flags & kLwImageOutsideFlat) ? 0 : 1;
}

// The image's first channel near the sample's own s and t: there on the
// first call of a normal, one texel on in s on the second, one texel up in
// t on the third; (u, v) only decide the repeat limits.
float BumpMapHeight(double u, double v, const void* p) {
    auto* d = static_cast<const BumpMapDerived*>(p);
    // Taken before the counter moves on, so the shifts below belong to this call.
    const int call = gBumpMapCalls;
    bool clamped = false;
    if (!(d->flags & kLwImageUnlimitedS)) {
        int answer = BumpRange(u, d->range.s_low, d->range.s_high, d->flags);
        if (answer == 0) return 0.0f;
        clamped = answer == 1;
    }
    if (!(d->flags & kLwImageUnlimitedT)) {
        int answer = BumpRange(v, d->range.t_low, d->range.t_high, d->flags);
        if (answer == 0) return 0.0f;
        // Being clamped in either direction is enough, so an earlier answer from s must be kept.
        clamped = clamped || answer == 1;
    }
    LiShadingSample& s = gShadingSample;
    // The lookups take their coordinates from the global sample, which is shifted for the call and
    // has to be put back afterwards, since the caller and the later heights read the same s and t.
    const float keep_s = s.s, keep_t = s.t;
    if (call == 1) s.s += d->step_s;
    if (call == 2) s.t -= d->step_t;
    // Only a lookup counts: a flat call leaves the next one at the sample.
    gBumpMapCalls++;
    float value = 0.0f;
    // Outside a clamped limit the lookup is a plain one at the point, even when point sampling was
    // not asked for.
    if ((d->flags & kLwImagePointSampling) || clamped) {
        LwTextureSample(&value, 1, d->image);
    } else {
        LwSampleFootprint(&value, 1, d->image, s.Ng);
    }
    s.s = keep_s;
    s.t = keep_t;
    return d->amplitude * value;
}
// A map without an image, or without a size to step by, is flat.
void BumpMapEvaluate(void* p) {
    auto* b = static_cast<BumpMapBlock*>(p);
    auto* d = static_cast<BumpMapDerived*>(b->derived);
    if (d) d->image = static_cast<LiTexture*>(LwHandleTarget(d->texture));
    // The frame still runs with no height, so the layers get their blend even though the map adds
    // nothing.
    if (!d || !d->image || d->width <= 0 || d->height <= 0) {
        LwWrappedDisplacement(nullptr, nullptr, 1.0f);
        return;
    }
    // Must come before the frame asks for its heights; a count left from the last evaluation would
    // shift the wrong lookups.
    gBumpMapCalls = 0;
    LwWrappedDisplacement(BumpMapHeight, d, b->k);
}

#undef PARAM

}  // namespace

void LwWrappedDisplacement(LwWrappedHeight height, const void* derived, float k) {
    Layers layers;
    // Covered samples end here, before a height is computed.
    if (BeginLayers(&layers)) return;
    LiShadingSample& s = gShadingSample;
    if (height) {
        float saved[3];
        LwCopy3(saved, s.N);
        // The bump counts as a difference from the flat mapping's normal.
        if (LwBumpNormalST(s.N, k * s.s, k * s.t, height, derived)) {
            const float* flat = gTextureFrame.normal;
            const float n[3] = {s.N[0] - flat[0] + saved[0], s.N[1] - flat[1] + saved[1],
                                s.N[2] - flat[2] + saved[2]};
            // The old N is put back first, because SetNormal writes nothing when n has no usable
            // length. The sample then keeps its original normal instead of the raw bump result.
            LwCopy3(s.N, saved);
            SetNormal(n);
        }
    }
    FinishLayers(&layers);
}

void LwSolidDisplacement(LwSolidHeight height, const void* derived, const float q[3],
                         int face_forward) {
    Layers layers;
    if (BeginLayers(&layers)) return;
    LiShadingSample& s = gShadingSample;
    if (height) {
        float saved[3];
        LwCopy3(saved, s.N);
        // The bent normal is used directly here, with no flat normal to subtract. On request it is
        // turned round when it points away from the old normal or lies at a right angle to it.
        if (LwBumpNormalSolid(s.N, q, height, derived) && face_forward &&
            LwDot3(s.N, saved) <= 0.0f)
            for (float& c : s.N) c = -c;
    }
    FinishLayers(&layers);
}

// The caller chooses the frequency, and it is stored even when there is no derived block to fill.
void LwPrepareRough(LwRoughBlock* b, float frequency) {
    b->frequency = frequency;
    auto* d = static_cast<LwRoughDerived*>(b->derived);
    if (!d) return;
    // The limit of 10 bounds the noise calls per height. There is no lower limit, but a detail of
    // 0 or less just gives RoughHeight no octaves to add.
    d->octaves = b->detail > 10 ? 10 : b->detail;
    d->sharpness = b->sharpness;
    d->amplitude = 5.0f * b->amplitude;
}

// On failure the slot is left null and the error reported, with no result returned. Prepare and
// evaluate therefore have to test the pointer themselves.
void LwAttachDerived(void** slot, long bytes) {
    *slot = LwAllocateRenderMemory(bytes);
    if (!*slot) LwReport(kLwMsgMemory, kLwError, "Cannot allocate shader tables");
}

// Clearing the slot keeps a later prepare or evaluate from using freed memory: they see null and
// skip the relief.
void LwDetachDerived(void** slot) {
    LwFreeRenderMemory(*slot);
    *slot = nullptr;
}

float LwSharpen(float h, float sum, int sharpness) {
    // Product by product as far as any sensible sharpness goes; beyond that
    // by squaring, so that a huge count costs no more than a few steps.
    int i = 1;
    // In all, h is multiplied by sum sharpness - 1 times, and a sharpness of 1 or less returns it
    // unchanged. For 100 the loop does 64 products and ends with i = 65, and LwPower adds the
    // other 35.
    for (; i < sharpness && i <= 64; i++) h *= sum;
    if (i < sharpness) h *= LwPower(sum, sharpness - i);
    return h;
}

// Counts the lookups of the latest evaluation that reached its heights. A map treated as flat
// returns before the reset, so the older count stays.
int LwBumpMapCallCount() {
    return gBumpMapCalls;
}

#define DISPLACEMENT_UNIT(...) LW_REGISTER_UNIT(LiRegisterDisplacementShader, __VA_ARGS__)

// Pastes the prefix onto the four hook names, so a wrapped unit must name its functions exactly
// that way. The noise argument is 1 for the rough and the textured brick units and 0 for the other
// patterns.
#define WRAPPED_UNIT(prefix, noise)                                                             \
    DISPLACEMENT_UNIT(kWrappedNeeds, prefix, prefix##Evaluate, prefix##Prepare, prefix##Attach, \
                      prefix##Detach, noise)

int LwRegisterDisplacementNoBumps(const char* name) {
    DISPLACEMENT_UNIT(kNoBumpsNeeds, LwEmptyUnit, NoBumpsEvaluate, nullptr, nullptr, nullptr, 0);
}
int LwRegisterDisplacementWrappedBumpMap(const char* name) {
    // Spelled out because the bump map has a needs list of its own, which WRAPPED_UNIT does not
    // allow for.
    DISPLACEMENT_UNIT(kBumpMapNeeds, BumpMap, BumpMapEvaluate, BumpMapPrepare, BumpMapAttach,
                      BumpMapDetach, 0);
}
int LwRegisterDisplacementWrappedRough(const char* name) {
    WRAPPED_UNIT(Rough, 1);
}
int LwRegisterDisplacementWrappedDimple(const char* name) {
    WRAPPED_UNIT(Dimple, 0);
}
int LwRegisterDisplacementWrappedKnurl(const char* name) {
    WRAPPED_UNIT(Knurl, 0);
}
int LwRegisterDisplacementWrappedTreadPlate(const char* name) {
    WRAPPED_UNIT(Tread, 0);
}
int LwRegisterDisplacementWrappedBrick(const char* name) {
    WRAPPED_UNIT(Brick, 0);
}
int LwRegisterDisplacementWrappedTexturedBrick(const char* name) {
    WRAPPED_UNIT(TexturedBrick, 1);
}
int LwRegisterDisplacementWrappedPolka(const char* name) {
    WRAPPED_UNIT(Polka, 0);
}
int LwRegisterDisplacementSolidPolka(const char* name) {
    // Shares prepare, attach and detach with the wrapped polka, as both use the same block and
    // derived layout. A change to PolkaBlock or PolkaDerived therefore affects both units.
    DISPLACEMENT_UNIT(kSolidNeeds, SolidPolka, SolidPolkaEvaluate, PolkaPrepare, PolkaAttach,
                      PolkaDetach, 0);
}
int LwRegisterDisplacementWrappedChecker(const char* name) {
    WRAPPED_UNIT(Checker, 0);
}
int LwRegisterDisplacementWrappedGrid(const char* name) {
    WRAPPED_UNIT(Grid, 0);
}
int LwRegisterDisplacementWrappedStripe(const char* name) {
    WRAPPED_UNIT(Stripe, 0);
}
