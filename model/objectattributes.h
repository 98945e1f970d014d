// The typed layer over an object's tagged attributes: names of objects and group
// nodes, the colour number and flag bits, the smoothing record, the per-face
// smoothing marks, texture mappings (shared among faces of a texture group), decals
// and their face masks, the change word that tells the display caches and the
// renderer what changed, the copying of attributes between objects, and the colour
// words of older project files.
#pragma once

#include <cstdint>

#include "model/attributerecords.h"
#include "model/attributes.h"

struct ObjectRecord;

// OATR bits.
constexpr std::int16_t kObjectGhosted = 0x1;
constexpr std::int16_t kObjectTransparent = 0x2;
constexpr std::int16_t kObjectCastsNoShadows = 0x4;
constexpr std::int16_t kObjectLocked = 0x8;
constexpr std::int16_t kObjectNotSnapable = 0x10;

constexpr std::int16_t kNoName = -7;

// Stored sizes.
constexpr int kPackedMappingSize = 82;
constexpr int kPackedDecalSize = 92;
constexpr int kPackedDecalsSize = 2 + 32 * kPackedDecalSize;  // 2946

// Copies the NAME into out (32 bytes), terminated at byte 31; -7 and an empty text when unnamed.
std::int16_t GetObjectName(const ObjectRecord* object, AttributeRing ring, std::int32_t tag, char* out);
// Sets the NAME (cut to 31 characters), or removes it when name is null or empty.
std::int16_t SetObjectName(ObjectRecord* object, AttributeRing* ring, std::int32_t tag, const char* name);
std::int16_t GetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, char* out);
std::int16_t SetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, const char* name);

// The source's whole attribute store into an object whose store is empty, the object
// and its faces, outlines and segments taking the source's ring handles; 0 or nonzero.
std::int16_t CloneObjectAttributes(const ObjectRecord* from, ObjectRecord* to);
// The attributes of the object and, with parts, of its faces, outlines and segments.
std::int16_t CopyObjectAttributes(std::int16_t sourceWindow, std::int32_t sourceObject, std::int16_t targetWindow,
                                  std::int32_t targetObject, std::int16_t withParts);
// The attributes of the source's faces, outlines and segments onto the parts
// appended to the destination from the given first indices; nonzero on failure.
std::int16_t CopyPartAttributes(std::int16_t window, const ObjectRecord* source, ObjectRecord* destination,
                                std::int32_t firstFace, std::int32_t firstOutline, std::int32_t firstSegment);

// Records a change level in an object's change word (low byte display caches, high
// byte renderer, chosen by mask): the lower non-zero level is kept, 0 clears.
// Answers the old word's bits outside the mask.
std::int16_t MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask);

// Byte and 16-bit attributes of the object itself; 0 when absent, value 0 removes.
std::uint8_t GetObjectAttributeByte(const ObjectRecord* object, std::int32_t tag);
std::int16_t SetObjectAttributeByte(ObjectRecord* object, std::uint8_t value, std::int32_t tag);
std::int16_t GetObjectAttributeShort(const ObjectRecord* object, std::int32_t tag);
std::int16_t SetObjectAttributeShort(ObjectRecord* object, std::int16_t value, std::int32_t tag);
// A face's own value (FSMT, COLR, FDCL); with fallback the object's when the face has none.
std::uint8_t GetFaceAttributeByte(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback);
std::int16_t GetFaceAttributeShort(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                   std::int16_t fallback);
std::int32_t GetFaceAttributeLong(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback);
// Value 0 removes the face's own value.
std::int16_t SetFaceAttributeByte(ObjectRecord* object, std::int32_t face, std::uint8_t value, std::int32_t tag);
std::int16_t SetFaceAttributeShort(ObjectRecord* object, std::int32_t face, std::int16_t value, std::int32_t tag);
std::int16_t SetFaceAttributeLong(ObjectRecord* object, std::int32_t face, std::int32_t value, std::int32_t tag);
// Sets (on) or clears the masked bits of OATR; the attribute goes when no bit is left.
std::int16_t SetObjectFlags(ObjectRecord* object, std::int16_t on, std::int16_t mask);

// SMTH: 0, or -3 when the holder has none.
using SmoothingRecord = SmoothingOptions;
std::int16_t GetObjectSmoothing(const ObjectRecord* object, AttributeRing ring, SmoothingOptions* record);
std::int16_t SetObjectSmoothing(ObjectRecord* object, AttributeRing* ring, const SmoothingOptions* record);

// TXMP: 0, or -3 when the holder has none. Unpacking widens to doubles; a zero solid
// size reads as the u size; an old parametric mapping gets origin x and y 0 and 0x800.
std::int16_t GetTextureMapping(const ObjectRecord* object, AttributeRing ring, TextureMapping* mapping);
// With a mapping: stored (every sharer sees it); without one but with another ring:
// that holder's value shared; without both: removed.
std::int16_t SetTextureMapping(ObjectRecord* object, AttributeRing* ring, const TextureMapping* mapping,
                               AttributeRing other);
// 0 absent or not shared, 1 the first of its sharers, 2 shared with an earlier holder.
std::int16_t GetTextureMappingShareState(const ObjectRecord* object, AttributeRing ring);
std::int16_t SharesTextureMapping(const ObjectRecord* object, AttributeRing a, AttributeRing b);
void PackTextureMapping(const TextureMapping& mapping, std::uint8_t* packed);
void UnpackTextureMapping(const std::uint8_t* packed, TextureMapping* mapping);

// DCAL: 0, or -3 when the object has none. A stored count outside 0..32 reads as no decals.
std::int16_t GetObjectDecals(const ObjectRecord* object, AttributeRing ring, DecalList* decals);
// The whole value is stored; none removes it.
std::int16_t SetObjectDecals(ObjectRecord* object, AttributeRing* ring, const DecalList* decals);

// Takes the old 16-bit attribute word from the object's (face -1) or a face's ring
// field, leaving 0: bit 15 ghosted and bit 14 transparent flags, bit 13 smoothing
// (the object's SMTH, a face's FSMT), bits 0-11 the colour (a face's only when not 0).
std::int16_t ConvertAttributeWord(ObjectRecord* object, std::int32_t face);
// A signed colour number of the oldest files into an attribute word.
void ConvertSignedColorNumber(AttributeRing* field);

// The fields of an old attribute word.
inline bool LegacyGhosted(std::uint16_t word) { return word & 0x8000; }
inline bool LegacyTransparent(std::uint16_t word) { return word & 0x4000; }
inline bool LegacySmooth(std::uint16_t word) { return word & 0x2000; }
inline std::int16_t LegacyColour(std::uint16_t word) { return static_cast<std::int16_t>(word & 0x0FFF); }
inline std::uint16_t SetLegacyBit(std::uint16_t word, std::uint16_t bit, bool on) {
  return static_cast<std::uint16_t>(on ? word | bit : word & ~bit);
}
inline std::uint16_t SetLegacyColour(std::uint16_t word, std::int16_t colour) {
  return static_cast<std::uint16_t>((word & 0xF000) | (colour & 0x0FFF));
}
