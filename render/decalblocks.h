// Decals on the render road: the kernel's view of a decal (its shaders and shading
// area) and the decal blocks that carry an object's decals into its texture spaces.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"
#include "materials/decals.h"
#include "model/attributerecords.h"

struct ObjectRecord;
struct TextureSpaceEntry;

// What the shading routines write per point into a decal: whether it covers
// the point, its channel results and the shading context its placement left.
struct KernelDecalShading {
  std::uint8_t covers;
  std::uint8_t contextFree;  // what the render's preparation found: the kDecal...Context and Uniform... bits
  float colour[3];        // the last colour or reflectance result
  float transmission[3];  // the transparency shader's colour at the point
  float opacity;
  float showThrough;      // T: 0 opaque, 1 invisible
  float normal[3];        // the last displacement result, scaled by 1 - T once blended
  float context[26];      // s, t, ds, dt, six vectors, the solid scale, the reference normal
  float uniformColour[3];  // with kDecalUniformColour, the colour shader's result everywhere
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

// Bits of KernelDecalShading::contextFree: the channel's shader reads none of
// the placement's context, so it runs in the live one.
constexpr std::uint8_t kDecalColourReadsNoContext = 0x1;
constexpr std::uint8_t kDecalReflectanceReadsNoContext = 0x2;
constexpr std::uint8_t kDecalChannelsReadNoContext = 0x4;  // every channel in use
// The transparency shader reads nothing of the point: its result, found once at
// preparation, stands in the shading area for every point.
constexpr std::uint8_t kDecalUniformTransparency = 0x8;
// Likewise the colour shader (uniformColour).
constexpr std::uint8_t kDecalUniformColour = 0x10;
// Nothing reads what the placement leaves: the decal is unlimited both ways, its
// channels read no context and its transparency is uniform. It is not run.
constexpr std::uint8_t kDecalPlacementUnused = 0x20;
// The reflectance shader may trace rays (or the library does not know it): a
// ray it casts may shade another point of the same decals.
constexpr std::uint8_t kDecalReflectanceTraces = 0x40;

// The decals of one face set in one texture space: its own space (built from the
// entry's mapping), the decals it serves (-1 all) and their kernel records.
struct DecalBlock {
  LiTextureSpace* space;
  std::int32_t mask;
  std::int32_t count;
  KernelDecal decals[kMaxDecals];
  std::int32_t handle;  // the kernel's id of the decals array, 0 none
};

void ClearKernelDecal(KernelDecal* decal);
void FreeKernelDecal(KernelDecal* decal);
void BuildKernelDecal(std::int16_t window, const ObjectRecord* object, const DecalRecord* decal, KernelDecal* kd);
// While the members of a symbol instance are built, the colour map of their level
// (a 1-based window style per definition colour) turns a decal's style index into
// the window's; null outside instances. Set answers the map it replaces.
struct DecalStyleMap {
  const std::int16_t* map = nullptr;
  std::int16_t count = 0;
};
DecalStyleMap SetDecalStyleMap(DecalStyleMap map);
// The window style a decal is built with: its own index, or through the instance's
// map; a value the list does not hold (or a mapped 0 or less) gives the current style.
std::int16_t DecalStyleIndex(std::int16_t window, const DecalRecord* decal);
// 0, or -1 after the memory alert.
std::int16_t AddDecalBlock(std::int16_t window, const ObjectRecord* object, const DecalList* decals,
                           TextureSpaceEntry* entry, std::int32_t mask, const TextureMapping* mapping);
// Builds the blocks of every entry of the object (key) and instance key; -1 when the
// object has no decals or no mapping, or memory ran out.
std::int16_t AttachDecalsToTextureSpaces(std::int16_t window, TextureSpaceEntry* entries, std::int32_t count,
                                         const ObjectRecord* object, std::int32_t key, std::int32_t instanceKey,
                                         const std::int32_t* faceMasks, const DecalList* list);
void FreeDecalBlocks(TextureSpaceEntry* entries, std::int32_t count);
// The decals of the object's list (count) a face shows: the complement of its FDCL.
std::int32_t DecalSetOfFace(const ObjectRecord* object, std::int32_t face, std::int16_t count);
// The entry's block serving exactly this set of decals, or null.
const DecalBlock* FindDecalBlock(const TextureSpaceEntry& entry, std::int32_t mask);
