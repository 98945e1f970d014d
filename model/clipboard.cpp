#include "model/clipboard.h"

#include <cstring>

#include "model/layers.h"
#include "shell/errors.h"
#include "shell/leastcalls.h"

std::int16_t MapLayerToProject(const LayerList* sourceLayers, std::int16_t layer, LayerList* targetLayers,
                               std::int16_t* targetLayer) {
  if (!targetLayers) {
    *targetLayer = 0;
    return 0;
  }
  if ((targetLayers->flags & 4) || !sourceLayers || layer < 0 || layer > sourceLayers->lastLayer ||
      layer >= sourceLayers->capacity) {
    *targetLayer = targetLayers->activeLayer;
    return 0;
  }
  if (sourceLayers == targetLayers) {
    *targetLayer = layer;
    return 0;
  }
  const LayerRecord& from = sourceLayers->layers[layer];
  for (std::int16_t i = 0; i <= targetLayers->lastLayer && i < targetLayers->capacity; ++i) {
    const LayerRecord& to = targetLayers->layers[i];
    if (to.flags == from.flags && std::strncmp(to.name, from.name, sizeof to.name) == 0) {
      *targetLayer = i;
      return 0;
    }
  }
  if (GrowLayerList(targetLayers, 1)) {
    ReportMemoryError(1001, targetLayers->lastLayer);
    return 1;
  }
  std::int16_t added = ++targetLayers->lastLayer;
  LayerRecord& to = targetLayers->layers[added];
  std::memcpy(to.name, from.name, sizeof to.name);
  to.flags = from.flags;
  to.next = -1;
  // Last in display order.
  std::int16_t i = targetLayers->firstInOrder;
  for (std::int16_t steps = 0; i >= 0 && steps < targetLayers->capacity; ++steps) {
    if (targetLayers->layers[i].next < 0 || targetLayers->layers[i].next == added) break;
    i = targetLayers->layers[i].next;
  }
  if (i >= 0 && i != added)
    targetLayers->layers[i].next = added;
  else if (targetLayers->firstInOrder < 0)
    targetLayers->firstInOrder = added;
  *targetLayer = added;
  return 0;
}

std::int16_t MapSymbolToProject(std::int16_t, std::int16_t, std::int16_t, std::int16_t, SymbolInstanceRecord*) {
  return 0;
}

void CutSelection(std::int16_t) { RecordLeastCall("CutSelection"); }
void CopySelectionToClipboard(std::int16_t) { RecordLeastCall("CopySelectionToClipboard"); }
void PasteClipboard(std::int16_t) { RecordLeastCall("PasteClipboard"); }
void DuplicateSelection(std::int16_t) { RecordLeastCall("DuplicateSelection"); }
void GrabWindowImage(std::int16_t) { RecordLeastCall("GrabWindowImage"); }
