// Reference-plane grids: each plane's grid extents drawn as lines or dots, major lines
// at whole multiples of the grid spacing and minor ones between them; the active
// plane's grid limited to what the window shows and rounded to whole steps. The
// reference-plane tool (318) is tools/views/planetools.h.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ReferencePlane;

// One family of parallel grid lines in plane coordinates: the first line from start
// to end moved by firstOffset, then count lines each step further; the line whose
// counter reaches subdivisions is major.
struct GridLineFamily {
  ModelPoint start;
  ModelPoint end;
  ModelPoint firstOffset;
  ModelPoint step;
  std::int32_t subdivisions;
  std::int32_t counter;
  std::int32_t count;
};

// Lines longer than this many are drawn as two.
constexpr double kMostGridLines = 8191;

// The grid of plane 0-3 in the current port, style 1 lines or 2 dots; clip 0 projects
// the lines without clipping them to the view.
void DrawPlaneGrid(std::int16_t slot, std::int16_t plane, std::int16_t style, std::int16_t clip);
// Narrows the active plane's working grid extents to the visible part and rounds them
// outward to whole steps (the whole drawing area in a standard view).
void ComputeVisibleGridExtent(std::int16_t slot);
// A window's grid divisions as a whole count, as the grid dialog takes them (1 .. 32767):
// a damaged set-up's value is held to 0 .. 32767, and one that is no number gives 0.
std::int32_t WholeGridDivisions(double divisions);
// The family of lines along lineAxis stepped along stepAxis (0 x, 1 y) over the plane's
// working grid extents; false when the window's spacing on stepAxis is not finite and
// positive or its subdivisions round below 1 or above 32767 (no grid is drawn then).
bool SetUpGridLines(std::int16_t slot, const ReferencePlane* plane, std::int16_t lineAxis, std::int16_t stepAxis,
                    GridLineFamily* family);
