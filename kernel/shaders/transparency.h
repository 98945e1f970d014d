// The library's transparency shaders: their registration routines by kind
// index, and the image-repeat ranges and one-value marble lookup they share
// with the displacement shaders.
#pragma once

#include <cstdint>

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

// Marble values from 13 knots for a turbulence excess e: knot 0 below 0,
// knot 11 above a quarter, the spline between; `failed` when the lookup
// fails or there is no knot table.
float LwMarbleValue(float e, const float* knots, float failed);
// The 13 one-value marble knots of a ground, a vein and a vein contrast.
void LwMarbleKnotValues(float knots[13], float ground, float vein, float contrast);
