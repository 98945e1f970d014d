#include "symbols/instancescenes.h"

#include "base/errors.h"
#include "model/windows.h"
#include "symbols/instancewalk.h"
#include "toolbox/memory.h"

namespace {

const InstanceSceneRoutines* gInstanceSceneRoutines = nullptr;

// Shared set-up of the scene walks over one outermost instance object.
struct SceneWalk {
  std::int16_t window;
  ObjectRecord outer;
  std::int32_t index;
  bool definitionLayers;
  const InstanceSceneRoutines* r;

  SceneWalk(std::int16_t w, std::int32_t object)
      : window(w), outer(gWindowRecords[w].project.objects[object]), index(object),
        definitionLayers(outer.symbol && InstanceShowsDefinitionLayers(outer.symbol)), r(gInstanceSceneRoutines) {}

  bool Usable() const { return r && outer.symbol && FreeMem() >= 128; }

  // The layer the object is shown on decides whether it is in the scene.
  bool Visible(const InstanceWalkItem& item) const {
    const std::int16_t layer =
        definitionLayers ? MapDefinitionLayer(window, outer.layer, 1, item.level, item.object->layer) : outer.layer;
    return !r->layerVisible || r->layerVisible(window, layer);
  }

  // The scene takes the level's own objects, cut for drawing as every model object is: a
  // facetted copy would show its triangles' diagonals as edges.
  template <class Visit>
  std::int16_t Walk(bool transform, bool scene, Visit visit) {
    InstanceWalkOptions options;
    options.progress = scene ? 1 : 0;
    options.transform = transform;
    return WalkInstanceObjects(window, &outer, options, visit);
  }
};

// A plain text is drawn from its placement, never composed; a 3D text is faces.
bool SceneObjectHasFaces(const ObjectRecord* o) {
  return o->lastFace >= 0 && !(o->text && (o->text->kind & 0x3F) <= 1);
}

std::int16_t SceneGuard() {
  if (FreeMem() < 128) ReportMemoryError(1606, FreeMem());
  return 0;
}

}  // namespace

ScopedInstanceSceneRoutines::ScopedInstanceSceneRoutines(const InstanceSceneRoutines* routines)
    : saved_(gInstanceSceneRoutines) {
  gInstanceSceneRoutines = routines;
}
ScopedInstanceSceneRoutines::~ScopedInstanceSceneRoutines() { gInstanceSceneRoutines = saved_; }

std::int16_t ComposeInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* number, void* viewData,
                                  bool newEntries, std::int32_t* entry, std::int32_t* lastEntry) {
  SceneWalk walk(window, object);
  if (!walk.Usable()) return SceneGuard();
  const InstanceSceneRoutines* r = walk.r;
  // Every plain object is numbered and, when entries are made, given one: the other walks
  // keep in step with the chain by the same count. Only objects with faces are built.
  return walk.Walk(true, true, [&](const InstanceWalkItem& item) -> std::int16_t {
    ++*number;
    std::int32_t target = -1;
    if (newEntries) {
      target = r->appendEntry(window, object, *number);
      if (target < 0) return -1;
      *lastEntry = target;
    } else {
      target = *entry;
      if (target >= 0) *entry = r->nextEntry(target);
    }
    if (target < 0 || !SceneObjectHasFaces(item.object) || !walk.Visible(item)) return 0;
    // Mirrored placements turn the faces over while they are composed.
    if (item.mirrored && r->flipObject) r->flipObject(item.object);
    const std::int16_t built = r->buildEntry(window, target, item.object, item.level, viewData);
    if (item.mirrored && r->flipObject) r->flipObject(item.object);
    return built;
  });
}

