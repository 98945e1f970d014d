#include "symbols/palettehooks.h"

SymbolsPaletteHooks gSymbolsPaletteHooks;
