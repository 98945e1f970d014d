// Busy cursor and abort polling, in their least form until the palettes land:
// spins are counted and UserAborted answers (and clears) gAbortRequested.
#pragma once

#include <cstdint>

extern std::uint8_t gAbortRequested;
extern std::int32_t gBusyCursorSpins;

void SpinBusyCursor(std::int16_t step);
// Chooses the busy cursor set by the preference.
void SelectBusyCursorSet();
std::int16_t UserAborted();
