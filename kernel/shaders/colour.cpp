// Colour shaders: the wrapped patterns over s and t, the solid textures of
// the shaded point, and the image, chrome and plain colours. Each writes
// "Co" through the colour-layer blend.
#include "kernel/shaders/colour.h"

#include <cmath>
#include <cstddef>

#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/handles.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"
#include "kernel/shaders/transparency.h"
#include "kernel/shaders/unit.h"

namespace {

// Builds one parameter row from the text, the type and the field's byte offset. Because offsetof
// finds the place, fields can move inside a block without touching its table, but a renamed field
// must be renamed here too. The macro is undefined again at the end of the namespace.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

// These lists name the sample values given at registration, one list per family of evaluators.
// They have to follow what the evaluators read: wood has a list of its own because it works from
// Pw, while the other solid patterns work from P.
constexpr const char* kWrappedNeeds[] = {"Co", "s", "t"};
constexpr const char* kSolidNeeds[] = {"Co", "P", "s"};
constexpr const char* kWoodNeeds[] = {"Co", "Pw", "s"};
constexpr const char* kPlainNeeds[] = {"Co", "s"};
constexpr const char* kImageNeeds[] = {"Co", "N", "s", "t", "dPds", "dPdt"};
constexpr const char* kChromeNeeds[] = {"Co", "N", "dPds", "unitI"};

// Chrome's fallback colour, used when the ramp lookup answers 0.
constexpr float kRed[3] = {1, 0, 0};

// ---- wrapped stripe ----
constexpr LwColourStripe kStripeDefaults = {0, 1.0f, 0.2f, {1, 1, 1}, {1, 0, 0}, 0.1f, 0.0f, {}};
// Ties block type, defaults and parameter table to the name that the registration routine passes
// on. The closing {} in the defaults zeroes the block's last member.
LW_DEFINE_UNIT(Stripe, LwColourStripe, kStripeDefaults, kLwColourStripeParams)

void StripePrepare(void* p) {
    LwPrepareColourStripe(static_cast<LwColourStripe*>(p));
}
// The path the evaluators here share: LwBeginColourLayers opens the blend and a nonzero answer
// ends the call before any pattern work, then the pattern fills c, and LwFinishColourLayers takes
// the same layers object with the result. An early return added between the two calls would skip
// the finishing step.
void StripeEvaluate(void* p) {
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float c[3];
    LwColourStripeAt(static_cast<LwColourStripe*>(p), gShadingSample.s, gShadingSample.t, c);
    LwFinishColourLayers(&layers, c);
}

// ---- wrapped grid ----
constexpr LwColourGrid kGridDefaults = {0, 1.0f, 0.8f, 0.8f, 0.2f, {1, 0, 0}, {1, 1, 1}, {}};
LW_DEFINE_UNIT(Grid, LwColourGrid, kGridDefaults, kLwColourGridParams)

void GridPrepare(void* p) {
    LwPrepareColourGrid(static_cast<LwColourGrid*>(p));
}
// The raw s and t go in with the whole block, so any scaling or tiling happens inside
// LwColourGridAt and not here.
void GridEvaluate(void* p) {
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float c[3];
    LwColourGridAt(static_cast<LwColourGrid*>(p), gShadingSample.s, gShadingSample.t, c);
    LwFinishColourLayers(&layers, c);
}

// ---- wrapped checker and cubes (one block layout, tables of their own) ----
constexpr LwColourChecker kCheckerDefaults = {0, 1.0f, {1, 1, 1}, {0, 0, 0}, 0.0f};
// Checker and Cubes are defined as separate units although block, defaults and rows are the same.
// The shared layout is what lets one CheckerPrepare serve both registrations.
LW_DEFINE_UNIT(Checker, LwColourChecker, kCheckerDefaults, kLwColourCheckerParams)
LW_DEFINE_UNIT(Cubes, LwColourChecker, kCheckerDefaults, kLwColourCheckerParams)

void CheckerPrepare(void* p) {
    LwPrepareColourChecker(static_cast<LwColourChecker*>(p));
}
void CheckerEvaluate(void* p) {
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float c[3];
    LwColourCheckerAt(static_cast<LwColourChecker*>(p), gShadingSample.s, gShadingSample.t, c);
    LwFinishColourLayers(&layers, c);
}
// The three-dimensional relative of the checker: it ignores s and t, takes the shaded point into
// the texture frame at the block's frequency, and picks one of the two colours outright, with no
// blending at the edges.
void CubesEvaluate(void* p) {
    auto* b = static_cast<LwColourChecker*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    LwFinishColourLayers(&layers, LwCubesOdd(q) ? b->odd : b->even);
}

// ---- wrapped polka and solid polka (one block layout, tables of their own) ----
constexpr LwColourPolka kPolkaDefaults = {0, 1.0f, 1.0f, 0.4f, 0.1f, {1, 1, 1}, {1, 0, 0}, {}};
// As with the checker, two units share one layout, so PolkaPrepare is registered for both the
// wrapped and the solid polka.
LW_DEFINE_UNIT(Polka, LwColourPolka, kPolkaDefaults, kLwColourPolkaParams)
LW_DEFINE_UNIT(SolidPolka, LwColourPolka, kPolkaDefaults, kLwColourPolkaParams)

void PolkaPrepare(void* p) {
    LwPrepareColourPolka(static_cast<LwColourPolka*>(p));
}
void PolkaEvaluate(void* p) {
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float c[3];
    LwColourPolkaAt(static_cast<LwColourPolka*>(p), gShadingSample.s, gShadingSample.t, c);
    LwFinishColourLayers(&layers, c);
}
// Passes 1.0 as the frequency, unlike the cubes, so the point reaches LwSolidPolkaWeight without a
// pattern scale. Spacing and spot size must therefore come from b->g, the part of the block handed
// over with it.
void SolidPolkaEvaluate(void* p) {
    auto* b = static_cast<LwColourPolka*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float q[3];
    LwFramePoint(gShadingSample.P, 1.0f, q);
    float w = LwSolidPolkaWeight(&b->g, q);
    float c[3];
    LwMix(c, b->spot, b->background, w);
    LwFinishColourLayers(&layers, c);
}

// ---- wrapped brick ----
constexpr LwColourBrick kBrickDefaults = {
    0, 1.0f, 0.9f, 0.4f, 0.1f, {1, 0.58f, 0.19f}, {0.58f, 0.58f, 0.58f}, {}};
LW_DEFINE_UNIT(Brick, LwColourBrick, kBrickDefaults, kLwColourBrickParams)

void BrickPrepare(void* p) {
    LwPrepareColourBrick(static_cast<LwColourBrick*>(p));
}
void BrickEvaluate(void* p) {
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float c[3];
    LwColourBrickAt(static_cast<LwColourBrick*>(p), gShadingSample.s, gShadingSample.t, c);
    LwFinishColourLayers(&layers, c);
}

// ---- wrapped textured brick ----
constexpr LwColourTexturedBrick kTexturedBrickDefaults = {
    0,    1.0f, 0.9f, 0.4f, 0.1f, {0.5f, 0.1f, 0}, {0.7f, 0.2f, 0}, {0.3f, 0.3f, 0.3f},
    1.0f, 1.0f, {}};
LW_DEFINE_UNIT(TexturedBrick, LwColourTexturedBrick, kTexturedBrickDefaults,
               kLwColourTexturedBrickParams)

LwSharedTable gBrickTable = {nullptr, kLwBrickTableSize, 0};
// Supplies TexturedBrickTake and TexturedBrickRelease, which are registered below as the unit's
// attach and detach hooks. The table belongs to the unit and is shared by its blocks, unlike the
// marbles' knots, and its pointer starts out null.
LW_SHARED_TABLE_HOOKS(TexturedBrick, gBrickTable)

void TexturedBrickPrepare(void* p) {
    LwPrepareColourTexturedBrick(static_cast<LwColourTexturedBrick*>(p));
}
void TexturedBrickEvaluate(void* p) {
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float c[3];
    // The block holds the brick's own settings, while the table values come from the shared
    // gBrickTable, so two textured brick blocks read the same numbers.
    LwColourTexturedBrickAt(static_cast<LwColourTexturedBrick*>(p), gShadingSample.s,
                            gShadingSample.t, gBrickTable.values, c);
    LwFinishColourLayers(&layers, c);
}

// ---- solid clouds ----
struct CloudsBlock {
    int32_t prepared;
    float scale;
    float background[3];
    float clouds[3];
    int32_t detail;
    // From here on the fields are derived: they have no row in kCloudsParams, start at zero and
    // are filled by CloudsPrepare. A change of scale or detail reaches the evaluator only after
    // another prepare.
    float frequency;
    float first_weight;
    int32_t octaves;
};
constexpr CloudsBlock kCloudsDefaults = {0, 1.0f, {0, 0, 1}, {1, 1, 1}, 2, 0.0f, 0.0f, 0};
constexpr LwUnitParameter kCloudsParams[] = {
    PARAM(CloudsBlock, scale, kLiParamReal, "scale"),
    PARAM(CloudsBlock, background, kLiParamColour, "background colour"),
    PARAM(CloudsBlock, clouds, kLiParamColour, "clouds colour"),
    PARAM(CloudsBlock, detail, kLiParamInteger, "detail"),
};
LW_DEFINE_UNIT(Clouds, CloudsBlock, kCloudsDefaults, kCloudsParams)

void CloudsPrepare(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 5.0f, 100000.0f);
    // Octave count and first weight are worked out together from detail and are used as a pair in
    // LwCloudsSum, so neither should be changed alone.
    LwCloudsOctaves(b->detail, &b->octaves, &b->first_weight);
}
void CloudsEvaluate(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    float c[3];
    LwMix(c, b->background, b->clouds, LwCloudsSum(q, b->octaves, b->first_weight));
    LwFinishColourLayers(&layers, c);
}

