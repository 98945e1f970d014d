// The state of the open shape being drawn: the line input keeps it, and the tool
// dispatcher reads it when another line tool is chosen in the middle of a shape. The
// point-pair list a drawn line arrives in is the pick lists' (model/picklist.h).
#pragma once

#include <cstdint>

#include "model/picklist.h"

// Set while the arc being drawn already has points, and the points of the smooth
// curve being drawn; the shape input keeps them.
extern std::uint8_t gArcInputStarted;
extern std::int16_t gSmoothCurvePoints;
