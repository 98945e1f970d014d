// The surface styles of a symbol level found in or added to the library's styles,
// so that each colour of the level draws with a library style.
#pragma once

#include <cstdint>

struct NamedList;
struct WindowColorTable;
struct SymbolLevel;

// Every style of the scratch window (or, when it has none, a style made from each of
// its colours) found among or copied into libraryStyles; the level's styleMap[i]
// takes the library index for colour i + 1 (-1 where none). 0, or the first failure code.
std::int16_t MapLevelStyles(NamedList* libraryStyles, NamedList* scratchStyles, const WindowColorTable* scratchColors,
                            SymbolLevel* level);
