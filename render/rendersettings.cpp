/*
 * Builds, fills, copies and frees the environment settings and scene cache that hang off each
 * window record, and turns shaded settings and shader layers into what a render needs. Both
 * records are made on first request: a new environment gets its defaults, then the values of one
 * shared template, then a background colour from the window's own palette. Release goes through
 * the interface installed here and leaves null pointers, so a later request builds the records
 * again. Layers reach the kernel as parameter blocks, walked in the order of the shader table.
 */
#include "render/rendersettings.h"

#include "display/imageoptions.h"
#include "files/imagereference.h"

#include <cstring>

#include "kernel/kernel.h"
#include "materials/textures.h"
#include "model/colors.h"
#include "model/windows.h"
#include "render/kernelstart.h"
#include "render/scenecache.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"

namespace {

// Null before the window table exists or for a slot outside it; the callers here test for that
// instead of checking the slot.
WindowRecord* Window(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[slot];
}

// Built on the first call and kept for the rest of the run. InitTemplateRenderRecords refills the
// same object in place, so references to it stay valid.
EnvironmentSettings& TemplateEnvironment() {
  static EnvironmentSettings* environment = [] {
    auto* e = new EnvironmentSettings{};
    InitEnvironmentSettings(e, gDefaultColorTable);
    return e;
  }();
  return *environment;
}

// The palette's entry 4 (the background) as a colour of three floats.
void BackgroundColour(const WindowColorTable* palette, float colour[3]) {
  // White stands when there is no palette. Otherwise 16-bit components scale to 0..1, so 65535
  // becomes 1.0.
  colour[0] = colour[1] = colour[2] = 1.0f;
  if (!palette || !palette->palette) return;
  const RGBColor c = GetEntryColor(palette->palette, 4);
  colour[0] = c.red / 65535.0f;
  colour[1] = c.green / 65535.0f;
  colour[2] = c.blue / 65535.0f;
}

// The block of a layer at its entry's size, after the layer is made afresh for the kind.
void CopyLayerFor(const ShaderLayer& source, ShaderLayer* target) {
  SetShaderLayerKind(target, source.component, source.kind);
  ShaderTableEntry* entry = nullptr;
  // Only the bytes this kind uses are copied; a kind without a table entry gives size 0 and copies
  // nothing.
  const std::int16_t size =
      GetShaderEntry(source.component, source.kind, &entry) >= 0 && entry ? entry->totalBytes : 0;
  std::memcpy(target->parameters, source.parameters, static_cast<std::size_t>(size));
}

}  // namespace

void InstallWindowRenderRecords() {
  gWindowRenderRecords.Install({.release = ReleaseWindowRenderRecords, .environment = WindowEnvironment});
}

void InitTemplateRenderRecords() {
  if (!gWindowTemplate) return;
  InitRenderSettings(&gWindowTemplate->renderSettings);
  InitShadedRenderSettings(&gWindowTemplate->shadedSettings);
  // The template record itself holds no environment; new windows take theirs from
  // TemplateEnvironment().
  gWindowTemplate->environment = nullptr;
  gWindowTemplate->renderScene = nullptr;
  InitEnvironmentSettings(&TemplateEnvironment(), gDefaultColorTable);
}

// Either argument may be null to skip that record. A result of -1 means at least one allocation
// failed, and the other record may still have been made. Old pointers are overwritten, not freed,
// so pass only empty ones.
std::int16_t NewWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache) {
  std::int16_t result = 0;
  if (environment) {
    *environment = reinterpret_cast<EnvironmentSettings*>(NewPtrClear(sizeof(EnvironmentSettings)));
    if (*environment) {
      EnvironmentSettings& e = **environment;
      // Neither InitEnvironmentSettings nor CopyEnvironmentSettings touches the cached fields or
      // lastResolution, so their starting values must be set here.
      e.cachedViewKind = 255;
      e.cachedDecomposition = 0;
      InitSmoothingOptions(&e.cachedSmoothing);
      const double parameters[6] = {0, 0, 0, 1, 1, 1};
      std::memcpy(e.cachedViewParameters, parameters, sizeof parameters);
      e.lastResolution = 0;
    } else {
      result = -1;
    }
  }
  if (cache) {
    *cache = reinterpret_cast<RenderSceneCache*>(NewPtrClear(sizeof(RenderSceneCache)));
    if (*cache)
      InitRenderSceneCache(*cache);
    else
      result = -1;
  }
  return result;
}

