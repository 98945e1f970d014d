// The Parallel Objects tool (363): the picked objects, faces, outlines and segments
// offset, thickened or paralleled by the engine of solids/parallel.h.
#pragma once

#include <cstdint>

// h, v the click (global). 0, or -1 after O.4.
std::int16_t DoParallelObjectsTool(std::int16_t window, std::int32_t h, std::int32_t v);
