/*
 * Tears down what a window keeps between renders, in two stages: EmptyRenderSceneCache deletes the
 * kernel objects, and FreeRenderSceneCacheArrays runs it first and then releases the arrays that
 * held them. A last index names the highest element in use, so loops run up to it inclusively and
 * -1 skips them. The queries read those indexes together with the texture cache, which is global
 * rather than kept per window.
 */
#include "render/scenecache.h"

#include "base/errorlatch.h"
#include "display/scenememory.h"
#include "materials/decals.h"
#include "materials/textures.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "render/decalblocks.h"
#include "render/defaultscene.h"
#include "render/hooks.h"
#include "render/rendersettings.h"
#include "toolbox/memory.h"

namespace {

// Takes the pointer by reference so that the caller's field itself becomes null and a second call
// does nothing. Only the block is freed, so kernel objects its elements point to must be deleted
// beforehand.
template <class T>
void FreeArray(T*& array) {
  if (array) DisposePtr(reinterpret_cast<Ptr>(array));
  array = nullptr;
}

// An entry counts only when its useClass is not negative and it has pixels; entries without pixels
// leave the answer false.
bool TextureCacheHoldsTextures() {
  if (!gTextureCache) return false;
  for (std::int16_t i = 0; i <= gTextureCacheLast; ++i)
    if (gTextureCache[i].useClass >= 0 && gTextureCache[i].pixels) return true;
  return false;
}

}  // namespace

void InitRenderSceneCache(RenderSceneCache* cache) {
  if (!cache) return;
  *cache = RenderSceneCache{};
  // The zeroed struct would read as one element in use, because index 0 is valid; -1 has to be set
  // explicitly.
  cache->paletteStatesLast = cache->lightsLast = cache->styleStatesLast = cache->styleSpacesLast = -1;
  cache->primitivesLast = cache->textureSpacesLast = -1;
}

void EmptyRenderSceneCache(RenderSceneCache* cache) {
  if (!cache) return;
  if (cache->paletteStates)
    for (std::int16_t i = 0; i <= cache->paletteStatesLast; ++i) {
      LiDeleteState(cache->paletteStates[i]);
      cache->paletteStates[i] = nullptr;
    }
  LiDeleteLight(cache->ambientLight);
  cache->ambientLight = nullptr;
  // One last index serves three parallel arrays: with lightsLast 2, elements 0 to 2 of each are
  // deleted. Each array is tested separately because it may be null on its own.
  for (std::int16_t i = 0; i <= cache->lightsLast; ++i) {
    if (cache->lights) LiDeleteLight(cache->lights[i]), cache->lights[i] = nullptr;
    if (cache->glowPrimitives) LiDeletePrimitive(cache->glowPrimitives[i]), cache->glowPrimitives[i] = nullptr;
    if (cache->glowStates) LiDeleteState(cache->glowStates[i]), cache->glowStates[i] = nullptr;
  }
  if (cache->primitives)
    for (std::int32_t i = 0; i <= cache->primitivesLast; ++i) {
      RenderCacheEntry& e = cache->primitives[i];
      LiDeletePrimitive(e.primitive);
      e.primitive = nullptr;
      e.object = e.face = -1;
    }
  cache->paletteStatesLast = cache->lightsLast = -1;
  cache->primitivesLast = -1;
  // The kept bounds hold only while no primitive changes, so they lapse with the primitives.
  cache->sceneBoundsValid = 0;
  if (cache->styleStates)
    for (std::int16_t i = 0; i <= cache->styleStatesLast; ++i) {
      LiDeleteState(cache->styleStates[i]);
      cache->styleStates[i] = nullptr;
    }
  if (cache->styleSpaces)
    for (std::int16_t i = 0; i <= cache->styleSpacesLast; ++i) {
      LiDeleteTextureSpace(cache->styleSpaces[i]);
      cache->styleSpaces[i] = nullptr;
    }
  if (cache->textureSpaces) {
    // Takes a count, not an index: a last index of 4 gives 5 entries, and -1 gives 0. It must run
    // before textureSpacesLast is reset.
    FreeDecalBlocks(cache->textureSpaces, cache->textureSpacesLast + 1);
    for (std::int32_t i = 0; i <= cache->textureSpacesLast; ++i) {
      TextureSpaceEntry& e = cache->textureSpaces[i];
      LiDeleteTextureSpace(e.space);
      e.space = nullptr;
      e.object = -1;
    }
  }
  cache->styleStatesLast = cache->styleSpacesLast = -1;
  cache->textureSpacesLast = -1;
  LiDeleteEnvironmentMap(cache->environmentMap);
  cache->environmentMap = nullptr;
  cache->visibleObjects = 0;
}

