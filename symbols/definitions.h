// Symbol definitions and the symbol options, in their least form until the symbol
// libraries (their tables, files and definitions) land: a window's active definition
// is whatever was made active for it here, and its levels are the records handed in.
#pragma once

#include <cstdint>

struct ObjectRecord;

// One detail level of a definition: its box (minimum x, y, z, then maximum x, y, z),
// its flags, and its objects (loaded on demand from the library file).
struct SymbolLevel {
  double box[6];
  std::int32_t flags;
  std::int32_t objectCount;
  ObjectRecord* objects;
};

constexpr int kSymbolLevelCount = 3;

struct SymbolDefinition {
  char name[32];
  SymbolLevel* levels[kSymbolLevelCount];  // null where the level is missing
};

// The symbol options: the detail level used for placing (0-2) and the default scale
// of a new instance (x, y, z).
extern std::uint8_t gSymbolLevel;
extern double gDefaultInstanceScale[3];

// The active definition of the window's symbol library table, null when none.
SymbolDefinition* ActiveSymbolDefinition(std::int16_t window);
// Makes the definition (null: none) the window's active one.
void SetActiveSymbolDefinition(std::int16_t window, SymbolDefinition* definition);
