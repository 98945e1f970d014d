// The state of the open shape being drawn, in its least form until shape input lands;
// the point-pair list a drawn line arrives in is the pick lists' (input/picklist.h).
#pragma once

#include <cstdint>

#include "input/picklist.h"

// Set while the arc being drawn already has points, and the points of the smooth
// curve being drawn; the shape input keeps them.
extern std::uint8_t gArcInputStarted;
extern std::int16_t gSmoothCurvePoints;
