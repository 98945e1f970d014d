#include "views/grids.h"

void DrawPlaneGrid(std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
