// The Place tool: a source shape (a line or an unjoined surface, such as a profile)
// taken out of its own plane and stood across a path at picked positions, or copies
// of it laid out along the path, snapped and mitred at its vertices, turned by a
// transformation macro and optionally joined into a controlled mesh.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// A place on a path: the segment and the point on it.
struct PathPosition {
  std::int32_t segment;
  ModelPoint point;
};

// Copies placed so far in the running operation (the macro turns the k-th copy k times).
extern std::int32_t gPlaceCounter;
// The multi-placement method of the running operation: 0 Even Increment, 1 Divide
// Distance, 2 Use Increment, 3 Use # Of Placements, 4 On Point Bisectors, 5 On Midpoints.
extern std::int16_t gPlaceMethod;

void DoPlaceTool(std::int16_t window, std::int32_t h, std::int32_t v);

// 1 when no segment of the object has a mate.
std::int16_t IsUnmatedObject(std::int16_t window, std::int32_t object);
// The shape's points put into its own local frame (chosen by the alignment); 0 when
// that frame cannot be found.
std::int16_t PrepareSourceShape(std::int16_t window, std::int32_t object);
// The prepared copy stood across the path at the position (the point nearest the
// click on the segment, or the given point); 0 when no frame could be found there.
std::int16_t PlaceCopyAt(std::int16_t window, std::int32_t copy, std::int32_t path, std::int32_t segment, Point click,
                         const ModelPoint* given);
// The point the distance further along the path (direction 1 forward, else back)
// from the position: 1 with it, 0 when the walk passes the end of an open path or
// comes round to the starting segment of a closed one.
std::int16_t AdvanceAlongPath(std::int16_t window, std::int32_t path, std::int32_t segment, std::int16_t direction,
                              double distance, const ModelPoint* from, PathPosition* out);
// The distance along the path's first outline from its start to the position.
double PathArcPosition(std::int16_t window, std::int32_t path, const PathPosition* position);
// The length of the path's first outline (the closing segment included on a ring).
double PathLength(std::int16_t window, std::int32_t path);
