// The project's reference table kept in step with its open libraries, and the
// questions other subsystems ask before they change layers, colours, styles or units.
#pragma once

#include <cstdint>

#include "model/symboltables.h"

void ResolveLibraryReferences(std::int16_t window, std::int16_t library);
// Whether a loaded level uses the colour through its colour map or a decal of its objects:
// mode 1 that colour, mode 0 one above it, mode 2 as 1 but only levels an instance shows.
bool IsStyleUsedBySymbols(std::int16_t window, std::int16_t mode, std::int16_t color);
void RemapSymbolColors(std::int16_t window, std::int16_t mode, std::int16_t newColor, std::int16_t oldColor);
// toMetric 1 scales every level by 2.54000508, else by its reciprocal.
void ConvertSymbolUnits(std::int16_t window, std::int16_t toMetric);

// After level `level` of the definition changed (mode 0), lost a level (mode 1) or is
// renamed to newName (mode 2, called while the definition still has its old name, before
// its references are renamed): brings the definitions of the library that nest it up to
// date, recursively; a rename writes their nesting levels again under the new name.
// 0, -1 when memory is short, or a loading or writing error.
std::int16_t UpdateNestingDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition,
                                      std::int16_t level, std::int16_t mode, const char* newName);
// Loads every level of the library that nests the definition, directly or not; count
// grows by the levels found.
std::int16_t LoadNestingDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t* count);

struct SymbolInstanceRecord;
struct SymbolContentCounts {
  std::int32_t objects, faces, smoothFaces, outlines, edges, points;
  bool closed;
};
// Statistics of the level an instance shows, through nested instances (no loading):
// 0, or the lookup's code, or -1 when memory is short.
std::int16_t CountInstanceContents(std::int16_t window, const SymbolInstanceRecord* instance,
                                   SymbolContentCounts* counts);
