#include "tools/generate/profiles.h"

#include "shell/leastcalls.h"

void RedrawProfilesPalette() { RecordLeastCall("RedrawProfilesPalette"); }
