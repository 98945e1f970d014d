// A reversed copy of every face of an object, in its least form until Modeling
// tools: controlled curves and controlled meshes lands: the copies are appended
// after the last face, on the same points, and every mate is paired again.
#pragma once

#include <cstdint>

struct ObjectRecord;

// The number of faces added, negative when the object could not grow.
std::int32_t AddReversedFaces(ObjectRecord* object);
