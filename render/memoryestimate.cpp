#include "render/memoryestimate.h"

std::int16_t ConfirmRenderMemory(std::int16_t, std::int32_t, std::int32_t) { return 0; }
