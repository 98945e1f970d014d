// Tool dispatcher state, in its least form until the dispatcher lands: the active
// tool, and a click of the active tool recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/types.h"

constexpr std::int16_t kPickToolId = 190;

extern std::int16_t gActiveToolId;

// A click of the active tool at the global point in the current window.
void DispatchToolClick(Point where);
