// Background shaders: what the image shows where no surface is hit, over the
// sample's image position. Every one answers a reflection ray with the
// application's reflection background or the reflecting surface colour, and
// all but "alpha" fade into the background fog the foregrounds ask for.
#include "kernel/shaders/background.h"

#include <cmath>
#include <cstddef>

#include "kernel/hooks.h"
#include "kernel/scene.h"
#include "kernel/shaders/colour.h"
#include "kernel/shaders/handles.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/patterns.h"
#include "kernel/shaders/unit.h"

namespace {

// Builds one row of a unit's parameter table: the name the application asks for, the value's type
// and the field's byte offset in the block. A field may move within its block without harm to the
// table, but the text is what names the parameter.
#define PARAM(Block, field, type, text) \
    { text, type, static_cast<uint32_t>(offsetof(Block, field)) }

// The sample fields a unit touches, by name, handed over when it registers. Keep each list in step
// with its evaluate routine: graduated and horizon read the row yi but no xi, the patterns read
// both, and the image also reads the pixel position xp, yp.
constexpr const char* kPlainNeeds[] = {"Cb"};
constexpr const char* kVerticalNeeds[] = {"Cb", "yi"};
constexpr const char* kImageNeeds[] = {"Cb", "xi", "yi", "xp", "yp"};
constexpr const char* kPatternNeeds[] = {"Cb", "xi", "yi"};

// ---- The frame every background shares ----

// A reflection ray sees the application's reflection background or the
// surface it left; true when the sample was such a ray.
inline bool ReflectionRay() {
    // Below depth 1 the sample is no reflection, so nothing is written and the caller goes on to
    // its own picture. On true, Cb has been dealt with and the caller must return at once: going
    // on would overwrite it and add fog.
    if (gReflectionDepth < 1) return false;
    // Just the value 1 selects the application's background; any other value gives the reflecting
    // surface's own colour.
    if (gReflectionBackgroundSwitch == 1)
        LwEvaluateReflectionBackground(gSecondaryRayDirection);
    else
        LwCopy3(gShadingSample.Cb, gReflectingSurfaceColour);
    return true;
}

// Mixes the fog into whatever Cb holds, in place, so it has to be the last step of a routine and
// run once per sample. A second call would fog the colour twice.
inline void Fog() {
    if (gBackgroundFogSwitch)
        LwMix(gShadingSample.Cb, gShadingSample.Cb, gBackgroundFogColour, gBackgroundFogMix);
}

// The vertical coordinate: the application's elevation while it looks a
// reflection direction up, else the image row.
inline float Vertical() {
    // Zero means that no elevation is set, so a lookup at an elevation of exactly 0 takes the
    // image row instead.
    return gElevationOverride != 0.0f ? gElevationOverride : gShadingSample.yi;
}

// Square cells on a non-square image, centred.
struct CellScale {
    // Cell coordinates are the image position times s plus o, separately for x and y.
    float sx, sy, ox, oy;
};
// Here k is the cell size, in the units of the pattern's own size or scale parameter. The result
// depends on the image as well as on k, so it is worked out in the prepare routines and not per
// sample.
inline void PrepareCells(CellScale* c, float k) {
    LwGetImagePatternScale(k, &c->sx, &c->sy, &c->ox, &c->oy);
}
inline float CellX(const CellScale& c) {
    return c.sx * gShadingSample.xi + c.ox;
}
inline float CellY(const CellScale& c) {
    return c.sy * gShadingSample.yi + c.oy;
}

// ---- plain2 ----
struct PlainBlock {
    // The blocks spelled out in full here all open with this word, and the defaults below are
    // given by position: a new field has to be added to the struct and its defaults at the same
    // place.
    int32_t prepared;
    float colour[3];
};
constexpr PlainBlock kPlainDefaults = {0, {0, 0, 0}};
constexpr LwUnitParameter kPlainParams[] = {
    PARAM(PlainBlock, colour, kLiParamColour, "colour"),
};
// Ties the block type, its defaults and its parameter table to one unit name, which the
// registration routine at the end of the file uses again.
LW_DEFINE_UNIT(Plain, PlainBlock, kPlainDefaults, kPlainParams)

void PlainPrepare(void* p) {
    // Leaves a fogged colour in Cb without asking about reflection rays, which is a matter for the
    // single samples.
    LwCopy3(gShadingSample.Cb, static_cast<PlainBlock*>(p)->colour);
    Fog();
}
void PlainEvaluate(void* p) {
    if (ReflectionRay()) return;
    // Read straight from the block, with no cached copy, so a new colour shows without a prepare.
    LwCopy3(gShadingSample.Cb, static_cast<PlainBlock*>(p)->colour);
    Fog();
}

// ---- graduated ----
struct GraduatedBlock {
    int32_t prepared;
    float top[3];
    float bottom[3];
    // The vertical coordinate that `cached` was mixed for. The two belong together: a change to
    // one without the other would show a wrong row.
    float cached_v;
    float cached[3];
};
constexpr GraduatedBlock kGraduatedDefaults = {0, {0, 0, 0}, {1, 1, 1}, 0.0f, {0, 0, 0}};
constexpr LwUnitParameter kGraduatedParams[] = {
    PARAM(GraduatedBlock, top, kLiParamColour, "top colour"),
    PARAM(GraduatedBlock, bottom, kLiParamColour, "bottom colour"),
};
LW_DEFINE_UNIT(Graduated, GraduatedBlock, kGraduatedDefaults, kGraduatedParams)

void GraduatedPrepare(void* p) {
    auto* b = static_cast<GraduatedBlock*>(p);
    // Marks the cache as belonging to no row, so that the next sample mixes afresh with the
    // current colours. Were the default 0 left here, a first sample at v = 0 would match it and
    // show the cached black instead of the top colour.
    b->cached_v = -1.0f;
    LwCopy3(gShadingSample.Cb, b->top);
    LwCopy3(b->cached, b->top);
}
void GraduatedEvaluate(void* p) {
    auto* b = static_cast<GraduatedBlock*>(p);
    if (ReflectionRay()) return;
    // A whole image row costs one mix.
    float v = Vertical();
    // An exact comparison is enough, since samples of one row carry the same value. With the
    // default black top and white bottom, v = 0.25 gives a grey of 0.25 that the rest of the row
    // reuses.
    if (v != b->cached_v) {
        LwMix(b->cached, b->top, b->bottom, v);
        b->cached_v = v;
    }
    // The cache holds the colour before fog. Fog works on the copy in Cb; fogging the cache itself
    // would deepen the fog with each sample of the row.
    LwCopy3(gShadingSample.Cb, b->cached);
    Fog();
}

// ---- horizon ----
struct HorizonBlock {
    int32_t prepared;
    float top_sky[3];
    float bottom_sky[3];
    float top_earth[3];
    float bottom_earth[3];
    // Where sky meets earth, as a fraction of the vertical coordinate: smaller values of v are
    // sky, the others earth.
    float horizon;
    float cached_v;
    float cached[3];
    // The extent of the earth part, 1 - horizon, kept as the divisor for the earth's gradient.
    float earth;
};
constexpr HorizonBlock kHorizonDefaults = {0,
                                           {0.1f, 0.1f, 0.1f},
                                           {0.8f, 0.8f, 1},
                                           {0.2f, 0.1f, 0.1f},
                                           {0.8f, 0.7f, 0.2f},
                                           0.5f,
                                           0.0f,
                                           {0, 0, 0},
                                           0.0f};
constexpr LwUnitParameter kHorizonParams[] = {
    PARAM(HorizonBlock, top_sky, kLiParamColour, "top sky colour"),
    PARAM(HorizonBlock, bottom_sky, kLiParamColour, "bottom sky colour"),
    PARAM(HorizonBlock, top_earth, kLiParamColour, "top earth colour"),
    PARAM(HorizonBlock, bottom_earth, kLiParamColour, "bottom earth colour"),
    PARAM(HorizonBlock, horizon, kLiParamReal, "horizon"),
};
LW_DEFINE_UNIT(Horizon, HorizonBlock, kHorizonDefaults, kHorizonParams)

void HorizonPrepare(void* p) {
    auto* b = static_cast<HorizonBlock*>(p);
    b->cached_v = -1.0f;
    // A negative horizon is set to 0 in the parameter itself, which makes the whole image earth. A
    // horizon above 1 gives a negative extent here, but the evaluate routine then takes its
    // all-sky branch and does not divide by it.
    if (b->horizon < 0.0f) {
        b->horizon = 0.0f;
        b->earth = 1.0f;
    } else {
        b->earth = 1.0f - b->horizon;
    }
    LwCopy3(gShadingSample.Cb, b->top_sky);
    LwCopy3(b->cached, b->top_sky);
}
void HorizonEvaluate(void* p) {
    auto* b = static_cast<HorizonBlock*>(p);
    if (ReflectionRay()) return;
    float v = Vertical();
    // The same one-row cache as in graduated, with the prepare's -1 forcing the first mix.
    if (v != b->cached_v) {
        float h = b->horizon;
        // The two outer branches keep the divisions below away from a zero or tiny divisor: near 1
        // the earth has no extent, near 0 the sky has none. Otherwise each part runs through its
        // full gradient. With h = 0.5, v = 0.25 is halfway down the sky (0.25 / 0.5) and v = 0.75
        // halfway down the earth (0.25 / 0.5); v = h itself is the top earth colour.
        if (h > 0.9999f)
            LwMix(b->cached, b->top_sky, b->bottom_sky, v);
        else if (h < 0.0001f)
            LwMix(b->cached, b->top_earth, b->bottom_earth, v);
        else if (h > v)
            LwMix(b->cached, b->top_sky, b->bottom_sky, v / h);
        else
            LwMix(b->cached, b->top_earth, b->bottom_earth, (v - h) / b->earth);
        b->cached_v = v;
    }
    LwCopy3(gShadingSample.Cb, b->cached);
    Fog();
}

// ---- alpha: black and unfogged, so the image's coverage shows ----
void AlphaEvaluate(void*) {
    // Reflection rays are still answered like those of the other backgrounds; the black is for
    // samples that are no reflections.
    if (ReflectionRay()) return;
    LwSet3(gShadingSample.Cb, 0, 0, 0);
}

// ---- image ----
enum { kPlaceStretch = 0, kPlacePixels = 1, kPlaceScaled = 2, kKeepProportions = 8 };

// The fields from texture to flags are the parameters; the rest is layout that ImagePrepare
// derives from them and from the image size. A change of either therefore needs a new prepare
// before the picture moves.
struct ImageBlock {
    int32_t prepared;
    int32_t texture;  // a handle id naming the picture's pixel rows
    int32_t width;
    int32_t height;
    float scale;
    int32_t flags;
    int32_t image_width, image_height;
    int32_t placement;
    int32_t keep;
    // For the stretched and scaled placements, x = xs * xi + xo is a position in the units of
    // tile_width, and y likewise. For the pixel placement xo and yo are offsets in picture pixels,
    // and the scales and tile sizes are not read.
    float xs, ys, xo, yo;
    float tile_width, tile_height;
    float inverse_tile_width, inverse_tile_height;
};
// Texture id 0 names nothing, so until the application sets a picture the background is black
// under the fog.
constexpr ImageBlock kImageDefaults = {0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1};
constexpr LwUnitParameter kImageParams[] = {
    PARAM(ImageBlock, texture, kLiParamInteger, "texture"),
    PARAM(ImageBlock, width, kLiParamInteger, "width"),
    PARAM(ImageBlock, height, kLiParamInteger, "height"),
    PARAM(ImageBlock, scale, kLiParamReal, "scale"),
    PARAM(ImageBlock, flags, kLiParamInteger, "flags"),
};
LW_DEFINE_UNIT(Image, ImageBlock, kImageDefaults, kImageParams)

// The offset that centres a picture of w pixels on an image of W pixels.
float PixelOffset(int32_t image, int32_t picture) {
    // A picture at least as large as the image is entered part way in: 100 pixels on an image of
    // 60 start at column 20 and show columns 20 to 79. A half pixel is cut off later by
    // PixelRepeat.
    if (image <= picture) return (static_cast<float>(picture) - static_cast<float>(image)) / 2.0f;
    // A smaller picture repeats, with the leftover split between both sides. For an image of 250
    // and a picture of 100 the remainder 50 leaves 25 a side, so the offset is 75: columns 75 to
    // 99, two whole tiles, then columns 0 to 24. The remainder needs a picture size above 0, which
    // ImagePrepare checks first.
    return static_cast<float>(picture - std::floor((image % picture) / 2.0));
}

// |d - floor(d)| folded into the offset that centres whole tiles.
float TileOffset(float tile, double d) {
    // Here d is how many tiles fit across the image, and f its fractional part.
    double f = std::fabs(d - std::floor(d));
    // Less than one tile fits, so the middle of the tile is shown. For d = 0.5 the offset is -0.75
    // tile, which wraps to 0.25; the image then runs from 0.25 to 0.75 of the tile.
    if (d < 1.0) return static_cast<float>(-tile * (0.5 + f / 2.0));
    // For d = 2.5 the offset is -0.25 tile: a quarter tile at the start, two whole ones and a
    // quarter at the end.
    return static_cast<float>(-0.5 * tile * f);
}

void ImagePrepare(void* p) {
    auto* b = static_cast<ImageBlock*>(p);
    double pixel_aspect, size_scale;
    int image_width, image_height;
    LiGetImageSize(&image_width, &image_height, &pixel_aspect, &size_scale);
    b->image_width = image_width;
    b->image_height = image_height;
    // The low two bits are the placement and bit 8 is independent of them: flags 10 gives
    // placement 2, scaled, with the proportions kept.
    b->placement = b->flags & 3;
    b->keep = (b->flags & kKeepProportions) != 0;
    // The plain layout, one tile over the whole image, is set before the early returns below, so
    // that they leave no values of an earlier prepare behind.
    b->xs = b->ys = 1.0f;
    b->xo = b->yo = 0.0f;
    b->tile_width = b->tile_height = 1.0f;
    b->inverse_tile_width = b->inverse_tile_height = 1.0f;
    // Placement 3 has no layout of its own: it is shown stretched.
    if (b->placement == 3) b->placement = kPlaceStretch;
    const int32_t w = b->width, h = b->height;
    if (b->placement == kPlaceStretch) {
        // Stretching has no use for a scale, and the parameter itself is overwritten. A later
        // change to the scaled placement starts from 1 unless the scale is set again.
        b->scale = 1.0f;
        return;
    }
    // Zero sizes would reach the remainder in PixelOffset and the division h / w below.
    if (w <= 0 || h <= 0) return;  // no picture to place
    if (b->placement == kPlacePixels) {
        b->xo = PixelOffset(image_width, w);
        b->yo = PixelOffset(image_height, h);
        return;
    }
    // Asked for even when the proportions are not kept, though the branch for that case then
    // replaces all four values.
    LwGetImagePatternScale(b->scale, &b->xs, &b->ys, &b->xo, &b->yo);
    // The picture's height for a width of 1. A picture of 200 x 100 at scale 0.5 has a = 0.5, a
    // tile of 0.5 x 0.25 and the inverses 2 and 4.
    const float a = static_cast<float>(h) / static_cast<float>(w);
    b->tile_width = b->scale;
    b->tile_height = a * b->scale;
    b->inverse_tile_width = 1.0f / b->tile_width;
    b->inverse_tile_height = 1.0f / b->tile_height;
    // Without kept proportions a tile takes the fraction `scale` of the image in both directions.
    // In the example above x runs over 1 / 0.5 = 2 tiles and y over 0.5 / 0.25 = 2, whatever the
    // shape of the image.
    if (!b->keep) {
        b->xs = 1.0f;
        b->ys = a;
        b->xo = b->yo = 0.0f;
    } else if (b->xs < b->ys) {
        // Here the tile is measured against the image height: it is image_height * scale pixels
        // high, and its width follows from w / h. Both scales take the factor a because
        // tile_height contains it too. A 600 x 800 image with a square picture at scale 0.5 has
        // tiles of 400 pixels, d = 1.5 and xo = -0.125.
        b->xs *= a;
        b->ys *= a;
        double d = image_width / ((image_height * static_cast<double>(b->scale) / h) * w);
        b->xo = TileOffset(b->scale, d);
    } else {
        // The same with the roles of the sides exchanged: the tile is image_width * scale pixels
        // wide, and its height follows. Just yo is replaced; xo stays as LwGetImagePatternScale
        // gave it.
        double d = image_height / ((image_width * static_cast<double>(b->scale) / w) * h);
        b->yo = TileOffset(a * b->scale, d);
    }
}

// The picture's pixels, or null when the id names nothing or a block too
// short for the size it claims.
const uint8_t* PicturePixels(const ImageBlock* b) {
    // Tested first, since the width is a divisor below and both sizes come unchecked from the
    // parameters.
    if (b->width <= 0 || b->height <= 0) return nullptr;
    const auto* pixels = static_cast<const uint8_t*>(LwHandleTarget(b->texture));
    if (!pixels) return nullptr;
    // Three bytes per pixel, rows without padding. Dividing the byte count down avoids a product
    // of the two sizes that could overflow. For 100 x 50 pixels 15000 bytes are enough, while
    // 14999 give 4999 pixels, 49 whole rows, and are refused.
    if (LwHandleBytes(b->texture) / 3 / b->width < b->height) return nullptr;
    return pixels;
}

// v truncated into 0 .. n - 1 (a coordinate folding to a whole tile is the
// last column or row).
inline int32_t PixelIndex(float v, int32_t n) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= static_cast<float>(n)) return n - 1;
    return static_cast<int32_t>(v);  // 0 < v < n
}

