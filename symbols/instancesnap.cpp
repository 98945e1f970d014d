/*
 * Tells which layers and colours a symbol instance shows by walking its definition's level and
 * stopping at the first object that matches. Numbers inside a definition are the definition's own,
 * so they go through the level's maps before they are compared with the window's. An instance not
 * shown with its definition's layers or colours is judged by its own layer or colour in the two
 * queries, and the marking passes over it.
 */
#include "symbols/instancesnap.h"

#include <algorithm>

#include "model/attributes.h"
#include "model/layers.h"
#include "model/objectattributes.h"
#include "model/windows.h"
#include "symbols/instancewalk.h"

namespace {


}  // namespace

std::int16_t MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects,
                                       std::int32_t count, ObjectRecord* outer) {
  std::int16_t marked = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    ObjectRecord* o = &objects[i];
    if (!o->symbol || !InstanceShowsDefinitionLayers(o->symbol)) continue;
    // When outer is given it takes the mark for whatever is found among the objects, so the first
    // hit from a walk can end the loop.
    ObjectRecord* target = outer ? outer : o;
    if (layer == -1) {
      MarkObjectChanged(&target->changeWord, 2, static_cast<std::int16_t>(0xFF00));
      marked = 1;
      continue;
    }
    InstanceWalkOptions options;
    options.load = 1;
    const std::int16_t hit = WalkInstanceObjects(window, o, options, [&](const InstanceWalkItem& item) {
      const SymbolLevel* level = item.level;
      const std::int16_t l = item.object->layer;
      // A definition layer outside the level's map matches nothing. With layerMap[2] == 5, an
      // object on definition layer 2 is a hit for layer 5.
      if (item.box || !level || !level->layerMap || l < 0 || l >= level->layerCount) return std::int16_t{0};
      return level->layerMap[l] == layer ? std::int16_t{1} : std::int16_t{0};
    });
    if (hit == 1) {
      MarkObjectChanged(&target->changeWord, 2, static_cast<std::int16_t>(0xFF00));
      marked = 1;
      if (outer) return 1;
    }
  }
  return marked;
}

std::int16_t InstanceShowsLayer(std::int16_t window, std::int32_t object, std::int16_t layer) {
  WindowRecord& w = gWindowRecords[window];
  if (w.kind != kModelWindowKind) return 0;
  ObjectRecord outer = w.project.objects[object];
  if (!outer.symbol) return 0;
  if (!InstanceShowsDefinitionLayers(outer.symbol)) return outer.layer == layer ? 1 : 0;
  // The default options leave load at 0, so unlike the marking this query does not ask for
  // unloaded levels.
  InstanceWalkOptions options;
  const std::int16_t hit = WalkInstanceObjects(window, &outer, options, [&](const InstanceWalkItem& item) {
    if (item.box) return std::int16_t{0};
    return MapDefinitionLayer(window, 0, 1, item.level, item.object->layer) == layer ? std::int16_t{1}
                                                                                       : std::int16_t{0};
  });
  return hit == 1 ? 1 : 0;
}

std::int16_t InstanceShowsColor(std::int16_t window, std::int32_t object, std::int16_t color) {
  WindowRecord& w = gWindowRecords[window];
  ObjectRecord outer = w.project.objects[object];
  if (!outer.symbol) return 0;
  const std::int32_t display = (outer.symbol->flags & kInstanceColorMask) >> 8;
  // Stored colours count from 1 and the argument from 0: a stored 5 matches color 4.
  if (display == 0) return GetObjectAttributeShort(&outer, kTagColor) - 1 == color ? 1 : 0;
  InstanceWalkOptions options;
  const std::int16_t hit = WalkInstanceObjects(window, &outer, options, [&](const InstanceWalkItem& item) {
    const SymbolLevel* level = item.level;
    const std::int16_t value = GetObjectAttributeShort(item.object, kTagColor);
    if (item.box || !level || !level->colorMap || value < 1 || value > level->colorCount) return std::int16_t{0};
    // Map entries count from 1 too: value 3 reads colorMap[2], and a 7 there matches color 6.
    return level->colorMap[value - 1] - 1 == color ? std::int16_t{1} : std::int16_t{0};
  });
  return hit == 1 ? 1 : 0;
}
