#include "materials/mappingtools.h"

#include "shell/leastcalls.h"

void DoDecalTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t) { RecordLeastCall("DoDecalTool"); }
void DoTextureMapTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t) { RecordLeastCall("DoTextureMapTool"); }
