// Display-buffer images, in their least form until the display modes land:
// invalidation is recorded so that tests can see it.
#pragma once

#include <cstdint>
#include <vector>

void InvalidateDisplayImages(std::int16_t window, std::int16_t flag);
std::vector<std::int16_t>& RecordedDisplayInvalidations();
