// The records the SMTH, TXMP and DCAL attributes unpack into: plain data the model's
// attribute accessors read and write, under the engines that shade and map with them.
#pragma once

#include <cstdint>

struct SmoothingOptions {
  std::int32_t flags;  // bit 31 smooth shading; bit 26 Phong
  std::int16_t minimumSides;
  std::int16_t maximumSides;
  float creaseAngle;  // radians
};

constexpr std::int32_t kSmoothShading = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kSmoothPhong = 0x04000000;
constexpr std::int32_t kDefaultSmoothingFlags = static_cast<std::int32_t>(0x88000008u);
constexpr float kDefaultCreaseAngle = 2.4434609f;  // 140 degrees

// SmoothingOptions flags the smoothing group of the dialogs edits; other dialogs keep
// their own bits high up.
constexpr std::int32_t kSmoothShadeFlag = 2;
constexpr std::int32_t kSmoothAllFlag = 4;
constexpr std::int32_t kSmoothAngleFlag = 8;
constexpr std::int32_t kSmoothSpecifiedFlag = 16;
constexpr std::int32_t kSmoothSidesFlag = 32;
constexpr std::int32_t kSmoothMeshesNotAlways = 64;  // "Always Render C-Meshes Smooth" off

// The record an object without SMTH shows: by angle, 4 to 4 sides, 140 degrees.
constexpr SmoothingOptions kDefaultObjectSmoothing{kSmoothAngleFlag, 4, 4, 2.4434609f};

// Mapping kinds.
constexpr std::int16_t kMappingFlat = 0;
constexpr std::int16_t kMappingCubic = 1;
constexpr std::int16_t kMappingCylindrical = 2;
constexpr std::int16_t kMappingSpherical = 3;
constexpr std::int16_t kMappingParametric = 4;

// Flags of a mapping.
constexpr std::int32_t kMappingStored = 0x2;
constexpr std::int32_t kMappingCentreAcross = 0x4;
constexpr std::int32_t kMappingCentreUp = 0x8;
constexpr std::int32_t kMappingMirrorAcross = 0x10;
constexpr std::int32_t kMappingMirrorUp = 0x20;
constexpr std::int32_t kMappingLockSize = 0x40;
constexpr std::int32_t kMappingScaleWithObject = 0x80;
constexpr std::int32_t kMappingAcrossBySize = 0x100;
constexpr std::int32_t kMappingUpBySize = 0x200;
constexpr std::int32_t kMappingOriginAtCentre = 0x400;
constexpr std::int32_t kMappingFlip = 0x1000;
// Flags that mark a parametric mapping's origin as already in parameter space.
constexpr std::int32_t kMappingParametricOrigin = 0x800;
constexpr std::int32_t kMappingParametricKeep = 0x10000;
constexpr std::int32_t kMappingDefaultFlags = 0xFC0;
// Every defined flag: the highest is kMappingParametricKeep.
constexpr std::int32_t kMappingFlagLimit = 0x1FFFF;

constexpr int kMappingNameSize = 32;

struct TextureMapping {
  std::int32_t flags;
  char name[kMappingNameSize];
  std::int16_t kind;
  double origin[3];
  double rotation[3];  // about x, y and z, radians
  double uSize, vSize;
  double uTiles, vTiles;
  double solidSize;
};

constexpr int kMaxDecals = 32;

struct DecalRecord {
  std::int32_t flags;
  char name[kMappingNameSize];
  double solidSize;
  std::int16_t kind;
  double origin[3];
  double rotation[3];
  double uSize, vSize;
  double uTiles, vTiles;
  std::int32_t horizontalRepeat;
  std::int32_t verticalRepeat;
  std::int16_t style;  // 0-based index into the window's style list
};

struct DecalList {
  std::int16_t count;  // 0 .. 32; decal i owns bit i of the faces' masks
  DecalRecord decals[kMaxDecals];
};
