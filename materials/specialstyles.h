// Whether an object's colours name surface styles that need a new render, in its least
// form until the surface-style upkeep of the attribute tools lands: no object counts.
#pragma once

#include <cstdint>

inline std::int16_t ObjectUsesSpecialStyles(std::int16_t /*window*/, std::int32_t /*object*/) { return 0; }
