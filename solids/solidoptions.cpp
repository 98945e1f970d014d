#include "solids/solidoptions.h"

std::uint8_t gNewObjectStatusOption = 1;
std::uint8_t gTrimSplitStitchMode = 0;
