#include "symbols/instancedisplay.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/projection.h"
#include "model/recordtransform.h"
#include "model/windows.h"
#include "symbols/instancewalk.h"
#include "toolbox/memory.h"
#include "views/objectdraw.h"
#include "views/projectpoints.h"

FaceRecord* gInstanceBoxFaces = nullptr;
OutlineRecord* gInstanceBoxOutlines = nullptr;
SegmentRecord* gInstanceBoxSegments = nullptr;
ModelPoint* gInstanceBoxPoints = nullptr;

namespace {

// Start point, previous and next of each box segment; segment s lies on face s / 4.
constexpr std::int32_t kBoxSegmentTable[24][3] = {
    {0, 1, 3},   {1, 2, 0},   {2, 3, 1},   {3, 0, 2},    {4, 7, 5},   {5, 4, 6},   {6, 5, 7},   {7, 6, 4},
    {0, 11, 9},  {1, 8, 10},  {5, 9, 11},  {4, 10, 8},   {1, 15, 13}, {2, 12, 14}, {6, 13, 15}, {5, 14, 12},
    {2, 19, 17}, {3, 16, 18}, {7, 17, 19}, {6, 18, 16},  {3, 23, 21}, {0, 20, 22}, {4, 21, 23}, {7, 22, 20},
};

using InstanceSpanKey = std::pair<std::int16_t, std::int32_t>;
std::map<InstanceSpanKey, std::vector<InstanceObjectSpan>> gInstanceSpans;

template <class T>
T* NewBoxTable(std::int32_t count, std::int16_t which) {
  auto* table = reinterpret_cast<T*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(T)) * static_cast<std::uint32_t>(count)));
  if (!table) FatalError(which, 14);
  return table;
}

void GrowInstanceBounds(ProjectionRecord* record, const win32::RECT& r, bool first) {
  if (first) {
    record->bounds = r;
    return;
  }
  record->bounds.left = std::min(record->bounds.left, r.left);
  record->bounds.top = std::min(record->bounds.top, r.top);
  record->bounds.right = std::max(record->bounds.right, r.right);
  record->bounds.bottom = std::max(record->bounds.bottom, r.bottom);
}

// Projects the instance's box into the record (the window slot lends its record).
std::int16_t ProjectInstanceBox(std::int16_t window, std::int32_t object, ProjectionRecord* record) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord saved = w.project.objects[object];
  ObjectRecord box = saved;
  MakeInstanceBoxObject(window, saved.symbol, &box);
  box.symbol = nullptr;
  const bool mirrored = InstanceIsMirrored(saved.symbol);
  if (mirrored) ReverseObjectDirection(object, &box);
  w.project.objects[object] = box;
  const std::int16_t result = ProjectObjectPoints(window, object, record);
  w.project.objects[object] = saved;
  if (mirrored) ReverseObjectDirection(object, &box);
  return result;
}

}  // namespace

void PlaceInstanceText(std::int16_t window, ObjectRecord* object, const Matrix4* matrix, InstanceTextSave* save) {
  save->saved = false;
  TextObjectRecord* text = object->text;
  if (!text || !text->placement || (text->kind & 63) >= 2) return;
  save->placement = *text->placement;
  save->height = text->height;
  save->displayFlags = text->displayFlags;
  save->saved = true;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t plane = w.inputPlane;
  w.inputPlane = 0;
  TransformTextRecord(window, object, matrix);
  w.inputPlane = plane;
}

void RestoreInstanceText(ObjectRecord* object, const InstanceTextSave* save) {
  if (!save->saved || !object->text || !object->text->placement) return;
  *object->text->placement = save->placement;
  object->text->height = save->height;
  object->text->displayFlags = save->displayFlags;
}

