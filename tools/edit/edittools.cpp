/*
 * Stateless wrappers that pass the window and click on unchanged, plus a flag for creating a
 * controlled mesh. The 0 or 1 from DoDisturbPointsTool is dropped, so callers cannot learn from it
 * whether the tool succeeded.
 */
#include "tools/edit/edittools.h"

#include "tools/edit/ccurve.h"
#include "tools/edit/cmeshcreate.h"
#include "tools/edit/cmeshedit.h"
#include "tools/edit/disturb.h"
#include "tools/edit/separatetool.h"

void DoSeparateTool(std::int16_t window, std::int32_t h, std::int32_t v) { SeparateTool(window, h, v); }
void DoPointDisturbanceTool(std::int16_t window, std::int32_t h, std::int32_t v) { DoDisturbPointsTool(window, h, v); }
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v) { SmoothCurveTool(window, h, v); }
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag) {
  CreateCMeshTool(window, h, v, flag);
}
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) { EditCMeshTool(window, h, v); }
