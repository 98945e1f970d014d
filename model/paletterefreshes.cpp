/*
 * Defines the one shared instance through which the palette callbacks are reached.
 */
#include "model/paletterefreshes.h"

UpwardInterface<ModelPaletteRefreshes> gModelPaletteRefreshes("ModelPaletteRefreshes");
