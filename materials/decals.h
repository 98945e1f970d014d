// Decal blocks of texture-space entries, in their least form until the decals
// land: no blocks are made yet, so freeing only releases an entry's array.
#pragma once

#include <cstdint>

struct TextureSpaceEntry;

void FreeDecalBlocks(TextureSpaceEntry* entries, std::int32_t count);