std::int16_t RefreshInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* cursor, bool full,
                                  void* viewData) {
  SceneWalk walk(window, object);
  if (!walk.Usable() || *cursor < 0) return SceneGuard();
  const InstanceSceneRoutines* r = walk.r;
  const std::int32_t from = r->entryNumber(*cursor);
  std::int32_t number = 0;
  return walk.Walk(true, true, [&](const InstanceWalkItem& item) -> std::int16_t {
    if (++number < from || *cursor < 0) return 0;
    if (SceneObjectHasFaces(item.object) && walk.Visible(item))
      r->takeEntryData(window, *cursor, item.object, item.level, full, viewData);
    *cursor = r->nextEntry(*cursor);
    return 0;
  });
}

std::int16_t AttributeInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* cursor,
                                    void* viewData) {
  SceneWalk walk(window, object);
  if (!walk.Usable()) return SceneGuard();
  const InstanceSceneRoutines* r = walk.r;
  return walk.Walk(false, true, [&](const InstanceWalkItem& item) -> std::int16_t {
    if (*cursor < 0) return 0;
    if (SceneObjectHasFaces(item.object) && walk.Visible(item))
      r->attributeEntry(window, *cursor, item.object, item.level, viewData);
    *cursor = r->nextEntry(*cursor);
    return 0;
  });
}

std::int16_t PruneInstanceScene(std::int16_t window, std::int32_t object, std::int32_t* cursor, std::int32_t* shown,
                                std::int32_t* hidden) {
  SceneWalk walk(window, object);
  if (!walk.Usable()) return SceneGuard();
  const InstanceSceneRoutines* r = walk.r;
  return walk.Walk(false, true, [&](const InstanceWalkItem& item) -> std::int16_t {
    if (*cursor < 0) return 0;
    if (walk.Visible(item)) {
      ++*shown;
    } else {
      r->releaseEntry(*cursor);
      ++*hidden;
    }
    *cursor = r->nextEntry(*cursor);
    return 0;
  });
}

std::int16_t CountInstanceSceneWork(std::int16_t window, std::int32_t object, std::int32_t* cursor,
                                    std::int32_t* count) {
  SceneWalk walk(window, object);
  if (!walk.Usable()) return SceneGuard();
  const InstanceSceneRoutines* r = walk.r;
  return walk.Walk(false, true, [&](const InstanceWalkItem& item) -> std::int16_t {
    if (*cursor < 0) return 0;
    // An entry without faces never holds polygons: it is no work.
    if (SceneObjectHasFaces(item.object) && walk.Visible(item) && !r->entryHasPolygons(*cursor)) ++*count;
    *cursor = r->nextEntry(*cursor);
    return 0;
  });
}

namespace {

// Calls f(segment) for every segment of the object's open outlines (an outline
// whose first segment has no previous one).
template <class F>
void ForEachOpenOutlineSegment(const ObjectRecord* o, F f) {
  for (std::int32_t k = 0; k <= o->lastOutline; ++k) {
    std::int32_t s = o->outlines[k].firstSegment;
    if (s < 0 || s > o->lastSegment || o->segments[s].previous >= 0) continue;
    for (std::int32_t guard = 0; s >= 0 && s <= o->lastSegment && guard <= o->lastSegment; ++guard) {
      f(s);
      s = o->segments[s].next;
    }
  }
}

}  // namespace

std::int16_t CountInstanceLines(std::int16_t window, std::int32_t object, std::int32_t* count) {
  SceneWalk walk(window, object);
  if (!walk.outer.symbol) return kInstanceBadReference;
  return walk.Walk(false, false, [&](const InstanceWalkItem& item) -> std::int16_t {
    ForEachOpenOutlineSegment(item.object, [&](std::int32_t) { ++*count; });
    return 0;
  });
}

std::int16_t EmitInstanceLines(std::int16_t window, std::int32_t object) {
  SceneWalk walk(window, object);
  if (!walk.outer.symbol) return kInstanceBadReference;
  return walk.Walk(true, false, [&](const InstanceWalkItem& item) -> std::int16_t {
    if (!walk.r || !walk.r->emitLine) return 0;
    ForEachOpenOutlineSegment(item.object, [&](std::int32_t s) { walk.r->emitLine(window, item.object, item.level, s); });
    return 0;
  });
}
