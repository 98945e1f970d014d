// The small scene the kernel always holds besides the windows' own: the style
// previews' four objects on a checker floor, a swatch square, their states and
// texture spaces, three lights, the fallback backgrounds and foregrounds, and
// the display drivers. Also the kernel's restart (Clear Rendering Memory).
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

constexpr int kPreviewObjectCount = 5;  // sphere, cylinder group, cube, plane, floor
constexpr int kPreviewLightCount = 3;
constexpr int kPreviewTransformCount = 4;

extern LiPrimitive* gPreviewObjects[kPreviewObjectCount];
extern LiPrimitive* gPreviewCylinderParts[3];  // cylinder, top disk, bottom disk
extern LiTextureSpace* gPreviewTextureSpaces[5];
extern LiLight* gPreviewLights[kPreviewLightCount];
extern LiState* gPreviewObjectState;
extern LiState* gPreviewFloorState;
extern LiState* gLightPreviewState;
extern LiState* gSwatchState;
extern LiPrimitive* gSwatchPrimitive;
extern LiTransform* gPreviewTransforms[kPreviewTransformCount];
// Slots the previews fill.
extern LiLight* gPreviewLight;
extern LiPrimitive* gPreviewPrimitive;
extern LiState* gPreviewState;
extern LiEnvironmentMap* gPreviewEnvironmentMap;
// The window background, the environment background and the plain background of
// shaded and simple renders; the window foreground and the empty foreground.
extern LiBackground* gWindowBackground;
extern LiBackground* gEnvironmentBackground;
extern LiBackground* gPlainBackground;
// The background a background shader's options preview shows; it goes with the kernel.
extern LiShaderInstance* gPreviewBackground;
extern LiForeground* gWindowForeground;
extern LiForeground* gEmptyForeground;

// With restart, the kernel is started again first. Answers the latched code.
std::int16_t BuildDefaultRenderScene(std::int16_t restart);
// Deletes the default scene and shuts the kernel down; answers the latched code.
std::int16_t TearDownRenderKernel();
// Clear Rendering Memory: every window's cache emptied and its shadows marked
// stale, then the kernel torn down and built again.
std::int16_t RestartRenderKernel();
// Starts the kernel and registers the standard components, as start-up does; false
// when the kernel could not start (its failure is latched).
bool StartRenderKernelModules();
// A restart whose kernel could not start leaves none: the next render starts it again
// first. Answers the latched code, 0 when the kernel runs.
std::int16_t EnsureRenderKernel();
