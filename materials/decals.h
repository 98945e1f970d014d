// Decals: the record an object's DCAL attribute unpacks into (a mapping's fields
// in doubles, the repeats and the surface style index) and the list of an
// object's decals. The decal blocks of texture-space entries are in their least
// form until the decal records and the Decal tool land: no blocks are made yet,
// so freeing only releases an entry's array.
#pragma once

#include <cstdint>

#include "materials/mapping.h"

struct TextureSpaceEntry;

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

// What the shading routines write per point into a decal: whether it covers
// the point, its channel results and the shading context its placement left.
struct KernelDecalShading {
  std::uint8_t covers;
  std::uint8_t spare;
  float colour[3];        // the last colour or reflectance result
  float transmission[3];  // the transparency shader's colour at the point
  float opacity;
  float showThrough;      // T: 0 opaque, 1 invisible
  float normal[3];        // the last displacement result, scaled by 1 - T once blended
  float context[26];      // s, t, ds, dt, six vectors, the solid scale, the reference normal
};

// One shader of a decal's style: the operations a shader-table entry holds
// and the parameter block the style's state made.
struct KernelDecalShader {
  void (*evaluate)(void* block);
  void (*prepare)(void* block);
  void* block;
};

// One decal as the kernel's texture-space shaders and the shading routines
// see it.
struct KernelDecal {
  std::uint32_t flags;
  float tileRange[4];  // horizontal start, end, vertical start, end
  void* state;
  void* placement;
  KernelDecalShader colour, reflectance, transparency, displacement, space;
  KernelDecalShading shading;
};

// Flags of a KernelDecal that the shading routines read.
constexpr std::uint32_t kDecalNoLimitAcross = 0x20000;
constexpr std::uint32_t kDecalNoLimitUp = 0x40000;
constexpr std::uint32_t kDecalHasColour = 0x80000;
constexpr std::uint32_t kDecalHasReflectance = 0x100000;
constexpr std::uint32_t kDecalHasTransparency = 0x200000;
constexpr std::uint32_t kDecalHasDisplacement = 0x400000;
constexpr std::uint32_t kDecalVisible = 0x800000;
constexpr std::uint32_t kDecalTransparencyFilters = 0x1000000;

void FreeDecalBlocks(TextureSpaceEntry* entries, std::int32_t count);
