// Stitch rounding, in its least form until Round Stitch and stitch identification
// lands: the call is recorded (shell/leastcalls.h) and nothing changes.
#pragma once

#include <cstdint>

// 1 when the stitch was rounded; this form answers 0.
std::int16_t RoundStitch(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t mode);
