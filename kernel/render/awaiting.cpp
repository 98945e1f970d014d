// Render services the kernel's modules call, in their least form until their
// modules land. Every section names the module that replaces it; a section goes
// once its module is in.
#include <cmath>
#include <cstring>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry.h"
#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/render/lighting.h"
#include "kernel/render/raytrace.h"
#include "kernel/render/scan.h"
#include "kernel/scene.h"
#include "kernel/shaders/fresnel.h"
#include "kernel/shading.h"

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

// ---- The anti-aliased scanline renderer and the ray tracer, in their least
// ---- form until they land: modes 4, 8 and 9 render as the preview scanline.

int LwBeginFullScan() { return LwBeginPreviewScan(); }

void LwFullScanRow(int row) { LwPreviewScanRow(row); }

void LwEndFullScan() { LwEndPreviewScan(); }

void LwFullScanInitPoly(LwActivePoly*) {}

int LwAllocateRayTraceBuffers(int) { return 1; }

void LwFreeRayTraceBuffers(int) {}

namespace {

// The preview scanline over the environment's primitives, for both ray modes.
void ScanAsPreview(LwPollReset reset) {
    const LwEnvironment& e = gLwEnvironment;
    LwLinkList work;
    LwLinkListClear(&work);
    for (int i = 0; i < e.primitive_count; ++i) LwLinkListAppend(&work, e.primitives[i]);
    if (!LwBeginPreviewScan()) {
        LwLinkListClear(&work);
        LwReport(kLwMsgMemory, kLwError, "Insufficient memory for rendering");
        return;
    }
    LwScanImage(&work, 1, LwScanlineUpdate, LwPreviewScanRow, reset);
    LwEndPreviewScan();
    LwLinkListClear(&work);
}

}  // namespace

void LwRayTracePreview(LwPollReset reset) { ScanAsPreview(reset); }

void LwRayTraceFull(LwPollReset reset) { ScanAsPreview(reset); }

void LwEndRayTracing() {}

void LwResetRayWeight() {}

void LwEnableSecondaryRays() {}

// No ray meets anything, so there is no hit to interpolate.
float LwGetHitInterpolation(float point[3], float* w1, LwVertexHeader** l1, float* w2,
                            LwVertexHeader** l2, float* w3, LwVertexHeader** l3, float* w4,
                            LwVertexHeader** l4) {
    point[0] = point[1] = point[2] = 0.0f;
    *w1 = *w2 = *w3 = *w4 = 0.0f;
    *l1 = *l2 = *l3 = *l4 = nullptr;
    return 0.0f;
}

// ---- In their least form until environment maps, the ray tracer and its
// ---- octree land: nothing to start or stop, and no ray meets anything.

void LwInitialiseEnvironmentMaps() {}

void LwInitialiseRayTracer() {}

void LwTerminateRayTracer() {}

LwPolygon* LwIntersectScene(const float*, const float*, double, double, void*) {
    return nullptr;
}

// ---- Secondary rays, in their least form until the ray tracer lands:
// every ray answers the ambient colour, as it does with secondary rays
// disabled ----

int LwTraceRay(float colour[3], const float*, const float*, double) {
    LwAmbient(colour);
    return 0;
}

void LwDisableSecondaryRays() {}

// ---- Environment maps, in their least form until they land: none to delete ----

void LiDeleteEnvironmentMap(LiEnvironmentMap*) {}
