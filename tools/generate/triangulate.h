// Triangulating an object's faces in place or into a copy, and the point-in-ring test
// of the triangulation core, in their least form until the triangulation core lands:
// the faces are left as they are, and the test is the plain even-odd rule.
#pragma once

#include <cstdint>

#include "model/points.h"

struct SegmentRecord;

// 1 on success, 0 on failure. mask: one byte per face (1: triangulate), or null for all faces.
std::int16_t TriangulateObjectFaces(std::int16_t window, std::int32_t object, std::int16_t modeA,
                                    std::int16_t modeB, const std::uint8_t* mask);

struct ObjectRecord;
// Divides the object's faces (all, or those marked in the mask) into triangles in
// copy; 0 or -1. In this form the faces stay whole: the copy is left without faces.
std::int16_t TriangulateFaces(std::int16_t window, const ObjectRecord* object, std::int16_t optionBits,
                              const std::uint8_t* mask, ObjectRecord* copy);
// 1 when (x, y) lies inside the ring's projection on the XY plane by the even-odd rule.
std::int16_t PointInOutline2D(const SegmentRecord* segments, const ModelPoint* points, std::int32_t firstSegment,
                              double x, double y);
