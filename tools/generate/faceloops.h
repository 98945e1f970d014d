// Regrouping the segment loops of a face, in its least form until the insert tools,
// generation from drawn shapes and derivative surfaces land: the loops of segments
// left without an outline become holes of the face when they lie inside its outer
// outline, else faces of their own with the face's attributes.
#pragma once

#include <cstdint>

// The face's outer outline is the one its first outline names; axis picks the
// coordinate plane of the tests (1 xy, 2 yz, 3 zx). Nonzero on success.
std::int16_t SplitFaceByLoops(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t axis,
                              std::int16_t flag);
