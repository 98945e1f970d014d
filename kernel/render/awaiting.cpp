// What the shader library calls of kernel modules not built yet, each
// section in its least form until its module lands.
#include <cmath>
#include <cstring>

#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/render/lighting.h"
#include "kernel/scene.h"
#include "kernel/shaders/noise.h"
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

// ---- Kernel start-up, quadric and transform creation, lights and
// environment maps, in their least form until the render environment, the
// primitive database, the lights and the environment maps land: start-up
// starts and stops the modules there are, creators answer null silently,
// and calls on a null handle do nothing ----

void LiInitialise() {
    LwResetScanlineOutput();
    LwResetRenderOptions();
    LwResetCheckIntervals();
    gRenderInterrupted = 0;
    LwInitialiseShaderComponents();
    LwStateInitialise();
    LwInitialiseBackgrounds();
    LwInitialiseForegrounds();
    LwTextureSpaceInitialise();
    LwInitialiseShading();
    LwMakeRandomTable(100);
    LwInitFastRoot(12);
    LwInitialiseImageTextures();
    LwDatabaseInitialise();
    LwInitCurvedSurfaces();
}

void LiTerminate() {
    LwTermCPrimitives();
    LwDatabaseTerminate();
    LwTermVertexTemplates();
    LwTermVertexVariables();
    LwTerminateShading();
    LwFreeRandomTable();
    LwFreeFastRoot();
    LwTextureSpaceTerminate();
    LwTerminateForegrounds();
    LwTerminateBackgrounds();
    LwStateTerminate();
    LwTerminateShaderComponents();
    LwDestroyFreeLists();
    LiSetBackground(nullptr);
    LiSetForeground(nullptr);
    LwTerminateNoise();
}

void LiCreateStandardSurfaceShaders() {}
void LiCreateStandardLights() {}

LiPrimitive* LiCreateSphere(const float[3], double) { return nullptr; }
LiPrimitive* LiCreateCylinder(const float[3], const float[3], double) { return nullptr; }
LiPrimitive* LiCreateDisk(const float[3], const float[3], double) { return nullptr; }

LiTransform* LiCreateTransform() { return nullptr; }
void LiDeleteTransform(LiTransform*) {}
void LiRotationAxisTransform(LiTransform*, double, const float[3]) {}
void LiTranslationTransform(LiTransform*, const float[3]) {}
void LiConcatenateTransforms(LiTransform*, LiTransform*) {}

LiLight* LiCreateLight(const char*) { return nullptr; }
void LiDeleteLight(LiLight*) {}
int LiSetLightParameter(LiLight*, const char*, const void*) { return 0; }

void LiGetLightParameterTable(LiLight*, const char** component_name, int* count, const char*** names,
                              int** types, void*** values) {
    *component_name = "no light";
    *count = 0;
    *names = nullptr;
    *types = nullptr;
    *values = nullptr;
}

int LiCreateLightShadow(LiLight*) { return 0; }

void LiDeleteEnvironmentMap(LiEnvironmentMap*) {}

void LiWorldToPixel(float pixel[2], const float[3]) {
    pixel[0] = 0.0f;
    pixel[1] = 0.0f;
}
