#include "tools/edit/edittools.h"

#include <string>

#include "shell/leastcalls.h"

namespace {

void Record(const char* name, long argument) { RecordLeastCall((std::string(name) + " " + std::to_string(argument)).c_str()); }

}  // namespace

void DoJoinTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoJoinTool"); }
void DoSeparateTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSeparateTool"); }
void DoAttributeTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t toolId) { Record("DoAttributeTool", toolId); }
void DoGetAttributesTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoGetAttributesTool"); }
void DoTopologicalDeleteTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoTopologicalDeleteTool"); }
void DoAttachTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t what) { Record("DoAttachTool", what); }
void DoPlaceTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPlaceTool"); }
void DoMeshTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoMeshTool"); }
void DoPointDisturbanceTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPointDisturbanceTool"); }
void DoDeformationTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoDeformationTool"); }
void DoSmoothCurveTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSmoothCurveTool"); }
void DoCreateControlMeshTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t flag) {
  Record("DoCreateControlMeshTool", flag);
}
void DoEditControlMeshTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoEditControlMeshTool"); }
void DoParallelObjectsTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoParallelObjectsTool"); }
void DoLineEditTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoLineEditTool"); }
void QueryVectorLength(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QueryVectorLength"); }
void QueryPointDistance(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QueryPointDistance"); }
void QueryEntityDistance(std::int16_t, std::int32_t, std::int32_t, std::int16_t kind) {
  Record("QueryEntityDistance", kind);
}
void QueryPlaneDistance(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QueryPlaneDistance"); }
void QuerySurfaceDistance(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QuerySurfaceDistance"); }
void DoMirrorTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoMirrorTool"); }
std::int16_t DoTransformTool(std::int16_t, std::int16_t operation, std::int32_t, std::int32_t) {
  Record("DoTransformTool", operation);
  return 0;
}
std::int16_t AskMacroName(std::int16_t, std::int16_t) {
  RecordLeastCall("AskMacroName");
  return 0;
}
void GetTransformMacroName(std::int16_t, char* name) {
  if (name) name[0] = 0;
}
