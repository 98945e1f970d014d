#include "render/renderscene.h"

#include "shell/leastcalls.h"

NamedList* gDefaultLightList = nullptr;

std::int32_t PrepareRenderScene(std::int16_t, std::int16_t, Rect*, std::int16_t) {
  RecordLeastCall("PrepareRenderScene");
  return -1;
}
void FinishShadedRender(std::int16_t, const Rect*, std::int32_t) { RecordLeastCall("FinishShadedRender"); }
void FinishLumenFieldRender(std::int16_t, const Rect*, std::int32_t) { RecordLeastCall("FinishLumenFieldRender"); }
bool SceneHasRenderData(const WindowRecord*) { return false; }
void InitDefaultLights() { RecordLeastCall("InitDefaultLights"); }
std::int16_t CopyLightList(const NamedList*, NamedList*) {
  RecordLeastCall("CopyLightList");
  return 0;
}