inline int32_t PixelRepeat(float offset, int32_t position, int32_t n) {
    // Summed in 64 bits so that a large offset plus the position cannot overflow. The remainder of
    // a negative sum is negative in C++, hence the correction below: offset 75 and position -80
    // with n = 100 give -5 and so column 95.
    int64_t i = (static_cast<int64_t>(std::trunc(offset)) + position) % n;  // PixelOffset's: below 2^31
    return static_cast<int32_t>(i < 0 ? i + n : i);
}

void ImageEvaluate(void* p) {
    auto* b = static_cast<ImageBlock*>(p);
    LiShadingSample& s = gShadingSample;
    if (ReflectionRay()) return;
    // Looked up for each sample and not kept in the block, so the id and the sizes are checked as
    // they stand now.
    const uint8_t* pixels = PicturePixels(b);
    if (!pixels) {
        LwSet3(s.Cb, 0, 0, 0);
        Fog();
        return;
    }
    const int32_t w = b->width, h = b->height;
    int32_t column, row;
    // One picture pixel per image pixel, counted from the offset, with no scaling or filtering.
    if (b->placement == kPlacePixels) {
        column = PixelRepeat(b->xo, s.xp, w);
        row = PixelRepeat(b->yo, s.yp, h);
    } else {
        float x = b->xs * s.xi + b->xo;
        float y = b->ys * s.yi + b->yo;
        // The wrapped position times the inverse tile size is the fraction of the tile, and times
        // w the column. With w = 200 and a tile width of 0.5, x = 0.6 wraps to 0.1 and lands at
        // about column 40. PixelIndex catches a rounding up to w itself.
        column = PixelIndex(w * LwWrapCell(x, b->tile_width) * b->inverse_tile_width, w);
        row = PixelIndex(LwWrapCell(y, b->tile_height) * b->inverse_tile_height * h, h);
    }
    // The index is formed in 64 bits, as row * w times 3 can pass 32 bits for a large picture.
    const uint8_t* pixel = pixels + (static_cast<int64_t>(row) * w + column) * 3;
    for (int i = 0; i < 3; i++) s.Cb[i] = pixel[i] * (1.0f / 255.0f);
    Fog();
}

