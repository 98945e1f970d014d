// The byte swap of an attribute store's values: it reads the model's store, so it
// sits in the files above the byte order of base/byteorder.h, which it swaps with.
#pragma once

#include <cstdint>

#include "base/byteorder.h"

struct AttributeStore;

// The values of n value descriptors starting at `first`, by their built-in tags.
// Descriptors out of the store and values that do not lie inside the byte pool
// are left alone.
void SwapAttributeValues(AttributeStore* store, std::int32_t first, std::int32_t n);
