// The beep, in its least form until the sound services land: each call is
// counted instead of sounded.
#pragma once

#include <cstdint>

// Beeps at the layer's frequency for units of 25 milliseconds.
void SysBeep(std::int16_t units);

extern std::int32_t gBeepCount;
// The length of the last beep, in units of 25 milliseconds.
extern std::int16_t gLastBeepUnits;
