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

// The window's display-buffer image files; in this form there are none, so a
// replay always fails (the calls are recorded, shell/leastcalls.h).
void DeleteDisplayBufferFiles(std::int16_t slot, std::int16_t first, std::int16_t count);
void StoreDisplayImages(std::int16_t slot, std::int16_t slot2);
// 0 when the window was drawn from its image.
std::int16_t ReplayDisplayBuffer(std::int16_t slot, std::int16_t slot2);
