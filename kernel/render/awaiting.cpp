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

// ---- The ray tracer, in its least form until it lands: modes 8 and 9
// ---- render as the preview scanline.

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

// ---- In their least form until the ray tracer and its octree land:
// ---- nothing to start or stop, and no ray meets anything.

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
