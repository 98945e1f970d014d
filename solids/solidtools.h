// The trim/split/stitch tool the tool dispatcher runs, in its least form until that
// tool lands: it records its call (shell/leastcalls.h) and changes nothing. It takes
// the window and the click (global). The rounding tool is solids/rounding.h.
#pragma once

#include <cstdint>

#include "solids/rounding.h"

void DoTrimSplitStitchTool(std::int16_t window, std::int32_t h, std::int32_t v);
