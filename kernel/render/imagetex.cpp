// Image textures and their pyramids: building from an image (copied through
// the creator's pixel reader, box-reduced when too large, enlarged to a
// power of two), the reduced levels summed with integers, and the nearest
// and trilinear lookups at the sample's s and t.
#include "kernel/render/imagetex.h"

#include <cmath>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/shading.h"

namespace {

// Null before LwInitialiseImageTextures and after LwTerminateImageTextures; LwNewTextureAtLeast
// refuses to build while it is null.
LwFreeList* gTextureRecords = nullptr;

// Rounds up: 5 gives 3, 8 gives 3, 1 gives 0. For a power of two it is the exact logarithm.
int Log2(int64_t n) {
    int k = 0;
    while ((int64_t(1) << k) < n) ++k;
    return k;
}

// 600 gives 1024, 1024 stays as it is, and anything below 1 gives 1.
int64_t PowerOfTwoAtLeast(int64_t n) {
    int64_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Reads pixel (x, y) of the caller's image into `pixel`.
inline void ReadPixel(uint8_t* pixel, const void* source, int bpp, int width, int x, int y,
                      LiPixelReader reader) {
    // A reader takes precedence and gets `source` untouched, which is why a null source is
    // accepted when there is a reader. It may write straight into the texture, so it must write no
    // more than bytes_per_pixel bytes.
    if (reader) {
        reader(pixel, source, x, y);
        return;
    }
    // Without a reader the rows must be tightly packed, width * bpp bytes each. The index is
    // 64-bit because a 32768 x 32768 image of 3-byte pixels passes the 32-bit range.
    const auto* from = static_cast<const uint8_t*>(source) + (int64_t(y) * width + x) * bpp;
    std::memcpy(pixel, from, static_cast<size_t>(bpp));
}

// Copies the caller's image into the top-left of the square buffer,
// averaging f x f blocks when f > 1.
void FillImage(LiTexture* t, const void* source, int width, int height, int f,
               LiPixelReader reader) {
    const int bpp = t->bytes_per_pixel;
    uint8_t pixel[4] = {0, 0, 0, 0};
    for (int y = 0; y < t->height; ++y)
        for (int x = 0; x < t->width; ++x) {
            // The row step is the square's edge, not the image's width, so a narrower image leaves
            // the rest of each row free for LwResampleTexture to fill.
            uint8_t* out = t->image + (int64_t(y) * t->size + x) * bpp;
            if (f == 1) {
                ReadPixel(out, source, bpp, width, x, y, reader);
                continue;
            }
            // Accepted images give f of at most 16, so a sum stays within 256 * 255 = 65280.
            uint32_t sum[3] = {0, 0, 0};
            uint32_t count = 0;
            // Blocks at the right and bottom edges are cut off by the image, and only pixels
            // really read are counted. With width 4097 and f = 4 there are 1025 columns, and the
            // last one averages source column 4096 alone. Since the reduced sizes are rounded up,
            // each block holds at least one pixel and count is never 0.
            for (int sy = y * f; sy < (y + 1) * f && sy < height; ++sy)
                for (int sx = x * f; sx < (x + 1) * f && sx < width; ++sx) {
                    ReadPixel(pixel, source, bpp, width, sx, sy, reader);
                    for (int c = 0; c < bpp; ++c) sum[c] += pixel[c];
                    ++count;
                }
            for (int c = 0; c < bpp; ++c) out[c] = static_cast<uint8_t>(sum[c] / count);
        }
}

// Repeats the texture: 1.25 and -0.75 both give 0.25. A tiny negative such as -1e-9 becomes 1
// after rounding, which the test below turns into 0.
inline float Wrap(float q) {
    float f = q - std::floor(q);
    // Exactly 1, and anything not finite, fold to 0.
    if (!(f >= 0.0f && f < 1.0f)) f = 0.0f;
    return f;
}

// Scales bytes to 0..1. One output channel takes the first component only; three channels from a
// one-byte texture repeat its single value.
inline void Channels(float* out, int channels, const LiTexture* t, const float v[3]) {
    if (channels == 1) {
        out[0] = v[0] / 255.0f;
        return;
    }
    for (int c = 0; c < 3; ++c) out[c] = v[t->bytes_per_pixel == 1 ? 0 : c] / 255.0f;
}

// Bilinear lookup, wrapping round, in level k of edge n.
void Bilinear(float v[3], const LiTexture* t, int k, int n, float s, float tt) {
    // Texel values sit at whole coordinates, with no half-texel offset here;
    // LwTextureSampleFiltered shifts s and t before calling.
    const float x = s * n, y = tt * n;
    int i = static_cast<int>(x), j = static_cast<int>(y);  // wrapped s, t: 0 .. n
    // If the product comes out as n, the last texel is used with fx = 1, which puts the full
    // weight on the wrapped neighbour, texel 0.
    if (i >= n) i = n - 1;
    if (j >= n) j = n - 1;
    const float fx = x - i, fy = y - j;
    // The neighbour of the last column or row is the first one, so the texture tiles without a
    // seam. At n = 1 all four texels are the same.
    const int i1 = (i + 1) % n, j1 = (j + 1) % n;
    const uint8_t* p00 = LwTexel(t, k, i, j);
    const uint8_t* p10 = LwTexel(t, k, i1, j);
    const uint8_t* p01 = LwTexel(t, k, i, j1);
    const uint8_t* p11 = LwTexel(t, k, i1, j1);
    // Only bytes_per_pixel components are written, so callers zero v first.
    for (int c = 0; c < t->bytes_per_pixel; ++c)
        v[c] = (1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) + fy * ((1 - fx) * p01[c] + fx * p11[c]);
}

}  // namespace

// Has to run before the first texture is built.
void LwInitialiseImageTextures() {
    gTextureRecords = LwNewFreeList("image textures", sizeof(LiTexture));
}

void LwTerminateImageTextures() {
    gTextureRecords = nullptr;
}

// 600 x 400 gives 1024. 5000 x 300 rounds to 8192 and is halved to 2048, the difference being made
// up by box reduction in LwNewTextureAtLeast.
int LwTextureSizeFor(int width, int height) {
    if (width <= 0 || height <= 0 || width > kLwMaxTextureImage || height > kLwMaxTextureImage)
        return 0;
    int64_t size = PowerOfTwoAtLeast(width > height ? width : height);
    while (size > kLwMaxTextureSize) size >>= 1;
    return static_cast<int>(size);
}

// Stretches the width x height corner over the whole square, in the same buffer. The first and
// last rows and columns map onto themselves at the edges. Width and height must not exceed size,
// or rows would be overwritten before they are read.
int LwResampleTexture(LiTexture* t) {
    const int size = t->size, bpp = t->bytes_per_pixel, w = t->width, h = t->height;
    // The steps below divide by size - 1; a single pixel already fills its square.
    if (size < 2) return 1;
    auto* row = static_cast<float*>(
        LwAllocateRenderMemory(int64_t(size) * bpp * int64_t(sizeof(float))));
    if (!row) return 0;
    const int64_t stride = int64_t(size) * bpp;
    // From the last row up: the source rows, in the same buffer, are read
    // before they are overwritten.
    for (int j = size - 1; j >= 0; --j) {
        // As h <= size, the source row never lies below row j. With h = 3 and size = 4, j = 2
        // gives y = 4/3, so rows 1 and 2 are blended and then row 2 is written.
        const double y = double(j) * (h - 1) / (size - 1);
        const int y0 = static_cast<int>(y);  // 0 .. h - 1
        const float fy = static_cast<float>(y - y0);
        const uint8_t* a = t->image + y0 * stride;
        // Null when y falls on a row exactly or on the last one, so nothing is read below the
        // image's own rows.
        const uint8_t* b = fy > 0.0f && y0 + 1 < h ? a + stride : nullptr;
        // The vertical blend goes to the separate row first, since the output row may be one of
        // its own sources.
        for (int x = 0; x < w * bpp; ++x)
            row[x] = b ? a[x] + (b[x] - a[x]) * fy : a[x];
        uint8_t* out = t->image + j * stride;
        for (int i = 0; i < size; ++i) {
            // The same mapping across: with w = 3 and size = 4, i = 1 gives x = 2/3, one third of
            // column 0 and two thirds of column 1.
            const double x = double(i) * (w - 1) / (size - 1);
            const int x0 = static_cast<int>(x);  // 0 .. w - 1
            const float fx = static_cast<float>(x - x0);
            for (int c = 0; c < bpp; ++c) {
                float v = row[x0 * bpp + c] * (1.0f - fx);
                if (fx > 0.0f && x0 + 1 < w) v += row[(x0 + 1) * bpp + c] * fx;
                out[i * bpp + c] = static_cast<uint8_t>(v);  // a blend of bytes: 0 .. 255
            }
        }
    }
    LwFreeRenderMemory(row);
    return 1;
}

// Fills levels 0 to level_count - 1 with reductions of the image and puts the image itself in the
// last entry. Size 2048 gives level_count 11, which just fits the 12 entries. On failure it
// returns 0 with the pyramid null and leaves the image to the caller.
int LwBuildTexturePyramid(LiTexture* t) {
    const int count = Log2(t->size);
    const int bpp = t->bytes_per_pixel;
    // Must be set before the sums below, because LwTexel compares k with it to choose between the
    // pyramid and the image.
    t->level_count = count;
    t->smallest_width = t->smallest_height = 1;
    for (auto*& level : t->levels) level = nullptr;
    t->pyramid = nullptr;
    t->pyramid_bytes = 0;
    int64_t bytes = 0;
    for (int k = 0; k < count; ++k) {
        // For size 4 the levels have edges 1 and 2, which is 1 + 4 = 5 texels, or 9 + 16 = 25 with
        // borders.
        const int64_t e = (int64_t(1) << k) + (t->bordered ? 2 : 0);
        bytes += e * e * bpp;
    }
    if (count > 0) {
        t->pyramid = static_cast<uint8_t*>(LwAllocateRenderMemory(bytes));
        if (!t->pyramid) return 0;
        // The loop below writes only the inner texels, so any border is still zero when this
        // function returns.
        std::memset(t->pyramid, 0, static_cast<size_t>(bytes));
    }
    t->pyramid_bytes = bytes;
    int64_t at = 0;
    for (int k = 0; k < count; ++k) {
        const int64_t e = (int64_t(1) << k) + (t->bordered ? 2 : 0);
        // The levels lie one after another, smallest first, in a single block, so one free
        // releases them all.
        t->levels[k] = t->pyramid + at;
        at += e * e * bpp;
    }
    t->levels[count] = t->image;
    // Each level straight from the image: texel sums of f x f pixels.
    for (int k = 0; k < count; ++k) {
        // Each texel sums f * f pixels, and f * f equals 1 << shift when size is a power of two:
        // size 8 at k = 1 gives f = 4 and shift = 4, for 16 pixels. Going back to the image each
        // time means rounding down happens once rather than at every level.
        const int n = 1 << k, f = t->size / n, shift = 2 * (count - k);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                uint64_t sum[3] = {0, 0, 0};
                for (int y = j * f; y < (j + 1) * f; ++y) {
                    const uint8_t* p = t->image + (int64_t(y) * t->size + int64_t(i) * f) * bpp;
                    for (int x = 0; x < f; ++x, p += bpp)
                        for (int c = 0; c < bpp; ++c) sum[c] += p[c];
                }
                auto* out = const_cast<uint8_t*>(LwTexel(t, k, i, j));
                for (int c = 0; c < bpp; ++c) out[c] = static_cast<uint8_t>(sum[c] >> shift);
            }
    }
    return 1;
}

