#include "tools/options/querytool.h"

#include "shell/leastcalls.h"

void DoQueryTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoQueryTool"); }
