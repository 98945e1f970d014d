// A window's render records: the LumenField block and the shaded render's block
// (fields of the window record) and the environment record, with the defaults of
// the two blocks and the conversion of the render fields of older window records.
// Plain data: the render road keeps the environment's and the scene cache's upkeep.
#pragma once

#include <cstdint>

#include "model/attributerecords.h"
#include "model/shaderlayer.h"
#include "toolbox/upward.h"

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

// What the model and its files ask of the render road, which owns each window's render
// records (InstallWindowRenderRecords, render/rendersettings.h). With a routine absent the
// window's records are left to their owner, and only an environment record the window
// already has is loaded or stored.
struct WindowRenderRecords {
  // ReleaseWindowRenderRecords: frees the kernel objects and records of a window that ends.
  void (*release)(std::int16_t slot);
  // The window's environment record, made with its defaults on first need.
  EnvironmentSettings* (*environment)(std::int16_t slot);
};
extern UpwardInterface<WindowRenderRecords> gWindowRenderRecords;

// The layer made afresh for the kind, at the kind's current parameter version.
void SetShaderLayerKind(ShaderLayer* layer, std::int16_t component, std::int16_t kind);

void InitSmoothingOptions(SmoothingOptions* smoothing);
void InitRenderSettings(RenderSettings* settings);
void InitShadedRenderSettings(ShadedRenderSettings* settings);

// The smoothing choice (0, 1 or 2); either block may be null.
std::int16_t ConvertOldRenderSettings(std::int32_t oldSmoothingFlags, std::int32_t oldRenderBits,
                                      std::int32_t oldTypeBits, double angle, double oldValueA, double oldValueB,
                                      std::int16_t minimumSides, std::int16_t maximumSides, RenderSettings* settings,
                                      ShadedRenderSettings* shaded);
