// A window's render settings: the LumenField block and the shaded render's block
// (fields of the window record), the environment record (background, cube faces
// and the cached state that tells whether the geometry must be rebuilt) and the
// scene cache, with their defaults and upkeep; the hand-over of a background,
// environment or foreground layer to the kernel; and the conversion of the render
// fields of older window records.
//
// The project reader and writer keep filling the stored image of these settings
// (with the ruler and image-option fields other subsystems keep in it); the
// typed records are loaded from it after a read and stored into it before a write.
#pragma once

#include <cstdint>

#include "model/shaderlayer.h"
#include "model/attributerecords.h"

struct RenderSceneCache;
struct WindowColorTable;
struct LiShaderInstance;

// RenderSettings flags.
constexpr std::int32_t kRenderTransparencies = 0x1;
constexpr std::int32_t kRenderBumpMapping = 0x2;
constexpr std::int32_t kRenderShadows = 0x4;
constexpr std::int32_t kRenderReflections = 0x8;
constexpr std::int32_t kRenderDepthEffects = 0x10;
constexpr std::int32_t kRenderSetImageSize = 0x20;

// ShadedRenderSettings flags.
constexpr std::int32_t kShadedAntialias = 0x2;
constexpr std::int32_t kShadedTransparent = 0x4;
constexpr std::int32_t kShadedShadows = 0x8;
constexpr std::int32_t kShadedDecompose = 0x10;
constexpr std::int32_t kShadedSetImageSize = 0x20;

// EnvironmentSettings flags.
constexpr std::int32_t kEnvironmentDecompose = 0x1;
constexpr std::int32_t kEnvironmentAllWindows = 0x2;
constexpr std::int32_t kEnvironmentCubeStale = 0x4;
constexpr std::int32_t kEnvironmentRenderedStale = 0x8;
constexpr std::int32_t kEnvironmentLastRendered = 0x10;
constexpr std::int32_t kEnvironmentShowEstimate = 0x20;

constexpr std::int16_t kRenderModeShaded = 3;
constexpr std::int16_t kRenderModeLumenField = 5;

// The LumenField block of a window.
struct RenderSettings {
  std::int32_t flags;
  std::int16_t lumenFieldType;  // 0 Flat .. 6 Full Raytrace
  std::int16_t reflectionMode;  // 0 none, 1 cubic, 2 rendered, 3 spherical
  SmoothingOptions smoothing;
  std::int16_t shadedOversampling;  // rows and columns per output pixel of the shaded render
  std::int16_t shadedType;
  std::int16_t maxRecursiveRays;
  std::int16_t maxPolygonsPerVolume;
  std::int16_t maxVolumeDepth;
  float antialiasThreshold;
  float minRayContribution;
  ShaderLayer depthEffect;
  std::int16_t renderMode;  // 3 shaded, 5 LumenField
};

// The shaded render's block of a window.
struct ShadedRenderSettings {
  std::int32_t flags;
  float transparency;
  SmoothingOptions smoothing;
};

struct EnvironmentSettings {
  std::int32_t flags;
  ShaderLayer background;
  std::uint8_t cubeFaces[6][kImageMapReferenceSize];
  std::int16_t resolution;
  std::int16_t lastResolution;
  std::uint8_t cachedViewKind;  // 255 none
  std::uint8_t cachedDecomposition;
  SmoothingOptions cachedSmoothing;
  double cachedViewParameters[6];
  ShaderLayer environment;
  float faceIntensities[6];
};

void InitSmoothingOptions(SmoothingOptions* smoothing);
void InitRenderSettings(RenderSettings* settings);
void InitShadedRenderSettings(ShadedRenderSettings* settings);
// The template window's blocks get their defaults (start-up and a reset of the defaults).
void InitTemplateRenderRecords();

// Either pointer may be null. 0, or -1 when a record could not be had (its pointer stays null).
std::int16_t NewWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache);
void InitEnvironmentSettings(EnvironmentSettings* environment, const WindowColorTable* palette);
void CopyEnvironmentSettings(const EnvironmentSettings* source, EnvironmentSettings* target);
void DisposeWindowRenderRecords(EnvironmentSettings** environment, RenderSceneCache** cache);
// A window's records go with its slot (installed as the window records' release hook).
void ReleaseWindowRenderRecords(std::int16_t slot);

// The window's records, made on first need; null for a slot outside the records or
// when memory is short.
EnvironmentSettings* WindowEnvironment(std::int16_t slot);
RenderSceneCache* WindowRenderSceneCache(std::int16_t slot);

void SetShadedRenderMode(std::int16_t slot, std::int16_t resetOnly);
// Brings a background (layer component 5 or 7) or foreground (4) instance in line with the layer.
void SetKernelLayerInstance(ShaderLayer* layer, LiShaderInstance** instance);

// The smoothing choice (0, 1 or 2); either block may be null.
std::int16_t ConvertOldRenderSettings(std::int32_t oldSmoothingFlags, std::int32_t oldRenderBits,
                                      std::int32_t oldTypeBits, double angle, double oldValueA, double oldValueB,
                                      std::int16_t minimumSides, std::int16_t maximumSides, RenderSettings* settings,
                                      ShadedRenderSettings* shaded);

// The stored images of a window's render settings and environment record, as the
// project reader and writer fill them.
constexpr std::int32_t kRenderSettingsImageSize = 838;
constexpr std::int32_t kEnvironmentImageSize = 4534;

struct RenderSettingsImage {
  std::uint8_t image[kRenderSettingsImageSize];  // rulers at 678, image options at 722
  std::int16_t hasEnvironment;                  // 0 when the environment image was never filled
  std::uint8_t environment[kEnvironmentImageSize];
};

// Null for a slot outside the window records.
RenderSettingsImage* WindowRenderSettingsImage(std::int16_t slot);
// The defaults of the settings part of an image (the other fields are left alone).
void InitRenderSettingsImage(RenderSettingsImage* image);
// The window's two blocks from and into its image.
void LoadRenderSettingsFromImage(std::int16_t slot);
void StoreRenderSettingsInImage(std::int16_t slot);
// The blocks and an image, for the template's settings.
void RenderSettingsFromImage(const std::uint8_t* image, RenderSettings* settings, ShadedRenderSettings* shaded);
void RenderSettingsToImage(const RenderSettings* settings, const ShadedRenderSettings* shaded, std::uint8_t* image);
// The window's environment record from and into its image (a window without an
// image keeps its record).
void LoadEnvironmentFromImage(std::int16_t slot);
void StoreEnvironmentInImage(std::int16_t slot);
// The image colour depth of the window's image options (32 when unset).
std::int16_t WindowImageColorDepth(std::int16_t slot);
