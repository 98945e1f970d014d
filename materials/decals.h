// Decals: the record an object's DCAL attribute unpacks into (a mapping's fields
// in doubles, the repeats and the surface style index), the list of an object's
// decals, the kernel's view of a decal and the decal blocks that carry an
// object's decals into its texture spaces, grouped by face set; the upkeep of
// decals when their object is transformed. The Decal tool is in tools/materials/.
#pragma once

#include <cstdint>

#include <vector>

#include "kernel/kernel.h"
#include "materials/mapping.h"
#include "model/attributerecords.h"

struct ObjectRecord;
struct Matrix4;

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

// Flags of a KernelDecal that the shading routines read.
constexpr std::uint32_t kDecalNoLimitAcross = 0x20000;
constexpr std::uint32_t kDecalNoLimitUp = 0x40000;
constexpr std::uint32_t kDecalHasColour = 0x80000;
constexpr std::uint32_t kDecalHasReflectance = 0x100000;
constexpr std::uint32_t kDecalHasTransparency = 0x200000;
constexpr std::uint32_t kDecalHasDisplacement = 0x400000;
constexpr std::uint32_t kDecalVisible = 0x800000;
constexpr std::uint32_t kDecalTransparencyFilters = 0x1000000;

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

// Flags of a DecalRecord besides the channel bits above.
constexpr std::uint32_t kDecalCentreAcross = 0x4;
constexpr std::uint32_t kDecalCentreUp = 0x8;
constexpr std::uint32_t kDecalScaleWithObject = 0x80;
constexpr std::uint32_t kDecalFlip = 0x1000;
constexpr std::uint32_t kDecalLimited = 0x10000;

// The decals of one face set in one texture space: its own space (built from the
// entry's mapping), the decals it serves (-1 all) and their kernel records.
struct DecalBlock {
  LiTextureSpace* space;
  std::int32_t mask;
  std::int32_t count;
  KernelDecal decals[kMaxDecals];
  std::int32_t handle;  // the kernel's id of the decals array, 0 none
};

// The decal editor's state, shared with the Decals dialog.
extern DecalList gEditDecals;
extern std::vector<std::int32_t> gDecalFaceMasks;  // per face: the decals applied to it
extern std::int16_t gCurrentDecal;

void InitDecalRecord(DecalRecord* decal);
// The decal's placement as a texture mapping, and back.
void DecalAsMapping(const DecalRecord& decal, TextureMapping* mapping);
void StoreDecalPlacement(const TextureMapping& mapping, DecalRecord* decal);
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
// box: min x, y, z, max x, y, z; matrix: world to the decal's frame.
void FitDecalTilesToObject(DecalRecord* decal, const double box[6], const Matrix4* matrix);
// Moves and turns every non-parametric decal; 1 when one of them scales with the object.
std::int16_t TransformObjectDecals(ObjectRecord* object, const Matrix4* matrix);
std::int16_t ScaleDecalsWithObject(std::int16_t window, ObjectRecord* object, const double scale[3], bool all,
                                   bool uniform);
// 0, or -1 after the memory alert.
std::int16_t LoadDecalsForEditing(const ObjectRecord* object);
