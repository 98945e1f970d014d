// The kernel texture space a mapping becomes, and the window's table of them for
// objects, texture groups and symbol members, kept in its render scene cache: the
// render road's side of the mappings.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"
#include "model/attributerecords.h"

struct ObjectRecord;

// The kernel component of a kind ("arbitrary plane2" for a kind outside 0-4).
const char* MappingComponentName(std::int16_t kind);
// Creates (space null) or updates the kernel texture space of a mapping; the space,
// null when it could not be made.
LiTextureSpace* BuildTextureSpace(const TextureMapping* mapping, LiTextureSpace* space);

// The window's table of texture spaces (in its render scene cache). Each answers the
// render error latch's code.
std::int16_t UpdateTextureSpaceEntry(std::int16_t window, std::int32_t objectIndex, std::int32_t face,
                                     std::int32_t instanceKey, ObjectRecord* object, const TextureMapping* mapping);
std::int16_t BuildObjectTextureSpaces(std::int16_t window, ObjectRecord* object, std::int32_t objectIndex,
                                      std::int32_t instanceKey);
std::int16_t BuildInstanceTextureSpaces(std::int16_t window, ObjectRecord* object, std::int32_t objectIndex);
// 0, -1 out of memory, -999 the user aborted.
std::int16_t BuildRenderTextureSpaces(std::int16_t window);
// The texture space a primitive of the object takes, null when none.
void FindTextureSpace(std::int16_t window, std::int32_t objectIndex, std::int32_t face, std::int32_t decalFace,
                      std::int32_t instanceKey, const ObjectRecord* object, const char* groupName,
                      LiTextureSpace** out);
// For a primitive of a face (-1 the whole object: a curved mesh) of a model object or
// an instance member: its mapping's space, or null when the object has no usable
// mapping (the caller then uses the surface style's space). A parametric mapping is
// usable by the whole object only.
LiTextureSpace* MappedSpaceForFace(std::int16_t window, std::int32_t objectIndex, std::int32_t face,
                                   std::int32_t instanceKey, const ObjectRecord* object);
