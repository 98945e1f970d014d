// The symbol options and the definition a window's symbol library table has made
// current, as placement reads them.
#pragma once

#include <cstdint>

#include "symbols/library/symboldata.h"

constexpr int kSymbolLevelCount = 3;

// The default scale of a new instance (x, y, z); the detail level placed is the symbols
// palette's gSymbolsDetailLevel (symboltools.h).
extern double (&gDefaultInstanceScale)[3];  // the placement options' scale factors

// The current definition of the window's current library, null when none.
SymbolDefinition* ActiveSymbolDefinition(std::int16_t window);
