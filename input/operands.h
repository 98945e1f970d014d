// Picking the two operands of an operation on a pair (Booleans, joining, grouping,
// controlled meshes, line editing): the entity under the click, then further clicks
// in the modal pick until two entities of the kind are picked.
#pragma once

#include <cstdint>

// h, v: the click (global). 1 when exactly two entities of the kind are picked
// (kind 5 also takes objects, uncounted); 0 when the pick list holds an entity of
// another kind (the list is then cleared); -1 when nothing was hit or the user
// cancelled.
std::int16_t PickTwoOperands(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t kind);
