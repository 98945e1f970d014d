// The spiral stair of the Revolution tool: treads, risers, a sloping underside
// and inner and outer walls winding about the picked axis from the base point
// found from the click, climbing towards the axis's positive end.
#pragma once

#include <cstdint>

// The values one stair is built from.
struct SpiralStairSizes {
  std::int32_t steps;     // m
  std::int32_t segments;  // s per step
  double riser;
  double stepAngle;
};

// The stair's sizes from the Spiral Stair Options: 1, or 0 when it would make no stair
// (a riser not above 0, no step or no segment per step).
std::int16_t SpiralStairSizesFromOptions(SpiralStairSizes* sizes);
// axis 0-2 of the world (plane -1) or of plane 0-3, or 6 for the picked segment; h, v
// the click (global); base (three doubles) receives the base point when given.
std::int32_t BuildSpiralStair(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                              std::int32_t clickV, double* base);
