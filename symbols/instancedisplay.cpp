/*
 * Turns symbol instances into things a window can show or count: a box object, text moved into
 * place, definition layers and colors mapped to the project's, and totals over the instance's
 * objects. The box lives in one set of global tables whose links are built once, while its corners
 * are rewritten for each instance, so one box is valid at a time. Text is transformed in its own
 * record, so each placing needs its restore before the next use.
 */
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

// Null until the first box is asked for; box objects point into these tables and do not own them.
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

template <class T>
T* NewBoxTable(std::int32_t count, std::int16_t which) {
  // The block comes zeroed, so the corners hold zeros until an instance fills them.
  auto* table = reinterpret_cast<T*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(T)) * static_cast<std::uint32_t>(count)));
  if (!table) FatalError(which, 14);
  return table;
}

}  // namespace

// Changes the object's own text record and keeps the old values in save. Placing twice with one
// save would store the already moved text as the original, so restore in between.
void PlaceInstanceText(std::int16_t window, ObjectRecord* object, const Matrix4* matrix, InstanceTextSave* save) {
  // Cleared before the early return, so that a restore after a skipped placing does nothing.
  save->saved = false;
  TextObjectRecord* text = object->text;
  if (!text || !text->placement || (text->kind & 63) >= 2) return;
  save->placement = *text->placement;
  save->height = text->height;
  save->displayFlags = text->displayFlags;
  save->saved = true;
  WindowRecord& w = gWindowRecords[window];
  const std::int16_t plane = w.inputPlane;
  // The transform runs with the window's input plane set to 0; the user's plane returns right
  // after it.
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

// Allocates what is missing but rewrites the topology on every call; the corners are left alone.
std::int16_t InitInstanceBoxTables() {
  if (!gInstanceBoxFaces) gInstanceBoxFaces = NewBoxTable<FaceRecord>(6, 1);
  if (!gInstanceBoxOutlines) gInstanceBoxOutlines = NewBoxTable<OutlineRecord>(6, 2);
  if (!gInstanceBoxSegments) gInstanceBoxSegments = NewBoxTable<SegmentRecord>(24, 3);
  if (!gInstanceBoxPoints) gInstanceBoxPoints = NewBoxTable<ModelPoint>(8, 4);
  for (std::int32_t f = 0; f < 6; ++f) {
    gInstanceBoxFaces[f] = FaceRecord{f, 0, 0};
    // Face f has outline f, which starts at segment 4 * f: face 5 owns segments 20 to 23.
    gInstanceBoxOutlines[f] = OutlineRecord{4 * f, 0, f, f, f};
  }
  for (std::int32_t s = 0; s < 24; ++s)
    gInstanceBoxSegments[s] =
        SegmentRecord{kBoxSegmentTable[s][0], 0, -1, kBoxSegmentTable[s][1], kBoxSegmentTable[s][2], s / 4};
  // The faces table exists by now, so this call cannot recurse into the initialization. The null
  // instance leaves the corners untouched, and mates linked through this local record stay in the
  // shared segment table for later boxes.
  ObjectRecord linked{};
  MakeInstanceBoxObject(-1, nullptr, &linked);
  LinkMateSegments(&linked);
  return 0;
}

// A later call with another instance overwrites the corners seen through earlier box objects.
// Without an instance the previous corners stay.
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
  // A null symbol marks the box as plain geometry, not as another instance.
  object->symbol = nullptr;
  return 0;
}

bool InstanceIsMirrored(const SymbolInstanceRecord* instance) {
  if (!instance) return false;
  // Two negative factors amount to a rotation: (-1, 1, 1) is mirrored, (-1, -1, 1) is not.
  const int negative = (instance->scale.x < 0) + (instance->scale.y < 0) + (instance->scale.z < 0);
  return negative % 2 == 1;
}

bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord* instance) {
  return instance && (instance->flags & kInstanceDefinitionLayers) != 0;
}

bool WindowShowsInstanceBoxes(std::int16_t window) {
  return (gWindowRecords[window].modeOptions[0] & kShowInstancesAsBoxes) != 0;
}

// Falls back to the object's layer unless display is 1 and the map has a usable entry. With the
// map {4, -1}, layer 0 gives 4, while layers 1 and 2 give objectLayer.
std::int16_t MapDefinitionLayer(std::int16_t, std::int16_t objectLayer, std::int16_t layerDisplay,
                                const SymbolLevel* level, std::int16_t definitionLayer) {
  if (layerDisplay != 1 || !level || !level->layerMap || definitionLayer < 0 || definitionLayer >= level->layerCount)
    return objectLayer;
  const std::int16_t mapped = level->layerMap[definitionLayer];
  return mapped >= 0 ? mapped : objectLayer;
}

std::int16_t MapDefinitionColor(std::int16_t window, std::int16_t color, std::int16_t colorDisplay,
                                const SymbolLevel* level, std::int16_t colorIndex) {
  // Ghosted and selection slots pass through, so these states stay visible whatever colors the
  // definition has.
  if (color == kSlotGhosted || color == kSlotSelection || colorDisplay == 0 || !level || !level->colorMap ||
      colorIndex < 0 || colorIndex >= level->colorCount)
    return color;
  // Two steps: the level's map gives a project color, then the window's color table gives the slot
  // to draw with.
  const std::int16_t projectColor = level->colorMap[colorIndex];
  if (projectColor < 1) return color;
  const WindowRecord& w = gWindowRecords[window];
  const WindowColorTable* table = w.colorTable ? w.colorTable : gDefaultColorTable;
  return table ? ColorSlotOfColor(table, projectColor) : color;
}

// Adds to the totals already there, and can clear wellFormed but never set it, so one bad object
// marks the whole sum.
void AddObjectCounts(const ObjectRecord* object, ObjectCounts* counts) {
  const ObjectRecord& o = *object;
  counts->faces += o.lastFace + 1;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (GetFaceAttributeByte(&o, f, kTagFaceSmoothing, 0)) ++counts->smoothFaces;
  for (std::int32_t s = 0; s <= o.lastSegment; ++s) {
    const SegmentRecord& r = o.segments[s];
    if (r.startPoint < 0) continue;
    if (r.mate < 0) counts->wellFormed = false;
    // Counts a shared edge at its higher segment: for mates 3 and 10, at 10 but not at 3. A
    // segment without a mate (-1) counts as an edge too.
    if (r.next >= 0 && r.mate < s) ++counts->edges;
  }
  counts->points += o.lastPoint + 1;
}

// The object index is not checked here, so the caller must pass an existing one.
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
  // A walk that ends with a nonzero result leaves the counts reset instead of handing out a
  // partial sum.
  if (result == 0) *counts = found;
}
