#include "shell/listpalettes.h"

std::int32_t gListPaletteRefreshes = 0;

void RefreshListPalette(std::int16_t) { ++gListPaletteRefreshes; }
