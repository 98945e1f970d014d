// The Boolean, rounding, trim/split/stitch and object-direction tools the tool
// dispatcher runs, in their least form until those tools land: each records its
// call with its operation (shell/leastcalls.h) and changes nothing. Every tool
// takes the window and the click (global).
#pragma once

#include <cstdint>

// operation: 0 union, 1 intersection, 2 difference, 3 one-way split, 4 two-way split.
void DoBooleanTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t operation);
void DoRoundingTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoTrimSplitStitchTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoObjectDirectionTool(std::int16_t window, std::int32_t h, std::int32_t v);
