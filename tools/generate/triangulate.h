// Triangulating an object's faces in place, in its least form until the
// triangulation core lands: the faces are left as they are.
#pragma once

#include <cstdint>

// 1 on success, 0 on failure. mask: one byte per face (1: triangulate), or null for all faces.
std::int16_t TriangulateObjectFaces(std::int16_t window, std::int32_t object, std::int16_t modeA,
                                    std::int16_t modeB, const std::uint8_t* mask);
