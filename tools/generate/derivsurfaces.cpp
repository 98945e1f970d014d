#include "tools/generate/derivsurfaces.h"

std::int32_t DeriveSurfaceObjects(std::int16_t) { return -1; }
