#include "tools/edit/edittools.h"

#include <algorithm>
#include <string>

#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/leastcalls.h"
#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/cmeshedit.h"
#include "tools/edit/disturb.h"
#include "views/viewstate.h"

namespace {

void Record(const char* name, long argument) { RecordLeastCall((std::string(name) + " " + std::to_string(argument)).c_str()); }

}  // namespace

void DoSeparateTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSeparateTool"); }
void DoAttributeTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t toolId) { Record("DoAttributeTool", toolId); }
void DoGetAttributesTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoGetAttributesTool"); }
void DoPointDisturbanceTool(std::int16_t window, std::int32_t h, std::int32_t v) { DoDisturbPointsTool(window, h, v); }
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v) { SmoothCurveTool(window, h, v); }
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag) {
  CreateCMeshTool(window, h, v, flag);
}
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) { EditCMeshTool(window, h, v); }
void DoParallelObjectsTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoParallelObjectsTool"); }
void DoLineEditTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoLineEditTool"); }
void QueryVectorLength(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QueryVectorLength"); }
void QueryPointDistance(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QueryPointDistance"); }
void QueryEntityDistance(std::int16_t, std::int32_t, std::int32_t, std::int16_t kind) {
  Record("QueryEntityDistance", kind);
}
void QueryPlaneDistance(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QueryPlaneDistance"); }
void QuerySurfaceDistance(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("QuerySurfaceDistance"); }
