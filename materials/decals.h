// Decals: the record an object's DCAL attribute unpacks into (a mapping's fields
// in doubles, the repeats and the surface style index; model/attributerecords.h),
// its flags, the decal editor's state and the upkeep of decals when their object is
// transformed. The kernel's view of a decal and the decal blocks are in
// render/decalblocks.h, the Decal tool in tools/materials/.
#pragma once

#include <cstdint>

#include <vector>

#include "kernel/kernel.h"
#include "materials/mapping.h"
#include "model/attributerecords.h"

struct ObjectRecord;
struct Matrix4;

// Flags of a decal (and of its KernelDecal, which the shading routines read).
constexpr std::uint32_t kDecalNoLimitAcross = 0x20000;
constexpr std::uint32_t kDecalNoLimitUp = 0x40000;
constexpr std::uint32_t kDecalHasColour = 0x80000;
constexpr std::uint32_t kDecalHasReflectance = 0x100000;
constexpr std::uint32_t kDecalHasTransparency = 0x200000;
constexpr std::uint32_t kDecalHasDisplacement = 0x400000;
constexpr std::uint32_t kDecalVisible = 0x800000;
constexpr std::uint32_t kDecalTransparencyFilters = 0x1000000;

// Flags of a DecalRecord besides the channel bits above.
constexpr std::uint32_t kDecalCentreAcross = 0x4;
constexpr std::uint32_t kDecalCentreUp = 0x8;
constexpr std::uint32_t kDecalScaleWithObject = 0x80;
constexpr std::uint32_t kDecalFlip = 0x1000;
constexpr std::uint32_t kDecalLimited = 0x10000;

// The decal editor's state, shared with the Decals dialog.
extern DecalList gEditDecals;
extern std::vector<std::int32_t> gDecalFaceMasks;  // per face: the decals applied to it
extern std::int16_t gCurrentDecal;

void InitDecalRecord(DecalRecord* decal);
// The decal's placement as a texture mapping, and back.
void DecalAsMapping(const DecalRecord& decal, TextureMapping* mapping);
void StoreDecalPlacement(const TextureMapping& mapping, DecalRecord* decal);
// box: min x, y, z, max x, y, z; matrix: world to the decal's frame.
void FitDecalTilesToObject(DecalRecord* decal, const double box[6], const Matrix4* matrix);
// Moves and turns every non-parametric decal; 1 when one of them scales with the object.
std::int16_t TransformObjectDecals(ObjectRecord* object, const Matrix4* matrix);
std::int16_t ScaleDecalsWithObject(std::int16_t window, ObjectRecord* object, const double scale[3], bool all,
                                   bool uniform);
// 0, or -1 after the memory alert.
std::int16_t LoadDecalsForEditing(const ObjectRecord* object);
