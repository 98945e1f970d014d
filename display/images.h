// A window's display-buffer images as the rest of the program reaches them: the image
// files (display/imagefiles.h), their band transfer (display/bandcopier.h) and their
// reuse and replay (display/replay.h).
#pragma once

#include <cstdint>

#include "display/bandcopier.h"
#include "display/imagefiles.h"
#include "display/replay.h"

// Images are written while they are drawn: nothing is left to store afterwards.
void StoreDisplayImages(std::int16_t slot, std::int16_t slot2);
