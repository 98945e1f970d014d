// Numbered string lists, in their least form until the toolbox resource code
// lands.
#pragma once

#include <cstdint>

// Copies string `index` (1-based; 0 or below: the first) of "STRING" list
// `listId` as a length-prefixed string into out (256 bytes); empty when the list
// is missing or has fewer strings.
void GetIndString(unsigned char* out, std::int16_t listId, std::int16_t index);
