#include "model/layers.h"

#include <cstring>

#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"
#include "shell/leastcalls.h"

std::int16_t GrowLayerList(LayerList* list, std::int16_t n) {
  std::int32_t grow = SixteenBitGrowth(list->lastLayer, list->capacity, n, 5);
  if (grow <= 0) return grow < 0 ? 1 : 0;
  std::int16_t old = list->capacity;
  if (GrowArray16(&list->layers, &list->capacity, sizeof(LayerRecord), static_cast<std::int16_t>(grow))) return 1;
  for (std::int16_t i = old; i < list->capacity; ++i) {
    LayerRecord& layer = list->layers[i];
    std::memset(layer.name, 0, sizeof layer.name);
    layer.name[0] = ' ';
    layer.flags = kLayerVisible | kLayerSnapable;
    layer.next = -1;
  }
  return 0;
}

void SetToActiveLayer(std::int16_t window, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  w.project.objects[object].layer = w.layers ? w.layers->activeLayer : 0;
}

void CheckObjectLayer(std::int16_t window, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  if (!w.layers) return;
  std::int16_t layer = w.project.objects[object].layer;
  if (layer < 0 || layer > w.layers->lastLayer || w.layers->layers[layer].flags == -1) SetToActiveLayer(window, object);
}
TERec** gLayerNameField = nullptr;
void RedrawLayersPalette() { RecordLeastCall("RedrawLayersPalette"); }
void CommitLayerNameEdit() { RecordLeastCall("CommitLayerNameEdit"); }
