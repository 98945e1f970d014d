// Image-texture module start-up: the free list its texture records come from.
#include "kernel/shading.h"

namespace {
LwFreeList* gTextureRecords = nullptr;
}  // namespace

void LwInitialiseImageTextures() {
    // Texture records are at most a few hundred bytes; the module sizes them.
    gTextureRecords = LwNewFreeList("image textures", 256);
}
