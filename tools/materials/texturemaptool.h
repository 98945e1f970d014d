// The Texture Map and Decal tools over the picked objects, and the name dialog that
// names a new texture group or decal. Tools over the mapping engine, so they sit here.
#pragma once

#include <cstdint>

// The tool handlers the dispatcher runs.
void DoTextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void DoDecalTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag);
void TextureMapTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The Decal tool: the Decals dialog for each picked object.
void RunDecalTool(std::int16_t window, std::int32_t h, std::int32_t v);

// What AskUniqueItemName names: texture groups (items are TextureMapping records)
// or decals (DecalRecord records).
constexpr std::int16_t kNameTextureGroups = 0;
constexpr std::int16_t kNameDecals = 1;
constexpr std::int16_t kNameRename = 0x1;
constexpr std::int16_t kNameRefuseObject = 0x2;
// 0 with the new name in name (32 bytes), 1 when cancelled or refused.
std::int16_t AskUniqueItemName(const void* items, std::int32_t count, std::int16_t itemKind, char* name,
                               std::int16_t flags);