void FreeRenderSceneCacheArrays(RenderSceneCache* cache) {
  if (!cache) return;
  // Must come first: the arrays hold the cache's pointers to these kernel objects, which could no
  // longer be deleted through it afterwards.
  EmptyRenderSceneCache(cache);
  FreeArray(cache->paletteStates);
  FreeArray(cache->lights);
  FreeArray(cache->glowPrimitives);
  FreeArray(cache->glowStates);
  FreeArray(cache->primitives);
  FreeArray(cache->styleStates);
  FreeArray(cache->styleSpaces);
  FreeArray(cache->textureSpaces);
  // Capacities drop with the arrays, since a leftover one would claim room that no longer exists.
  cache->paletteStatesCapacity = cache->lightsCapacity = cache->styleStatesCapacity = cache->styleSpacesCapacity = 0;
  cache->primitivesCapacity = cache->textureSpacesCapacity = 0;
}

bool CacheHoldsKernelObjects(std::int16_t window) {
  // A slot out of range, or missing window records, gives null, and the texture cache alone then
  // decides the answer.
  const RenderSceneCache* c =
      gWindowRecords && window >= 0 && window < gWindowSlotCount ? gWindowRecords[window].renderScene : nullptr;
  if (c && (c->paletteStatesLast >= 0 || c->lightsLast >= 0 || c->ambientLight || c->primitivesLast >= 0 ||
            c->styleStatesLast >= 0 || c->styleSpacesLast >= 0 || c->textureSpacesLast >= 0 || c->environmentMap))
    return true;
  return TextureCacheHoldsTextures();
}

bool AnyWindowHoldsKernelObjects() {
  // Free slots are skipped, so with no document window in use the answer is false whatever the
  // texture cache holds.
  for (std::int16_t slot = kFirstDocumentSlot; slot < gWindowSlotCount && slot <= gHighestWindowSlot; ++slot)
    if (gWindowRecords[slot].slotState != kSlotFree && CacheHoldsKernelObjects(slot)) return true;
  return false;
}

void ClearWindowRenderScene(std::int16_t slot) {
  if (slot < 0 || slot >= gWindowSlotCount) return;
  WindowRecord& w = gWindowRecords[slot];
  EmptyRenderSceneCache(w.renderScene);
  if (w.lights) DisposeNamedList(w.lights);
  if (w.surfaceStyles) DisposeNamedList(w.surfaceStyles);
  PurgeTextureCache();
}

// A kernel failure while the default scene is made again is told now, as a render's
// is after the render: the scene's previews would otherwise fail later, unexplained.
void ReleaseKernelRenderData() {
  if (RestartRenderKernel() != 0) RenderErrorLatch(kLatchReport, 0, 0);
}

void InstallRenderMemoryReleases() { gRenderMemoryReleases.Install({.releaseKernelRenderData = ReleaseKernelRenderData}); }

void EmptyTextureCache() {
  if (gTextureCache)
    for (std::int16_t i = 0; i <= gTextureCacheLast; ++i) {
      FreeTextureCacheEntry(&gTextureCache[i]);
    }
  // The entry array stays allocated; the index alone marks the cache empty.
  gTextureCacheLast = -1;
}