// ---- checker ----
struct CheckerBlock : LwColourChecker {
    // Sits behind the colour shader's block, so that the shared parameter table and the shared
    // prepare and pattern routines work on the base part as it is.
    CellScale cells;
};
// Fails the build if padding comes between or after the two parts. The later pattern blocks carry
// the same check.
static_assert(sizeof(CheckerBlock) == sizeof(LwColourChecker) + sizeof(CellScale));
constexpr CheckerBlock kCheckerDefaults = {{0, 0.1f, {1, 1, 1}, {0, 0, 0}, 0.0f}, {}};
LW_DEFINE_UNIT(Checker, CheckerBlock, kCheckerDefaults, kLwColourCheckerParams)

void CheckerPrepare(void* p) {
    auto* b = static_cast<CheckerBlock*>(p);
    LwPrepareColourChecker(b);
    // After the shared prepare, so the cells are made from the size as that routine leaves it. The
    // other patterns keep this order.
    PrepareCells(&b->cells, b->size);
}
void CheckerEvaluate(void* p) {
    auto* b = static_cast<CheckerBlock*>(p);
    if (ReflectionRay()) return;
    // The shared routine takes plain coordinates, here those of the image cells, and writes its
    // colour straight to Cb; the fog has to follow it.
    LwColourCheckerAt(b, CellX(b->cells), CellY(b->cells), gShadingSample.Cb);
    Fog();
}