std::int16_t InitInstanceBoxTables() {
  if (!gInstanceBoxFaces) gInstanceBoxFaces = NewBoxTable<FaceRecord>(6, 1);
  if (!gInstanceBoxOutlines) gInstanceBoxOutlines = NewBoxTable<OutlineRecord>(6, 2);
  if (!gInstanceBoxSegments) gInstanceBoxSegments = NewBoxTable<SegmentRecord>(24, 3);
  if (!gInstanceBoxPoints) gInstanceBoxPoints = NewBoxTable<ModelPoint>(8, 4);
  for (std::int32_t f = 0; f < 6; ++f) {
    gInstanceBoxFaces[f] = FaceRecord{f, 0, 0};
    gInstanceBoxOutlines[f] = OutlineRecord{4 * f, 0, f, f, f};
  }
  for (std::int32_t s = 0; s < 24; ++s)
    gInstanceBoxSegments[s] =
        SegmentRecord{kBoxSegmentTable[s][0], 0, -1, kBoxSegmentTable[s][1], kBoxSegmentTable[s][2], s / 4};
  ObjectRecord linked{};
  MakeInstanceBoxObject(-1, nullptr, &linked);
  LinkMateSegments(&linked);
  return 0;
}

std::int16_t MakeInstanceBoxObject(std::int16_t window, const SymbolInstanceRecord* instance, ObjectRecord* object) {
  if (!gInstanceBoxFaces) InitInstanceBoxTables();
  if (instance) InstanceBoxCorners(window, instance, gInstanceBoxPoints);
  object->lastFace = 5, object->faceCapacity = 6;
  object->lastOutline = 5, object->outlineCapacity = 6;
  object->lastSegment = 23, object->segmentCapacity = 24;
  object->lastPoint = 7, object->pointCapacity = 8;
  object->faces = gInstanceBoxFaces;
  object->outlines = gInstanceBoxOutlines;
  object->segments = gInstanceBoxSegments;
  object->points = gInstanceBoxPoints;
  object->symbol = nullptr;
  return 0;
}

bool InstanceIsMirrored(const SymbolInstanceRecord* instance) {
  if (!instance) return false;
  const int negative = (instance->scale.x < 0) + (instance->scale.y < 0) + (instance->scale.z < 0);
  return negative % 2 == 1;
}

bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord* instance) {
  return instance && (instance->flags & kInstanceDefinitionLayers) != 0;
}

bool WindowShowsInstanceBoxes(std::int16_t window) {
  return (gWindowRecords[window].modeOptions[0] & kShowInstancesAsBoxes) != 0;
}

std::int16_t MapDefinitionLayer(std::int16_t, std::int16_t objectLayer, std::int16_t layerDisplay,
                                const SymbolLevel* level, std::int16_t definitionLayer) {
  if (layerDisplay != 1 || !level || !level->layerMap || definitionLayer < 0 || definitionLayer >= level->layerCount)
    return objectLayer;
  const std::int16_t mapped = level->layerMap[definitionLayer];
  return mapped >= 0 ? mapped : objectLayer;
}

std::int16_t MapDefinitionColor(std::int16_t window, std::int16_t color, std::int16_t colorDisplay,
                                const SymbolLevel* level, std::int16_t colorIndex) {
  if (color == kSlotGhosted || color == kSlotSelection || colorDisplay == 0 || !level || !level->colorMap ||
      colorIndex < 0 || colorIndex >= level->colorCount)
    return color;
  const std::int16_t projectColor = level->colorMap[colorIndex];
  if (projectColor < 1) return color;
  const WindowRecord& w = gWindowRecords[window];
  const WindowColorTable* table = w.colorTable ? w.colorTable : gDefaultColorTable;
  return table ? ColorSlotOfColor(table, projectColor) : color;
}

const InstanceObjectSpan* InstanceProjectionSpans(std::int16_t window, std::int32_t object, std::int32_t* count) {
  *count = 0;
  auto it = gInstanceSpans.find({window, object});
  if (it == gInstanceSpans.end() || it->second.empty()) return nullptr;
  *count = static_cast<std::int32_t>(it->second.size());
  return it->second.data();
}

void ForgetInstanceProjections(std::int16_t window) {
  for (auto it = gInstanceSpans.begin(); it != gInstanceSpans.end();)
    it = it->first.first == window ? gInstanceSpans.erase(it) : std::next(it);
}

