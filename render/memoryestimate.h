// The render memory estimate, in its least form until the render memory estimate
// lands: nothing is estimated and the render always goes on.
#pragma once

#include <cstdint>

// 0 go on, nonzero refused.
std::int16_t ConfirmRenderMemory(std::int16_t slot, std::int32_t faces, std::int32_t vertices);
