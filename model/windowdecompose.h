// The faces of a window's objects divided into plain facets, in its least form until
// "Triangulation, openings, moving holes, plane sections, Section tool" lands: the
// objects stay as they are.
#pragma once

#include <cstdint>

// 0, or non-zero on failure.
std::int16_t DecomposeWindowObjects(std::int16_t window);
