// The shape input options, in their least form until the input and placement option
// dialogs land: plain globals with their defaults. The segment counts are the tool
// dispatcher's (gPolygonSides, gCurveSegments, shell/tooldispatch.h).
#pragma once

#include <cstdint>

extern std::int16_t gPolygonInputMode;      // 0 "Center & Radius", 1 "X,Y Dimensions", 2 "Diameter"
extern std::int16_t gPolygonConstructMode;  // 0 "Construct Through Point", 1 "Construct Through Segment"
extern double gStreamDistance;              // "Distance For Streamed Line"
extern double gSmoothInterval;              // "Smooth Interval"
extern std::uint8_t gSmoothEnds;            // "Smooth Ends"
