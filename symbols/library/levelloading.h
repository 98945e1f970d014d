// The objects of definition levels, read on demand from their library files through
// the scratch window (slot 1) and moved into the level records.
#pragma once

#include <cstdint>

#include "model/windowmodel.h"

struct SymbolLevel;
struct ModelPoint;

// Reads a level's display (or decomposed) body into the target window's model: 0, -3,
// -41, -999 when the user stopped it, a stream error or a library reading code; on error
// the level's count becomes -1. Progress 1 opens a progress window, 2 takes a phase of the
// one already open; either counts the body's bytes as the stream moves.

std::int16_t ReadSymbolLevel(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level,
                             std::int16_t target, std::int16_t progress, bool decomposed, std::uint32_t mask);
// Bytes of the body the last read under progress got through (its count).
std::int32_t SymbolLevelBytesRead();
// Begins a phase of the open progress window (when it has one left) titled by an item of
// the progress texts, filled with the definition's name and level + 1, counting by the
// counter or the function under another item: 1 begun, 0 not.
std::int16_t BeginSymbolLevelPhase(std::int16_t titleItem, const char* name, std::int16_t level,
                                   std::int16_t countItem, std::int32_t high, const std::int32_t* counter,
                                   std::int32_t (*function)());
// Loads a level's objects (display or decomposed) and the levels nested in them.
std::int16_t LoadSymbolLevelObjects(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t level, std::int16_t progress, bool decomposed, bool redraw);
std::int16_t CaptureLevelColors(std::int16_t window, std::int16_t scratch, SymbolLevel* level);
std::int16_t CaptureLevelLayers(std::int16_t window, std::int16_t scratch, SymbolLevel* level);
void LoadLevelsInUse(std::int16_t window);
void FreeLevelsNotInUse(std::int16_t window, std::int16_t library, std::int16_t* count);
std::int16_t LevelNeedsDecomposedObjects(std::int16_t window, const SymbolLevel* level);
// Moves every object of a modeling window by minus the point.
void TranslateWindowModel(std::int16_t window, const ModelPoint* point);
