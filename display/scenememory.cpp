/*
 * Grows, reuses and empties the lists behind the hidden-surface scene in gScene, and carries out
 * the menu commands that discard it or change how it is shown. A polygon slot comes from
 * NewPolygonSlot, which looks for a freed one from freeHint on and grows the entry only when there
 * is none; FreePolygon hands a slot back by marking it free and lowering that hint. Growers report
 * failure by their result, so a caller must test it before writing past the old end.
 */
#include "display/scenememory.h"

#include <algorithm>
#include <new>

#include "base/alerts.h"
#include "base/menuupdates.h"
#include "base/warnings.h"
#include "display/images.h"
#include "display/modes.h"
#include "display/shadows.h"
#include "model/arrays.h"
#include "model/windows.h"
#include "toolbox/windows.h"
#include "views/redraw.h"

namespace {

// Room for n more elements past last, in whole chunks; false (limit flag raised)
// when the list would reach its 16-bit limit.
template <class T>
bool Reserve(std::vector<T>& v, std::int32_t last, std::int32_t n, std::int32_t chunk) {
  if (n <= 0) n = chunk;
  if (last + n >= kSceneListLimit) {
    gInternalLimitFlag = 1;
    return false;
  }
  // Only the capacity grows here, not the size. With last 9, n 1 and chunk 4, 11 elements are
  // wanted and 12 reserved. In a full list of 100, the 101 wanted round up to 104, but half as
  // much again gives 150.
  const auto wanted = static_cast<std::size_t>(last + 1 + n);
  if (wanted <= v.capacity()) return true;
  try {
    // The list grows by its chunks; the storage under it by half as much again at least,
    // so that a long list is not copied over at every chunk.
    const auto rounded = static_cast<std::size_t>(RoundUpToMultiple(static_cast<std::int32_t>(wanted), chunk));
    v.reserve(std::max(rounded, std::min(v.capacity() + v.capacity() / 2, static_cast<std::size_t>(kSceneListLimit))));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ValidWindow(std::int16_t window) { return gWindowRecords && window >= 0 && window < gWindowSlotCount; }

// Invalidates the drawing area of every model window of the window's project.
void InvalidateProjectDrawing(std::int16_t window) {
  GrafPtr saved = CurrentPort();
  // The project's windows are linked in a ring through nextWindow. The walk ends back at its
  // start, at an invalid slot, or after as many steps as there are slots, so a broken ring cannot
  // hang it.
  std::int16_t s = window;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    if (w.kind == kModelWindowKind && w.window) {
      SetPort(w.window);
      if (w.displayMode == kDisplayWireFrame)
        InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
      else
        InvalRect(&w.drawingRect);
    }
    s = w.nextWindow;
    if (s == window || !ValidWindow(s)) break;
  }
  if (saved) SetPort(saved);
}

}  // namespace

UpwardInterface<RenderMemoryReleases> gRenderMemoryReleases("RenderMemoryReleases");

std::int16_t GrowSceneObjects(std::int32_t n) {
  HiddenScene* s = gScene;
  if (!s) return 1;
  if (n <= 0) n = 40;
  const std::int32_t capacity = s->objectCapacity();
  if (capacity + n >= kSceneListLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  // The new objects are spares: lastObject does not move, and AllocateSceneObject hands them out
  // one by one. From a capacity of 40 with n 40 the list goes to 80.
  const std::int32_t grown = RoundUpToMultiple(capacity + n, 40);
  try {
    s->objects.reserve(static_cast<std::size_t>(grown));
    while (static_cast<std::int32_t>(s->objects.size()) < grown) s->objects.push_back(std::make_unique<SceneObject>());
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

std::int32_t AllocateSceneObject() {
  // An entry with key -1 is free, so it is reused before the list is lengthened.
  std::int32_t i = FindSceneObject(-1);
  if (i >= 0) return i;
  HiddenScene* s = gScene;
  if (!s) return -1;
  if (s->lastObject + 1 >= s->objectCapacity() && GrowSceneObjects(40) != 0) return -1;
  return ++s->lastObject;
}

std::int32_t FindFreePolygon(const SceneObject* entry) {
  // No slot below freeHint needs a look, because NewPolygonSlot moves the hint past the slot it
  // takes and FreePolygon lowers it again. A free slot has both no flags and no vertices.
  for (std::int32_t i = std::max(entry->freeHint, 0); i <= entry->lastPolygon; ++i) {
    const ScenePolygon* p = entry->polygon(i);
    if (p->flags == 0 && p->lastVertex == -1) return i;
  }
  return -1;
}

std::int16_t GrowPolygons(SceneObject* entry, std::int32_t n) {
  if (n <= 0) n = 4;
  const std::int32_t capacity = entry->polygonCapacity();
  if (entry->lastPolygon + n >= kSceneListLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  // With lastPolygon 5 and n 1, 7 slots are needed and 8 are made. Each polygon is allocated on
  // its own, so pointers to existing polygons stay good when the list itself moves.
  const std::int32_t grown = RoundUpToMultiple(std::max(capacity, entry->lastPolygon + 1 + n), 4);
  try {
    // Storage for half as many again: the polygons of a large object are not moved at every chunk.
    const std::size_t room = entry->polygons.capacity();
    if (static_cast<std::size_t>(grown) > room)
      entry->polygons.reserve(std::max(static_cast<std::size_t>(grown),
                                       std::min(room + room / 2, static_cast<std::size_t>(kSceneListLimit))));
    while (entry->polygonCapacity() < grown) {
      auto p = std::make_unique<ScenePolygon>();
      p->owner = entry;
      p->slot = entry->polygonCapacity();
      entry->polygons.push_back(std::move(p));
    }
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

ScenePolygon* NewPolygonSlot(SceneObject* entry) {
  std::int32_t i = FindFreePolygon(entry);
  if (i < 0) {
    if (entry->lastPolygon + 1 >= entry->polygonCapacity() && GrowPolygons(entry, 1) != 0) return nullptr;
    i = ++entry->lastPolygon;
  }
  // The slot still looks free until its caller fills it; moving the hint past it keeps the next
  // call from handing it out again.
  entry->freeHint = i + 1;
  ScenePolygon* p = entry->polygon(i);
  *p = ScenePolygon{};
  // The assignment above wiped the slot's identity along with its old contents, and FreePolygon
  // needs both owner and slot to lower the hint.
  p->owner = entry;
  p->slot = i;
  return p;
}

std::int16_t GrowRing(ScenePolygon* polygon, std::int32_t n) {
  return Reserve(polygon->ring, polygon->lastVertex, n, 4) ? 0 : 1;
}

// Takes last indices, not counts: a lastPoint of -1 gives an empty point list. All four arrays are
// made or none is kept, and lastFace changes only on success.
std::int16_t AllocateFaceArrays(SceneObject* entry, std::int32_t lastFace, std::int32_t lastPoint) {
  try {
    entry->points.assign(static_cast<std::size_t>(lastPoint + 1), ModelPoint{});
    entry->facePlanes.assign(static_cast<std::size_t>(lastFace + 1), FacePlane{});
    entry->faceNormals.assign(static_cast<std::size_t>(lastFace + 1), ModelPoint{});
    entry->faceShades.assign(static_cast<std::size_t>(lastFace + 1), FaceShade{});
  } catch (const std::bad_alloc&) {
    FreeFaceArrays(entry);
    return 1;
  }
  entry->lastFace = lastFace;
  return 0;
}

std::int16_t GrowExtraPoints(SceneObject* entry, std::int32_t n) {
  return Reserve(entry->extraPoints, entry->lastExtraPoint(), n, 4) ? 0 : 1;
}

std::int16_t GrowClipPoints(SceneObject* entry, std::int32_t n) {
  return Reserve(entry->clipPoints, entry->lastClipPoint(), n, 4) ? 0 : 1;
}

// With no extra points this succeeds and leaves an earlier saved copy as it was.
std::int16_t SaveExtraPoints(SceneObject* entry) {
  if (entry->extraPoints.empty()) return 0;
  try {
    entry->savedExtraPoints = entry->extraPoints;
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

void RestoreExtraPoints(SceneObject* entry) {
  if (entry->savedExtraPoints.empty()) return;
  // Copies back only as many points as both lists hold: points added since the save keep their
  // values, and the list never changes length.
  const std::size_t n = std::min(entry->savedExtraPoints.size(), entry->extraPoints.size());
  std::copy_n(entry->savedExtraPoints.begin(), n, entry->extraPoints.begin());
}

void FreePolygon(ScenePolygon* polygon) {
  if (polygon->owner && polygon->slot < polygon->owner->freeHint) polygon->owner->freeHint = polygon->slot;
  // Swapping with an empty vector gives the storage back, which clear() would not do.
  std::vector<RingVertex>().swap(polygon->ring);
  polygon->lastVertex = -1;
  polygon->flags = 0;
  polygon->facing = 0;
  polygon->sunFacing = 1;
  polygon->shadowLink = -1;
}

void RemoveSceneShadows() {
  HiddenScene* s = gScene;
  if (!s) return;
  std::int32_t i = FindSceneObject(-3);
  for (std::int32_t guard = 0; i >= 0 && guard <= s->lastObject; ++guard) {
    SceneObject* e = s->object(i);
    // The link to the next part is read before the entry is cleared; the guard ends the walk if
    // the parts are linked in a circle.
    const std::int32_t next = e->nextPart;
    ClearSceneObject(e);
    i = next;
  }
  // shadowLink is an index into the shadow entry's polygons, which are gone now, so every polygon
  // must lose its link.
  for (std::int32_t k = 0; k <= s->lastObject; ++k) {
    SceneObject* e = s->object(k);
    for (std::int32_t j = 0; j <= e->lastPolygon; ++j) e->polygon(j)->shadowLink = -1;
  }
  s->hasShadows = 0;
}

ScenePolygon* DuplicatePolygon(SceneObject* entry, ScenePolygon* polygon) {
  ScenePolygon* copy = NewPolygonSlot(entry);
  if (!copy) return nullptr;
  try {
    // The copy gets the same spare room as the original, and only the vertices up to lastVertex
    // are copied.
    copy->ring.reserve(polygon->ring.capacity());
    copy->ring.assign(polygon->ring.begin(), polygon->ring.begin() + (polygon->lastVertex + 1));
  } catch (const std::bad_alloc&) {
    FreePolygon(copy);
    return nullptr;
  }
  copy->lastVertex = polygon->lastVertex;
  copy->flags = polygon->flags;
  copy->face = polygon->face;
  copy->facing = polygon->facing;
  std::copy_n(polygon->bounds, 6, copy->bounds);
  copy->faceSlot = polygon->faceSlot;
  copy->plane = polygon->plane;
  copy->shadowLink = polygon->shadowLink;
  copy->sunFacing = polygon->sunFacing;
  copy->owner = polygon->owner;
  return copy;
}

std::int16_t ClearRenderingMemory(std::int16_t window, std::int16_t confirm, std::int16_t redraw) {
  if (window < 0 || !ValidWindow(window)) return 0;
  // Everything below works on gScene, so the window's own scene must be made current first.
  MakeSceneCurrent(window);
  std::int16_t answer = 1;
  if (confirm && (gWarningPreferences & kWarnBeforeClearingRendering)) {
    const bool shadows = ShadowPolygonsExist() || FindSceneObject(-3) >= 0;
    answer = ShowAlert(shadows ? kClearShadowsAlert : kClearRenderingAlert, 1);
  }
  WindowRecord& w = gWindowRecords[window];
  // 1 clears everything and is also the answer when no alert is shown; 3 clears the shadows only;
  // 2 leaves scene and shadows alone.
  if (answer == 1) {
    FreeHiddenScene(gScene);
    FreeShadowPolygons();
    // Modes other than wire frame and Quick Paint cannot stay without the scene just freed, so the
    // window falls back to wire frame.
    if (w.displayMode != kDisplayWireFrame && w.displayMode != kDisplayQuickPaint) {
      w.displayMode = kDisplayWireFrame;
      w.recomputeDisplay = 1;
    }
  } else if (answer == 3) {
    RemoveSceneShadows();
    FreeShadowPolygons();
  }
  if (auto f = gRenderMemoryReleases->releaseKernelRenderData; answer != 2 && f) f();
  if (redraw) InvalidateProjectDrawing(window);
  if (auto fn = gMenuUpdates->updateRenderMenuItems) fn();
  const std::int16_t result = InvalidateAddedImageAreas(window);
  if (answer == 1) {
    DeleteDisplayBufferFiles(window, 0, gWindowRecords[window].addedImageCount);
    return 0;
  }
  return result;
}

void ToggleDoubleSided(std::int16_t window) {
  if (window < 0 || !ValidWindow(window)) return;
  // The flag belongs to the project, not to the window, which is why all of the project's model
  // windows are redrawn.
  std::int32_t* flags = gWindowRecords[window].project.projectFlags;
  if (!flags) return;
  *flags ^= kNotDoubleSided;
  InvalidateProjectDrawing(window);
  if (auto fn = gMenuUpdates->updateRenderMenuItems) fn();
}
