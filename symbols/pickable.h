// Whether an object of a window can be picked: its ghost and lock flags and its layer,
// and for an instance shown with its definition's layers the layers of what it shows.
// Here because the instance's objects are walked through its definition.
#pragma once

#include <cstdint>

// 1 pickable. Ghost choice: -1 any, 0 only unghosted, 1 only ghosted. Reasons (written
// on failure, when asked): 0 empty, 1 locked, 2 ghost state, 3 layer, 4 a symbol showing
// its definition's layers with entities on an unusable layer.
std::int16_t IsObjectPickable(std::int16_t window, std::int32_t object, std::int16_t ghostChoice,
                              std::int16_t* reason);
// An instance shown with its definition's layers: 1, or 0 with reason 4 when one of
// its objects lies on a layer that cannot be picked.
std::int16_t IsInstancePickable(std::int16_t window, std::int32_t object, std::int16_t ghostChoice,
                                std::int16_t* reason);
