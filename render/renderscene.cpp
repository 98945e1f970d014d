#include "render/renderscene.h"

#include <cstring>

#include "model/namedlists.h"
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

std::int16_t AddLightRecord(NamedList* list, const char* name) {
  RecordLeastCall("AddLightRecord");
  if (!list || GrowNamedListStorage(list, 1, 10) != 0) return -1;
  const auto index = static_cast<std::int16_t>(list->lastIndex + 1);
  NamedItemHeader* item = NamedItemAt(list, index);
  std::memset(item, 0, static_cast<std::size_t>(list->itemSize));
  char text[kNamedItemNameSize] = {};
  std::strncpy(text, name && name[0] ? name : "Light", kNamedItemNameLimit);
  std::memcpy(item->name, text, sizeof text);
  item->previous = item->next = -1;
  list->lastIndex = index;
  RelinkNamedItem(list, index, list->lastItem, kRelinkAfter);
  list->currentItem = index;
  return index;
}
