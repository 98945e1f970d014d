// Globals shared by the shader library and the render set-up. The kernel
// holds them; the application writes the ones it owns (see README).
#pragma once

#include <cstdint>

#include "kernel/shading.h"

// Published by each registration routine for the application's tables.
extern void* gLatestParameterBlock;
extern LiShaderEvaluate gCurrentShaderEvaluate;
extern LiShaderEvaluate gCurrentShaderPrepare;
extern const char* gShaderLibraryVersion;

// Decal layers of the current surface.
extern int16_t gLayersActive;
extern int16_t gLayerCount;
extern void* gLayerArray;

// The texture frame that the current texture space publishes and solid
// shaders map points through: q = solid_scale (d . axis_x, d . axis_y,
// d . axis_z) with d = point - origin.
struct LwTextureFrame {
    float origin[3];
    float axis_x[3];
    float axis_y[3];
    float axis_z[3];
    float solid_scale;
    float normal[3];
};
extern LwTextureFrame gTextureFrame;

// Reflections, refractions and backgrounds.
extern uint8_t gReflectionBackgroundSwitch;
extern uint8_t gBackgroundFogSwitch;
extern float gBackgroundFogMix;
extern float gBackgroundFogColour[3];
extern float gElevationOverride;
extern int16_t gReflectionDepth;
extern float gReflectingSurfaceColour[3];
extern float gSecondaryRayDirection[3];
extern uint8_t gReflectionRaysOn;
extern uint8_t gRefractionRaysOn;

// Hook callers for the library (do nothing when the application installed none).
void LwPrepareDecalLayers(int count, void* decals);
int16_t LwEvaluateDecalLayers(int count, void* decals);
void LwEvaluateColourLayers(float colour[3], float* weight);
void LwEvaluateReflectanceLayers(float colour[3], float* weight);
void LwEvaluateDisplacementLayers(float vector[3], float* weight);
void LwApplyTransparencyLayers(float colour[3], float* opacity);
void LwEvaluateReflectionBackground(const float direction[3]);
void LwEvaluateEnvironmentReflection(float colour[3], const float direction[3], float spread);
void LwGetImagePatternScale(float cell, float* sx, float* sy, float* ox, float* oy);
// The cone-flare projections of the application: without them the cone has
// no silhouette (0, outputs zero).
int LwProjectConeFlare(const float origin[3], float end[3], float outer_radius, float inner_radius,
                       float* outer_angle, float* inner_angle, float* axis_angle, float* apex_x,
                       float* apex_y);
int LwProjectConeFlareAlongRay(const float ray[3], const float axis[3], float cos_half_angle,
                               const float across1[3], const float across2[3],
                               const float origin[3], const float end[3], float outer_radius,
                               float inner_radius, float* outer_angle, float* inner_angle,
                               float* axis_angle, float* apex_x, float* apex_y, double matrix[16]);

// Ids that stand for application objects in 4-byte integer parameters
// ("texture", "decals"). 0 when the object is null or the table is full;
// 0 and unknown ids name nothing.
int32_t LiNewHandle(void* object, long bytes);
void LiFreeHandle(int32_t id);

// The library's registration routine of the shader of (type, kind index),
// or null where the library has none: types 0 colour, 1 reflectance,
// 2 transparency, 3 displacement, 4 foreground, 5 background, 6 texture
// space, 7 the second background set (units 0 .. 12 of type 5).
typedef int (*LiShaderRegistration)(const char* name);
LiShaderRegistration LiGetLibraryShader(int type, int kind);