// ---- grid ----
struct GridBlock : LwColourGrid {
    CellScale cells;
};
static_assert(sizeof(GridBlock) == sizeof(LwColourGrid) + sizeof(CellScale));
constexpr GridBlock kGridDefaults = {{0, 0.1f, 0.8f, 0.8f, 0.2f, {1, 0, 0}, {1, 1, 1}, {}}, {}};
LW_DEFINE_UNIT(Grid, GridBlock, kGridDefaults, kLwColourGridParams)

void GridPrepare(void* p) {
    auto* b = static_cast<GridBlock*>(p);
    LwPrepareColourGrid(b);
    // The grid's cell size is its scale parameter, where checker and stripe use size.
    PrepareCells(&b->cells, b->scale);
}
void GridEvaluate(void* p) {
    auto* b = static_cast<GridBlock*>(p);
    if (ReflectionRay()) return;
    LwColourGridAt(b, CellX(b->cells), CellY(b->cells), gShadingSample.Cb);
    Fog();
}

// ---- stripe ----
struct StripeBlock : LwColourStripe {
    CellScale cells;
};
static_assert(sizeof(StripeBlock) == sizeof(LwColourStripe) + sizeof(CellScale));
constexpr StripeBlock kStripeDefaults = {{0, 0.1f, 0.2f, {1, 1, 1}, {1, 0, 0}, 0.1f, 0.0f, {}}, {}};
LW_DEFINE_UNIT(Stripe, StripeBlock, kStripeDefaults, kLwColourStripeParams)

