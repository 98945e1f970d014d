#include "symbols/instances.h"

#include <cstring>

#include "model/objects.h"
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

std::int16_t IsInstancePickable(std::int16_t, std::int32_t, std::int16_t, std::int16_t*) { return 1; }

void InstanceBoxCorners(std::int16_t, const SymbolInstanceRecord* instance, ModelPoint corners[8]) {
  const ModelPoint& a = instance->boxMinimum;
  const ModelPoint& b = instance->boxMaximum;
  for (int i = 0; i < 8; ++i) corners[i] = ModelPoint{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
}

std::int16_t MakeInstanceBoxObject(std::int16_t window, const SymbolInstanceRecord* instance, ObjectRecord* object) {
  static constexpr std::int32_t kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                                {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  if (GrowObjectFaces(object, 6) || GrowObjectOutlines(object, 6) || GrowObjectSegments(object, 24) ||
      GrowObjectPoints(object, 8))
    return 1;
  InstanceBoxCorners(window, instance, object->points);
  object->lastPoint = 7;
  for (std::int32_t f = 0; f < 6; ++f) {
    object->faces[f] = FaceRecord{f, 0, 0};
    object->outlines[f] = OutlineRecord{4 * f, 0, f, f, f};
    for (std::int32_t k = 0; k < 4; ++k)
      object->segments[4 * f + k] = SegmentRecord{kFaces[f][k], 0, -1, 4 * f + (k + 3) % 4, 4 * f + (k + 1) % 4, f};
  }
  object->lastFace = object->lastOutline = 5;
  object->lastSegment = 23;
  // Each edge is run both ways by the two faces beside it.
  for (std::int32_t s = 0; s < 24; ++s)
    for (std::int32_t t = 0; t < 24; ++t)
      if (object->segments[s].startPoint == object->segments[object->segments[t].next].startPoint &&
          object->segments[t].startPoint == object->segments[object->segments[s].next].startPoint)
        object->segments[s].mate = t;
  return 0;
}

std::int16_t InstanceUsesColor(std::int16_t, std::int32_t, std::int16_t) { return 0; }
std::int16_t InstanceUsesLayer(std::int16_t, std::int32_t, std::int16_t) { return 0; }

std::int16_t BuildInstanceSceneObjects(std::int16_t, std::int32_t) { return 0; }
