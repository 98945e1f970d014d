// Symbol instances: the definition and level an instance shows (loaded on demand),
// its placement matrix, a parent instance applied to one object of its definition
// while a walk descends, and the instance's own texts.
#pragma once

#include <cstdint>

#include "model/optblocks.h"
#include "symbols/instancedisplay.h"

struct SymbolInstanceRecord;
struct SymbolDefinition;
struct Matrix4;
struct ModelPoint;
struct ObjectRecord;

// Results of GetInstanceDefinition besides 0 and the loader's codes.
constexpr std::int16_t kInstanceBadReference = -3;
constexpr std::int16_t kInstanceLevelMissing = 4;
constexpr std::int16_t kInstanceNoLibrary = 7;
constexpr std::int16_t kInstanceNoDefinition = 8;

// progress: 0 none, 1 a window of its own, 2 inside an open one.
std::int16_t GetInstanceDefinition(std::int16_t window, const SymbolInstanceRecord* instance, std::int16_t load,
                                   SymbolDefinition** definition, std::int16_t progress);
// Prepares one object of the parent's definition level for world coordinates: a child
// instance composed with the parent (its whole record saved), or the points of a plain
// object moved into the shared scratch buffer (its own array saved). 0 or -1 (memory).
std::int16_t ApplyInstanceToDefinitionObject(ObjectRecord* object, const SymbolInstanceRecord* parent,
                                             const Matrix4* parentMatrix, SymbolInstanceRecord* savedRecord,
                                             ModelPoint** savedPoints);
// Puts back what ApplyInstanceToDefinitionObject changed.
void RestoreDefinitionObject(ObjectRecord* object, const SymbolInstanceRecord* savedRecord, ModelPoint* savedPoints);
std::int16_t SetInstanceText(SymbolInstanceRecord* instance, const char* text, std::int16_t key);
std::int16_t FindInstanceText(const SymbolInstanceRecord* instance, std::int16_t key, std::int16_t* index);
