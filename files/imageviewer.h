// The image viewer, in its least form until the images land: asking for a file is
// recorded and no viewer opens.
#pragma once

#include <cstdint>

// With no file given it asks for one; 0 when dialog 6501 is to be run by the caller.
std::int16_t NewImageViewer(std::int16_t folder, const unsigned char* name);
