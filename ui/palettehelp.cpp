/*
 * Defines the palettes' help mode, which starts out at 0.
 */
#include "ui/palettehelp.h"

std::uint8_t gPaletteHelpMode = 0;
