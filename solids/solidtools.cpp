/*
 * Answers a trim/split/stitch call by recording the tool's name, nothing more.
 */
#include "solids/solidtools.h"

#include "shell/leastcalls.h"

void DoTrimSplitStitchTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoTrimSplitStitchTool"); }
