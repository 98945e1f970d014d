// Decals: the record an object's DCAL attribute unpacks into (a mapping's fields
// in doubles, the repeats and the surface style index) and the list of an
// object's decals. The decal blocks of texture-space entries are in their least
// form until the decal records and the Decal tool land: no blocks are made yet,
// so freeing only releases an entry's array.
#pragma once

#include <cstdint>

#include "materials/mapping.h"

struct TextureSpaceEntry;

constexpr int kMaxDecals = 32;

struct DecalRecord {
  std::int32_t flags;
  char name[kMappingNameSize];
  double solidSize;
  std::int16_t kind;
  double origin[3];
  double rotation[3];
  double uSize, vSize;
  double uTiles, vTiles;
  std::int32_t horizontalRepeat;
  std::int32_t verticalRepeat;
  std::int16_t style;  // 0-based index into the window's style list
};

struct DecalList {
  std::int16_t count;  // 0 .. 32; decal i owns bit i of the faces' masks
  DecalRecord decals[kMaxDecals];
};

void FreeDecalBlocks(TextureSpaceEntry* entries, std::int32_t count);
