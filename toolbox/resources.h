// Resource Manager, in its least form until the toolbox resources land: the
// numbered string lists.
#pragma once

#include <cstdint>

// String number index (1-based; 0 or below gives the first) of the "STRING"
// list, length byte included; empty when the list is missing or too short.
// Ids map as everywhere: 0 becomes 32766, any other is taken as id & 0x7fff.
void GetIndString(unsigned char* out, std::int16_t listId, std::int16_t index);
