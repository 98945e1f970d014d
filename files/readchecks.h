// The checks and version fix-ups the project reader calls, in their least form
// until opening and importing projects land: the attribute words of files
// before version 51 are dropped (the objects keep no colour of their own), no
// lights are made from the views' suns, and a window's plane, constraint and
// snap codes are brought into range; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

struct WindowRecord;

// The objects from firstObject on, after a read of a file of this version: 0 or an error.
std::int16_t ConvertOldObjectAttributes(std::int16_t slot, std::int16_t version, std::int32_t firstObject);
// Files before version 51: lights from the suns of the views from firstView on; 0 or -41.
std::int16_t CreateLightsFromViewSuns(WindowRecord* window, std::int16_t firstView);
// After each window set-up record: an active plane code outside 0-7 becomes 0 with
// its display flag, a constraint outside 0-4 and an object snap outside 0-8 become 0.
void ValidateWindowViewSettings(WindowRecord* window);