std::int16_t ProjectInstance(std::int16_t window, std::int32_t object, ProjectionRecord* record, const Matrix4*) {
  if (FreeMem() < 128) {
    ReportMemoryError(1606, FreeMem());
    return 0;
  }
  WindowRecord& w = gWindowRecords[window];
  ObjectRecord outer = w.project.objects[object];
  if (!outer.symbol) return -3;
  std::vector<InstanceObjectSpan>& spans = gInstanceSpans[{window, object}];
  spans.clear();
  record->lastPoint = -1;
  record->lastFaceBit = -1;
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
  const bool boxes = WindowShowsInstanceBoxes(window);
  SymbolDefinition* definition = nullptr;
  const std::int16_t lookup = boxes ? 0 : GetInstanceDefinition(window, outer.symbol, 1, &definition, 1);
  if (boxes || InstanceLookupBoxes(lookup)) {
    ProjectInstanceBox(window, object, record);
    return lookup;
  }
  if (lookup != 0) return lookup;
  ProjectionRecord own;
  InitProjectionRecord(&own);
  bool first = true;
  InstanceWalkOptions options;
  options.load = 1;
  options.progress = 1;
  options.transform = true;
  options.boxes = true;
  auto visit = [&](const InstanceWalkItem& item) -> std::int16_t {
    ObjectRecord shown = *item.object;
    shown.symbol = nullptr;
    w.project.objects[object] = shown;
    own.lastPoint = -1;
    own.lastFaceBit = -1;
    own.clipState = 0;
    const bool empty = shown.lastPoint < 0 && !shown.text;
    if (!empty) ProjectObjectPoints(window, object, &own);
    w.project.objects[object] = outer;
    const std::int32_t points = empty ? 0 : own.lastPoint + 1;
    const std::int32_t faceBytes = empty ? 0 : own.lastFaceBit + 1;
    if ((points > 0 && GrowProjectedPoints(record, points) != 0) ||
        (faceBytes > 0 && GrowProjectedFaceBits(record, faceBytes) != 0)) {
      ReportDisplayListMemory(2);
      return -1;
    }
    if (item.mirrored && !item.box)
      for (std::int32_t b = 0; b < faceBytes; ++b) own.faceBits[b] = static_cast<std::uint8_t>(~own.faceBits[b]);
    spans.push_back(InstanceObjectSpan{record->lastPoint + 1, points - 1, record->lastFaceBit + 1, faceBytes - 1});
    if (points > 0) {
      std::copy(own.points, own.points + 2 * points, record->points + 2 * (record->lastPoint + 1));
      GrowInstanceBounds(record, own.bounds, first);
      first = false;
    }
    if (faceBytes > 0) std::copy(own.faceBits, own.faceBits + faceBytes, record->faceBits + record->lastFaceBit + 1);
    record->lastPoint += points;
    record->lastFaceBit += faceBytes;
    record->clipState = static_cast<std::int16_t>(record->clipState | own.clipState);
    return 0;
  };
  const std::int16_t result = WalkInstanceObjects(window, &outer, options, visit);
  w.project.objects[object] = outer;
  FreeProjectionRecord(&own);
  if (result != 0) spans.clear();
  return result;
}

void AddObjectCounts(const ObjectRecord* object, ObjectCounts* counts) {
  const ObjectRecord& o = *object;
  counts->faces += o.lastFace + 1;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (GetFaceAttributeByte(&o, f, kTagFaceSmoothing, 0)) ++counts->smoothFaces;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& r = o.segments[s];
    if (r.startPoint < 0) continue;
    if (r.mate < 0) counts->wellFormed = false;
    if (r.next >= 0 && r.mate < s) ++counts->edges;
  }
  counts->points += o.lastPoint + 1;
}

void SymbolInstanceCounts(std::int16_t window, std::int32_t object, ObjectCounts* counts) {
  *counts = ObjectCounts{};
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  ObjectRecord outer = gWindowRecords[window].project.objects[object];
  if (!outer.symbol) return;
  InstanceWalkOptions options;
  options.load = 1;
  ObjectCounts found;
  const std::int16_t result = WalkInstanceObjects(window, &outer, options, [&](const InstanceWalkItem& item) {
    AddObjectCounts(item.object, &found);
    return static_cast<std::int16_t>(0);
  });
  if (result == 0) *counts = found;
}