void StripePrepare(void* p) {
    auto* b = static_cast<StripeBlock*>(p);
    LwPrepareColourStripe(b);
    // Cell coordinates are wanted in both directions, although the pattern is one of stripes.
    PrepareCells(&b->cells, b->size);
}
void StripeEvaluate(void* p) {
    auto* b = static_cast<StripeBlock*>(p);
    if (ReflectionRay()) return;
    LwColourStripeAt(b, CellX(b->cells), CellY(b->cells), gShadingSample.Cb);
    Fog();
}

// ---- polka ----
struct PolkaBlock : LwColourPolka {
    CellScale cells;
};
static_assert(sizeof(PolkaBlock) == sizeof(LwColourPolka) + sizeof(CellScale));
constexpr PolkaBlock kPolkaDefaults = {{0, 0.1f, 1.0f, 0.4f, 0.1f, {1, 1, 1}, {1, 0, 0}, {}}, {}};
LW_DEFINE_UNIT(Polka, PolkaBlock, kPolkaDefaults, kLwColourPolkaParams)

void PolkaPrepare(void* p) {
    auto* b = static_cast<PolkaBlock*>(p);
    LwPrepareColourPolka(b);
    // The scales come from the image, so a change of image size needs a new prepare even when no
    // parameter changed.
    PrepareCells(&b->cells, b->scale);
}
void PolkaEvaluate(void* p) {
    auto* b = static_cast<PolkaBlock*>(p);
    if (ReflectionRay()) return;
    LwColourPolkaAt(b, CellX(b->cells), CellY(b->cells), gShadingSample.Cb);
    Fog();
}