// ---- simple wood ----
struct WoodBlock {
    int32_t prepared;
    float scale;
    float light[3];
    float dark[3];
    float noise;
    // Derived from scale by WoodPrepare, hence without a parameter row.
    float ring_frequency;
    // The trunk direction, taken from the texture frame's z axis and not settable as a parameter.
    float axis[3];
};
constexpr WoodBlock kWoodDefaults = {0,    1.0f, {1, 0.965f, 0.8f}, {0.98f, 0.85f, 0.53f},
                                     0.5f, 0.0f, {0, 0, 1}};
constexpr LwUnitParameter kWoodParams[] = {
    PARAM(WoodBlock, scale, kLiParamReal, "scale"),
    PARAM(WoodBlock, light, kLiParamColour, "light wood colour"),
    PARAM(WoodBlock, dark, kLiParamColour, "dark wood colour"),
    PARAM(WoodBlock, noise, kLiParamReal, "noise"),
};
LW_DEFINE_UNIT(Wood, WoodBlock, kWoodDefaults, kWoodParams)

void WoodPrepare(void* p) {
    auto* b = static_cast<WoodBlock*>(p);
    b->ring_frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    LwCopy3(b->axis, gTextureFrame.axis_z);
}
// This evaluator writes to its block as well as reading it: the axis is refreshed for each sample,
// so the block cannot be treated as constant during shading.
void WoodEvaluate(void* p) {
    auto* b = static_cast<WoodBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    const float* origin = gTextureFrame.origin;
    const float* pw = gShadingSample.Pw;
    // Only the origin is subtracted; the offset is neither rotated nor scaled, which is why axis
    // and ring frequency are passed to LwWoodWeight separately. With Pw (5, 2, 1) and origin (1,
    // 2, 0), d is (4, 0, 1).
    const float d[3] = {pw[0] - origin[0], pw[1] - origin[1], pw[2] - origin[2]};
    // The trunk follows the texture space of each sample.
    LwCopy3(b->axis, gTextureFrame.axis_z);
    float c[3];
    LwMix(c, b->dark, b->light, LwWoodWeight(d, b->axis, b->ring_frequency, b->noise));
    LwFinishColourLayers(&layers, c);
}

