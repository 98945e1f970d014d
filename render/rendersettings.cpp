#include "render/rendersettings.h"

#include "display/imageoptions.h"
#include "files/imagereference.h"

#include <cstring>
#include <vector>

#include "kernel/kernel.h"
#include "materials/textures.h"
#include "model/colors.h"
#include "model/windows.h"
#include "render/kernelstart.h"
#include "render/scenecache.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"

namespace {

// Offsets in the stored image of the settings.
constexpr int kFlagsAt = 0;
constexpr int kTypeAt = 4;
constexpr int kReflectionAt = 6;
constexpr int kSmoothingAt = 8;
constexpr int kOversamplingAt = 20;
constexpr int kShadedTypeAt = 22;
constexpr int kRaysAt = 24;
constexpr int kAntialiasAt = 30;
constexpr int kContributionAt = 34;
constexpr int kDepthEffectAt = 38;
constexpr int kShadedAt = 658;  // flags, transparency, smoothing

// Offsets in the stored image of the environment record.
constexpr int kBackgroundAt = 4;
constexpr int kCubeFacesAt = 610;
constexpr int kResolutionAt = 3838;
constexpr int kViewKindAt = 3842;
constexpr int kCachedSmoothingAt = 3844;
constexpr int kViewParametersAt = 3856;
constexpr int kEnvironmentLayerAt = 3904;
constexpr int kIntensitiesAt = 4510;

struct SlotImages {
  RenderSettingsImage image{};
  bool initialised = false;
};

std::vector<SlotImages>& Images() {
  static std::vector<SlotImages> images;
  return images;
}

WindowRecord* Window(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[slot];
}

EnvironmentSettings& TemplateEnvironment() {
  static EnvironmentSettings* environment = [] {
    auto* e = new EnvironmentSettings{};
    InitEnvironmentSettings(e, gDefaultColorTable);
    return e;
  }();
  return *environment;
}

template <class T>
void Get(T* value, const std::uint8_t* at) {
  std::memcpy(value, at, sizeof(T));
}
template <class T>
void Put(std::uint8_t* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}

void GetSmoothing(SmoothingOptions* s, const std::uint8_t* at) {
  Get(&s->flags, at);
  Get(&s->minimumSides, at + 4);
  Get(&s->maximumSides, at + 6);
  Get(&s->creaseAngle, at + 8);
}
void PutSmoothing(std::uint8_t* at, const SmoothingOptions& s) {
  Put(at, s.flags);
  Put(at + 4, s.minimumSides);
  Put(at + 6, s.maximumSides);
  Put(at + 8, s.creaseAngle);
}

void GetLayer(ShaderLayer* layer, const std::uint8_t* at) {
  Get(&layer->component, at);
  Get(&layer->kind, at + 2);
  Get(&layer->version, at + 4);
  std::memcpy(layer->parameters, at + 6, sizeof layer->parameters);
}
void PutLayer(std::uint8_t* at, const ShaderLayer& layer) {
  Put(at, layer.component);
  Put(at + 2, layer.kind);
  Put(at + 4, layer.version);
  std::memcpy(at + 6, layer.parameters, sizeof layer.parameters);
}

// The palette's entry 4 (the background) as a colour of three floats.
void BackgroundColour(const WindowColorTable* palette, float colour[3]) {
  colour[0] = colour[1] = colour[2] = 1.0f;
  if (!palette || !palette->palette) return;
  const RGBColor c = GetEntryColor(palette->palette, 4);
  colour[0] = c.red / 65535.0f;
  colour[1] = c.green / 65535.0f;
  colour[2] = c.blue / 65535.0f;
}

void SetLayerKind(ShaderLayer* layer, std::int16_t component, std::int16_t kind) {
  std::int16_t version = 0;
  GetShaderParameterVersion(component, kind, &version);
  InitShaderLayer(layer, component, kind, version);
}

// The block of a layer at its entry's size, after the layer is made afresh for the kind.
void CopyLayerFor(const ShaderLayer& source, ShaderLayer* target) {
  SetLayerKind(target, source.component, source.kind);
  ShaderTableEntry* entry = nullptr;
  const std::int16_t size =
      GetShaderEntry(source.component, source.kind, &entry) >= 0 && entry ? entry->totalBytes : 0;
  std::memcpy(target->parameters, source.parameters, static_cast<std::size_t>(size));
}

}  // namespace

