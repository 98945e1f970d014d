// The Trim/Split/Stitch tool (tool 349): the two operands picked or preselected,
// checked and handed to the engines of solids/trimsplit.h and solids/stitch.h.
#pragma once

#include <cstdint>

// The tool's click (global): the index of the (last) object made, or -1.
std::int32_t DoTrimSplitStitchTool(std::int16_t window, std::int32_t h, std::int32_t v);
