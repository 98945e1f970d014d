// What the render environment, the primitive database and the lights call
// of kernel modules not built yet, each in its least form until its module
// lands: the owners replace their sections.
#include "kernel/hooks.h"
#include "kernel/scene.h"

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

// The unclipped 3-D line path, until the pen lines of the vector modes land.
namespace {
float gPenPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

void LwMoveTo3D(const float point[3]) {
    LwTransformPointHomogeneous(gPenPoint, point, gViewingMatrix);
}

void LwLineTo3D(const float point[3]) {
    float to[4];
    LwTransformPointHomogeneous(to, point, gViewingMatrix);
    LwDriverDrawLine3D(gPenPoint, to, 0);
    for (int i = 0; i < 4; ++i) gPenPoint[i] = to[i];
}

// ---- In their least form until environment maps, the ray tracer and its
// ---- octree land: nothing to start or stop, and no ray meets anything.

void LwInitialiseEnvironmentMaps() {}

void LwInitialiseRayTracer() {}

void LwTerminateRayTracer() {}

LwPolygon* LwIntersectScene(const float*, const float*, double, double, void*) {
    return nullptr;
}

// ---- In its least form until gradient noise lands: no tables to free.

void LwTerminateNoise() {}
