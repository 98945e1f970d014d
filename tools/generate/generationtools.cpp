#include "tools/generate/generationtools.h"

#include <string>

#include "input/lineinput.h"
#include "input/picklist.h"
#include "input/shapeinput.h"
#include "shell/leastcalls.h"
#include "tools/generate/meshmove.h"
#include "tools/generate/profiles.h"
#include "tools/generate/sectiontool.h"
#include "tools/generate/triangulate.h"

std::int32_t gInsertToolSegment = -1;

namespace {

void Record(const char* name, long argument) { RecordLeastCall((std::string(name) + " " + std::to_string(argument)).c_str()); }

}  // namespace

void DoSweepTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoSweepTool"); }
void DoSectionTool(std::int16_t window, std::int32_t h, std::int32_t v) { SectionTool(window, h, v); }
void DoProjectionTool(std::int16_t, std::int32_t, std::int32_t, std::int16_t viewProjection) {
  Record("DoProjectionTool", viewProjection);
}
void DoUnfoldTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoUnfoldTool"); }
void DoMoveMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) { DoMeshMoveTool(window, h, v); }
void DoTerrainModelTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoTerrainModelTool"); }
void DoTriangulateTool(std::int16_t window, std::int32_t h, std::int32_t v) { TriangulateTool(window, h, v); }
void DoPrimitiveSolidTool(std::int16_t, std::int32_t, std::int32_t) { RecordLeastCall("DoPrimitiveSolidTool"); }
std::vector<ModelPoint> gShapeInputPoints;
std::int32_t gShapeInputClosed = 0;

void GenerateFromShape(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t toolId) {
  Record("GenerateFromShape", toolId);
  PointPairList list{-1, 0, nullptr, nullptr};
  std::int32_t startDouble = 0, closed = 0;
  std::int16_t done = 0;
  if (toolId >= 250 && toolId <= 254)
    done = TrackShapeInput(window, h, v, &list, &startDouble, &closed, 0, 1);
  else
    done = TrackClosedShapeInput(window, h, v, &list, nullptr, nullptr);
  gShapeInputPoints.clear();
  gShapeInputClosed = closed;
  if (done)
    for (std::int16_t i = 0; i <= list.last; ++i) gShapeInputPoints.push_back(list.points[i]);
  FreePointPairArrays(&list);
}
