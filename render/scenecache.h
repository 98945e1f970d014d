// The kernel objects a window keeps between renders (its scene cache), and
// their upkeep: emptying the cache, freeing its arrays, asking whether any
// window still holds kernel objects, and clearing a window whose project lost
// its objects. Also the texture cache's emptying.
#pragma once

#include <cstdint>

#include "kernel/kernel.h"

// One kernel primitive of a window's object (free: object and face -1).
struct RenderCacheEntry {
  std::int32_t object;
  std::int32_t face;    // -1 the whole object
  std::int32_t slot;
  std::int32_t member;  // member number inside a symbol instance
  LiPrimitive* primitive;
};

struct DecalBlock;

// A kernel texture space of an object, a texture group or a symbol member (free: object -1).
struct TextureSpaceEntry {
  std::int32_t object;
  std::int32_t face;
  std::int32_t instanceKey;
  LiTextureSpace* space;
  DecalBlock* decalBlocks;
  std::int32_t decalCapacity;
  std::int32_t decalLast;
};

struct RenderSceneCache {
  std::int16_t paletteStatesLast;
  std::int16_t paletteStatesCapacity;
  LiState** paletteStates;
  std::int16_t lightsLast;
  std::int16_t lightsCapacity;
  LiLight** lights;
  LiPrimitive** glowPrimitives;
  LiState** glowStates;
  std::int32_t primitivesLast;
  std::int32_t primitivesCapacity;
  RenderCacheEntry* primitives;
  LiLight* ambientLight;
  std::int16_t styleStatesLast;
  std::int16_t styleStatesCapacity;
  LiState** styleStates;
  std::int16_t styleSpacesLast;
  std::int16_t styleSpacesCapacity;
  LiTextureSpace** styleSpaces;
  std::int32_t textureSpacesLast;
  std::int32_t textureSpacesCapacity;
  TextureSpaceEntry* textureSpaces;
  LiEnvironmentMap* environmentMap;
  std::int32_t visibleObjects;
  // The scene bounds the kernel measured for the last render list, kept while no
  // object primitive changes: an unchanged scene is not measured again.
  std::uint8_t sceneBoundsValid;
  std::int32_t boundsListCount;  // -1: a list the bounds are never kept for
  std::uint64_t boundsListSignature;
  double sceneBounds[6];
};

// Empty: every last index -1, no arrays, no ambient light or map.
void InitRenderSceneCache(RenderSceneCache* cache);
// Deletes every kernel object the cache holds and marks it empty; the arrays stay.
void EmptyRenderSceneCache(RenderSceneCache* cache);
// Empties the cache, then frees its arrays (capacities 0).
void FreeRenderSceneCacheArrays(RenderSceneCache* cache);
bool CacheHoldsKernelObjects(std::int16_t window);
// Over the model windows in use (slots 2 and up): Clear Rendering Memory is enabled by it.
bool AnyWindowHoldsKernelObjects();
// For a window whose project lost all its objects: its cache, lights and styles go.
void ClearWindowRenderScene(std::int16_t slot);
// The rendering kernel's objects of every window and the texture cache go and the
// kernel starts again with its default scene; the next render rebuilds the rest
// (Clear Rendering Memory, through the display's RenderMemoryReleases).
void ReleaseKernelRenderData();
// Gives the display ReleaseKernelRenderData (display/scenememory.h); called once at start-up.
void InstallRenderMemoryReleases();
// Frees every texture of the texture cache and leaves it empty.
void EmptyTextureCache();
