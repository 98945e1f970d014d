// The symbol options and the definition a window's symbol library table has made
// current, as placement reads them.
#pragma once

#include <cstdint>

#include "symbols/library/symboldata.h"

constexpr int kSymbolLevelCount = 3;

// The detail level used for placing (0-2) and the default scale of a new instance (x, y, z).
extern std::uint8_t gSymbolLevel;
extern double (&gDefaultInstanceScale)[3];  // the placement options' scale factors

// The current definition of the window's current library, null when none.
SymbolDefinition* ActiveSymbolDefinition(std::int16_t window);
