// The outward test of a closed object's faces, in its least form until the 3D
// Boolean engine lands: one test line through the mean of the points, its
// crossings with the faces sorted along x.
#pragma once

#include <cstdint>

struct ObjectRecord;

// +1 faces point outward, -1 inward, 0 undecided, -2 failure.
std::int16_t ObjectFacesOutward(const ObjectRecord* object);
