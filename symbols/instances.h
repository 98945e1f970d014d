// Symbol-instance services, in their least form until the symbols land: the
// deep copy of an instance's text entries, and the reset of a project's
// symbol data, the unit conversion of its definitions and the transformation of
// a placement recorded so that tests
// can see them.
#pragma once

#include <cstdint>

struct SymbolInstanceRecord;
struct Matrix4;

// 0, or non-zero on failure (the target then has no entries).
std::int16_t CopySymbolInstanceEntries(const SymbolInstanceRecord* source, SymbolInstanceRecord* target);
void ResetSymbolData(std::int16_t slot, std::int16_t mode);

extern std::int32_t gSymbolDataResets;

// Scales every loaded definition of the project to the system (1 metric, else English).
void ConvertSymbolDefinitionUnits(std::int16_t window, std::int16_t system);
extern std::int32_t gSymbolUnitConversions;
// Applies the matrix to the instance's placement.
void TransformSymbolInstance(std::int16_t window, SymbolInstanceRecord* record, std::int16_t kind,
                             const Matrix4* matrix);
extern std::int32_t gSymbolInstanceTransforms;
