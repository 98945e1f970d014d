// The project's reference table kept in step with its open libraries, and the
// questions other subsystems ask before they change layers, colours, styles or units.
#pragma once

#include <cstdint>

// Deepest nesting any symbol walk follows; an instance below it counts as unavailable.
constexpr int kSymbolNestingLimit = 32;

// The entry naming both (appended and resolved when new): 0, or -1 after the memory alert.
std::int16_t FindOrAddSymbolReference(std::int16_t window, const char* libraryName, const char* definitionName,
                                      std::int16_t* entry);
std::int16_t FindOrAddReferenceByIndex(std::int16_t window, std::int16_t library, std::int16_t definition,
                                       std::int16_t* entry);
// Whether an entry waits for the definition (same file name and name, index -1).
bool ReferenceWaitsFor(std::int16_t window, std::int16_t library, std::int16_t definition);
// Binds the first waiting entry: 1, or 0 when none waits.
std::int16_t AttachWaitingReference(std::int16_t window, std::int16_t library, std::int16_t definition);
void RenameSymbolReferences(std::int16_t window, std::int16_t library, std::int16_t definition,
                            const char* newLibraryName, const char* newDefinitionName);
// Every entry naming the old file name takes the new one.
void RenameLibraryReferences(std::int16_t window, const char* oldName, const char* newName);
void DetachDefinitionReferences(std::int16_t window, std::int16_t library, std::int16_t definition);
void DetachLibraryReferences(std::int16_t window, std::int16_t library);
void ResolveLibraryReferences(std::int16_t window, std::int16_t library);

// Sets or clears the in-use bit of every loaded level an instance shows, nested ones too.
void MarkLevelsInUse(std::int16_t window, bool set);
std::int16_t IsLayerUsedBySymbols(std::int16_t window, std::int16_t layer);
bool IsStyleUsedBySymbols(std::int16_t window, std::int16_t mode, std::int16_t color);
void RemapSymbolColors(std::int16_t window, std::int16_t mode, std::int16_t newColor, std::int16_t oldColor);
// toMetric 1 scales every level by 2.54000508, else by its reciprocal.
void ConvertSymbolUnits(std::int16_t window, std::int16_t toMetric);
