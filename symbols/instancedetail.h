// How much of a window's symbol instances is shown, in its least form until the symbols
// land: no window holds instances yet, so nothing is marked or loaded.
#pragma once

#include <cstdint>

// Marks every symbol instance of the window as shown in full (1) or as a bounding box
// (0); whether the window has symbol instances.
std::int16_t SetSymbolInstanceDetail(std::int16_t window, std::int16_t full);
// Loads the level data of the window's symbol instances.
void LoadSymbolInstanceLevels(std::int16_t window);
