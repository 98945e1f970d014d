// Ids for application objects that shader parameters name (image textures,
// decal arrays): 4-byte integer parameters cannot hold a 64-bit pointer.
// The public calls are declared in kernel/shaderlib.h.
#pragma once

#include <cstdint>

// The object an id names, or null for 0, a freed id or an unknown one.
void* LwHandleTarget(int32_t id);
// The size the creator gave with the object (0 for no object).
long LwHandleBytes(int32_t id);
// Handles in use (for tests).
int LwHandleCount();