void InitSmoothingOptions(SmoothingOptions* s) {
  s->flags = kDefaultSmoothingFlags;
  s->minimumSides = 4;
  s->maximumSides = 4;
  s->creaseAngle = kDefaultCreaseAngle;
}

void InitRenderSettings(RenderSettings* settings) {
  *settings = RenderSettings{};
  settings->flags = static_cast<std::int32_t>(0xFFFFFFCBu);
  settings->lumenFieldType = 4;
  settings->reflectionMode = 0;
  InitSmoothingOptions(&settings->smoothing);
  settings->shadedOversampling = 1;
  settings->shadedType = 0;
  settings->maxRecursiveRays = 8;
  settings->maxPolygonsPerVolume = 8;
  settings->maxVolumeDepth = 8;
  settings->antialiasThreshold = 0.1f;
  settings->minRayContribution = 0.1f;
  SetLayerKind(&settings->depthEffect, kShaderForeground, 1);
  settings->renderMode = kRenderModeShaded;
}

void InitShadedRenderSettings(ShadedRenderSettings* settings) {
  settings->flags = 0;
  settings->transparency = 0.5f;
  InitSmoothingOptions(&settings->smoothing);
}

void InitTemplateRenderRecords() {
  gWindowRecordReleaseHook = ReleaseWindowRenderRecords;
  if (!gWindowTemplate) return;
  InitRenderSettings(&gWindowTemplate->renderSettings);
  InitShadedRenderSettings(&gWindowTemplate->shadedSettings);
  gWindowTemplate->environment = nullptr;
  gWindowTemplate->renderScene = nullptr;
  InitEnvironmentSettings(&TemplateEnvironment(), gDefaultColorTable);
}

