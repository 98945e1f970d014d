// The surface styles of a symbol level mapped onto the library styles, in its least
// form until "Surface styles: style lists, matching and symbol levels" lands: every
// colour of the level stays unmapped (-1) and nothing is added.
#pragma once

#include <cstdint>

struct NamedList;
struct WindowColorTable;
struct SymbolLevel;

// 0, or the first failure code.
std::int16_t MapLevelStyles(NamedList* libraryStyles, NamedList* scratchStyles, const WindowColorTable* scratchColors,
                            SymbolLevel* level);
