// Attribute accessors of objects and group nodes, in their least form until
// the surface styles land: names, the copy of an object's attributes, the short
// and byte attributes the drawing code reads, and the change word.
#pragma once

#include <cstdint>

#include "model/attributes.h"

struct ObjectRecord;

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

// The object's 16-bit attribute ("OATR" flags: 1 ghosted, 2 transparent; "COLR"), 0 when absent.
std::int16_t GetObjectAttributeShort(const ObjectRecord* object, std::int32_t tag);
// A face's 16-bit attribute; with fallback the object's when the face has none.
std::int16_t GetFaceAttributeShort(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                   std::int16_t fallback);
// A face's byte attribute ("FSMT"); with fallback the object's when the face has none.
std::uint8_t GetFaceAttributeByte(const ObjectRecord* object, std::int32_t face, std::int32_t tag,
                                  std::int16_t fallback);
// Records a change level: the low byte for display caches, the high byte for the
// renderer; the lower non-zero level is kept and 0 clears.
void MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask);
// Gives the object one shared texture mapping where its faces agree; nothing to
// consolidate until mappings exist.
void ConsolidateTextureMappings(ObjectRecord* object);
