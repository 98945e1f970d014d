// The Trim/Split/Stitch tool (tool 349): cuts one object with another object or
// with a line drawn in the active plane, keeping the picked side (Trim), both
// sides as objects (Split), or the picked side closed with the other object's
// piece across the cut (Trim & Stitch); derives the lines of intersection of two
// objects; and stitches two open objects along their free edges (solids/stitch.h).
// The objects are cut on work copies with the intersection steps of the 3D
// Boolean engine; the sides of the cut are told apart by spreading from the face
// under the pick point, inverting across cut edges. The tool, which picks the
// operands, is tools/solids/trimsplittool.h.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

// The index of the first cut line of each chain, and that line's start point.
extern std::vector<std::int32_t> gStitchSeamLines;
extern std::vector<ModelPoint> gStitchSeamPoints;
// Every chain's points in order, for rounding the seams of stitched results.
extern std::vector<std::vector<ModelPoint>> gStitchSeamPolylines;

// mode 0 to 5, 9 or 11 (11: the lines of intersection without undo steps of their
// own). An object index, -1 failed (reported), -3 aborted by the user.
std::int32_t TrimSplitWithObjects(std::int16_t window, std::int32_t first, std::int32_t second, std::int16_t mode,
                                  std::uint8_t withLine);
// mode 6 to 8: as 0 to 2 against the sheet extruded from the line.
std::int32_t TrimSplitWithLine(std::int16_t window, std::int32_t object, std::int32_t line, std::int16_t mode);
// Line objects along the chained cut lines: the last one made, or -1.
std::int32_t DeriveLineOfIntersection(std::int16_t window, std::int16_t colour, std::int16_t mode);
// Orders the cut lines into chains (chain numbers in their chain order) and lists
// each chain's first line in gStitchSeamLines.
void ChainCutLines();
