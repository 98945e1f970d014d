// Reflecting an object's texture-map controls and decals, in its least form until
// texture mappings and decals land: the call is recorded and the mappings stay as they are.
#pragma once

#include <cstdint>

struct MirrorElement;
struct ReferencePlane;
struct TextureMapping;

void MirrorTextureMappings(std::int16_t window, std::int32_t object, const TextureMapping* mapping,
                           const ReferencePlane* plane, const MirrorElement* element);
