/*
 * Keeps one byte image of render settings and environment for each window slot and moves values
 * between those images and the typed records at fixed offsets. The images live in one list, grown
 * on demand, and a slot gets its defaults the first time it is asked for. The load functions carry
 * image to record and the store functions record to image, through the same field helpers. An
 * environment is loaded only once its image is marked as filled, so the mark and the bytes belong
 * together.
 */
#include "files/rendersettingsimage.h"

#include <cstring>
#include <vector>

#include "files/imagereference.h"
#include "model/windows.h"

namespace {

// Offsets in the stored image of the settings.
constexpr int kFlagsAt = 0;
constexpr int kTypeAt = 4;
constexpr int kReflectionAt = 6;
// Twelve bytes: flags at 8, the two side counts at 12 and 14, the crease angle at 16, ending where
// the next field starts at 20.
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
// The background layer starts at 4, so a stored layer has 606 bytes here; the environment layer at
// 3904 likewise ends at 4510, where the intensities begin.
constexpr int kCubeFacesAt = 610;
constexpr int kResolutionAt = 3838;
constexpr int kViewKindAt = 3842;
constexpr int kCachedSmoothingAt = 3844;
constexpr int kViewParametersAt = 3856;
constexpr int kEnvironmentLayerAt = 3904;
constexpr int kIntensitiesAt = 4510;

// Value-initialised, so a fresh entry is all zero and hasEnvironment starts at 0.
struct SlotImages {
  RenderSettingsImage image{};
  bool initialised = false;
};

std::vector<SlotImages>& SlotImageList() {
  static std::vector<SlotImages> images;
  return images;
}

WindowRecord* WindowAt(std::int16_t slot) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[slot];
}

EnvironmentSettings* EnvironmentOf(std::int16_t slot) {
  // The render road makes the record on first need.
  if (auto environment = gWindowRenderRecords->environment) return environment(slot);
  // Reached only when no hook is set; a hook's answer is final, even a null one.
  WindowRecord* w = WindowAt(slot);
  return w ? w->environment : nullptr;
}

// Copies bytes because offsets such as 30 and 34 are not multiples of four, so a typed pointer
// into the image could be misaligned. The field's own type sets how many bytes move: changing it
// changes the stored layout.
template <class T>
void GetField(T* value, const std::uint8_t* at) {
  std::memcpy(value, at, sizeof(T));
}
template <class T>
void PutField(std::uint8_t* at, const T& value) {
  std::memcpy(at, &value, sizeof(T));
}

void GetImageSmoothing(SmoothingOptions* s, const std::uint8_t* at) {
  GetField(&s->flags, at);
  GetField(&s->minimumSides, at + 4);
  GetField(&s->maximumSides, at + 6);
  GetField(&s->creaseAngle, at + 8);
}
void PutImageSmoothing(std::uint8_t* at, const SmoothingOptions& s) {
  PutField(at, s.flags);
  PutField(at + 4, s.minimumSides);
  PutField(at + 6, s.maximumSides);
  PutField(at + 8, s.creaseAngle);
}

void GetImageLayer(ShaderLayer* layer, const std::uint8_t* at) {
  GetField(&layer->component, at);
  GetField(&layer->kind, at + 2);
  GetField(&layer->version, at + 4);
  std::memcpy(layer->parameters, at + 6, sizeof layer->parameters);
}
void PutImageLayer(std::uint8_t* at, const ShaderLayer& layer) {
  PutField(at, layer.component);
  PutField(at + 2, layer.kind);
  PutField(at + 4, layer.version);
  std::memcpy(at + 6, layer.parameters, sizeof layer.parameters);
}

}  // namespace

RenderSettingsImage* WindowRenderSettingsImage(std::int16_t slot) {
  if (slot < 0 || slot >= gWindowSlotCount) return nullptr;
  auto& images = SlotImageList();
  // The list grows to the slot count but does not shrink. Growing it, say from 4 slots to 8, can
  // move the entries, so a pointer returned earlier must not be kept across a later call.
  if (images.size() < static_cast<std::size_t>(gWindowSlotCount)) images.resize(gWindowSlotCount);
  SlotImages& s = images[slot];
  if (!s.initialised) {
    s.initialised = true;
    InitRenderSettingsImage(&s.image);
  }
  return &s.image;
}

void ReleaseRenderSettingsImage(std::int16_t slot) {
  // Clears the environment mark along with the bytes; the cleared initialised flag makes the next
  // lookup write the defaults again.
  if (slot >= 0 && static_cast<std::size_t>(slot) < SlotImageList().size()) SlotImageList()[slot] = SlotImages{};
}

// Goes through the ordinary writer, so the defaults land at the same offsets as stored values and
// bytes outside the two blocks, such as the rulers at 678, stay as they were.
void InitRenderSettingsImage(RenderSettingsImage* image) {
  RenderSettings settings;
  ShadedRenderSettings shaded;
  InitRenderSettings(&settings);
  InitShadedRenderSettings(&shaded);
  RenderSettingsToImage(&settings, &shaded, image->image);
}

