// The textures of surface styles, in their least form until the style
// textures land: the cache holds what is put in it (nothing yet), purging keeps
// everything, and the default image map reference names no file.
#pragma once

#include <cstdint>

// One cached texture: class 0 a kernel texture map, 1 a plain pixel block, -1 free.
struct TextureCacheEntry {
  std::int16_t useClass;
  void* pixels;
};

extern TextureCacheEntry* gTextureCache;
extern std::int16_t gTextureCacheLast;  // -1 empty
extern std::int16_t gTextureCacheCapacity;

// Fills the 538 bytes of an image map reference (the first parameter of image shaders).
void InitDefaultImageMapReference(std::uint8_t* reference);
void PurgeTextureCache();
// The remembered "Apply To All" answer of the extension question (0: ask).
extern std::uint8_t gExtensionRenameAnswer;
extern std::int32_t gTextureCachePurges;
