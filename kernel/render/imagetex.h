// Image textures: square power-of-two images with a pyramid of box-filtered
// reductions, looked up at the nearest texel or trilinearly by the sample's
// screen footprint. Environment-map faces use the same record with a
// one-texel border round every reduced level.
#pragma once

#include <cstdint>

#include "kernel/scene.h"

// The largest texture edge (the level table has 12 entries).
constexpr int kLwMaxTextureSize = 2048;
// The largest image edge accepted: larger images would be reduced by more
// than a factor 16 and are refused.
constexpr int kLwMaxTextureImage = 32768;

struct LiTexture {
    int32_t width, height;  // of the image as given
    int32_t size;           // edge of the square image
    int32_t bytes_per_pixel;
    float size_float;
    uint8_t* image;    // size x size pixels, top row first
    uint8_t* pyramid;  // one block holding every reduced level (null for size 1)
    uint8_t* levels[12];  // entry k: the level of edge 2^k; entry level_count: the image
    int32_t level_count;
    int32_t smallest_width, smallest_height;
    int64_t pyramid_bytes;
    int32_t bordered;  // reduced levels carry a one-texel border (edge 2^k + 2)
    int32_t owns_image;
};

LiTexture* LwNewTexture(int bordered, int in_place, const void* source, int bytes_per_pixel,
                        int width, int height, LiPixelReader reader);
LiTexture* LwNewBorderedTexture(int in_place, const void* source, int bytes_per_pixel, int width,
                                int height, LiPixelReader reader);
// The common builder with the square edge raised to at least `min_size`
// (environment maps build all six faces at the largest face's size).
LiTexture* LwNewTextureAtLeast(int bordered, int in_place, const void* source,
                               int bytes_per_pixel, int width, int height, LiPixelReader reader,
                               int min_size);
// The square edge a width x height image becomes (0 when refused).
int LwTextureSizeFor(int width, int height);
int LwBuildTexturePyramid(LiTexture* texture);
// 0 when the row it works in cannot be had.
int LwResampleTexture(LiTexture* texture);
void LwFreeTexturePyramid(LiTexture* texture);
// Texel (i, j) of level k (k = level_count: the image), border counted.
inline const uint8_t* LwTexel(const LiTexture* t, int k, int i, int j) {
    if (k >= t->level_count)
        return t->image + (int64_t(j) * t->size + i) * t->bytes_per_pixel;
    const int stride = t->bordered ? (1 << k) + 2 : (1 << k);
    const int o = t->bordered ? 1 : 0;
    return t->levels[k] + (int64_t(j + o) * stride + i + o) * t->bytes_per_pixel;
}

// The texture's colour at the sample's s, t folded into [0, 1): one value
// (channels 1) or a colour (channels 3), components 0..1; zeros for null.
void LwTextureSample(float* out, int channels, LiTexture* texture);
void LwTextureSampleFiltered(float* out, int channels, LiTexture* texture);
