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

// Reflections, refractions and backgrounds.
extern uint8_t gReflectionBackgroundSwitch;
extern uint8_t gBackgroundFogSwitch;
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