// Returns a complete texture or null; on failure everything acquired so far has been given back.
// The result goes to LiDeleteImageTexture, or to LwFreeTexturePyramid if the image is to survive.
LiTexture* LwNewTextureAtLeast(int bordered, int in_place, const void* source,
                               int bytes_per_pixel, int width, int height, LiPixelReader reader,
                               int min_size) {
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 1 && bytes_per_pixel != 3) ||
        (!source && !reader) || !gTextureRecords)
        return nullptr;
    int size = LwTextureSizeFor(width, height);
    if (size == 0) return nullptr;
    // An image too large for the level table is box-reduced by a power of two.
    const int64_t rounded = PowerOfTwoAtLeast(width > height ? width : height);
    // Worked out before min_size can raise `size`, since the reduction depends on the image alone:
    // 5000 wide gives 8192 / 2048 = 4.
    const int f = static_cast<int>(rounded / size);
    // An image used in place can be neither reduced nor stretched, so it must already be a square
    // of an accepted power-of-two edge, and it must be real memory rather than something only a
    // reader can fetch. min_size does not apply to it.
    if (in_place && (f != 1 || width != height || width != size || !source)) return nullptr;
    if (!in_place && min_size > size) size = min_size > kLwMaxTextureSize ? kLwMaxTextureSize : min_size;
    auto* t = static_cast<LiTexture*>(LwFreeListGet(gTextureRecords));
    if (!t) return nullptr;
    // Records come from a free list, so no field can be relied on. Zeroing also leaves owns_image
    // 0 for an image used in place, which keeps the caller's buffer from being freed.
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    // Rounded up, so a partial block at the edge still gets a texel.
    t->width = (width + f - 1) / f;
    t->height = (height + f - 1) / f;
    t->size = size;
    t->bytes_per_pixel = bytes_per_pixel;
    t->size_float = static_cast<float>(size);
    t->bordered = bordered ? 1 : 0;
    if (in_place) {
        // The pixels are borrowed and must outlive the texture. The reduced levels are computed
        // once, so later changes to the buffer would show only in the full-size level.
        t->image = static_cast<uint8_t*>(const_cast<void*>(source));
    } else {
        t->image = static_cast<uint8_t*>(
            LwAllocateRenderMemory(int64_t(size) * size * bytes_per_pixel));
        if (!t->image) {
            LwFreeListPut(gTextureRecords, t);
            return nullptr;
        }
        t->owns_image = 1;
        std::memset(t->image, 0, static_cast<size_t>(int64_t(size) * size * bytes_per_pixel));
        FillImage(t, source, width, height, f, reader);
    }
    // An image left unstretched in its corner would pass for a good texture.
    if ((t->owns_image && (t->width != size || t->height != size) && !LwResampleTexture(t)) ||
        !LwBuildTexturePyramid(t)) {
        // The pyramid is null after either failure, so only the image, when owned, and the record
        // need returning.
        if (t->owns_image) LwFreeRenderMemory(t->image);
        LwFreeListPut(gTextureRecords, t);
        return nullptr;
    }
    return t;
}

