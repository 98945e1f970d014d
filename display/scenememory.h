// Growing and freeing the lists of the hidden-surface scene, and the Display menu's
// Clear Rendering Memory and Show Surfaces As Double Sided. Every list grows in
// chunks and refuses to reach 32768 elements (the internal-limit flag is raised);
// growers return 1 on failure and never alert.
#pragma once

#include <cstdint>

#include "display/scene.h"
#include "toolbox/upward.h"

constexpr std::int32_t kSceneListLimit = 32768;

std::int32_t AllocateSceneObject();
std::int16_t GrowSceneObjects(std::int32_t n);
std::int32_t FindFreePolygon(const SceneObject* entry);
std::int16_t GrowPolygons(SceneObject* entry, std::int32_t n);
// A free polygon slot of the entry (reused, or the next one after growing); none on failure.
ScenePolygon* NewPolygonSlot(SceneObject* entry);
std::int16_t GrowRing(ScenePolygon* polygon, std::int32_t n);
std::int16_t AllocateFaceArrays(SceneObject* entry, std::int32_t lastFace, std::int32_t lastPoint);
std::int16_t GrowExtraPoints(SceneObject* entry, std::int32_t n);
std::int16_t GrowClipPoints(SceneObject* entry, std::int32_t n);
std::int16_t SaveExtraPoints(SceneObject* entry);
void RestoreExtraPoints(SceneObject* entry);
void FreePolygon(ScenePolygon* polygon);
void RemoveSceneShadows();
ScenePolygon* DuplicatePolygon(SceneObject* entry, ScenePolygon* polygon);
void FreeClipBuffers();

// The Display menu's commands.
// Clear Rendering Memory empties every window's kernel objects through this; the render
// road reads the display's modes, so it installs it at start-up
// (InstallRenderMemoryReleases, render/scenecache.h) rather than being called. Empty,
// only the display's own memory is cleared.
struct RenderMemoryReleases {
  // ReleaseKernelRenderData (render/scenecache.h).
  void (*releaseKernelRenderData)();
};
extern UpwardInterface<RenderMemoryReleases> gRenderMemoryReleases;
std::int16_t ClearRenderingMemory(std::int16_t window, std::int16_t confirm, std::int16_t redraw);
void ToggleDoubleSided(std::int16_t window);

// Alerts and their buttons.
constexpr std::int16_t kClearShadowsAlert = 158;
constexpr std::int16_t kClearRenderingAlert = 159;
