#include "ui/stylepalettes.h"

#include "shell/leastcalls.h"

void RefreshSurfaceStylePalette() { RecordLeastCall("RefreshSurfaceStylePalette"); }
