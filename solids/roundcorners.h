// Corners of rounded edges: after the faces are rebuilt, each vertex of the shape
// where fillets end is closed by the builder of its kind (the rows of neighbouring
// fillets joined, a fillet's profile taken into a plain side face), then the points
// that now coincide are merged and the mates paired again.
#pragma once

#include <cstdint>
#include <vector>

struct RoundingBuild;

// One edge round a vertex, in order round it.
struct CornerEdgeRecord {
  std::int32_t marked;
  std::int32_t segment;
  double sweep;
};

// Kinds: 0 nothing marked, 1 and 3 every edge marked (convex; equal or unequal
// sweeps), 2 every edge marked and some face concave, 4 every edge marked with
// bevel, 5 some of four or more edges marked, 6 one of three, 7 two of three,
// 8 two opposite edges of four.
std::int16_t ClassifyRoundedCorner(const RoundingBuild& build, std::int32_t vertex,
                                   const std::vector<CornerEdgeRecord>& records);
// The edges round a vertex of the shape, from the lowest-numbered segment starting at
// it (first): 0 when the walk does not close.
std::int16_t CollectCornerEdges(const RoundingBuild& build, std::int32_t first, std::vector<CornerEdgeRecord>* records);
// Closes every corner; 1, or 0 when a vertex of the shape has no segment starting at
// it. flagged receives the points marked for vertex rounding.
std::int16_t BuildRoundedCorners(RoundingBuild& build, std::vector<std::int32_t>* flagged);
