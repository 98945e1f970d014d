// The Query tool, in its least form until the object query lands: the call is
// recorded (shell/leastcalls.h) and no dialog is shown.
#pragma once

#include <cstdint>

void DoQueryTool(std::int16_t window, std::int32_t h, std::int32_t v);