void InitEnvironmentSettings(EnvironmentSettings* e, const WindowColorTable* palette) {
  e->flags = 0;
  SetShaderLayerKind(&e->background, kShaderBackground, 13);
  float colour[3];
  BackgroundColour(palette, colour);
  // Must follow SetShaderLayerKind, which sets up the layer; the colour then takes the first three
  // floats of its block.
  std::memcpy(e->background.parameters, colour, sizeof colour);
  for (auto& face : e->cubeFaces) InitDefaultImageMapReference(face);
  e->resolution = 256;
  SetShaderLayerKind(&e->environment, kShaderEnvironment, 3);
  for (float& f : e->faceIntensities) f = 1.0f;
}

void CopyEnvironmentSettings(const EnvironmentSettings* source, EnvironmentSettings* target) {
  if (!source || !target || source == target) return;
  target->flags = source->flags;
  CopyLayerFor(source->background, &target->background);
  std::memcpy(target->cubeFaces, source->cubeFaces, sizeof target->cubeFaces);
  // A loaded image belongs to the source alone.
  for (auto& face : target->cubeFaces) std::memset(face + kLoadedImageAt, 0, 4);
  std::memcpy(target->faceIntensities, source->faceIntensities, sizeof target->faceIntensities);
  target->resolution = source->resolution;
  CopyLayerFor(source->environment, &target->environment);
}

void DisposeWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache) {
  if (environment && *environment) {
    // The faces are reset while the block holding them still exists; likewise the cache's arrays
    // go before the cache itself.
    for (auto& face : (*environment)->cubeFaces) ResetImageMapReference(face, 0);
    DisposePtr(reinterpret_cast<Ptr>(*environment));
    *environment = nullptr;
  }
  if (cache && *cache) {
    FreeRenderSceneCacheArrays(*cache);
    DisposePtr(reinterpret_cast<Ptr>(*cache));
    *cache = nullptr;
  }
}

void ReleaseWindowRenderRecords(std::int16_t slot) {
  WindowRecord* w = Window(slot);
  if (!w) return;
  DisposeWindowRenderRecords(&w->environment, &w->renderScene);
  ReleaseRenderSettingsImage(slot);
}

EnvironmentSettings* WindowEnvironment(std::int16_t slot) {
  WindowRecord* w = Window(slot);
  if (!w) return nullptr;
  // Filling happens only right after a successful allocation, so later calls return the window's
  // edited settings unchanged. If allocation fails the result is null.
  if (!w->environment && NewWindowRenderRecords(&w->environment, nullptr) == 0) {
    InitEnvironmentSettings(w->environment, w->colorTable);
    CopyEnvironmentSettings(&TemplateEnvironment(), w->environment);
    // The project colour follows the window's own palette.
    if (w->environment->background.kind == 13) {
      float colour[3];
      BackgroundColour(w->colorTable, colour);
      std::memcpy(w->environment->background.parameters, colour, sizeof colour);
    }
  }
  return w->environment;
}

RenderSceneCache* WindowRenderSceneCache(std::int16_t slot) {
  WindowRecord* w = Window(slot);
  if (!w) return nullptr;
  // The return code can be ignored because a failed allocation leaves the pointer null, and the
  // next call tries again.
  if (!w->renderScene) NewWindowRenderRecords(nullptr, &w->renderScene);
  return w->renderScene;
}

void SetShadedRenderMode(std::int16_t slot, std::int16_t resetOnly) {
  WindowRecord* w = Window(slot);
  if (!w) return;
  RenderSettings& r = w->renderSettings;
  // Set before the early return, so resetOnly drops the oversampling but keeps the current mode
  // and type.
  r.shadedOversampling = 1;
  if (resetOnly) return;
  r.renderMode = kRenderModeShaded;
  const ShadedRenderSettings& s = w->shadedSettings;
  auto smoothType = [&s]() -> std::int16_t {
    // The Phong flag counts only together with smooth shading; alone it still gives 0.
    if (!(s.smoothing.flags & kSmoothShading)) return 0;
    return (s.smoothing.flags & kSmoothPhong) ? 2 : 1;
  };
  // Without antialiasing, shadows give type 3 and transparency has no effect. With it, either of
  // the two gives type 4 at oversampling 1; with neither, the smoothing type is kept and
  // oversampled, so Phong gives type 2 at 2.
  if (!(s.flags & kShadedAntialias)) {
    r.shadedType = (s.flags & kShadedShadows) ? 3 : smoothType();
  } else if (s.flags & (kShadedTransparent | kShadedShadows)) {
    r.shadedType = 4;
  } else {
    r.shadedType = smoothType();
    r.shadedOversampling = 2;
  }
}

