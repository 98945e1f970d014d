#include "symbols/instances.h"

#include <cstring>

#include "model/optblocks.h"
#include "model/projection.h"
#include "toolbox/memory.h"

std::int32_t gSymbolDataResets = 0;

std::int16_t CopySymbolInstanceEntries(const SymbolInstanceRecord* source, SymbolInstanceRecord* target) {
  target->lastText = -1;
  target->textCapacity = 0;
  target->texts = nullptr;
  if (!source->texts || source->textCapacity <= 0) return 0;
  std::int16_t capacity = source->textCapacity;
  auto* texts = reinterpret_cast<InstanceTextEntry*>(
      NewPtrClear(static_cast<std::uint32_t>(sizeof(InstanceTextEntry) * capacity)));
  if (!texts) return 1;
  target->texts = texts;
  target->textCapacity = capacity;
  std::int16_t last = source->lastText < capacity ? source->lastText : static_cast<std::int16_t>(capacity - 1);
  for (std::int16_t i = 0; i <= last; ++i) {
    const InstanceTextEntry& from = source->texts[i];
    texts[i].key = from.key;
    texts[i].text = nullptr;
    texts[i].capacity = 0;
    if (from.text && from.capacity > 0) {
      Ptr p = NewPtr(static_cast<std::uint32_t>(from.capacity));
      if (!p) {
        target->lastText = static_cast<std::int16_t>(i - 1);
        FreeSymbolInstanceEntries(target);
        return 1;
      }
      std::memcpy(p, from.text, static_cast<std::size_t>(from.capacity));
      texts[i].text = p;
      texts[i].capacity = from.capacity;
    }
    target->lastText = i;
  }
  return 0;
}

void ResetSymbolData(std::int16_t, std::int16_t) { ++gSymbolDataResets; }

std::int32_t gSymbolUnitConversions = 0;

void ConvertSymbolDefinitionUnits(std::int16_t, std::int16_t) { ++gSymbolUnitConversions; }

std::int32_t gSymbolInstanceTransforms = 0;

void TransformSymbolInstance(std::int16_t, SymbolInstanceRecord*, std::int16_t, const Matrix4*) {
  ++gSymbolInstanceTransforms;
}

void ProjectSymbolInstance(std::int16_t, std::int32_t, ProjectionRecord* record, const Matrix4*) {
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
}

void DrawSymbolInstance(std::int16_t, std::int32_t, const SymbolInstanceRecord*, std::int16_t, std::int16_t) {}

bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord*) { return false; }

std::int16_t GetInstanceDefinition(std::int16_t, const SymbolInstanceRecord*, std::int16_t, SymbolLevel** level,
                                   std::int16_t) {
  if (level) *level = nullptr;
  return 8;
}
