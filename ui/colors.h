// The application colour table, in its least form until the colour tables land:
// creating it is recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

// 0, or -1 when it cannot be made.
std::int16_t NewDefaultColorTable();
