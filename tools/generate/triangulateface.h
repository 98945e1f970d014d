// Triangulating one face of an object in place, in its least form until the
// triangulation core lands: the face is left whole.
#pragma once

#include <cstdint>

struct ObjectRecord;

// 1 when the face was triangulated (its triangles appended as new faces), else 0.
std::int16_t TriangulateFace(std::int16_t window, ObjectRecord* object, std::int32_t face, std::int32_t segmentCount);
