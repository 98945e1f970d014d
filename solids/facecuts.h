// Cutting a face along a line drawn on it: the line spliced into the face's
// outlines as new segment chains, the resulting loops regrouped into faces with
// their holes, loose chains turned into faces, hole outlines, and the walls
// between the two copies of a doubled line. One object at a time; nothing is
// journalled or drawn here. The insert tools, rounding and topology deletion
// share it; the face under a line's ends is found by the Insert Segment tool.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// Snap kinds of an end of an open input line.
constexpr std::int32_t kSnapNone = 0;
constexpr std::int32_t kSnapPoint = 1;
constexpr std::int32_t kSnapSegment = 2;
constexpr std::int32_t kSnapOpenFirst = -1;
constexpr std::int32_t kSnapOpenLast = -2;

// A point in the coordinate plane of the axis code.
struct InsertUv {
  double u, v;
};
InsertUv InsertPlanePoint(std::int16_t axis, const ModelPoint& point);

// The line into a face whose outline is an open line. 1, or 0 when memory ran short.
std::int16_t SpliceLineIntoOpenOutline(std::int16_t window, std::int32_t object, std::int32_t segments[2],
                                       std::int32_t kinds[2], const ModelPoint* line, std::int32_t last);
// The line into a closed outline as two chains running against each other: a
// closed line makes two loose rings, an open one cuts the ring in two at its
// ends (an end inside an edge splits the edge and its mate first). The order
// flag is 1 when the ends were exchanged along one edge. 1, or 0 on memory failure.
std::int16_t SpliceCutLine(std::int16_t window, std::int32_t object, std::int32_t segments[2],
                           std::int32_t kinds[2], const ModelPoint* line, std::int32_t last, std::int16_t closed,
                           std::int16_t* order);
// As SpliceCutLine with a point set of its own for each chain (Insert Face);
// the first and last segment of each chain come back. 0 for a line this cannot
// double, or on memory failure.
std::int16_t SpliceDoubleCutLine(std::int16_t window, std::int32_t object, std::int32_t segments[2],
                                 std::int32_t kinds[2], const ModelPoint* line, std::int32_t last,
                                 std::int16_t closed, std::int16_t* order, std::int32_t firstSegments[2],
                                 std::int32_t lastSegments[2]);
// A new outline of the face through the line's points, running against the face's outer outline.
std::int16_t AddHoleOutline(std::int16_t window, std::int32_t object, std::int32_t face, const ModelPoint* line,
                            std::int32_t last, std::int16_t axis);
// Segment chains no face's outline reaches become faces of their own; face: the last one made.
std::int16_t MakeFacesOfLooseLoops(ObjectRecord* object, std::int32_t* face);
// The face's outlines derived again from its segment rings (open lines) and
// split by SplitFaceByLoops; the object is compacted. newFace: the last face made.
std::int16_t RegroupFaceLoops(std::int16_t window, std::int32_t object, std::int32_t* face, std::int32_t* newFace,
                              std::int16_t axis, std::int16_t closedLine);
// Loops without an outline get one; each outer loop becomes a face holding
// the holes it directly encloses. share: new faces share the face's
// attribute ring, else get a copy of its attributes.
std::int16_t SplitFaceByLoops(std::int16_t window, std::int32_t object, std::int32_t* face, std::int32_t* lastFace,
                              std::int16_t axis, std::int16_t share);
// The walls between the two chains of a doubled line.
std::int16_t ConnectRunsWithQuads(ObjectRecord* object, std::int16_t closed, const std::int32_t firstSegments[2],
                                  const std::int32_t lastSegments[2]);
// 1 when outline b runs through outline a's points (1e-7) the other way round.
std::int16_t OutlinesCoincideReversed(const ObjectRecord* object, std::int32_t a, std::int32_t b);

namespace facecuts {
// The segments of an outline's ring from its first, in order.
std::vector<std::int32_t> CutRing(const ObjectRecord& o, std::int32_t first);
}  // namespace facecuts
