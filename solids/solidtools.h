// The rounding and trim/split/stitch tools the tool dispatcher runs, in their least
// form until those tools land: each records its call (shell/leastcalls.h) and
// changes nothing. Every tool takes the window and the click (global).
#pragma once

#include <cstdint>

void DoRoundingTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoTrimSplitStitchTool(std::int16_t window, std::int32_t h, std::int32_t v);