// ---- brick ----
struct BrickBlock : LwColourBrick {
    CellScale cells;
};
static_assert(sizeof(BrickBlock) == sizeof(LwColourBrick) + sizeof(CellScale));
constexpr BrickBlock kBrickDefaults = {
    {0, 0.1f, 0.9f, 0.4f, 0.1f, {1, 0.58f, 0.19f}, {0.58f, 0.58f, 0.58f}, {}}, {}};
LW_DEFINE_UNIT(Brick, BrickBlock, kBrickDefaults, kLwColourBrickParams)

void BrickPrepare(void* p) {
    auto* b = static_cast<BrickBlock*>(p);
    LwPrepareColourBrick(b);
    // Both directions take the same scale here; what shapes the bricks themselves is in the base
    // block.
    PrepareCells(&b->cells, b->scale);
}
void BrickEvaluate(void* p) {
    auto* b = static_cast<BrickBlock*>(p);
    if (ReflectionRay()) return;
    LwColourBrickAt(b, CellX(b->cells), CellY(b->cells), gShadingSample.Cb);
    Fog();
}

// ---- textured brick: a tone per brick from the unit's own random table ----
struct TexturedBrickBlock : LwColourTexturedBrick {
    CellScale cells;
};
static_assert(sizeof(TexturedBrickBlock) == sizeof(LwColourTexturedBrick) + sizeof(CellScale));
constexpr TexturedBrickBlock kTexturedBrickDefaults = {{0,
                                                        0.1f,
                                                        0.9f,
                                                        0.4f,
                                                        0.1f,
                                                        {0.5f, 0.1f, 0},
                                                        {0.7f, 0.2f, 0},
                                                        {0.3f, 0.3f, 0.3f},
                                                        1.0f,
                                                        1.0f,
                                                        {}},
                                                       {}};
LW_DEFINE_UNIT(TexturedBrick, TexturedBrickBlock, kTexturedBrickDefaults,
               kLwColourTexturedBrickParams)

LwSharedTable gBrickTable = {nullptr, kLwBrickTableSize, 0};
// Supplies TexturedBrickTake and TexturedBrickRelease, which the registration hands over for this
// unit. The table belongs to the unit, not to a block, and its pointer starts out null.
LW_SHARED_TABLE_HOOKS(TexturedBrick, gBrickTable)

void TexturedBrickPrepare(void* p) {
    auto* b = static_cast<TexturedBrickBlock*>(p);
    LwPrepareColourTexturedBrick(b);
    PrepareCells(&b->cells, b->scale);
}
void TexturedBrickEvaluate(void* p) {
    auto* b = static_cast<TexturedBrickBlock*>(p);
    if (ReflectionRay()) return;
    // The table is fetched from the shared record at each sample, so no block holds a pointer of
    // its own to it.
    LwColourTexturedBrickAt(b, CellX(b->cells), CellY(b->cells), gBrickTable.values,
                            gShadingSample.Cb);
    Fog();
}

// ---- marble: one knot table for the unit, rebuilt by every prepare ----
float gMarbleKnots[13][3];

// Holds no knots: they lie in gMarbleKnots, which the blocks of this unit share. The colours seen
// are those of the block prepared last, so a block has to be prepared after any other before it is
// evaluated.
struct MarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float ground[3];
    float vein[3];
    float contrast;
    float grain;
    float grain_scale;
    // This and the fields after it are derived by MarblePrepare from the scales and the grain.
    float grain_strength;
    float grain_frequency;
    float fx, fy;
};
constexpr MarbleBlock kMarbleDefaults = {
    0,    1.0f, 4,   {1, 0.75f, 0.85f}, {0.775f, 0.63f, 0.875f}, 1.0f, 1.0f, 1.0f, 0.0f,
    0.0f, 0.0f, 0.0f};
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

// The noise patterns' frequencies along x and y: k over the square-cell
// scales of the image.
void NoiseFrequencies(float k, float* fx, float* fy) {
    CellScale c;
    // Just the two scales are used; noise has no cells to centre, so the offsets are dropped. With
    // k = 10 and scales of 1 and 0.5 the frequencies are 10 and 5.
    PrepareCells(&c, k);
    *fx = k * c.sx;
    *fy = k * c.sy;
}

