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

// ===========================================================================
// Clipping and pen lines (kernel/render/clip), in their least form until
// clipping lands: no clipping at all. A polygon is kept whole or dropped
// whole when it lies outside one plane of the view volume; a pen line is
// drawn whole unless an end lies behind the eye.
// ===========================================================================

namespace {

float gPen[4] = {0, 0, 0, 1};

// Distance of a homogeneous point from view-volume plane i (inside > 0).
float PlaneDistance(int i, const float p[4]) {
    switch (i) {
        case 0: return p[3] - p[0];
        case 1: return p[3] + p[0];
        case 2: return p[3] - p[1];
        case 3: return p[1] + p[3];
        case 4: return p[3] - p[2];
        default: return p[2];
    }
}

}  // namespace

int LwClipClass(int count, const float (*points)[4]) {
    int clear = 0;
    for (int plane = 0; plane < 6; ++plane) {
        int outside = 0;
        for (int i = 0; i < count; ++i)
            if (PlaneDistance(plane, points[i]) <= 0) ++outside;
        if (outside == count) return 1;
        if (outside == 0) ++clear;
    }
    return clear == 6 ? 0 : 2;
}

int LwClipPolygon(LwPolygon* polygon) {
    LwLinkList* list = &polygon->clipVertices;
    if (list->count == 0) {
        LwReport(kLwMsgGeneral, kLwError, "encountered empty vertex list during polygon clipping");
        return 1;
    }
    int outside_all = 0, any_outside = 0;
    for (int plane = 0; plane < 6; ++plane) {
        int outside = 0;
        for (auto* vi = static_cast<LwVertexInstance*>(list->first); vi; vi = vi->next)
            if (PlaneDistance(plane, vi->vertex->clip) <= 0) ++outside;
        if (outside == list->count) outside_all = 1;
        if (outside) any_outside = 1;
    }
    if (outside_all)
        LwFreeVertexInstances(list, polygon->format ? polygon->format->pool : nullptr);
    return any_outside;
}

void LwClearClipCache() {}

void LwPenMove(const float point[3]) {
    LwTransformPointHomogeneous(gPen, point, gViewingMatrix);
}

void LwPenDraw(const float point[3]) {
    LwCheckVectorInterrupt();
    float to[4];
    LwTransformPointHomogeneous(to, point, gViewingMatrix);
    const float ends[2][4] = {{gPen[0], gPen[1], gPen[2], gPen[3]}, {to[0], to[1], to[2], to[3]}};
    std::memcpy(gPen, to, sizeof gPen);
    if (ends[0][3] <= 0 || ends[1][3] <= 0) return;
    LwDriverDrawLine3D(ends[0], ends[1], 2);
}

// ===========================================================================
// Row buckets and screen bounds (kernel/render/scanconv), in their least
// form until scan conversion lands: the primitive-start buckets only.
// ===========================================================================

namespace {

LwLinkList* gStarts = nullptr;
int gStartRows = 0;

// The render region clamped to the image: x0, x1, y0, y1.
void Region(int r[4]) {
    const LwEnvironment& e = gLwEnvironment;
    r[0] = e.x0;
    r[1] = e.x1;
    r[2] = e.y0;
    r[3] = e.y1;
}

}  // namespace

int LwBeginScanConversion() {
    int r[4];
    Region(r);
    gStartRows = r[3] - r[2] + 2;
    gStarts = static_cast<LwLinkList*>(
        LwAllocateRenderMemory(static_cast<long>(gStartRows) * sizeof(LwLinkList)));
    if (!gStarts) return 0;
    for (int i = 0; i < gStartRows; ++i) LwLinkListClear(&gStarts[i]);
    return 1;
}

void LwEndScanConversion() {
    if (!gStarts) return;
    for (int i = 0; i < gStartRows; ++i) LwDeleteKernelPrimitives(&gStarts[i]);
    LwFreeRenderMemory(gStarts);
    gStarts = nullptr;
    gStartRows = 0;
}

LwLinkList* LwPrimitiveStartBucket(int row) {
    if (!gStarts || row < 0 || row >= gStartRows) return nullptr;
    return &gStarts[row];
}

void LwScreenBound(LiPrimitive* primitive, int* x0, int* x1, int* y0, int* y1) {
    const LwEnvironment& e = gLwEnvironment;
    int r[4];
    Region(r);
    float box[6];
    LwGetPrimitiveBound(primitive, box);
    float corners[8][4];
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]};
        LwTransformPointHomogeneous(corners[i], p, gViewingMatrix);
    }
    *x0 = e.width;
    *x1 = -1;
    *y0 = e.height;
    *y1 = -1;
    switch (LwClipClass(8, corners)) {
        case 1: return;
        case 2:
            *x0 = r[0];
            *x1 = r[1];
            *y0 = 0;
            *y1 = r[3];
            return;
        default: break;
    }
    const float left = 2.0f * r[0] / e.width - 1, right = 2.0f * (r[1] + 1) / e.width - 1;
    const float top = 1 - 2.0f * r[2] / e.height, bottom = 1 - 2.0f * (r[3] + 1) / e.height;
    for (const auto& c : corners) {
        const float x = c[0] / c[3], y = c[1] / c[3];
        const int column = x <= left    ? r[0]
                           : x >= right ? r[1]
                                        : static_cast<int>((x + 1) * e.width / 2);
        const int row = y >= top      ? r[2]
                        : y > bottom ? static_cast<int>((1 - y) * e.height / 2)
                                     : r[3];
        if (column < *x0) *x0 = column;
        if (column > *x1) *x1 = column;
        if (row < *y0) *y0 = row;
        if (row > *y1) *y1 = row;
    }
}

// ---- In their least form until the scan renderers, clipping and the
// ---- render driver land: nothing to build, nothing to clip, no buckets.

uint8_t gLwFlatBackground[3] = {0, 0, 0};
int gLwRenderType = 0;
LwRowBuckets gLwRowBuckets = {nullptr, nullptr, nullptr, nullptr};

int LwBuildMaskTables(int a, int b, int xsteps, int ysteps) {
    return (a >= 1 && a <= 8 && b >= 1 && b <= 8 && a * b <= 32 && xsteps >= 1 && ysteps >= 1)
               ? 1
               : 0;
}

void LwFreeMaskTables() {}

void LwInitActivePolyMemory() {}

void LwResetClipPlanes() {}

void LwSetClipRegion(float, float, float, float) {}

void LwForgetClipCache() {}

void LwResetProjectionArray() {}

void LwFreeProjectionArray() {}

// Empties the bucket: the kernel's own products are deleted unconverted.
void LwStartRowPrimitives(int, LwLinkList* bucket, int) {
    if (bucket) LwDeleteKernelPrimitives(bucket);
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

// ---- Shadow maps, in their least form until the shadow maps land: none is made ----

int LiCreateLightShadow(LiLight*) { return 0; }

// ---- Environment maps, in their least form until they land: none to delete ----

void LiDeleteEnvironmentMap(LiEnvironmentMap*) {}
