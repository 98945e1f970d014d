/*
 * Fills a window's two render blocks with defaults and carries the render fields of older window
 * records into them. Both initialisers share one set of smoothing defaults, and the conversion
 * writes both blocks through one lambda, so both get the same smoothing choice. It changes
 * selected bits and fields only, so a block needs its defaults or earlier values first.
 */
#include "model/renderrecords.h"

#include "model/shadertable.h"

UpwardInterface<WindowRenderRecords> gWindowRenderRecords("WindowRenderRecords");

void SetShaderLayerKind(ShaderLayer* layer, std::int16_t component, std::int16_t kind) {
  std::int16_t version = 0;
  GetShaderParameterVersion(component, kind, &version);
  InitShaderLayer(layer, component, kind, version);
}

void InitSmoothingOptions(SmoothingOptions* s) {
  s->flags = kDefaultSmoothingFlags;
  s->minimumSides = 4;
  s->maximumSides = 4;
  s->creaseAngle = kDefaultCreaseAngle;
}

void InitRenderSettings(RenderSettings* settings) {
  *settings = RenderSettings{};
  // Every bit set except 0x4, 0x10 and 0x20: shadows, depth effects and a set image size start
  // off.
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
  // The block was zeroed above, so this layer stays all zeros when the shader table has no entry
  // for it.
  SetShaderLayerKind(&settings->depthEffect, kShaderForeground, 1);
  settings->renderMode = kRenderModeShaded;
}

void InitShadedRenderSettings(ShadedRenderSettings* settings) {
  settings->flags = 0;
  settings->transparency = 0.5f;
  InitSmoothingOptions(&settings->smoothing);
}

std::int16_t ConvertOldRenderSettings(std::int32_t oldSmoothingFlags, std::int32_t oldRenderBits,
                                      std::int32_t oldTypeBits, double angle, double oldValueA, double oldValueB,
                                      std::int16_t minimumSides, std::int16_t maximumSides, RenderSettings* settings,
                                      ShadedRenderSettings* shaded) {
  // Bit 0x2 of the smoothing flags wins and gives 1; otherwise a clear 0x40 gives 2 and a set one
  // 0. Smoothing flags 0 with render bits 0x40 give 0.
  const std::int16_t choice = (oldSmoothingFlags & 0x2) ? 1 : !(oldRenderBits & 0x40) ? 2 : 0;
  auto convert = [&](SmoothingOptions* s) {
    auto setBit = [s](std::int32_t bit, bool on) { s->flags = on ? (s->flags | bit) : (s->flags & ~bit); };
    setBit(kSmoothShading, oldRenderBits & 0x20);
    // Exactly one of 0x4 and 0x8 ends up set, so choices 1 and 2 look alike in the block and
    // differ only in the return value.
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
    // The block holds one transparency, so the two old values are averaged: 0.2 and 0.6 give 0.4.
    shaded->transparency = static_cast<float>((oldValueA + oldValueB) / 2);
  }
  return choice;
}