LiTexture* LwNewTexture(int bordered, int in_place, const void* source, int bytes_per_pixel,
                        int width, int height, LiPixelReader reader) {
    return LwNewTextureAtLeast(bordered, in_place, source, bytes_per_pixel, width, height, reader,
                               0);
}

LiTexture* LwNewBorderedTexture(int in_place, const void* source, int bytes_per_pixel, int width,
                                int height, LiPixelReader reader) {
    return LwNewTexture(1, in_place, source, bytes_per_pixel, width, height, reader);
}

LiTexture* LiCreateImageTexture(const void* source, int bytes_per_pixel, int width, int height,
                                LiPixelReader reader) {
    LwReport(kLwMsgTextureBegin, kLwNotice, "Computing texture map");
    LiTexture* t = LwNewTexture(0, 0, source, bytes_per_pixel, width, height, reader);
    // The builder gives null for refused sizes and pixel formats as well as for lack of memory, so
    // this message covers them all. If the report returns, so does the null texture.
    if (!t) LwReport(kLwMsgTextureMemory, kLwFatal, "Cannot allocate texture map memory");
    LwReport(kLwMsgTextureEnd, kLwNotice, "Completed texture map computation");
    return t;
}

// Leaves the image alone, whoever owns it. The record goes back to the free list, so the pointer
// must not be used again.
void LwFreeTexturePyramid(LiTexture* texture) {
    if (!texture) return;
    LwFreeRenderMemory(texture->pyramid);
    LwFreeListPut(gTextureRecords, texture);
}

