#include "tools/edit/place.h"

void DoPlaceTool(std::int16_t, std::int32_t, std::int32_t) {}
