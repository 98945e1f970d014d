#include "model/shaderlayer.h"

#include <cstring>

#include "model/shadertable.h"

void GetShaderParameterVersion(std::int16_t component, std::int16_t kind, std::int16_t* version) {
  std::int16_t v = 0;
  switch (component) {
    case 0:  // "wrapped image"
    case 3:  // "wrapped bump map"
      if (kind == 1) v = 3;
      break;
    case 2:  // "wrapped image", "wrapped grid"
      if (kind == 2) v = 3;
      if (kind == 4) v = 1;
      break;
    case 4:  // "fog", "depth cue"
      if (kind == 1 || kind == 2) v = 2;
      break;
    case 5:  // "image"
      if (kind == 3) v = 3;
      break;
    default:
      break;
  }
  if (version) *version = v;
}

std::int16_t GetShaderEntry(std::int16_t component, std::int16_t kind, ShaderTableEntry** entry) {
  if (entry) *entry = nullptr;
  if (component < 0 || component >= kShaderTypeCount || kind < 0 || kind >= ShaderKindCount(component) ||
      !gShaderEntryIndex[component] || !gShaderTable)
    return -1;
  const std::int16_t index = gShaderEntryIndex[component][kind];
  if (index < 0 || index >= gShaderEntryCount) return -1;
  if (entry) *entry = &gShaderTable[index];
  return index;
}

std::int16_t InitShaderLayer(ShaderLayer* layer, std::int16_t component, std::int16_t kind, std::int16_t version) {
  // A shader the table does not hold leaves the layer as it was: a caller that goes on
  // keeps its old parameters rather than a block of zeros.
  ShaderTableEntry* entry = nullptr;
  if (GetShaderEntry(component, kind, &entry) < 0 || !entry) return 1003;
  layer->component = component;
  layer->kind = kind;
  layer->version = version;
  std::memset(layer->parameters, 0, sizeof layer->parameters);
  std::memcpy(layer->parameters, entry->layers[0].parameters, static_cast<std::size_t>(entry->totalBytes));
  return 0;
}