void SetKernelLayerInstance(ShaderLayer* layer, LiShaderInstance** instance) {
  if (gCurrentWindow < 0 || !layer || !instance) return;
  ShaderTableEntry* entry = nullptr;
  if (GetShaderEntry(layer->component, layer->kind, &entry) < 0 || !entry) return;
  const bool foreground = layer->component == kShaderForeground;
  const char* component = nullptr;
  int count = 0;
  const char** names = nullptr;
  int* types = nullptr;
  void** values = nullptr;
  if (*instance) {
    if (foreground)
      LiGetForegroundParameterTable(*instance, &component, &count, &names, &types, &values);
    else
      LiGetBackgroundParameterTable(*instance, &component, &count, &names, &types, &values);
  }
  // An instance of the same shader is reused and only its parameters are set again; a different
  // name means deleting it and creating another.
  if (!*instance || !component || std::strcmp(component, entry->name) != 0) {
    if (foreground) {
      LiDeleteForeground(*instance);
      *instance = LiCreateForeground(entry->name);
    } else {
      LiDeleteBackground(*instance);
      *instance = LiCreateBackground(entry->name);
    }
  }
  if (!*instance) return;
  // The window's current clipping distances replace those stored in the caller's layer on every
  // call. Word 6 is byte 24, word 8 byte 32.
  if (foreground && (layer->kind == 1 || layer->kind == 2)) {
    const WindowRecord& w = gWindowRecords[gCurrentWindow];
    const float distances[2] = {static_cast<float>(w.hither), static_cast<float>(w.yon)};
    const int at = layer->kind == 1 ? 6 : 8;  // 32-bit words
    std::memcpy(layer->parameters + 4 * at, distances, sizeof distances);
  }
  int first = 0;
  std::int32_t offset = 0;
  const bool image = !foreground && layer->kind == 3;
  // The first parameter is passed as a texture handle, never as the block's own bytes. If no
  // handle is found it is left unset, and the loop sends the rest from the block.
  if (image && entry->count > 0) {
    offset = entry->sizes[0];
    first = 1;
    std::int32_t handle = 0, width = 0, height = 0;
    if (GetStyleTextureHandle(layer->parameters, kMapBackgroundImage, &handle, &width, &height) == 0) {
      LiSetBackgroundParameter(*instance, gShaderParameterNames[entry->nameIndex[0]], &handle);
      if (entry->count > 1) LiSetBackgroundParameter(*instance, gShaderParameterNames[entry->nameIndex[1]], &width);
      if (entry->count > 2) LiSetBackgroundParameter(*instance, gShaderParameterNames[entry->nameIndex[2]], &height);
      // Width and height came from the image, so their stored values are skipped: sizes of 100, 4
      // and 4 would start the loop at parameter 3, offset 108.
      for (int i = 1; i < 3 && i < entry->count; ++i) offset += entry->sizes[i];
      first = 3;
    }
  }
  // Parameters lie packed one after another; the first that would run past the block ends the
  // loop.
  for (int i = first; i < entry->count && offset + entry->sizes[i] <= kShaderParameterBlockSize; ++i) {
    const char* name = gShaderParameterNames[entry->nameIndex[i]];
    if (foreground)
      LiSetForegroundParameter(*instance, name, layer->parameters + offset);
    else
      LiSetBackgroundParameter(*instance, name, layer->parameters + offset);
    offset += entry->sizes[i];
  }
}

std::int16_t WindowImageColorDepth(std::int16_t slot) {
  ImageOptions options;
  LoadImageOptions(slot, &options);
  return options.colorDepth;
}
