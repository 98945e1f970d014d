/*
 * Holds the shader table's globals, empty until filled elsewhere, and answers per-type questions
 * from a constant table. Out-of-range types get 0 or -1, so GetShaderEntry can use the kind count
 * as its bound.
 */
#include "model/shadertable.h"

ShaderTableEntry* gShaderTable = nullptr;
std::int16_t gShaderEntryCount = 0;
std::int16_t* gShaderEntryIndex[kShaderTypeCount] = {};
std::int16_t* gShaderMenuKind[kShaderTypeCount] = {};
std::int16_t* gShaderMenuPosition[kShaderTypeCount] = {};
char (*gShaderParameterNames)[kShaderNameSize] = nullptr;
std::int16_t gShaderParameterNameCount = 0;

namespace {

struct TypeRow {
  std::int16_t kinds;     // names in SHDR
  std::int16_t capacity;  // of the menu arrays
  std::int16_t resource;  // SHDR and SMNU id
};
// Rows stand in ShaderType order, as the type is the index: colour has 15 kinds and 18 menu
// places.
constexpr TypeRow kTypes[kShaderTypeCount] = {
    {15, 18, 32766}, {10, 13, 1}, {19, 23, 2}, {21, 26, 3}, {3, 3, 4}, {15, 19, 5}, {8, 8, 6}, {13, 16, 7},
};

}  // namespace

std::int16_t ShaderKindCount(std::int16_t type) { return type >= 0 && type < kShaderTypeCount ? kTypes[type].kinds : 0; }

std::int16_t ShaderMenuCapacity(std::int16_t type) {
  // Texture spaces get 0 although their row holds 8.
  return type >= 0 && type < kShaderTypeCount && type != kShaderTextureSpace ? kTypes[type].capacity : 0;
}

std::int16_t ShaderResourceId(std::int16_t type) {
  return type >= 0 && type < kShaderTypeCount ? kTypes[type].resource : -1;
}