// Either target may be null, and its part of the image is then skipped.
void RenderSettingsFromImage(const std::uint8_t* image, RenderSettings* r, ShadedRenderSettings* s) {
  if (r) {
    GetField(&r->flags, image + kFlagsAt);
    GetField(&r->lumenFieldType, image + kTypeAt);
    GetField(&r->reflectionMode, image + kReflectionAt);
    GetImageSmoothing(&r->smoothing, image + kSmoothingAt);
    GetField(&r->maxRecursiveRays, image + kRaysAt);
    GetField(&r->maxPolygonsPerVolume, image + kRaysAt + 2);
    GetField(&r->maxVolumeDepth, image + kRaysAt + 4);
    GetField(&r->antialiasThreshold, image + kAntialiasAt);
    GetField(&r->minRayContribution, image + kContributionAt);
    GetImageLayer(&r->depthEffect, image + kDepthEffectAt);
    // Not stored: they take their defaults.
    r->shadedOversampling = 1;
    r->shadedType = 0;
    r->renderMode = kRenderModeShaded;
    // Types 0 to 6 pass unchanged; a stored 7 or -1 becomes 4.
    if (r->lumenFieldType < 0 || r->lumenFieldType > 6) r->lumenFieldType = 4;
  }
  if (s) {
    GetField(&s->flags, image + kShadedAt);
    GetField(&s->transparency, image + kShadedAt + 4);
    GetImageSmoothing(&s->smoothing, image + kShadedAt + 8);
  }
}

void RenderSettingsToImage(const RenderSettings* r, const ShadedRenderSettings* s, std::uint8_t* image) {
  if (r) {
    PutField(image + kFlagsAt, r->flags);
    PutField(image + kTypeAt, r->lumenFieldType);
    PutField(image + kReflectionAt, r->reflectionMode);
    PutImageSmoothing(image + kSmoothingAt, r->smoothing);
    // This value and the next are written, but RenderSettingsFromImage does not read them back: it
    // sets 1 and 0.
    PutField(image + kOversamplingAt, r->shadedOversampling);
    PutField(image + kShadedTypeAt, r->shadedType);
    PutField(image + kRaysAt, r->maxRecursiveRays);
    PutField(image + kRaysAt + 2, r->maxPolygonsPerVolume);
    PutField(image + kRaysAt + 4, r->maxVolumeDepth);
    PutField(image + kAntialiasAt, r->antialiasThreshold);
    PutField(image + kContributionAt, r->minRayContribution);
    PutImageLayer(image + kDepthEffectAt, r->depthEffect);
  }
  if (s) {
    PutField(image + kShadedAt, s->flags);
    PutField(image + kShadedAt + 4, s->transparency);
    PutImageSmoothing(image + kShadedAt + 8, s->smoothing);
  }
}

// A slot whose image nobody has filled yields the defaults, since the lookup initialises it.
// Without a window record nothing is changed.
void LoadRenderSettingsFromImage(std::int16_t slot) {
  WindowRecord* w = WindowAt(slot);
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  if (!w || !image) return;
  RenderSettingsFromImage(image->image, &w->renderSettings, &w->shadedSettings);
}

void StoreRenderSettingsInImage(std::int16_t slot) {
  WindowRecord* w = WindowAt(slot);
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  if (!w || !image) return;
  RenderSettingsToImage(&w->renderSettings, &w->shadedSettings, image->image);
}

void LoadEnvironmentFromImage(std::int16_t slot) {
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  // Tested before the record is asked for, so a window with no stored environment does not cause
  // one to be made.
  if (!image || !image->hasEnvironment) return;
  EnvironmentSettings* e = EnvironmentOf(slot);
  if (!e) return;
  const std::uint8_t* r = image->environment;
  GetField(&e->flags, r);
  GetImageLayer(&e->background, r + kBackgroundAt);
  // Runs on the old faces, so it has to come before the copy that overwrites them.
  for (auto& face : e->cubeFaces) ClearImageMapReferenceSize(face);
  std::memcpy(e->cubeFaces, r + kCubeFacesAt, sizeof e->cubeFaces);
  // The copy brings in the stored four bytes at this place too; they are zeroed so that no
  // loaded-image value from the image reaches the record.
  for (auto& face : e->cubeFaces) std::memset(face + kLoadedImageAt, 0, 4);
  GetField(&e->resolution, r + kResolutionAt);
  GetImageLayer(&e->environment, r + kEnvironmentLayerAt);
  std::memcpy(e->faceIntensities, r + kIntensitiesAt, sizeof e->faceIntensities);
  // Keeps the resolution positive: a stored 0 or negative value becomes 256.
  if (e->resolution <= 0) e->resolution = 256;
}

void StoreEnvironmentInImage(std::int16_t slot) {
  RenderSettingsImage* image = WindowRenderSettingsImage(slot);
  EnvironmentSettings* e = EnvironmentOf(slot);
  if (!image || !e) return;
  std::uint8_t* r = image->environment;
  PutField(r, e->flags);
  PutImageLayer(r + kBackgroundAt, e->background);
  std::memcpy(r + kCubeFacesAt, e->cubeFaces, sizeof e->cubeFaces);
  PutField(r + kResolutionAt, e->resolution);
  // The last resolution and the cached view kind, decomposition, smoothing and view parameters are
  // stored here, but LoadEnvironmentFromImage leaves those fields of the record alone.
  PutField(r + kResolutionAt + 2, e->lastResolution);
  r[kViewKindAt] = e->cachedViewKind;
  r[kViewKindAt + 1] = e->cachedDecomposition;
  PutImageSmoothing(r + kCachedSmoothingAt, e->cachedSmoothing);
  std::memcpy(r + kViewParametersAt, e->cachedViewParameters, sizeof e->cachedViewParameters);
  PutImageLayer(r + kEnvironmentLayerAt, e->environment);
  std::memcpy(r + kIntensitiesAt, e->faceIntensities, sizeof e->faceIntensities);
  // Set after the fields are written; without it the load would ignore this image.
  image->hasEnvironment = 1;
}
