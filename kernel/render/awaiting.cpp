// What the shader library calls of kernel modules not built yet, each
// section in its least form until its module lands.
#include <cmath>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/render/lighting.h"
#include "kernel/render/raytrace.h"
#include "kernel/scene.h"
#include "kernel/shaders/fresnel.h"
#include "kernel/shading.h"

// ---- Lighting module: smooth step, spline lookups, mirror direction, in
// their least form until the lighting module lands ----

double LwSmoothStep(double low, double high, double x) {
    if (x <= low) return 0.0;
    if (x >= high) return 1.0;
    double t = (x - low) / (high - low);
    if (t <= 0.5) return 2.0 * t * t;
    return 1.0 - 2.0 * (1.0 - t) * (1.0 - t);
}

namespace {

// The Hermite segment from k1 to k2 with tangents k2 - k0 and k3 - k1.
inline float SplineSegment(float k0, float k1, float k2, float k3, float f) {
    return k1 + f * (k2 - k0) + f * f * (2.0f * k0 - 2.0f * k1 + k2 - k3) +
           f * f * f * (k1 - k2 - k0 + k3);
}

// The segment and the fraction inside it; false outside [0, 1].
bool SplineSpan(double x, int count, int* segment, float* f) {
    if (count <= 3 || !(x >= 0.0 && x <= 1.0)) return false;
    double b = x * (count - 3);
    int i = static_cast<int>(b);
    *segment = i;
    *f = static_cast<float>(b - i);
    return true;
}

}  // namespace

int LwSplineLookup(float* out, double x, int count, const float* knots) {
    int i;
    float f;
    if (!SplineSpan(x, count, &i, &f)) return 0;
    // At x = 1 the value is the last inner knot; the segment would read past the end.
    if (i >= count - 3) {
        *out = knots[count - 2];
        return 1;
    }
    *out = SplineSegment(knots[i], knots[i + 1], knots[i + 2], knots[i + 3], f);
    return 1;
}

int LwColourSplineLookup(float out[3], double x, int count, const float (*knots)[3]) {
    int i;
    float f;
    if (!SplineSpan(x, count, &i, &f)) return 0;
    if (i >= count - 3) {
        for (int c = 0; c < 3; c++) out[c] = knots[count - 2][c];
        return 1;
    }
    for (int c = 0; c < 3; c++)
        out[c] = SplineSegment(knots[i][c], knots[i + 1][c], knots[i + 2][c], knots[i + 3][c], f);
    return 1;
}

void LwReflect(float out[3], const float incident[3], const float normal[3]) {
    float d = incident[0] * normal[0] + incident[1] * normal[1] + incident[2] * normal[2];
    for (int i = 0; i < 3; i++) out[i] = incident[i] - 2.0f * d * normal[i];
}

// ---- Image textures, in their least form until image textures land: the
// image is kept as given and both lookups read its nearest texel ----

struct LiTexture {
    int32_t width;
    int32_t height;
    int32_t bytes_per_pixel;
    unsigned char* image;  // rows of width pixels, top row first
};

LiTexture* LiCreateImageTexture(const void* source, int bytes_per_pixel, int width, int height,
                                LiPixelReader reader) {
    if (width <= 0 || height <= 0 || (bytes_per_pixel != 1 && bytes_per_pixel != 3) ||
        (!source && !reader)) {
        LwReport(kLwMsgTextureMemory, kLwFatal, "Cannot allocate texture map memory");
        return nullptr;
    }
    long row = static_cast<long>(width) * bytes_per_pixel;
    long bytes = row * height;
    auto* texture = static_cast<LiTexture*>(LwAllocateRenderMemory(sizeof(LiTexture)));
    auto* image = static_cast<unsigned char*>(LwAllocateRenderMemory(bytes));
    if (!texture || !image) {
        LwFreeRenderMemory(texture);
        LwFreeRenderMemory(image);
        LwReport(kLwMsgTextureMemory, kLwFatal, "Cannot allocate texture map memory");
        return nullptr;
    }
    texture->width = width;
    texture->height = height;
    texture->bytes_per_pixel = bytes_per_pixel;
    texture->image = image;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* pixel = image + y * row + x * bytes_per_pixel;
            if (reader)
                reader(pixel, source, x, y);
            else
                std::memcpy(
                    pixel,
                    static_cast<const unsigned char*>(source) + y * row + x * bytes_per_pixel,
                    bytes_per_pixel);
        }
    return texture;
}