// ---- marble and blue marble: each block owns a knot table ----
struct MarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float ground[3];
    float vein[3];
    float contrast;
    float grain;
    float grain_scale;
    // This and the two frequencies below are derived by MarblePrepare and have no parameter rows.
    float grain_strength;
    float frequency;
    float grain_frequency;
    // Null in the defaults; the hooks made by LW_KNOT_HOOKS manage it. Prepare and evaluate both
    // test it, so a block without a table is an expected state.
    LwColourKnots* knots;
};
constexpr MarbleBlock kMarbleDefaults = {
    0,    1.0f, 4,      {1, 0.75f, 0.85f}, {0.775f, 0.63f, 0.875f}, 1.0f, 1.0f, 1.0f, 0.0f,
    0.0f, 0.0f, nullptr};
constexpr LwUnitParameter kMarbleParams[] = {
    PARAM(MarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(MarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(MarbleBlock, ground, kLiParamColour, "ground colour"),
    PARAM(MarbleBlock, vein, kLiParamColour, "vein colour"),
    PARAM(MarbleBlock, contrast, kLiParamReal, "vein contrast"),
    PARAM(MarbleBlock, grain, kLiParamReal, "grain"),
    PARAM(MarbleBlock, grain_scale, kLiParamReal, "grain scale"),
};
LW_DEFINE_UNIT(Marble, MarbleBlock, kMarbleDefaults, kMarbleParams)
LW_KNOT_HOOKS(Marble, MarbleBlock, LwNewColourKnots)

void MarblePrepare(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    // Halves the user's grain so that it can scale a noise value centred on 0.5: the default grain
    // of 1 gives a strength of 0.5, and a grain of 0 switches the effect off.
    b->grain_strength = b->grain * 0.5f;
    b->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    // The grain scale is shrunk to 0.03 of its value before the reciprocal, which makes the grain
    // much finer than the veins for equal settings.
    b->grain_frequency = LwSafeReciprocal(b->grain_scale * 0.03f, 2.0f, 10000.0f);
    // The knots are the only way ground, vein and contrast reach the evaluator, so they must be
    // rebuilt here when any of the three changes.
    if (b->knots) LwMarbleKnots(*b->knots, b->ground, b->vein, b->contrast);
}
void MarbleEvaluate(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    float c[3];
    // The turbulence is shifted down by 0.4 before the knot lookup, so a value of 0.9 is looked up
    // at 0.5. Without a table a null pointer is passed on.
    LwMarbleColour(c, LwTurbulence3(q, b->detail) - 0.4f, b->knots ? *b->knots : nullptr);
    // Starts from q, which already carries the marble's frequency, so changing the scale resizes
    // the grain along with the veins.
    const float grain_point[3] = {q[0] * b->grain_frequency, q[1] * b->grain_frequency,
                                  q[2] * b->grain_frequency};
    // A brightness factor around 1. At strength 0.5, noise of 0.3 gives (0.5 - 0.3) * 0.5 + 1 =
    // 1.1, and noise of 0.5 leaves the colour alone. All three channels share it, so the hue is
    // kept.
    float f = (0.5f - LwNoise3(grain_point)) * b->grain_strength + 1.0f;
    for (float& channel : c) channel = f * channel;
    LwFinishColourLayers(&layers, c);
}

// A smaller marble with one colour and no grain; like MarbleBlock it carries its own knot table
// and a derived frequency.
struct BlueMarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float colour[3];
    float frequency;
    LwColourKnots* knots;
};
constexpr BlueMarbleBlock kBlueMarbleDefaults = {0, 1.0f, 3, {0.4f, 0.4f, 0.6f}, 0.0f, nullptr};
constexpr LwUnitParameter kBlueMarbleParams[] = {
    PARAM(BlueMarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(BlueMarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(BlueMarbleBlock, colour, kLiParamColour, "colour"),
};
LW_DEFINE_UNIT(BlueMarble, BlueMarbleBlock, kBlueMarbleDefaults, kBlueMarbleParams)
LW_KNOT_HOOKS(BlueMarble, BlueMarbleBlock, LwNewColourKnots)

void BlueMarblePrepare(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    b->frequency = LwSafeReciprocal(b->scale, 2.0f, 10000.0f);
    // Builds the whole table from the single colour; skipped when the block has no table to fill.
    if (b->knots) LwBlueMarbleKnots(*b->knots, b->colour);
}
void BlueMarbleEvaluate(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float q[3];
    LwFramePoint(gShadingSample.P, b->frequency, q);
    float c[3];
    // Same lookup as the marble's but with a shift of 0.375, paired with the knots from
    // LwBlueMarbleKnots.
    LwMarbleColour(c, LwTurbulence3(q, b->detail) - 0.375f, b->knots ? *b->knots : nullptr);
    LwFinishColourLayers(&layers, c);
}

// ---- plain2 ----
struct PlainBlock {
    int32_t prepared;
    float colour[3];
};
constexpr PlainBlock kPlainDefaults = {0, {1, 1, 1}};
constexpr LwUnitParameter kPlainParams[] = {
    PARAM(PlainBlock, colour, kLiParamColour, "colour"),
};
LW_DEFINE_UNIT(Plain, PlainBlock, kPlainDefaults, kPlainParams)

void PlainEvaluate(void* p) {
    auto* b = static_cast<PlainBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    // The colour needs no derived values, which is why this unit registers without a prepare
    // routine.
    LwFinishColourLayers(&layers, b->colour);
}

// ---- wrapped image (the transparency image's block) ----
LW_DEFINE_UNIT(Image, LwImageBlock, kLwImageDefaults, kLwImageParams)

void ImageEvaluate(void* p) {
    auto* b = static_cast<LwImageBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    auto* texture = static_cast<LiTexture*>(LwHandleTarget(b->texture));
    float c[3];
    // Starts from the sample's current colour, so a block whose handle leads to no texture passes
    // that colour through the blend.
    LwCopy3(c, gShadingSample.Co);
    // The block's own colour stands in only when there is a texture but LwSampleImage answers 0;
    // otherwise the sampled colour in c is kept.
    if (texture && !LwSampleImage(c, 3, texture, b->flags, b->frequency, &b->range))
        LwCopy3(c, b->colour);
    LwFinishColourLayers(&layers, c);
}

// ---- chrome ----
struct ChromeBlock {
    int32_t prepared;
    float base[3];
    float mix;
    float dPds[3];
};
constexpr ChromeBlock kChromeDefaults = {0, {1, 1, 1}, 0.5f, {0, 0, 0}};
constexpr LwUnitParameter kChromeParams[] = {
    PARAM(ChromeBlock, base, kLiParamColour, "base colour"),
    PARAM(ChromeBlock, mix, kLiParamReal, "mix"),
};
LW_DEFINE_UNIT(Chrome, ChromeBlock, kChromeDefaults, kChromeParams)

constexpr float kChromeRamp[13][3] = {
    {0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, {0.9f, 0.9f, 0.9f},
    {0.3f, 0.3f, 0.3f},    {0.4f, 0.4f, 0.4f},    {0.25f, 0.25f, 0.25f},
    {0.85f, 0.85f, 0.85f}, {0.15f, 0.15f, 0.26f}, {1, 1, 1},
    {0.1f, 0.1f, 0.2f},    {0.1f, 0.1f, 0.2f},    {0.6f, 0.6f, 0.65f},
    {0.1f, 0.1f, 0.1f},
};

void ChromePrepare(void* p) {
    LwCopy3(static_cast<ChromeBlock*>(p)->dPds, gShadingSample.dPds);
}
void ChromeEvaluate(void* p) {
    auto* b = static_cast<ChromeBlock*>(p);
    LwColourLayers layers;
    if (LwBeginColourLayers(&layers)) return;
    float r[3];
    LwReflect(r, gShadingSample.unitI, gShadingSample.N);
    // Looks up the ramp by how far the reflection leans along the frame's x axis. The absolute
    // value makes both directions alike: -0.7 and 0.7 read the same place.
    float x = std::fabs(LwDot3(r, gTextureFrame.axis_x));
    float ramp[3], c[3];
    // The count 13 must match the rows of kChromeRamp; change both together.
    if (LwColourSplineLookup(ramp, x, 13, kChromeRamp))
        LwMix(c, ramp, b->base, b->mix);
    else
        LwCopy3(c, kRed);
    LwFinishColourLayers(&layers, c);
}

#undef PARAM

}  // namespace

// Arguments in order: needs list, unit name, evaluate, prepare, attach, detach and a final flag of
// 0 or 1. The routines below contain no return of their own, so the macro has to provide it.
#define COLOUR_UNIT(...) LW_REGISTER_UNIT(LiRegisterColourShader, __VA_ARGS__)

int LwRegisterColourPlain(const char* name) {
    COLOUR_UNIT(kPlainNeeds, Plain, PlainEvaluate, nullptr, nullptr, nullptr, 0);
}
// Uses LwImagePrepare, the only prepare routine here not defined in this namespace, because the
// block is the transparency image's.
int LwRegisterColourWrappedImage(const char* name) {
    COLOUR_UNIT(kImageNeeds, Image, ImageEvaluate, LwImagePrepare, nullptr, nullptr, 0);
}
// The attach and detach hooks come from LW_KNOT_HOOKS and belong together: dropping either would
// break the ownership of the block's knots.
int LwRegisterColourBlueMarble(const char* name) {
    COLOUR_UNIT(kSolidNeeds, BlueMarble, BlueMarbleEvaluate, BlueMarblePrepare, BlueMarbleAttach,
                BlueMarbleDetach, 1);
}
int LwRegisterColourMarble(const char* name) {
    COLOUR_UNIT(kSolidNeeds, Marble, MarbleEvaluate, MarblePrepare, MarbleAttach, MarbleDetach, 1);
}
int LwRegisterColourSimpleWood(const char* name) {
    COLOUR_UNIT(kWoodNeeds, Wood, WoodEvaluate, WoodPrepare, nullptr, nullptr, 1);
}
int LwRegisterColourWrappedBrick(const char* name) {
    COLOUR_UNIT(kWrappedNeeds, Brick, BrickEvaluate, BrickPrepare, nullptr, nullptr, 0);
}
// Take and release fill the attach and detach places, here for the shared table and not for
// anything held in the block.
int LwRegisterColourWrappedTexturedBrick(const char* name) {
    COLOUR_UNIT(kWrappedNeeds, TexturedBrick, TexturedBrickEvaluate, TexturedBrickPrepare,
                TexturedBrickTake, TexturedBrickRelease, 1);
}
int LwRegisterColourChrome(const char* name) {
    COLOUR_UNIT(kChromeNeeds, Chrome, ChromeEvaluate, ChromePrepare, nullptr, nullptr, 0);
}
// Registers CheckerPrepare with the Cubes unit, which is valid only while both units keep
// LwColourChecker as their block.
int LwRegisterColourCubes(const char* name) {
    COLOUR_UNIT(kSolidNeeds, Cubes, CubesEvaluate, CheckerPrepare, nullptr, nullptr, 0);
}
int LwRegisterColourSolidClouds(const char* name) {
    COLOUR_UNIT(kSolidNeeds, Clouds, CloudsEvaluate, CloudsPrepare, nullptr, nullptr, 1);
}
// Takes the solid needs list, since the evaluator works from P, but the wrapped polka's prepare
// routine.
int LwRegisterColourSolidPolka(const char* name) {
    COLOUR_UNIT(kSolidNeeds, SolidPolka, SolidPolkaEvaluate, PolkaPrepare, nullptr, nullptr, 0);
}
int LwRegisterColourWrappedPolka(const char* name) {
    COLOUR_UNIT(kWrappedNeeds, Polka, PolkaEvaluate, PolkaPrepare, nullptr, nullptr, 0);
}
int LwRegisterColourWrappedChecker(const char* name) {
    COLOUR_UNIT(kWrappedNeeds, Checker, CheckerEvaluate, CheckerPrepare, nullptr, nullptr, 0);
}
int LwRegisterColourWrappedGrid(const char* name) {
    COLOUR_UNIT(kWrappedNeeds, Grid, GridEvaluate, GridPrepare, nullptr, nullptr, 0);
}
int LwRegisterColourWrappedStripe(const char* name) {
    COLOUR_UNIT(kWrappedNeeds, Stripe, StripeEvaluate, StripePrepare, nullptr, nullptr, 0);
}
