// Triangulating one face of an object in place, for tools that work on objects
// outside the project (rounding's work copies).
#pragma once

#include <cstdint>

struct ObjectRecord;

// 1 when the face was triangulated, else 0 (the object unchanged).
std::int16_t TriangulateFace(std::int16_t window, ObjectRecord* object, std::int32_t face, std::int32_t segmentCount);
