// The library's transparency shaders: their registration routines by kind
// index, the image-repeat ranges and image lookups they share with the
// colour and displacement shaders, and the one-value marble lookup they
// share with the displacement shaders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/shaders/unit.h"

struct LiTexture;

int LwRegisterTransparencyConeFlare(const char* name);             // -1 "cone flare"
int LwRegisterTransparencyNoTrans(const char* name);               // 0 "no trans"
int LwRegisterTransparencyPlain(const char* name);                 // 1 "plain2"
int LwRegisterTransparencyWrappedImage(const char* name);          // 2 "wrapped image"
int LwRegisterTransparencyEroded(const char* name);                // 3 "eroded"
int LwRegisterTransparencyWrappedGrid(const char* name);           // 4 "wrapped grid"
int LwRegisterTransparencyRadialFlare(const char* name);           // 5 "radial flare"
int LwRegisterTransparencyEdgeDensity(const char* name);           // 6 "edge density"
int LwRegisterTransparencySimple(const char* name);                // 7 "simple"
int LwRegisterTransparencyBlueMarble(const char* name);            // 8 "blue marble"
int LwRegisterTransparencyMarble(const char* name);                // 9 "marble"
int LwRegisterTransparencySimpleWood(const char* name);            // 10 "simple wood"
int LwRegisterTransparencyWrappedBrick(const char* name);          // 11 "wrapped brick"
int LwRegisterTransparencyWrappedTexturedBrick(const char* name);  // 12 "wrapped textured brick"
int LwRegisterTransparencyCubes(const char* name);                 // 13 "cubes"
int LwRegisterTransparencySolidClouds(const char* name);           // 14 "solid clouds"
int LwRegisterTransparencySolidPolka(const char* name);            // 15 "solid polka"
int LwRegisterTransparencyWrappedPolka(const char* name);          // 16 "wrapped polka"
int LwRegisterTransparencyWrappedChecker(const char* name);        // 17 "wrapped checker"
int LwRegisterTransparencyWrappedStripe(const char* name);         // 18 "wrapped stripe"

// Bits of the image units' "flags".
enum {
    kLwImagePointSampling = 1,
    kLwImageUnlimitedS = 2,
    kLwImageUnlimitedT = 4,
    kLwImageOutsideFlat = 8,  // "colour" for the image mask, height 0 for the bump map
    kLwImageOpacity = 16,
    kLwImageMask = 32,
    kLwImageCentreS = 64,
    kLwImageCentreT = 128,
};

// The repeat range of an image, in whole repeats: s in [s_low, s_high],
// t in [t_low, t_high] (t runs down the image, so its range lies below 0
// unless it is centred).
struct LwImageRepeat {
    int32_t s_low, s_high;
    int32_t t_low, t_high;
};
void LwPrepareImageRepeat(LwImageRepeat* range, int32_t flags, int32_t repeat_s, int32_t repeat_t);
inline bool LwInsideRepeat(float q, int32_t low, int32_t high) {
    return q >= static_cast<float>(low) && q <= static_cast<float>(high);
}

// The block of the colour and transparency image units: "colour" is what
// lies outside the repeats when kLwImageOutsideFlat is set.
struct LwImageBlock {
    int32_t prepared;
    int32_t texture;  // a handle id
    int32_t flags;
    int32_t repeat_s;
    int32_t repeat_t;
    float colour[3];
    float scale;
    float frequency;
    LwImageRepeat range;
};
inline constexpr LwImageBlock kLwImageDefaults = {0, 0, 14, 1, 1, {1, 1, 1}, 1.0f, 0.0f, {}};
inline constexpr LwUnitParameter kLwImageParams[] = {
    {"texture", kLiParamInteger, offsetof(LwImageBlock, texture)},
    {"flags", kLiParamInteger, offsetof(LwImageBlock, flags)},
    {"repeat s", kLiParamInteger, offsetof(LwImageBlock, repeat_s)},
    {"repeat t", kLiParamInteger, offsetof(LwImageBlock, repeat_t)},
    {"colour", kLiParamColour, offsetof(LwImageBlock, colour)},
    {"scale", kLiParamReal, offsetof(LwImageBlock, scale)},
};
void LwImagePrepare(void* block);

// The filtered lookup of `channels` channels at the sample's s and t, with
// its footprint frame turned into the surface of normal n for the lookup.
void LwSampleFootprint(float* out, int channels, LiTexture* texture, const float n[3]);
// The image at s and t times `frequency` within `range`: false (out
// untouched) outside it when kLwImageOutsideFlat is set; otherwise the
// position is clamped into the image and the lookup is a point sample when
// clamped or asked for, else filtered about N. s and t are kept.
bool LwSampleImage(float* out, int channels, LiTexture* texture, int32_t flags, float frequency,
                   const LwImageRepeat* range);

// Marble values from 13 knots for a turbulence excess e: knot 0 below 0,
// knot 11 above a quarter, the spline between; `failed` when the lookup
// fails or there is no knot table.
float LwMarbleValue(float e, const float* knots, float failed);
// The 13 one-value marble knots of a ground, a vein and a vein contrast.
void LwMarbleKnotValues(float knots[13], float ground, float vein, float contrast);
