// The beep: a tone at the layer's frequency (150) for a number of units of the
// layer's beep length (25 milliseconds), through the host: sounded on a desktop,
// counted by the headless host. Each call is also counted here, with its length.
#pragma once

#include <cstdint>

// Beeps at the layer's frequency for units of 25 milliseconds.
void SysBeep(std::int16_t units);

extern std::int32_t gBeepCount;
// The length of the last beep, in units of 25 milliseconds.
extern std::int16_t gLastBeepUnits;
