// The objects of definition levels, read on demand from their library files through
// the scratch window (slot 1) and moved into the level records.
#pragma once

#include <cstdint>

struct SymbolLevel;
struct ModelPoint;

// Reads a level's display (or decomposed) body into the target window's model: 0, -3,
// -41, a stream error or a library reading code; on error the level's count becomes -1.
std::int16_t ReadSymbolLevel(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level,
                             std::int16_t target, std::int16_t progress, bool decomposed, std::uint32_t mask);
// Loads a level's objects (display or decomposed) and the levels nested in them.
std::int16_t LoadSymbolLevelObjects(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t level, std::int16_t progress, bool decomposed, bool redraw);
std::int16_t CaptureLevelColors(std::int16_t window, std::int16_t scratch, SymbolLevel* level);
std::int16_t CaptureLevelLayers(std::int16_t window, std::int16_t scratch, SymbolLevel* level);
void LoadLevelsInUse(std::int16_t window);
void FreeLevelsNotInUse(std::int16_t window, std::int16_t library, std::int16_t* count);
std::int16_t LevelNeedsDecomposedObjects(std::int16_t window, const SymbolLevel* level);
// Empties a window's model: objects, group tree (a new root), counters and layers.
void ClearWindowModel(std::int16_t window);
// Moves every object of a modeling window by minus the point.
void TranslateWindowModel(std::int16_t window, const ModelPoint* point);
