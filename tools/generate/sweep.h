// The Sweep Along Path tool (214): each picked source carried along a picked path
// (Axial, Two Source, Two Path or Boundary Sweep), one new object per source, made
// from temporary copies that never outlive the operation; with Show Preview the
// Sweep Preview dialog adjusts each source first.
#pragma once

#include <cstdint>

// The click in global coordinates. The last object made, or -1 when none was.
std::int32_t SweepAlongPath(std::int16_t window, std::int32_t h, std::int32_t v);
// Frames the path copy again from its first vertices (open P0, P1, P2; closed the
// last, P0, P1; a single segment in its outline's plane) and converts it into the
// frame; 1, or 0 when the frame was refused.
std::int16_t ReframeSweepPath(std::int16_t window, std::int32_t pathCopy, std::int16_t closed,
                              std::int16_t* savedPlane);
// Set by the placements when the user stopped them (the sweep then goes on).
extern std::uint8_t gSweepAborted;
