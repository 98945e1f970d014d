// Making a one-sided surface two-sided, in its least form until the controlled
// curves and controlled meshes land: a reversed copy of every face is appended and
// the mates are paired.
#pragma once

#include <cstdint>

struct ObjectRecord;

// 0 done; -1 when an outline is open (nothing added); -2 on memory failure.
std::int16_t AddReversedFaces(ObjectRecord* object);
