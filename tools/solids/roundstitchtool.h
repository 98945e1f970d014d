// Round Stitch as a tool: the segment under the click picked when nothing is
// picked yet, then the stitches rounded by solids/roundstitch.h.
#pragma once

#include <cstdint>

// The Round Stitch entry (global click); mode goes on to the rounding engine.
// 0 when nothing was picked, else 1.
std::int16_t RoundStitch(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t mode);
