/*
 * Takes, frees and resizes render blocks on the toolbox heap, answering null on failure. A request
 * that matches the armed shadow map's size also holds room for the casters while the map is taken.
 */
#include "base/rendermemory.h"

#include <limits>

#include "toolbox/memory.h"

std::uint8_t gShadowMapReserveArmed = 0;
std::int32_t gShadowMapResolution = 0;
std::int32_t gShadowCasterCount = 0;

namespace {

// Each caster of a shadow pass needs this much beside the map.
constexpr long kReservePerCaster = 28;

void* NewRenderBlock(long size) {
  if (size < 0 || static_cast<unsigned long>(size) > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  Ptr block = NewPtr(static_cast<std::uint32_t>(size));
  if (MemError() != noErr) return nullptr;
  return block;
}

}  // namespace

void* AllocateRenderMemory(long size) {
  if (size < 0) return nullptr;
  long n = gShadowMapResolution;
  // At resolution 512 the match is 4 * 512 * 512 = 1048576 bytes. The first match disarms the
  // reserve, so later requests of that size take the plain way.
  if (gShadowMapReserveArmed && n > 0 && size == 4 * n * n) {
    gShadowMapReserveArmed = 0;
    // Taken before the map and freed after it, so its space is free again.
    void* reserve = gShadowCasterCount > 0 ? NewRenderBlock(gShadowCasterCount * kReservePerCaster) : nullptr;
    void* block = NewRenderBlock(size);
    FreeRenderMemory(reserve);
    return block;
  }
  return NewRenderBlock(size);
}

void FreeRenderMemory(void* block) {
  if (block) DisposePtr(static_cast<Ptr>(block));
}

void* ResizeRenderMemory(void* block, long size) {
  if (!block || size < 0 || static_cast<unsigned long>(size) > std::numeric_limits<std::int32_t>::max())
    return nullptr;
  Ptr p = static_cast<Ptr>(block);
  if (ResizePtr(&p, static_cast<std::int32_t>(size)) != noErr) return nullptr;
  return p;
}
