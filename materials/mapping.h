// Texture mappings: the record the TXMP attribute unpacks into (doubles in memory).
// The rest of this file (the option mapping, the parametric grid, the Texture Map
// Controls dialog's preview hooks, the upkeep of mappings when objects move and the
// texture display pointers) is in its least form until the texture mapping records,
// the Texture Map tool and its dialogs land: the option mapping is cleared, grid
// resets and mapping transforms are counted, every stored mapping passes the check,
// consolidation leaves objects as they are, and the dialog's item handler asks a
// preview to go on.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

struct ObjectRecord;
struct Matrix4;

// Mapping kinds.
constexpr std::int16_t kMappingFlat = 0;
constexpr std::int16_t kMappingCubic = 1;
constexpr std::int16_t kMappingCylindrical = 2;
constexpr std::int16_t kMappingSpherical = 3;
constexpr std::int16_t kMappingParametric = 4;

// Flags that mark a parametric mapping's origin as already in parameter space.
constexpr std::int32_t kMappingParametricOrigin = 0x800;
constexpr std::int32_t kMappingParametricKeep = 0x10000;

constexpr int kMappingNameSize = 32;

struct TextureMapping {
  std::int32_t flags;
  char name[kMappingNameSize];
  std::int16_t kind;
  double origin[3];
  double rotation[3];  // about x, y and z, radians
  double uSize, vSize;
  double uTiles, vTiles;
  double solidSize;
};

extern TextureMapping gTextureMapOptions;
void InitTextureMapping(TextureMapping* mapping);
// Mode 0 only resets the grid.
std::int16_t BuildParametricGrid(std::int16_t mode, ObjectRecord* object);
extern std::int32_t gParametricGridResets;

std::uint8_t TextureMapDialogItem(std::int16_t item, std::int16_t unused);
void TrackMapPreviewCursor(Point where);

// Applies a matrix to the object's texture mappings and decals (counted here).
void TransformTextureMappings(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t flag);
extern std::int32_t gTextureTransforms;
// Gives the object one shared texture mapping where its faces agree.
void ConsolidateTextureMappings(ObjectRecord* object);
// Non-zero when a packed TXMP value (82 bytes) is sound.
std::int16_t ValidateTextureMapping(const void* mapping);
void ResetTextureDrawPointers();
