// The part of a window's record shared by every window of a project's ring:
// the object and group-node arrays and their counters. Counters live in cells
// of their own so that every window sees one value; the two arrays are shared
// by pointer and re-pointed in every window of the ring when they move.
#pragma once

#include <cstdint>

#include "toolbox/memory.h"

struct ObjectRecord;
struct GroupNode;

// The project-level settings every new project copies (32 bytes as stored): the
// project scale value first, then twelve 16-bit settings of their owners.
struct ModelingDefaults {
  double scale;
  std::int16_t words[12];
};
static_assert(sizeof(ModelingDefaults) == 32);

struct ProjectModel {
  ObjectRecord* objects;
  GroupNode* groupNodes;
  std::int32_t* workingGroup;  // where group tools insert
  std::int32_t* currentGroup;  // where new objects' nodes go
  std::int32_t* lastGroupNode;
  std::int32_t* groupNodeCapacity;
  std::int32_t* lastObject;  // -1 none
  std::int32_t* objectCapacity;
  ModelingDefaults* unitSettings;  // copied from gProjectUnitDefaults
  Handle settingsBlock;        // 148-byte relocatable block
  std::int32_t* projectFlags;  // bit 3: the colour table has 240 colours
  std::int16_t spareWord;      // 0
};
