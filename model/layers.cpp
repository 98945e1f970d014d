#include "model/layers.h"

#include <cstring>

#include "model/arrays.h"
#include "model/objects.h"
#include "model/windows.h"

std::int16_t GrowLayerList(LayerList* list, std::int16_t n) {
  std::int32_t want = n <= 0 ? 5 : n;
  if (list->lastLayer + want >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  if (list->lastLayer + want < list->capacity) return 0;
  std::int16_t old = list->capacity;
  std::int32_t grow = RoundUpToMultiple(want, 5);
  if (old + grow >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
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
