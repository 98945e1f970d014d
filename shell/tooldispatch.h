// Tool dispatcher state, in its least form until the dispatcher lands: the active tool, a
// click of the active tool recorded (shell/leastcalls.h), and choosing a palette entry
// reduced to setting the active tool or the option it stands for.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

constexpr std::int16_t kPickToolId = 190;

extern std::int16_t gActiveToolId;

// A click of the active tool at the global point in the current window.
void DispatchToolClick(Point where);
// A palette entry chosen: 200-209 the object type, 260-266 and 272-276 the pick level,
// 280-283 the copy mode; any other id becomes the active tool, the old tool's icon
// released in the Tools palette unless both share a group. -1 changes nothing.
void SelectTool(std::int16_t id);