std::int16_t NewWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache) {
  std::int16_t result = 0;
  if (environment) {
    *environment = reinterpret_cast<EnvironmentSettings*>(NewPtrClear(sizeof(EnvironmentSettings)));
    if (*environment) {
      EnvironmentSettings& e = **environment;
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
  SetLayerKind(&e->background, kShaderBackground, 13);
  float colour[3];
  BackgroundColour(palette, colour);
  std::memcpy(e->background.parameters, colour, sizeof colour);
  for (auto& face : e->cubeFaces) InitDefaultImageMapReference(face);
  e->resolution = 256;
  SetLayerKind(&e->environment, kShaderEnvironment, 3);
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
  if (static_cast<std::size_t>(slot) < Images().size()) Images()[slot] = SlotImages{};
}

EnvironmentSettings* WindowEnvironment(std::int16_t slot) {
  WindowRecord* w = Window(slot);
  if (!w) return nullptr;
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
  if (!w->renderScene) NewWindowRenderRecords(nullptr, &w->renderScene);
  return w->renderScene;
}

void SetShadedRenderMode(std::int16_t slot, std::int16_t resetOnly) {
  WindowRecord* w = Window(slot);
  if (!w) return;
  RenderSettings& r = w->renderSettings;
  r.shadedOversampling = 1;
  if (resetOnly) return;
  r.renderMode = kRenderModeShaded;
  const ShadedRenderSettings& s = w->shadedSettings;
  auto smoothType = [&s]() -> std::int16_t {
    if (!(s.smoothing.flags & kSmoothShading)) return 0;
    return (s.smoothing.flags & kSmoothPhong) ? 2 : 1;
  };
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
  if (foreground && (layer->kind == 1 || layer->kind == 2)) {
    const WindowRecord& w = gWindowRecords[gCurrentWindow];
    const float distances[2] = {static_cast<float>(w.hither), static_cast<float>(w.yon)};
    const int at = layer->kind == 1 ? 6 : 8;  // 32-bit words
    std::memcpy(layer->parameters + 4 * at, distances, sizeof distances);
  }
  int first = 0;
  std::int32_t offset = 0;
  const bool image = !foreground && layer->kind == 3;
  if (image && entry->count > 0) {
    offset = entry->sizes[0];
    first = 1;
    std::int32_t handle = 0, width = 0, height = 0;
    if (GetStyleTextureHandle(layer->parameters, kMapBackgroundImage, &handle, &width, &height) == 0) {
      LiSetBackgroundParameter(*instance, gShaderParameterNames[entry->nameIndex[0]], &handle);
      if (entry->count > 1) LiSetBackgroundParameter(*instance, gShaderParameterNames[entry->nameIndex[1]], &width);
      if (entry->count > 2) LiSetBackgroundParameter(*instance, gShaderParameterNames[entry->nameIndex[2]], &height);
      for (int i = 1; i < 3 && i < entry->count; ++i) offset += entry->sizes[i];
      first = 3;
    }
  }
  for (int i = first; i < entry->count && offset + entry->sizes[i] <= kShaderParameterBlockSize; ++i) {
    const char* name = gShaderParameterNames[entry->nameIndex[i]];
    if (foreground)
      LiSetForegroundParameter(*instance, name, layer->parameters + offset);
    else
      LiSetBackgroundParameter(*instance, name, layer->parameters + offset);
    offset += entry->sizes[i];
  }
}

std::int16_t ConvertOldRenderSettings(std::int32_t oldSmoothingFlags, std::int32_t oldRenderBits,
                                      std::int32_t oldTypeBits, double angle, double oldValueA, double oldValueB,
                                      std::int16_t minimumSides, std::int16_t maximumSides, RenderSettings* settings,
                                      ShadedRenderSettings* shaded) {
  const std::int16_t choice = (oldSmoothingFlags & 0x2) ? 1 : !(oldRenderBits & 0x40) ? 2 : 0;
  auto convert = [&](SmoothingOptions* s) {
    auto setBit = [s](std::int32_t bit, bool on) { s->flags = on ? (s->flags | bit) : (s->flags & ~bit); };
    setBit(kSmoothShading, oldRenderBits & 0x20);
    setBit(0x4, choice == 0);
    setBit(0x8, choice != 0);
    setBit(0x20, oldRenderBits & 0x80);
    setBit(kSmoothPhong, oldSmoothingFlags & 0x1);
    s->creaseAngle = static_cast<float>(angle);
    s->minimumSides = minimumSides;
    s->maximumSides = maximumSides;
  };
  if (settings) {
    convert(&settings->smoothing);
    auto setFlag = [settings](std::int32_t bit, bool on) {
      settings->flags = on ? (settings->flags | bit) : (settings->flags & ~bit);
    };
    setFlag(kRenderTransparencies, oldRenderBits & 0x10);
    setFlag(kRenderShadows, oldRenderBits & 0x8);
    if (oldTypeBits & 0x1) settings->lumenFieldType = 4;
  }
  if (shaded) {
    convert(&shaded->smoothing);
    auto setFlag = [shaded](std::int32_t bit, bool on) {
      shaded->flags = on ? (shaded->flags | bit) : (shaded->flags & ~bit);
    };
    setFlag(kShadedTransparent, oldRenderBits & 0x10);
    setFlag(kShadedShadows, oldRenderBits & 0x8);
    setFlag(kShadedAntialias, oldTypeBits & 0x1);
    shaded->transparency = static_cast<float>((oldValueA + oldValueB) / 2);
  }
  return choice;
}

// ---- Stored images ----

RenderSettingsImage* WindowRenderSettingsImage(std::int16_t slot) {
  if (slot < 0 || slot >= gWindowSlotCount) return nullptr;
  auto& images = Images();
  if (images.size() < static_cast<std::size_t>(gWindowSlotCount)) images.resize(gWindowSlotCount);
  SlotImages& s = images[slot];
  if (!s.initialised) {
    s.initialised = true;
    InitRenderSettingsImage(&s.image);
  }
  return &s.image;
}

void InitRenderSettingsImage(RenderSettingsImage* image) {
  RenderSettings settings;
  ShadedRenderSettings shaded;
  InitRenderSettings(&settings);
  InitShadedRenderSettings(&shaded);
  RenderSettingsToImage(&settings, &shaded, image->image);
}

void RenderSettingsFromImage(const std::uint8_t* image, RenderSettings* r, ShadedRenderSettings* s) {
  if (r) {
    Get(&r->flags, image + kFlagsAt);
    Get(&r->lumenFieldType, image + kTypeAt);
    Get(&r->reflectionMode, image + kReflectionAt);
    GetSmoothing(&r->smoothing, image + kSmoothingAt);
    Get(&r->maxRecursiveRays, image + kRaysAt);
    Get(&r->maxPolygonsPerVolume, image + kRaysAt + 2);
    Get(&r->maxVolumeDepth, image + kRaysAt + 4);
    Get(&r->antialiasThreshold, image + kAntialiasAt);
    Get(&r->minRayContribution, image + kContributionAt);
    GetLayer(&r->depthEffect, image + kDepthEffectAt);
    // Not stored: they take their defaults.
    r->shadedOversampling = 1;
    r->shadedType = 0;
    r->renderMode = kRenderModeShaded;
    if (r->lumenFieldType < 0 || r->lumenFieldType > 6) r->lumenFieldType = 4;
  }
  if (s) {
    Get(&s->flags, image + kShadedAt);
    Get(&s->transparency, image + kShadedAt + 4);
    GetSmoothing(&s->smoothing, image + kShadedAt + 8);
  }
}

void RenderSettingsToImage(const RenderSettings* r, const ShadedRenderSettings* s, std::uint8_t* image) {
  if (r) {
    Put(image + kFlagsAt, r->flags);
    Put(image + kTypeAt, r->lumenFieldType);
    Put(image + kReflectionAt, r->reflectionMode);
    PutSmoothing(image + kSmoothingAt, r->smoothing);
    Put(image + kOversamplingAt, r->shadedOversampling);
    Put(image + kShadedTypeAt, r->shadedType);
    Put(image + kRaysAt, r->maxRecursiveRays);
    Put(image + kRaysAt + 2, r->maxPolygonsPerVolume);
    Put(image + kRaysAt + 4, r->maxVolumeDepth);
    Put(image + kAntialiasAt, r->antialiasThreshold);
    Put(image + kContributionAt, r->minRayContribution);
    PutLayer(image + kDepthEffectAt, r->depthEffect);
  }
  if (s) {
    Put(image + kShadedAt, s->flags);
    Put(image + kShadedAt + 4, s->transparency);
    PutSmoothing(image + kShadedAt + 8, s->smoothing);
  }
}

void LoadRenderSettingsFromImage(std::int16_t slot) {
  WindowRecord* w = Window(slot);
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  if (!w || !image) return;
  RenderSettingsFromImage(image->image, &w->renderSettings, &w->shadedSettings);
}

void StoreRenderSettingsInImage(std::int16_t slot) {
  WindowRecord* w = Window(slot);
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  if (!w || !image) return;
  RenderSettingsToImage(&w->renderSettings, &w->shadedSettings, image->image);
}

void LoadEnvironmentFromImage(std::int16_t slot) {
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  if (!image || !image->hasEnvironment) return;
  EnvironmentSettings* e = WindowEnvironment(slot);
  if (!e) return;
  const std::uint8_t* r = image->environment;
  Get(&e->flags, r);
  GetLayer(&e->background, r + kBackgroundAt);
  for (auto& face : e->cubeFaces) ResetImageMapReference(face, 0);
  std::memcpy(e->cubeFaces, r + kCubeFacesAt, sizeof e->cubeFaces);
  for (auto& face : e->cubeFaces) std::memset(face + kLoadedImageAt, 0, 4);
  Get(&e->resolution, r + kResolutionAt);
  GetLayer(&e->environment, r + kEnvironmentLayerAt);
  std::memcpy(e->faceIntensities, r + kIntensitiesAt, sizeof e->faceIntensities);
  if (e->resolution <= 0) e->resolution = 256;
}

void StoreEnvironmentInImage(std::int16_t slot) {
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  EnvironmentSettings* e = WindowEnvironment(slot);
  if (!image || !e) return;
  std::uint8_t* r = image->environment;
  Put(r, e->flags);
  PutLayer(r + kBackgroundAt, e->background);
  std::memcpy(r + kCubeFacesAt, e->cubeFaces, sizeof e->cubeFaces);
  Put(r + kResolutionAt, e->resolution);
  Put(r + kResolutionAt + 2, e->lastResolution);
  r[kViewKindAt] = e->cachedViewKind;
  r[kViewKindAt + 1] = e->cachedDecomposition;
  PutSmoothing(r + kCachedSmoothingAt, e->cachedSmoothing);
  std::memcpy(r + kViewParametersAt, e->cachedViewParameters, sizeof e->cachedViewParameters);
  PutLayer(r + kEnvironmentLayerAt, e->environment);
  std::memcpy(r + kIntensitiesAt, e->faceIntensities, sizeof e->faceIntensities);
  image->hasEnvironment = 1;
}

std::int16_t WindowImageColorDepth(std::int16_t slot) {
  ImageOptions options;
  LoadImageOptions(slot, &options);
  return options.colorDepth;
}
