// Picking the two operands of an operation on a pair (Booleans, grouping), in its
// least form until the Booleans' picking lands: the entity under the click, then the
// one under the next click, at the level.
#pragma once

#include <cstdint>

// -1 abandoned, 0 failed, 1 when two entities of the kind (kind 5 also takes
// objects) are picked.
std::int16_t PickTwoOperands(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t kind);
