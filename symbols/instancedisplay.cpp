#include "symbols/instancedisplay.h"

#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "shell/leastcalls.h"

void InitSymbolTables() { RecordLeastCall("InitSymbolTables"); }
void MarkInstancesOfDefinition(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void UpdateMarkedInstances(std::int16_t) {}
void MarkInstancesShowingLayer(std::int16_t, std::int16_t, ObjectRecord*, std::int32_t, void*) {
  RecordLeastCall("MarkInstancesShowingLayer");
}
void SetInstanceLayerDisplay(std::int16_t) {}
void SetInstanceColorDisplay(std::int16_t) {}

void ProjectSymbolInstance(std::int16_t, std::int32_t, ProjectionRecord* record, const Matrix4*) {
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
}

void DrawSymbolInstance(std::int16_t, std::int32_t, const SymbolInstanceRecord*, std::int16_t, std::int16_t) {}

bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord*) { return false; }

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
