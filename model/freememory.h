// The free-memory figure in a window's bottom strip, in its least form until
// the strip is drawn: redraws are counted.
#pragma once

#include <cstdint>

void DrawFreeMemoryIndicator(std::int16_t slot);
extern std::int32_t gFreeMemoryRedraws;
