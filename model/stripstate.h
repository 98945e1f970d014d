// A window's strip states (the window record's slots behind its strip of icons) set
// from its plane and snap settings: data the project reader sets up too, so it sits
// in the model; the palettes show and change them.
#pragma once

#include <cstdint>

constexpr std::int16_t kStripSlots = 8;

void InitWindowStripState(std::int16_t window);
