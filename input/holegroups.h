// The outlines of a hole or opening: the group of inner outlines joined over shared
// edges that a hole pick takes in, collected into a list of outline numbers.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct ShortList;

// The outlines of the hole or opening whose edge the segment (or its mate) lies on,
// appended to the empty list: 1, 0 when the segment lies on no such group, -1 when the
// list cannot grow.
std::int16_t CollectHoleOutlineGroup(std::int16_t window, ShortList* outlines, std::int32_t object,
                                     std::int32_t segment);
// The start outline and every outline connected to it over shared edges: 1, 0 when the
// list cannot grow, 2 (nothing listed) when an outline of the group is numbered past
// what the 16-bit list holds.
std::int16_t CollectConnectedOutlines(ShortList* outlines, const ObjectRecord* object, std::int32_t start);
