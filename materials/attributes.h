// Attribute accessors of objects and group nodes, in their least form until
// the surface styles land: names, 16-bit attributes and the flags word of an
// object, the short and byte attributes the drawing code reads, the copy of an
// object's attributes and of appended parts', the change levels of an object,
// texture-map transforms counted (no mappings exist yet, so every mapping passes
// the check), the old attribute words of older files turned into attributes, and
// the colour check of read objects recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "model/attributes.h"

struct ObjectRecord;
struct Matrix4;

constexpr std::int16_t kObjectGhosted = 1;  // bit of the "OATR" flags

constexpr std::int16_t kNoName = -7;

// Copies the object's NAME into out (32 bytes) as a text; -7 and an empty text when unnamed.
std::int16_t GetObjectName(const ObjectRecord* object, AttributeRing ring, std::int32_t tag, char* out);
// Sets the NAME, or removes it when name is null or empty.
std::int16_t SetObjectName(ObjectRecord* object, AttributeRing* ring, std::int32_t tag, const char* name);
std::int16_t GetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, char* out);
std::int16_t SetGroupName(std::int16_t window, std::int32_t node, std::int32_t tag, const char* name);
// The attributes of the object and of its faces, outlines and segments.
std::int16_t CopyObjectAttributes(std::int16_t sourceWindow, std::int32_t sourceObject, std::int16_t targetWindow,
                                  std::int32_t targetObject, std::int16_t flag);
// Copies the surface styles an object uses; nothing to copy until styles exist.
std::int16_t CopySurfaceStylesOfObject(std::int16_t sourceWindow, std::int32_t object, std::int16_t targetWindow,
                                       std::int32_t targetObject);

// Records a change level in an object's change word (low byte display caches, high
// byte renderer, chosen by mask): the lower non-zero level is kept, 0 clears.
void MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask);
// Applies a matrix to the object's texture-map controls and decals.
void TransformTextureMappings(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t flag);
extern std::int32_t gTextureTransforms;
// A 16-bit attribute of the object itself; value 0 removes it.
std::int16_t SetObjectAttributeShort(ObjectRecord* object, std::int16_t value, std::int32_t tag);
// 0 when the object has none.
std::int16_t GetObjectAttributeShort(const ObjectRecord* object, std::int32_t tag);
// Sets (on) or clears the masked bits of the object's "OATR" flags; the
// attribute goes when no bit is left.
std::int16_t SetObjectFlags(ObjectRecord* object, std::int16_t on, std::int16_t mask);
// The attributes of the source's faces, outlines and segments onto the parts
// appended to the destination from the given first indices; nonzero on failure.
std::int16_t CopyPartAttributes(std::int16_t window, const ObjectRecord* source, ObjectRecord* destination,
                                std::int32_t firstFace, std::int32_t firstOutline, std::int32_t firstSegment);
// A face's 16-bit attribute; with fallback the object's when the face has none.
std::int16_t GetFaceAttributeShort(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                   std::int16_t fallback);
// Sets a face's own 16-bit attribute; value 0 removes it (the face then shows the object's).
std::int16_t SetFaceAttributeShort(ObjectRecord* object, std::int32_t face, std::int16_t value, std::int32_t tag);
// A face's byte attribute ("FSMT"); with fallback the object's when the face has none.
std::uint8_t GetFaceAttributeByte(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback);
// The object's smoothing record ("SMTH": flags, then sides and the crease angle): 0, or
// -1 when it has none.
struct SmoothingRecord {
  std::int32_t flags;  // bit 1 on, 2 all faces, 3 by angle, 4 face smoothing, 5 by sides
  std::int32_t sides;
  float angle;
};
std::int16_t GetObjectSmoothing(const ObjectRecord* object, AttributeRing ring, SmoothingRecord* record);
// Gives the object one shared texture mapping where its faces agree; nothing to
// consolidate until mappings exist.
void ConsolidateTextureMappings(ObjectRecord* object);

// Takes the old 16-bit attribute word from the object's (face -1) or a face's ring
// field, leaving 0: bit 15 ghosted and bit 14 transparent flags, bit 13 smoothing
// (the object's SMTH, a face's FSMT), bits 0-11 the colour (a face's only when not 0).
std::int16_t ConvertAttributeWord(ObjectRecord* object, std::int32_t face);
// A signed colour number of the oldest files into an attribute word.
void ConvertSignedColorNumber(AttributeRing* field);
// Non-zero when a TXMP record (82 bytes) is sound; every record is in this form.
std::int16_t ValidateTextureMapping(const void* mapping);
// Keeps the objects' colour references within the style list; recorded in this form.
void ValidateColorAttributes(std::int16_t slot);