std::int16_t DrawInstanceWireframe(std::int16_t window, std::int32_t object, const SymbolInstanceRecord* instance,
                                   std::int16_t color, std::int16_t mode) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord outer = w.project.objects[object];
  if (!instance) return 0;
  if (w.hideGhosted && color == kSlotGhosted && (GetObjectAttributeShort(&outer, kTagObjectFlags) & 1)) return 0;
  if (FreeMem() < 128) {
    ReportMemoryError(1606, FreeMem());
    return -1;
  }
  if (!w.projections || object >= w.projectionCapacity) return 0;
  const ProjectionRecord projection = w.projections[object];
  const bool boxes = WindowShowsInstanceBoxes(window);
  SymbolDefinition* definition = nullptr;
  const std::int16_t lookup = boxes ? 0 : GetInstanceDefinition(window, instance, 1, &definition, 1);
  const std::int16_t filter = gSymbolLayerFilter;
  if (boxes || InstanceLookupBoxes(lookup)) {
    if (filter == -2 || (filter >= 0 && filter != outer.layer) || projection.lastPoint != 7) return 0;
    ObjectRecord box = outer;
    MakeInstanceBoxObject(window, nullptr, &box);
    const bool mirrored = InstanceIsMirrored(instance);
    if (mirrored) ReverseObjectDirection(object, &box);
    w.project.objects[object] = box;
    DrawObjectWireframe(window, object, color, mode);
    w.project.objects[object] = outer;
    if (mirrored) ReverseObjectDirection(object, &box);
    return 0;
  }
  if (lookup != 0) return 0;
  // Nested instances show with the outermost instance's choices.
  const std::int16_t layerDisplay = InstanceShowsDefinitionLayers(instance) ? 1 : 0;
  const std::int16_t colorDisplay = static_cast<std::int16_t>((instance->flags & kInstanceColorMask) >> 8);
  VisitInstanceProjection(window, object, false, [&](const InstanceWalkItem& item, const ProjectionRecord& part) {
    const std::int16_t layer = MapDefinitionLayer(window, outer.layer, layerDisplay, item.level, item.object->layer);
    if (filter == -2 || (filter >= 0 && filter != layer)) return std::int16_t{0};
    ObjectRecord shown = *item.object;
    shown.symbol = nullptr;
    shown.layer = layer;
    const std::int16_t index = static_cast<std::int16_t>(GetObjectAttributeShort(item.object, kTagColor) - 1);
    const std::int16_t drawn = item.box ? color : MapDefinitionColor(window, color, colorDisplay, item.level, index);
    w.project.objects[object] = shown;
    w.projections[object] = part;
    DrawObjectWireframe(window, object, drawn, mode);
    w.project.objects[object] = outer;
    w.projections[object] = projection;
    return std::int16_t{0};
  });
  w.project.objects[object] = outer;
  w.projections[object] = projection;
  return 0;
}

std::int16_t VisitInstanceProjection(std::int16_t window, std::int32_t object, bool transform,
                                     const InstancePartVisitor& visit) {
  WindowRecord& w = gWindowRecords[window];
  if (!w.projections || object < 0 || object >= w.projectionCapacity) return -2;
  ObjectRecord walked = w.project.objects[object];
  if (!walked.symbol || WindowShowsInstanceBoxes(window)) return -2;
  std::int32_t count = 0;
  const InstanceObjectSpan* spans = InstanceProjectionSpans(window, object, &count);
  if (!spans) return -2;
  const ProjectionRecord projection = w.projections[object];
  std::int32_t cursor = 0;
  InstanceWalkOptions options;
  options.transform = transform;
  options.boxes = true;
  auto step = [&](const InstanceWalkItem& item) -> std::int16_t {
    if (cursor >= count) return -2;
    const InstanceObjectSpan span = spans[cursor++];
    if (span.lastPoint < 0 && !item.object->text) return 0;
    // The span must lie inside what this window projected.
    if (span.firstPoint + span.lastPoint > projection.lastPoint ||
        span.firstFaceByte + span.lastFaceByte > projection.lastFaceBit)
      return 0;
    ProjectionRecord part = projection;
    part.points = span.lastPoint >= 0 ? projection.points + 2 * span.firstPoint : nullptr;
    part.lastPoint = span.lastPoint;
    part.pointCapacity = span.lastPoint + 1;
    part.faceBits = span.lastFaceByte >= 0 ? projection.faceBits + span.firstFaceByte : nullptr;
    part.lastFaceBit = span.lastFaceByte;
    part.faceBitCapacity = span.lastFaceByte + 1;
    return visit(item, part);
  };
  const std::int16_t result = WalkInstanceObjects(window, &walked, options, step);
  return InstanceLookupBoxes(result) || result == kInstanceBadReference ? -2 : result;
}
