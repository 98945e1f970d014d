// The polygon Boolean: unites, intersects or subtracts two sets of closed
// planar contours held in the polygon tables (the first and second operand
// lists) into the result list. Contact points of the two operands are put
// into both rings as paired nodes, every edge is classified as outside,
// inside or on the other operand, and the edges whose side equals the key are
// walked into result rings, switching rings at crossing vertices.
//
// Also here: the point-in-polygon test on the 2D polygon buffer, which many
// other routines use, and the point comparison with a tolerance.
#pragma once

#include <cstdint>

// The messages of the Boolean operations.
constexpr std::int16_t kBooleanErrorList = 132;

// A vertex where contours meet: the edges leaving and arriving at its member
// nodes, sorted by angle.
struct JunctionEntry {
  std::int32_t node;
  std::int32_t operand;    // 1 first, 2 second; negated while paired
  std::int32_t direction;  // +1 the edge leaving the node, -1 the edge arriving
  double angle;            // VectorAngle of the edge seen from the junction
};

struct Junction {
  std::int32_t operand;  // 1 first operand, 2 second, 3 both after a merge
  std::int32_t lastEntry;
  std::int32_t capacity;
  JunctionEntry* entries;
};

constexpr std::int32_t kJunctionCount = 20;
constexpr std::int32_t kJunctionEntries = 20;

extern Junction gJunctions[kJunctionCount];
extern std::int32_t gJunctionLast;

// 1 done (the result in gContourLists[2]), 0 failed; the caller reports the
// failure. With saveFlag set the node table is copied to gSavedContourNodes.
std::int16_t PolygonBoolean(std::int32_t first, std::int32_t second, std::int32_t operation, std::int32_t key,
                            std::uint8_t saveFlag);
// 1 inside the rings of gPolygonVertices, 0 outside, -1 out of memory.
std::int16_t PointInPolygonBuffer(double u, double v);
// 1 when the points differ by less than tolerance in each coordinate.
std::int16_t PointsWithinTolerance(double u1, double v1, double w1, double u2, double v2, double w2,
                                   double tolerance);

// The steps, each 1 done or 0 failed unless stated.
std::int16_t FindJunctions(std::int32_t first, std::int32_t second);
std::int16_t CollectSelfJunctions(std::int32_t list, std::int32_t operand);
std::int16_t AddJunctionEntryPair(std::int32_t operand, std::int32_t junction, std::int32_t node);
std::int16_t SortJunctionEntries(std::int32_t junction);
std::int16_t MatchCoincidentVertices(std::int32_t first, std::int32_t second);
std::int16_t ContoursCoincide();
std::int16_t SplitEdgesAtVertices(std::int32_t list, std::int32_t other, std::int32_t operand);
std::int16_t SplitEdgesAtCrossings(std::int32_t first, std::int32_t second);
std::int16_t ResolveJunctions();
std::int16_t RebuildContourLoops();
std::int16_t ClassifyContourEdges(std::int32_t list, std::int32_t other, std::int32_t operation);
std::int16_t EdgePointOnPolygon(std::int32_t node, double u, double v);
std::int16_t PropagateEdgeSide(std::int32_t node);
std::int32_t InvertSide(std::int32_t side);
std::int16_t ResolveBoundaryRuns(std::int32_t first, std::int32_t second, std::int32_t operation, std::int32_t key);
// The first (-1) or last (+1) node of the boundary run through node; -1 when the run is the whole ring.
std::int32_t FindRunEnd(std::int32_t node, std::int32_t direction);
std::int16_t FindRunPartner(std::int32_t node, std::int32_t direction);
std::int16_t BuildResultContours(std::int32_t key);
// The result when both operands pass through one junction: the edges of the
// key's side joined at shared points by the turn rule.
std::int16_t StitchResultContours(std::int32_t first, std::int32_t key);
// The new node, or -1 when the table cannot grow.
std::int32_t InsertContourNode(std::int32_t point, std::int32_t node);
// The new point's index, or -1 when the table cannot grow.
std::int32_t AddContourPoint(double u, double v, double w);
// 1 inside, 0 outside, -1 out of memory.
std::int16_t PointInPolygonByRays(double u, double v);
std::int16_t PointBetweenCrossings(double u, double v, std::int32_t lastCrossing);
void FreeJunctionEntries();
