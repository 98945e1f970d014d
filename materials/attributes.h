// Attribute accessors of objects and group nodes, in their least form until
// the surface styles land: names, the copy of an object's attributes, the change
// levels of an object, and texture-map transforms counted (no mappings exist yet).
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

struct Matrix4;

// Records a change level in an object's change word (low byte display caches, high
// byte renderer, chosen by mask): the lower non-zero level is kept, 0 clears.
void MarkObjectChanged(std::int16_t* changeWord, std::int16_t level, std::int16_t mask);
// Applies a matrix to the object's texture-map controls and decals.
void TransformTextureMappings(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t flag);
extern std::int32_t gTextureTransforms;
