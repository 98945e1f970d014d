// Appending an outline made of a run of an object's points, which generation and
// editing tools both build faces with; a plain function over the topology.
#pragma once

#include <cstdint>

struct ObjectRecord;

// One outline of the face with n segments starting at the n points after
// pointBefore: chained outlines get previous and next index -/+ 1 (the caller
// closes the face's ring), else the outline is a ring of itself. Room is reserved.
// -1 after a memory report.
std::int32_t AppendOutlineOfPoints(ObjectRecord* object, std::int32_t face, std::int16_t chained, std::int32_t n,
                                   std::int32_t pointBefore, std::int16_t closed);
