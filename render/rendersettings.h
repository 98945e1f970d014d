// The render road's part of a window's render records: the environment record's
// defaults and upkeep, the scene cache, the shaded render's mode, the hand-over of a
// background, environment or foreground layer to the kernel. The records themselves
// are the model's (model/renderrecords.h), their stored images the files'
// (files/rendersettingsimage.h).
#pragma once

#include <cstdint>

#include "files/rendersettingsimage.h"
#include "model/renderrecords.h"

struct RenderSceneCache;
struct WindowColorTable;
struct LiShaderInstance;

// The render road's part of the window records (gWindowRenderRecords): the release of a
// window's records and its environment record. Installed at start-up (InstallHooks), and
// by a test that starts the render road without the program.
void InstallWindowRenderRecords();
// The template window's blocks get their defaults (start-up and a reset of the defaults).
void InitTemplateRenderRecords();

// Either pointer may be null. 0, or -1 when a record could not be had (its pointer stays null).
std::int16_t NewWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache);
void InitEnvironmentSettings(EnvironmentSettings* environment, const WindowColorTable* palette);
void CopyEnvironmentSettings(const EnvironmentSettings* source, EnvironmentSettings* target);
void DisposeWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache);
// A window's records go with its slot.
void ReleaseWindowRenderRecords(std::int16_t slot);

// The window's records, made on first need; null for a slot outside the records or
// when memory is short.
EnvironmentSettings* WindowEnvironment(std::int16_t slot);
RenderSceneCache* WindowRenderSceneCache(std::int16_t slot);

void SetShadedRenderMode(std::int16_t slot, std::int16_t resetOnly);
// Brings a background (layer component 5 or 7) or foreground (4) instance in line with the layer.
void SetKernelLayerInstance(ShaderLayer* layer, LiShaderInstance** instance);

// The image colour depth of the window's image options (32 when unset).
std::int16_t WindowImageColorDepth(std::int16_t slot);
