#include "shell/help.h"

std::uint8_t gPaletteHelpMode = 0;
