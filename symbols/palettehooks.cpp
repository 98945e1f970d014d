/*
 * Defines the two interface objects through which library code reaches the palettes.
 */
#include "symbols/palettehooks.h"

UpwardInterface<SymbolsPaletteRoutines> gSymbolsPaletteRoutines("SymbolsPaletteRoutines");
UpwardInterface<SymbolLevelDisplay> gSymbolLevelDisplay("SymbolLevelDisplay");
