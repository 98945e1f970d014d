// The services the shader library calls back while it shades a point:
// decals over a surface, background images fitted to the image, environment
// lookups in a direction, and the screen geometry of cone glows. They are
// installed in the kernel's hook slots by InstallShadingRoutines.
#pragma once

#include <cstdint>

struct KernelDecal;

// Decals (the kernel's gLayersActive, gLayerCount and gLayerArray stand for
// the active flag, count and list of the current point).
void PrepareDecals(int count, void* decals);
std::int16_t EvaluateDecalCoverage(int count, void* decals);
void BlendDecalColours(float colour[3], float* transmission);
void BlendDecalReflections(float colour[3], float* transmission);
void BlendDecalNormals(float normal[3], float* transmission);
void BlendDecalTransmission(float colour[3], float* opacity);

// Background images: scale and offset that keep square tiles of size s on
// the current image (LiGetImageSize); FitBackgroundImageTo for a given size.
void FitBackgroundImage(float s, float* sx, float* sy, float* ox, float* oy);
void FitBackgroundImageTo(int width, int height, float s, float* sx, float* sy, float* ox, float* oy);

// Environment lookups. A lookup turns a direction into (u, v) and, for the
// cube, answers the face.
typedef int (*EnvironmentLookupProc)(float* u, float* v, const float direction[3]);
int CubeFaceLookup(float* u, float* v, const float direction[3]);
int SphereLookup(float* u, float* v, const float direction[3]);
int PlaneLookup(float* u, float* v, const float direction[3]);
void TiledCubeEnvironmentColour(void* unused);
// The background shader evaluated in a direction; its colour is left in the
// context's background colour (Cb).
void EvaluateBackgroundAsEnvironment(const float direction[3]);
void EnvironmentColour(float colour[3], const float direction[3], float blur);

// The environment of the current render: set by the render preparation,
// cleared after each render (ClearEnvironmentLookup).
extern EnvironmentLookupProc gEnvLookup;
extern void (*gEnvEvaluate)(void* parameters);
extern void* gEnvParameters;
extern float gEnvDirection[3];
extern float gEnvDepth;
extern float gEnvFaceScales[6];
extern float gEnvSphereOffset;  // in turns
void ClearEnvironmentLookup();

// Cone glows: 1 found, 0 no silhouette, -1 the cone lies behind the eye.
int ConeFlareScreenAngles(const float apex[3], float base[3], float radius1, float radius2, float* half1,
                          float* half2, float* axisAngle, float* apexX, float* apexY);
int ConeFlareRayAngles(const float ray[3], const float axis[3], float cosLimit, const float radial1[3],
                       const float radial2[3], const float apex[3], const float base[3], float radius1,
                       float radius2, float* half1, float* half2, float* axisAngle, float* apexX, float* apexY,
                       double matrix[16]);

// Puts the routines above into the hook table the render set-up installs.
struct LiHooks;
void InstallShadingRoutines(LiHooks* hooks);