// Turbulence over the image position; a slice of the solid texture while
// the application looks a reflection direction up.
float ImageTurbulence(float fx, float fy, int detail) {
    const float x = fx * gShadingSample.xi, y = fy * gShadingSample.yi;
    if (gElevationOverride != 0.0f) {
        // The elevation becomes the third coordinate, at the frequency of x, so that the pattern
        // changes with the direction looked up.
        const float q[3] = {x, y, fx * gElevationOverride};
        return LwTurbulence3(q, detail);
    }
    return LwTurbulence2(x, y, detail);
}

void MarblePrepare(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    // Half the parameter, as the weight of the noise's distance from 0.5. A grain of 0 gives
    // strength 0 and so a factor of exactly 1 for each sample.
    b->grain_strength = b->grain * 0.5f;
    // A reciprocal, so a larger grain scale means a lower frequency and coarser grain; the
    // pattern's own scale works the same way in the next line.
    b->grain_frequency = LwSafeReciprocal(b->grain_scale * 0.03f, 10.0f, 10000.0f);
    NoiseFrequencies(LwSafeReciprocal(b->scale, 10.0f, 10000.0f), &b->fx, &b->fy);
    // Ground, vein and contrast act through the knots alone, so a change of them shows after the
    // next prepare.
    LwMarbleKnots(gMarbleKnots, b->ground, b->vein, b->contrast);
}
void MarbleEvaluate(void* p) {
    auto* b = static_cast<MarbleBlock*>(p);
    LiShadingSample& s = gShadingSample;
    if (ReflectionRay()) return;
    float c[3];
    // The turbulence, shifted down by 0.4, is the place along the knots where the colour is read.
    LwMarbleColour(c, ImageTurbulence(b->fx, b->fy, b->detail) - 0.4f, gMarbleKnots);
    const float x = b->fx * s.xi, y = b->fy * s.yi;
    // Grain multiplies the colour around 1: with grain 1 the strength is 0.5, and a noise value of
    // 0.25 gives 0.25 * 0.5 + 1 = 1.125. As x and y already carry the marble's frequency, the
    // grain grows and shrinks with the pattern.
    float f =
        (0.5f - LwNoise2(b->grain_frequency * x, b->grain_frequency * y)) * b->grain_strength +
        1.0f;
    // One factor for all three channels, so the grain changes the brightness and not the balance
    // of the colour.
    for (int i = 0; i < 3; i++) s.Cb[i] = f * c[i];
    Fog();
}

// ---- blue marble: each block owns its knot table ----
struct BlueMarbleBlock {
    int32_t prepared;
    float scale;
    int32_t detail;
    float colour[3];
    // Null in the defaults, since a table must not be shared between blocks. The attach and detach
    // hooks given at registration look after it.
    LwColourKnots* knots;
    float fx, fy;
};
constexpr BlueMarbleBlock kBlueMarbleDefaults = {0,       1.0f, 3,   {0.4f, 0.4f, 0.6f},
                                                 nullptr, 0.0f, 0.0f};
constexpr LwUnitParameter kBlueMarbleParams[] = {
    PARAM(BlueMarbleBlock, scale, kLiParamReal, "scale"),
    PARAM(BlueMarbleBlock, detail, kLiParamInteger, "detail"),
    PARAM(BlueMarbleBlock, colour, kLiParamColour, "colour"),
};
LW_DEFINE_UNIT(BlueMarble, BlueMarbleBlock, kBlueMarbleDefaults, kBlueMarbleParams)
LW_KNOT_HOOKS(BlueMarble, BlueMarbleBlock, LwNewColourKnots)

void BlueMarblePrepare(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    NoiseFrequencies(LwSafeReciprocal(b->scale, 10.0f, 10000.0f), &b->fx, &b->fy);
    // The table may be missing, in which case there is nothing to fill and the prepare still sets
    // the frequencies.
    if (b->knots) LwBlueMarbleKnots(*b->knots, b->colour);
}
void BlueMarbleEvaluate(void* p) {
    auto* b = static_cast<BlueMarbleBlock*>(p);
    if (ReflectionRay()) return;
    // The same walk as in marble with a shift of 0.375 and no grain; a missing table is passed on
    // as null.
    LwMarbleColour(gShadingSample.Cb, ImageTurbulence(b->fx, b->fy, b->detail) - 0.375f,
                   b->knots ? *b->knots : nullptr);
    Fog();
}

// ---- clouds ----
struct CloudsBlock {
    int32_t prepared;
    float scale;
    float background[3];
    float clouds[3];
    int32_t detail;
    float fx, fy;
    // The weight of the first octave and the octave count both come from detail, so they change at
    // a prepare and have to be set together.
    float first_weight;
    int32_t octaves;
};
constexpr CloudsBlock kCloudsDefaults = {0, 1.0f, {0, 0, 1}, {1, 1, 1}, 2, 0.0f, 0.0f, 0.0f, 0};
constexpr LwUnitParameter kCloudsParams[] = {
    PARAM(CloudsBlock, scale, kLiParamReal, "scale"),
    PARAM(CloudsBlock, background, kLiParamColour, "background colour"),
    PARAM(CloudsBlock, clouds, kLiParamColour, "clouds colour"),
    PARAM(CloudsBlock, detail, kLiParamInteger, "detail"),
};
LW_DEFINE_UNIT(Clouds, CloudsBlock, kCloudsDefaults, kCloudsParams)

