/*
 * Represents a symbol instance in the scene as a head entry without geometry of its own, followed
 * by a chain of part entries linked through nextPart. The instance walks call back into the
 * routine table defined here, which appends, fills, colours and releases those parts. Building
 * creates the chain and must come first; refreshing, shading and layer updates then move a cursor
 * along it from the head's nextPart. Sun and colours travel as view data, but the chain tail, the
 * release flag and the line receiver are shared variables, so these walks must not be nested or
 * run in parallel.
 */
#include "display/instancesceneentries.h"

#include <algorithm>

#include "display/compose.h"
#include "display/scene.h"
#include "display/scenememory.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "solids/directions.h"
#include "symbols/instancedisplay.h"
#include "symbols/instances.h"
#include "symbols/instancescenes.h"
#include "symbols/instancewalk.h"
#include "symbols/library/symboldata.h"

namespace {

// What every part of one instance shares while it is built.
struct InstancePartView {
  // Borrowed, not copied: the caller's sun vector must outlive the view.
  const double* sun;
  std::int16_t colorDisplay;
  std::int16_t outerColor;
};

// Holds the head during a build, so that the first part is linked to it, and -1 again afterwards.
std::int32_t gInstancePartTail = -1;  // the entry the next part is chained after
// Set when a walk frees a part that still had geometry; UpdateInstanceSceneLayers clears it before
// the walk and reads it after.
bool gInstancePartReleased = false;

SceneObject* InstancePartEntry(std::int32_t entry) { return gScene->object(entry); }

// A definition colour shows mapped to the project's when the instance asks for
// definition colours and the level maps it; else the instance's own colour.
std::int16_t InstancePartColor(const InstancePartView& view, const SymbolLevel* level, std::int16_t color) {
  if (view.colorDisplay == 0 || !level || !level->colorMap || color < 1 || color > level->colorCount)
    return view.outerColor;
  // Colours count from 1 and the map from 0, so colour 3 reads colorMap[2]. An entry below 1 means
  // unmapped and falls back to the instance's colour.
  const std::int16_t mapped = level->colorMap[color - 1];
  return mapped >= 1 ? mapped : view.outerColor;
}

void ColorInstancePart(std::int16_t window, SceneObject* e, const ObjectRecord* object, const SymbolLevel* level,
                       const InstancePartView& view) {
  // The colours go into the face shades through each polygon's faceSlot and must be in place
  // before ShadeSceneFaces runs. Polygons without vertices or with a slot outside faceShades are
  // skipped.
  for (std::int32_t j = 0; j <= e->lastPolygon; ++j) {
    const ScenePolygon* p = e->polygon(j);
    if (p->lastVertex < 0 || p->faceSlot < 0 || static_cast<std::size_t>(p->faceSlot) >= e->faceShades.size()) continue;
    e->faceShades[static_cast<std::size_t>(p->faceSlot)].colour =
        InstancePartColor(view, level, GetFaceAttributeShort(object, p->face, kTagColor, 1));
  }
  ShadeSceneFaces(window, e, view.sun);
}

std::int16_t BuildInstancePart(std::int16_t window, std::int32_t entry, const ObjectRecord* object,
                               const SymbolLevel* level, void* viewData) {
  const auto& view = *static_cast<const InstancePartView*>(viewData);
  // The old polygons go before the entry is filled again. If building fails, its code is returned
  // and the part is left uncoloured.
  FreePolygons(InstancePartEntry(entry));
  const std::int16_t built = BuildSceneEntry(window, entry, *object);
  if (built != 0) return built;
  SceneObject* e = InstancePartEntry(entry);
  e->worldPoints = e->points;
  ColorInstancePart(window, e, object, level, view);
  return 0;
}

// Adds an empty entry at the tail, so the chain keeps the order in which the walk delivers the
// parts. When no entry can be had, it answers -1 and leaves the chain as it was.
std::int32_t AppendInstancePart(std::int16_t, std::int32_t outer, std::int32_t number) {
  const std::int32_t entry = AllocateSceneObject();
  if (entry < 0) return -1;
  SceneObject* e = InstancePartEntry(entry);
  // The key ties the part to its outer instance; partNumber tells the parts of that instance
  // apart.
  e->key = outer;
  e->partNumber = number;
  e->nextPart = -1;
  if (gInstancePartTail >= 0) InstancePartEntry(gInstancePartTail)->nextPart = entry;
  gInstancePartTail = entry;
  return entry;
}

std::int32_t NextInstancePart(std::int32_t entry) { return InstancePartEntry(entry)->nextPart; }
std::int32_t InstancePartNumber(std::int32_t entry) { return InstancePartEntry(entry)->partNumber; }

// A released part keeps its entry in the chain, so having an entry does not mean having geometry;
// this tells the two apart.
bool InstancePartBuilt(std::int32_t entry) {
  const SceneObject* e = InstancePartEntry(entry);
  return e->lastFace >= 0 || e->lastPolygon >= 0;
}

void TakeInstancePart(std::int16_t window, std::int32_t entry, const ObjectRecord* object, const SymbolLevel* level,
                      bool full, void* viewData) {
  SceneObject* e = InstancePartEntry(entry);
  // Points added by the triangulation belong to the old place: the part is built anew.
  if (full || e->pointCountChanged || !LoadScenePoints(*object, e)) {
    BuildInstancePart(window, entry, object, level, viewData);
    return;
  }
  // worldPoints must follow whenever points are replaced, or the part would keep its former place
  // there. The view state is reset and the part marked as changed for the same reason.
  e->worldPoints = e->points;
  e->inView = 0;
  e->changed = 1;
}

// Changes colours and shading only; points and polygons stay, so the part must have been built
// before.
void AttributeInstancePart(std::int16_t window, std::int32_t entry, const ObjectRecord* object,
                           const SymbolLevel* level, void* viewData) {
  ColorInstancePart(window, InstancePartEntry(entry), object, level, *static_cast<const InstancePartView*>(viewData));
}

void ReleaseInstancePart(std::int32_t entry) {
  SceneObject* e = InstancePartEntry(entry);
  // Tested before the arrays are freed, and only for a part that has geometry, so releasing an
  // empty part does not count as a change. The entry and its link stay in the chain.
  if (e->lastFace >= 0 || e->lastPolygon >= 0) gInstancePartReleased = true;
  FreePolygons(e);
  FreeFaceArrays(e);
}

bool InstancePartLayerShown(std::int16_t window, std::int16_t layer) {
  const LayerList* layers = gWindowRecords[window].layers;
  // The active layer is shown whatever its flags say, and so is a layer the list does not know.
  if (!layers || layer == layers->activeLayer) return true;
  // Flags of -1 must be caught here: with all bits set they would read as ghosted below and hide
  // the layer.
  if (layer < 0 || layer > layers->lastLayer || layers->layers[layer].flags == -1) return true;
  const std::int16_t flags = layers->layers[layer].flags;
  return !(flags & kLayerGhosted) && (flags & kLayerVisible);
}

void FlipInstancePart(ObjectRecord* object) { ReverseObjectDirection(-1, object); }

// The line list's receiver and the instance's colours while its lines are emitted.
const std::function<void(const ModelPoint&, const ModelPoint&, std::int16_t)>* gInstanceLineReceiver = nullptr;
InstancePartView gInstanceLineView{};

void EmitInstancePartLine(std::int16_t, const ObjectRecord* object, const SymbolLevel* level, std::int32_t segment) {
  // A segment stores only its start point, so the line ends where the next segment starts. A
  // missing receiver, a missing successor or an index out of range drops the line.
  const std::int32_t next = object->segments[segment].next;
  if (!gInstanceLineReceiver || next < 0 || next > object->lastSegment) return;
  const std::int32_t a = object->segments[segment].startPoint, b = object->segments[next].startPoint;
  if (a < 0 || b < 0 || a > object->lastPoint || b > object->lastPoint) return;
  const std::int16_t color = InstancePartColor(gInstanceLineView, level, GetObjectAttributeShort(object, kTagColor));
  (*gInstanceLineReceiver)(object->points[a], object->points[b], color);
}

// Filled by position: the order must match the members of InstanceSceneRoutines.
const InstanceSceneRoutines kComposerInstanceRoutines = {
    BuildInstancePart,  AppendInstancePart,  NextInstancePart,    InstancePartNumber,
    InstancePartBuilt,  TakeInstancePart,    AttributeInstancePart, ReleaseInstancePart,
    InstancePartLayerShown, FlipInstancePart, EmitInstancePartLine};

// The composer's routines for the length of one walk.
struct InstancePartRoutinesInUse {
  ScopedInstanceSceneRoutines routines{&kComposerInstanceRoutines};
};

// The object must have a symbol, which is read without a test. An instance colour below 1 becomes
// 1, so outerColor is a valid fallback for each part.
InstancePartView InstancePartViewOf(std::int16_t window, std::int32_t object, const double sun[3]) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  const std::int16_t color = GetObjectAttributeShort(&o, kTagColor);
  return InstancePartView{sun, static_cast<std::int16_t>((o.symbol->flags & kInstanceColorMask) >> 8),
                          static_cast<std::int16_t>(color >= 1 ? color : 1)};
}

}  // namespace

