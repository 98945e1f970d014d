#include "ui/colorpalette.h"

#include "shell/leastcalls.h"

void UpdateColorsPalette() { RecordLeastCall("UpdateColorsPalette"); }
