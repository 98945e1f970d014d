#include "materials/decals.h"

#include "render/scenecache.h"
#include "toolbox/memory.h"

void FreeDecalBlocks(TextureSpaceEntry* entries, std::int32_t count) {
  if (!entries) return;
  for (std::int32_t i = 0; i < count; ++i) {
    TextureSpaceEntry& e = entries[i];
    if (e.decalBlocks) DisposePtr(reinterpret_cast<Ptr>(e.decalBlocks));
    e.decalBlocks = nullptr;
    e.decalLast = -1;
    e.decalCapacity = 0;
  }
}
