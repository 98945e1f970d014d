// The trim/split/stitch tool's seam rounding switch, in its least form until the
// option dialogs land: a plain global that dialog 5060 will own. The distance and
// point count of the seam rounding are the Round Stitch ones (solids/roundrecord.h).
#pragma once

#include <cstdint>

extern std::uint8_t gStitchRoundOption;  // 1: stitched results have their seam rounded