void ClearScenePartChain(SceneObject* head) {
  HiddenScene* s = gScene;
  std::int32_t i = head->nextPart;
  head->nextPart = -1;
  // The guard ends a chain that loops back on itself: with lastObject 4, at most five entries are
  // visited. Without a scene only the head's link is cut.
  for (std::int32_t guard = 0; s && i >= 0 && i <= s->lastObject && guard <= s->lastObject; ++guard) {
    SceneObject* e = s->object(i);
    // The link is read before the entry is cleared, since clearing may reset it.
    i = e->nextPart;
    ClearSceneObject(e);
  }
}

std::int16_t BuildInstanceSceneObjects(std::int16_t window, std::int32_t head, std::int32_t object,
                                       const double sunDirection[3]) {
  SceneObject* h = gScene->object(head);
  // The old parts and the head's own geometry go first, so a rebuild neither duplicates parts nor
  // leaves the head drawing something itself.
  ClearScenePartChain(h);
  FreePolygons(h);
  FreeFaceArrays(h);
  h->partNumber = 0;
  h->changed = 0;  // the parts carry the changes
  InstancePartView view = InstancePartViewOf(window, object, sunDirection);
  InstancePartRoutinesInUse routines;
  gInstancePartTail = head;
  std::int32_t number = 0, entry = -1, last = -1;
  const std::int16_t r = ComposeInstanceScene(window, object, &number, &view, true, &entry, &last);
  gInstancePartTail = -1;
  // A definition that cannot be had leaves the instance out.
  return r == 1 || r == -1 ? r : 0;
}

