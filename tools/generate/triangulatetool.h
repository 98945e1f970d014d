// The Triangulate tool: the picked objects, outlines and faces triangulated in
// place by the triangulation engine (solids/triangulate.h), one undo step an object.
#pragma once

#include <cstdint>

// 0 when nothing was picked, else 1.
std::int16_t TriangulateTool(std::int16_t window, std::int32_t h, std::int32_t v);
