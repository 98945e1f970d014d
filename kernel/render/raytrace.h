// The ray tracer: rays cast through the octree (continued through
// transparent surfaces), secondary rays bounded by depth and weight, and
// the two ray-traced image modes (one ray per pixel centre; rays on the
// pixel corners with adaptive sampling along the pixel edges).
#pragma once

#include <cstdint>

#include "kernel/scene.h"

// The colour seen along a ray segment; the sample's alpha holds its
// coverage. 1 when something was hit.
int LwCastRay(float colour[3], const float origin[3], const float direction[3], double tmin,
              double tmax, void* excluded);
// A secondary ray from a shader; answers the ambient colour once the depth
// or weight limit is reached. 1 when something was hit.
int LwTraceRay(float colour[3], const float origin[3], const float direction[3], double factor);
void LwResetRayWeight();
void LwEnableSecondaryRays();
void LwDisableSecondaryRays();

// Integrates the colour along a pixel edge from t0 to t1 (see the image
// loop); the number of intervals that reached the depth limit.
int LwSampleEdgeAdaptive(float t0, const float direction0[3], const float colour0[3],
                         float alpha0, float t1, const float difference[3],
                         const float colour1[3], float alpha1, int depth, float* position_sum,
                         float colour_sum[3], float* alpha_sum);

int LwAllocateRayTraceBuffers(int full);
void LwFreeRayTraceBuffers(int full);
void LwRayTracePreview(LwPollReset reset);
void LwRayTraceFull(LwPollReset reset);
void LwEndRayTracing();

// Camera rays cast since the last ray-traced image began (tests, benchmark).
int64_t LwCameraRayCount();
