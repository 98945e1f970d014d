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
#include "views/viewstate.h"

namespace {

void Record(const char* name, long argument) { RecordLeastCall((std::string(name) + " " + std::to_string(argument)).c_str()); }

}  // namespace

void DoSeparateTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSeparateTool"); }
void DoAttachTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t what) { Record("DoAttachTool", what); }
void DoPlaceTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPlaceTool"); }
void DoMeshTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoMeshTool"); }
void DoPointDisturbanceTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPointDisturbanceTool"); }
void DoDeformationTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoDeformationTool"); }
void DoSmoothCurveTool(std::int16_t window, std::int32_t h, std::int32_t v) { SmoothCurveTool(window, h, v); }
void DoCreateControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t flag) {
  CreateCMeshTool(window, h, v, flag);
}
void DoEditControlMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) { EditCMeshTool(window, h, v); }
void DoParallelObjectsTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoParallelObjectsTool"); }
void DoLineEditTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoLineEditTool"); }
void DoMirrorTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoMirrorTool"); }
std::int16_t DoTransformTool(std::int16_t, std::int16_t operation, std::int32_t, std::int32_t) {
  Record("DoTransformTool", operation);
  return 0;
}

void GetProjectedModelExtent(std::int16_t window, double extent[4], std::int16_t) {
  for (int i = 0; i < 4; ++i) extent[i] = 0;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  bool any = false;
  for (std::int32_t i = 0; i <= last; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (o.lastPoint < 0 || !o.points || (GetObjectAttributeShort(&o, kTagObjectFlags) & 1)) continue;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      ModelPoint v = o.points[p];
      ProjectToView(window, &v);
      if (!any) {
        extent[0] = extent[2] = v.x;
        extent[1] = extent[3] = v.y;
        any = true;
      }
      extent[0] = std::min(extent[0], v.x);
      extent[1] = std::min(extent[1], v.y);
      extent[2] = std::max(extent[2], v.x);
      extent[3] = std::max(extent[3], v.y);
    }
  }
}