void LiDeleteImageTexture(LiTexture* texture) {
    if (!texture) return;
    // The image has to go first, as the next call gives up the record that holds its pointer.
    if (texture->owns_image) LwFreeRenderMemory(texture->image);
    LwFreeTexturePyramid(texture);
}

// Takes the texel that s and t fall in, from the full-size image, with no blending.
void LwTextureSample(float* out, int channels, LiTexture* texture) {
    if (!texture) {
        for (int c = 0; c < channels; c++) out[c] = 0.0f;
        return;
    }
    const LiShadingSample& s = gShadingSample;
    const int n = texture->size;
    int i = static_cast<int>(Wrap(s.s) * n), j = static_cast<int>(Wrap(s.t) * n);  // 0 .. n
    if (i >= n) i = n - 1;
    if (j >= n) j = n - 1;
    const uint8_t* p = LwTexel(texture, texture->level_count, i, j);
    // A one-byte texel is read three times at offset 0, so nothing past it is touched.
    const float v[3] = {float(p[0]), float(p[texture->bytes_per_pixel == 3 ? 1 : 0]),
                        float(p[texture->bytes_per_pixel == 3 ? 2 : 0])};
    Channels(out, channels, texture, v);
}

void LwTextureSampleFiltered(float* out, int channels, LiTexture* texture) {
    const LiShadingSample& s = gShadingSample;
    // Without a screen position or a positive ds there is no footprint to filter by, so the
    // nearest texel is used. The negated test also catches a NaN in ds.
    if (!texture || s.pixel_x < 0.0f || !(s.ds > 0.0f)) {
        LwTextureSample(out, channels, texture);
        return;
    }
    float fs = 0.0f, ft = 0.0f;
    LwTextureFootprint(&fs, &ft);
    // Here d serves as the edge of the level wanted: 1 means the 1 x 1 level, 64 means level 6,
    // and a larger value means finer detail. Taking the smaller of the two directions leans toward
    // the blurrier level.
    const float d = fs < ft ? fs : ft;
    float v[3] = {0, 0, 0};
    // At most a pixel, or a footprint that is not a finite number: level 0.
    if (!(d > 1.0f) || !std::isfinite(d)) {
        const uint8_t* p = LwTexel(texture, 0, 0, 0);
        for (int c = 0; c < texture->bytes_per_pixel; ++c) v[c] = p[c];
        Channels(out, channels, texture, v);
        return;
    }
    // d = 48 gives about 5.58, so levels 5 and 6, of edges 32 and 64, are blended with 0.58 of the
    // weight on the finer one.
    const float level = std::log2(d);
    int h = static_cast<int>(level);  // d finite, above 1: 0 .. 128
    // A d beyond the image's own edge has no finer level to blend with, so the image alone is used
    // below.
    if (h > texture->level_count) h = texture->level_count;
    // Moves back by half a texel of an image of edge d, as Bilinear places texel values at whole
    // coordinates. The shift can go below 0, hence the wrap after it.
    const float sp = Wrap(s.s - 0.5f / d), tp = Wrap(s.t - 0.5f / d);
    if (h == texture->level_count) {
        Bilinear(v, texture, h, texture->size, sp, tp);
    } else {
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        Bilinear(a, texture, h, 1 << h, sp, tp);
        // h + 1 may equal level_count, in which case LwTexel reads from the image itself.
        Bilinear(b, texture, h + 1, 1 << (h + 1), sp, tp);
        const float f = level - std::floor(level);
        for (int c = 0; c < 3; ++c) v[c] = a[c] + (b[c] - a[c]) * f;
    }
    Channels(out, channels, texture, v);
}