void LiDeleteImageTexture(LiTexture* texture) {
    if (!texture) return;
    LwFreeRenderMemory(texture->image);
    LwFreeRenderMemory(texture);
}

namespace {

// A texture coordinate folded into [0, 1), then to a texel index.
int TexelIndex(float q, int extent) {
    float f = q - std::floor(q);
    if (!(f < 1.0f)) f = 0.0f;  // exactly 1 (or not finite) folds to 0
    int i = static_cast<int>(f * extent);
    return i < extent ? i : extent - 1;
}

}  // namespace

void LwTextureSample(float* out, int channels, LiTexture* texture) {
    if (!texture) {
        for (int c = 0; c < channels; c++) out[c] = 0.0f;
        return;
    }
    int column = TexelIndex(gShadingSample.s, texture->width);
    int row = TexelIndex(gShadingSample.t, texture->height);
    const unsigned char* pixel =
        texture->image +
        (static_cast<long>(row) * texture->width + column) * texture->bytes_per_pixel;
    if (channels == 1) {
        out[0] = pixel[0] / 255.0f;
        return;
    }
    for (int c = 0; c < 3; c++) out[c] = pixel[texture->bytes_per_pixel == 1 ? 0 : c] / 255.0f;
}

void LwTextureSampleFiltered(float* out, int channels, LiTexture* texture) {
    LwTextureSample(out, channels, texture);
}

// ---- Render environment, light sums, refraction and Fresnel helpers, in
// their least form until the environment, lighting and Fresnel modules land:
// the image size as last set, no light reaches a sample, the limiter leaves
// N, and a conductor reflects as at normal incidence ----

namespace {

struct ImageSize {
    int width, height;
    double pixel_aspect, scale;
};
ImageSize gImageSize = {768, 576, 1.0, 1.0};

}  // namespace

void LiSetImageSize(int width, int height, double pixel_aspect, double scale) {
    gImageSize = {width, height, pixel_aspect, scale};
}

void LiGetImageSize(int* width, int* height, double* pixel_aspect, double* scale) {
    *width = gImageSize.width;
    *height = gImageSize.height;
    *pixel_aspect = gImageSize.pixel_aspect;
    *scale = gImageSize.scale;
}

void LwLightSample() {}

void LwAmbient(float colour[3]) {
    for (int i = 0; i < 3; i++) colour[i] = gShadingStages.ambient[i];
}

void LwDiffuse(float colour[3]) {
    colour[0] = colour[1] = colour[2] = 0.0f;
}

void LwSpecular(float colour[3], double) {
    colour[0] = colour[1] = colour[2] = 0.0f;
}

void LwConductorSpecular(float colour[3], const float*, const float*, double) {
    colour[0] = colour[1] = colour[2] = 0.0f;
}

void LwTransmissiveSpecular(float colour[3], double, double) {
    colour[0] = colour[1] = colour[2] = 0.0f;
}

int LwRefract(float out[3], const float incident[3], const float normal[3], double index) {
    double c = static_cast<double>(normal[0]) * incident[0] +
               static_cast<double>(normal[1]) * incident[1] +
               static_cast<double>(normal[2]) * incident[2];
    bool leaving = c > 0.0;
    double n = leaving ? 1.0 / index : index;
    double g = leaving ? index : 1.0 / index;
    c = std::fabs(c);
    double k = c * c + n * n - 1.0;
    if (k < 0.0) return 0;
    double m = leaving ? std::sqrt(k) - c : c - std::sqrt(k);
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(g * (incident[i] + m * normal[i]));
    return 1;
}

void LwLimitShadingNormal(float*, const float*, const float*) {}

void LwSampleConductorFresnel(float F[3], float reflected[3], const float n[3], const float k[3]) {
    if (reflected) LwReflect(reflected, gShadingSample.unitI, gShadingSample.N);
    for (int i = 0; i < 3; i++) {
        double k2 = static_cast<double>(k[i]) * k[i];
        double below = (n[i] - 1.0) * (n[i] - 1.0) + k2;
        double above = (n[i] + 1.0) * (n[i] + 1.0) + k2;
        F[i] = static_cast<float>(below / above);
    }
}

// ---- Secondary rays, in their least form until the ray tracer lands:
// every ray answers the ambient colour, as it does with secondary rays
// disabled ----

int LwTraceRay(float colour[3], const float*, const float*, double) {
    LwAmbient(colour);
    return 0;
}

void LwDisableSecondaryRays() {}