std::int16_t RefreshInstanceSceneObjects(std::int16_t window, std::int32_t head, std::int32_t object,
                                         const double sunDirection[3]) {
  std::int32_t cursor = gScene->object(head)->nextPart;
  // With no parts chained there is nothing to refresh; -1 tells the caller so before a walk
  // starts.
  if (cursor < 0) return -1;
  InstancePartView view = InstancePartViewOf(window, object, sunDirection);
  InstancePartRoutinesInUse routines;
  return RefreshInstanceScene(window, object, &cursor, true, &view);
}

void ShadeInstanceSceneObjects(std::int16_t window, std::int32_t head, std::int32_t object,
                               const double sunDirection[3]) {
  // The view is taken anew from the object, so a changed instance colour reaches the parts without
  // rebuilding them.
  InstancePartView view = InstancePartViewOf(window, object, sunDirection);
  InstancePartRoutinesInUse routines;
  std::int32_t cursor = gScene->object(head)->nextPart;
  AttributeInstanceScene(window, object, &cursor, &view);
}

std::int16_t UpdateInstanceSceneLayers(std::int16_t window, std::int32_t head, std::int32_t object) {
  const ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (!o.symbol || !InstanceShowsDefinitionLayers(o.symbol)) return 0;
  InstancePartRoutinesInUse routines;
  const std::int32_t first = gScene->object(head)->nextPart;
  std::int32_t cursor = first, shown = 0, hidden = 0, work = 0;
  gInstancePartReleased = false;
  PruneInstanceScene(window, object, &cursor, &shown, &hidden);
  // Pruning receives the cursor by address and may move it, so the second walk starts again from
  // the first part. Counting comes after pruning so that it sees the chain as pruning left it.
  cursor = first;
  CountInstanceSceneWork(window, object, &cursor, &work);
  // Bit 0 says that geometry was released, bit 1 that parts still need work; 3 means both.
  return static_cast<std::int16_t>((gInstancePartReleased ? 1 : 0) | (work > 0 ? 2 : 0));
}

std::int16_t EmitInstanceSceneLines(
    std::int16_t window, std::int32_t object,
    const std::function<void(const ModelPoint& start, const ModelPoint& end, std::int16_t color)>& line) {
  // Static because gInstanceLineView keeps the pointer after this function returns.
  static const double kNoSun[3] = {0, 0, 1};
  InstancePartRoutinesInUse routines;
  gInstanceLineView = InstancePartViewOf(window, object, kNoSun);
  gInstanceLineReceiver = &line;
  const std::int16_t r = EmitInstanceLines(window, object);
  // The receiver belongs to the caller and is only borrowed for the walk, so the pointer is
  // dropped before returning.
  gInstanceLineReceiver = nullptr;
  return r;
}

std::int32_t CountInstanceFaces(std::int16_t window, std::int32_t object) {
  ObjectRecord& o = gWindowRecords[window].project.objects[object];
  if (!o.symbol) return 0;
  // The levels in memory only: the count sets a progress range, it loads nothing.
  InstanceWalkOptions options;
  std::int32_t faces = 0;
  auto visit = [&](const InstanceWalkItem& item) -> std::int16_t {
    // lastFace is an index: 5 means six faces, and -1 means none. Parts on hidden layers are left
    // out of the count.
    if (item.object->lastFace >= 0 && InstancePartLayerShown(window, item.object->layer)) faces += item.object->lastFace + 1;
    return 0;
  };
  WalkInstanceObjects(window, &o, 0, options, nullptr, -1, visit);
  return faces;
}
