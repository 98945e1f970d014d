#include "tools/generate/generationtools.h"

#include <string>

#include "shell/leastcalls.h"

std::int32_t gInsertToolSegment = -1;

namespace {

void Record(const char* name, long argument) { RecordLeastCall((std::string(name) + " " + std::to_string(argument)).c_str()); }

}  // namespace

void DoSweepTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSweepTool"); }
void DoSectionTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSectionTool"); }
void DoProjectionTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t viewProjection) {
  Record("DoProjectionTool", viewProjection);
}
void DoUnfoldTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoUnfoldTool"); }
void DoDefineProfileTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoDefineProfileTool"); }
void DoMoveMeshTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoMoveMeshTool"); }
void DoTerrainModelTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoTerrainModelTool"); }
void DoTriangulateTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoTriangulateTool"); }
void DoPrimitiveSolidTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPrimitiveSolidTool"); }
void GenerateFromShape(std::int16_t, std::int32_t, std::int32_t, std::int16_t toolId) {
  Record("GenerateFromShape", toolId);
}
