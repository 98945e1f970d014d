/*
 * Defines the shared pointer to the palette records, initially null.
 */
#include "base/paletterecords.h"

FloatingPalette* gFloatingPalettes = nullptr;
