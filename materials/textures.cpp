#include "materials/textures.h"

#include <cstring>

#include "materials/shaderlayer.h"

TextureCacheEntry* gTextureCache = nullptr;
std::int16_t gTextureCacheLast = -1;
std::int16_t gTextureCacheCapacity = 0;
std::int32_t gTextureCachePurges = 0;
std::uint8_t gExtensionRenameAnswer = 0;

void InitDefaultImageMapReference(std::uint8_t* reference) {
  std::memset(reference, 0, kImageMapReferenceSize);
  // The file reference's folder id (bytes 2-5) is -1: no folder.
  std::memset(reference + 2, 0xFF, 4);
}

void PurgeTextureCache() { ++gTextureCachePurges; }