void CloudsPrepare(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    NoiseFrequencies(LwSafeReciprocal(b->scale, 2.0f, 100000.0f), &b->fx, &b->fy);
    LwCloudsOctaves(b->detail, &b->octaves, &b->first_weight);
}
void CloudsEvaluate(void* p) {
    auto* b = static_cast<CloudsBlock*>(p);
    LiShadingSample& s = gShadingSample;
    if (ReflectionRay()) return;
    float x = b->fx * s.xi, y = b->fy * s.yi;
    float sum;
    // The reflection lookup sums in three dimensions through the shared routine, with the same
    // octave count and first weight as the loop below.
    if (gElevationOverride != 0.0f) {
        const float q[3] = {x, y, b->fx * gElevationOverride};
        sum = LwCloudsSum(q, b->octaves, b->first_weight);
    } else {
        float weight = b->first_weight;
        sum = 0.0f;
        for (int i = 0; i < b->octaves; i++) {
            // Each octave has twice the frequency and half the weight of the one before. With a
            // first weight of 1 and two octaves whose noise is 0.25 and 0.75, the sum is 0.25 +
            // 0.125 = 0.375.
            sum += std::fabs(0.5f - LwNoise2(x, y)) * weight;
            x *= 2.0f;
            y *= 2.0f;
            weight *= 0.5f;
        }
    }
    // The sum is the share of the clouds colour; with no octaves it is 0 and the background colour
    // remains.
    LwMix(s.Cb, b->background, b->clouds, sum);
    Fog();
}

#undef PARAM

}  // namespace

// Supplies the whole body of a registration routine, its return included. The arguments are the
// needs list, the unit name, evaluate, prepare and the two hooks. The last number is 1 for the
// units that draw on noise or the random brick table, and 0 for the rest.
#define BACKGROUND_UNIT(...) LW_REGISTER_UNIT(LiRegisterBackgroundShader, __VA_ARGS__)

int LwRegisterBackgroundPlain(const char* name) {
    BACKGROUND_UNIT(kPlainNeeds, Plain, PlainEvaluate, PlainPrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundGraduated(const char* name) {
    BACKGROUND_UNIT(kVerticalNeeds, Graduated, GraduatedEvaluate, GraduatedPrepare, nullptr,
                    nullptr, 0);
}
int LwRegisterBackgroundClouds(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Clouds, CloudsEvaluate, CloudsPrepare, nullptr, nullptr, 1);
}
int LwRegisterBackgroundImage(const char* name) {
    BACKGROUND_UNIT(kImageNeeds, Image, ImageEvaluate, ImagePrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundBrick(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Brick, BrickEvaluate, BrickPrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundPolka(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Polka, PolkaEvaluate, PolkaPrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundBlueMarble(const char* name) {
    // The hooks are what gives each block its own knot table; without them the pointer would stay
    // null.
    BACKGROUND_UNIT(kPatternNeeds, BlueMarble, BlueMarbleEvaluate, BlueMarblePrepare,
                    BlueMarbleAttach, BlueMarbleDetach, 1);
}
int LwRegisterBackgroundTexturedBrick(const char* name) {
    // These hooks serve the table shared by the unit, unlike those of blue marble, which work on a
    // block.
    BACKGROUND_UNIT(kPatternNeeds, TexturedBrick, TexturedBrickEvaluate, TexturedBrickPrepare,
                    TexturedBrickTake, TexturedBrickRelease, 1);
}
int LwRegisterBackgroundMarble(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Marble, MarbleEvaluate, MarblePrepare, nullptr, nullptr, 1);
}
int LwRegisterBackgroundStripe(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Stripe, StripeEvaluate, StripePrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundGrid(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Grid, GridEvaluate, GridPrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundChecker(const char* name) {
    BACKGROUND_UNIT(kPatternNeeds, Checker, CheckerEvaluate, CheckerPrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundHorizon(const char* name) {
    BACKGROUND_UNIT(kVerticalNeeds, Horizon, HorizonEvaluate, HorizonPrepare, nullptr, nullptr, 0);
}
int LwRegisterBackgroundAlpha(const char* name) {
    // No parameters and nothing to derive, hence the empty unit and the null prepare.
    BACKGROUND_UNIT(kPlainNeeds, LwEmptyUnit, AlphaEvaluate, nullptr, nullptr, nullptr, 0);
}
