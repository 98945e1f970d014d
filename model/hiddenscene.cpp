/*
 * Creates, empties and disposes of a hidden scene and the arrays of its objects. Disposal runs
 * from the scene through each object to its face arrays, polygons and clip points. Emptying a
 * scene leaves the scene itself in place with its settings, while disposing of it also deletes it.
 */
#include "model/hiddenscene.h"

#include <algorithm>
#include <cstring>
#include <new>

HiddenScene* gScene = nullptr;

// A sentinel has no vertices, face or sequence, only a depth, the same in both bounds.
// NewHiddenScene puts one at each far end of the depth range.
void InitSentinel(ScenePolygon& s, double depth) {
  s = ScenePolygon{};
  s.lastVertex = -1;
  s.face = -1;
  s.sequence = -1;
  s.bounds[4] = s.bounds[5] = depth;
}

// Copies only the shadow intensity and memoryBytes from the other scene, not its objects. The
// result is null if memory runs out.
HiddenScene* NewHiddenScene(const HiddenScene* settingsFrom) {
  auto* s = new (std::nothrow) HiddenScene;
  if (!s) return nullptr;
  InitSentinel(s->headSentinel, -kFarthest);
  InitSentinel(s->tailSentinel, kFarthest);
  if (settingsFrom) {
    s->shadowIntensity = settingsFrom->shadowIntensity;
    std::memcpy(s->memoryBytes, settingsFrom->memoryBytes, sizeof s->memoryBytes);
  }
  return s;
}

void DisposeHiddenScene(HiddenScene* scene) {
  if (!scene) return;
  // Cleared first, so the global never points to a deleted scene.
  if (gScene == scene) gScene = nullptr;
  FreeHiddenScene(scene);
  delete scene;
}

void FreeExtraPoints(SceneObject* entry, std::int16_t always) {
  if (!always) {
    // Only what was added since the build goes.
    entry->extraPoints.resize(static_cast<std::size_t>(std::max<std::int32_t>(entry->savedLastExtraPoint + 1, 0)));
    return;
  }
  // Swapping with an empty vector gives the memory back, which clear alone would not do.
  std::vector<ModelPoint>().swap(entry->extraPoints);
  std::vector<ModelPoint>().swap(entry->savedExtraPoints);
  entry->savedLastExtraPoint = -1;
}

// Keeps the clip points as long as one polygon with vertices is a clipped copy or a painter piece.
void ReleaseSpareClipPoints(SceneObject* entry) {
  for (std::int32_t i = 0; i <= entry->lastPolygon; ++i) {
    const ScenePolygon* p = entry->polygon(i);
    if (p->lastVertex >= 0 && (p->flags & (kPolyClippedCopy | kPolyPainterPiece))) return;
  }
  std::vector<ModelPoint>().swap(entry->clipPoints);
}

void FreeFaceArrays(SceneObject* entry) {
  FreeExtraPoints(entry, 1);
  // This reads the polygons, so it has to run before FreePolygons.
  ReleaseSpareClipPoints(entry);
  std::vector<ModelPoint>().swap(entry->points);
  std::vector<ModelPoint>().swap(entry->worldPoints);
  std::vector<FacePlane>().swap(entry->facePlanes);
  std::vector<ModelPoint>().swap(entry->faceNormals);
  std::vector<FaceShade>().swap(entry->faceShades);
  entry->lastFace = -1;
  entry->inView = 0;
}

void FreePolygons(SceneObject* entry) {
  entry->polygons.clear();
  entry->polygons.shrink_to_fit();
  entry->lastPolygon = -1;
  entry->freeHint = 0;
}

void ClearSceneObject(SceneObject* entry) {
  entry->openEdges = 0;
  entry->nextPart = -1;
  entry->key = -1;
  entry->partNumber = -1;
  entry->changed = 0;
  entry->projection = 0;
  FreeFaceArrays(entry);
  FreePolygons(entry);
  // With the polygons gone, the clip points go too, even if FreeFaceArrays had kept them.
  std::vector<ModelPoint>().swap(entry->clipPoints);
}

void FreeHiddenScene(HiddenScene* scene) {
  if (!scene) return;
  for (auto& entry : scene->objects)
    if (entry) ClearSceneObject(entry.get());
  // Dropped along with the objects, so that no list pointer outlives their polygons.
  scene->head = scene->tail = nullptr;
  scene->objects.clear();
  scene->objects.shrink_to_fit();
  scene->lastObject = -1;
  scene->composed = 0;
  scene->hasShadows = 0;
  scene->shadowsNeedProjection = 0;
}
