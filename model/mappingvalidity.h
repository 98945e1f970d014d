// Whether a texture mapping, unpacked or as a stored TXMP value, is sound. Plain checks
// over the mapping record, in the model so that the project reader can use them.
#pragma once

#include <cstdint>

#include "model/attributerecords.h"

// 1 valid, 0 not.
std::int16_t IsValidTextureMapping(const TextureMapping* mapping);
// Non-zero when a packed TXMP value (82 bytes) is sound.
std::int16_t ValidateTextureMapping(const void* mapping);
