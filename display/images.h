// Display-buffer images and rendering memory, in their least form until the
// display modes land: invalidations and clearings are recorded so that tests can
// see them.
#pragma once

#include <cstdint>
#include <vector>

void InvalidateDisplayImages(std::int16_t window, std::int16_t flag);
std::vector<std::int16_t>& RecordedDisplayInvalidations();

// Frees the window's cached rendering images.
void ClearRenderingMemory(std::int16_t window, std::int16_t flag1, std::int16_t flag2);
std::vector<std::int16_t>& RecordedRenderingClears();
