// Screws and bolts of the Revolution tool: four helical thread rows (crest,
// flank, root, flank) clipped flat to the body, an optional pointed tip, a neck
// or a cap at the head end, and the head (screwheads.h) joined on, all built in
// the coordinates of the axis's plane and moved into the world at the end.
#pragma once

#include <cstdint>

// The values of one screw, from the Screw/Bolt Options.
struct ScrewSizes {
  std::int32_t pointsPerCycle;  // e
  std::int32_t cycles;          // d
  std::int32_t steps;           // n
  double pitch;                 // T
  double tipLength, neckLength, headLength;  // 0 when not in force
};

// 1, or 0 when the options make no screw (fewer than 3 points per cycle, a Distance
// or Body Length not above 0, or no whole cycle of thread).
std::int16_t ScrewSizesFromOptions(ScrewSizes* sizes);
std::int32_t BuildScrewBolt(std::int16_t window, std::int16_t axis, std::int16_t plane, std::int32_t clickH,
                            std::int32_t clickV, std::int16_t variant);
// Mode 1 the neck without a head, 0 a cap over the free loop beyond (side +1) or
// below (side -1) the limit point index. 1, or 0 on failure.
std::int16_t BuildScrewNeckOrCap(std::int16_t window, std::int32_t object, std::int16_t axis, std::int32_t e,
                                 double angleStep, double radius, double position, double length, std::int16_t mode,
                                 std::int32_t limit, std::int16_t side);
// One face over the free loops (an annulus for two); 1, or 0 with more than two.
std::int16_t BridgeBoundaryLoops(std::int16_t window, std::int32_t object, std::int16_t axis);
std::int16_t TaperScrewTip(std::int16_t window, std::int32_t object, std::int16_t axis, double rise, std::int32_t n,
                           std::int32_t e);
// Segments starting at a later point within the tolerance of an earlier one start
// at the earliest; from first on only the points from first are moved.
void WeldScrewPoints(struct ObjectRecord* object, double tolerance, std::int32_t first);
