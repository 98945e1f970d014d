// Symbol-instance services, in their least form until the symbols land: the
// deep copy of an instance's text entries, the reset of a project's symbol data
// recorded so that tests can see it, and instances that project to nothing and
// draw nothing in the views.
#pragma once

#include <cstdint>

struct SymbolInstanceRecord;
struct ProjectionRecord;
struct Matrix4;

// 0, or non-zero on failure (the target then has no entries).
std::int16_t CopySymbolInstanceEntries(const SymbolInstanceRecord* source, SymbolInstanceRecord* target);
void ResetSymbolData(std::int16_t slot, std::int16_t mode);

extern std::int32_t gSymbolDataResets;

// Fills the instance's projection record (its screen points and rectangle).
void ProjectSymbolInstance(std::int16_t slot, std::int32_t object, ProjectionRecord* record, const Matrix4* matrix);
// Draws the instance in wire frame, filtered by the views' symbol layer filter.
void DrawSymbolInstance(std::int16_t slot, std::int32_t object, const SymbolInstanceRecord* instance,
                        std::int16_t color, std::int16_t flush);
// Whether the instance shows its definition's own layers.
bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord* instance);
