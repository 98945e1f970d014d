// Intersection and cutting of the faces of two operand work copies: points
// the two solids share are paired, the points where one solid's vertices and
// edges touch or pierce the other are put into the edges of both, the common
// pieces of every pair of non-parallel faces become cut lines, and each face
// is cut along the chains its cut lines form, its rings then rebuilt into
// outline records.
//
// Cut records hold a point and the segment of each copy that starts there (-1
// none). Cut lines join two records: type 0 inside both faces, 1 inside the
// first copy's face and on the second's boundary, 2 the other way round.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "solids/worktables.h"

constexpr std::int32_t kCutInsideBoth = 0;
constexpr std::int32_t kCutOnSecondBoundary = 1;
constexpr std::int32_t kCutOnFirstBoundary = 2;

// The steps, in the order the engine runs them: 1 done, 0 failed (memory).
std::int16_t MatchCoincidentPoints(ObjectWorkCopy* copy, ObjectWorkCopy* other);
std::int16_t PlacePointsOnFaces(ObjectWorkCopy* copy, ObjectWorkCopy* other);
std::int16_t CutEdgesThroughFaces(ObjectWorkCopy* copy, ObjectWorkCopy* other);
std::int16_t CollectCutLines(ObjectWorkCopy* first, ObjectWorkCopy* second);
// which: 1 the first copy, 2 the second.
std::int16_t CutFacesAlongLines(ObjectWorkCopy* copy, std::int16_t which);

// Whether the other copy's point lies on the face (by its contact).
std::int16_t PointTouchesFace(const ObjectWorkCopy* copy, std::int32_t face, const ObjectWorkCopy* other,
                              std::int32_t point);
// The first segment of the face whose projection passes within 1e-7 of the point's, or -1.
std::int32_t PointOnFaceBoundary(const ModelPoint* point, const ObjectWorkCopy* copy, std::int32_t face,
                                 std::int16_t axis);
// 1 inside, 0 outside, -1 without memory.
std::int16_t PointInWorkFace(const ModelPoint* point, const ObjectWorkCopy* copy, std::int32_t face,
                             std::int16_t axis);

// Puts a new point into segment s (and its mate): the point's index, or -1.
std::int32_t InsertPointInEdge(const ModelPoint* point, ObjectWorkCopy* copy, std::int32_t s);
std::int32_t SplitSegmentAfter(ObjectWorkCopy* copy, std::int32_t point, std::int32_t s);
std::int32_t AppendSegmentAfter(ObjectWorkCopy* copy, std::int32_t point, std::int32_t s);
std::int32_t AppendLooseSegment(ObjectWorkCopy* copy, std::int32_t point, std::int32_t mark, std::int32_t outline);

// Cut records and lines.
std::int16_t AddCutRecord(const ModelPoint* point, std::int32_t firstSegment, std::int32_t secondSegment);
// Sorts the records from first on along the axis of their largest extent.
void SortCutRecords(std::int32_t first);
std::int16_t BuildCutLines(ObjectWorkCopy* first, std::int32_t firstFace, ObjectWorkCopy* second,
                           std::int32_t secondFace, std::int32_t firstRecord);
// 2 the midpoint of the two records lies on the face's boundary, 1 inside it, 0 outside.
std::int16_t ClassifyCutMidpoint(const ObjectWorkCopy* copy, std::int32_t face, std::int32_t r, std::int32_t s);
std::int16_t AddCutLine(std::int32_t r, std::int32_t s, std::int32_t type, std::int32_t firstFace,
                        std::int32_t secondFace, std::int16_t check);
std::int16_t CutLineExists(std::int32_t r, std::int32_t s, std::int32_t type, std::int16_t check);
std::int16_t CutPointsMatch(std::int32_t r, std::int32_t s, std::int16_t which, std::int16_t check);
std::int16_t CutPointEqual(std::int32_t record, const ModelPoint* point);
void ReverseCutLine(std::int32_t line);

// Face cutting along a chain of lines ordered first..last.
std::int16_t SplitFaceAlongChain(ObjectWorkCopy* copy, std::int16_t which, std::int32_t face, std::int32_t first,
                                 std::int32_t last);
std::int16_t AddChainLoop(ObjectWorkCopy* copy, std::int16_t which, std::int32_t face, std::int32_t first,
                          std::int32_t last);
std::int16_t AddChainLoopAtBoundaryPoint(ObjectWorkCopy* copy, std::int16_t which, std::int32_t face,
                                         std::int32_t first, std::int32_t last, std::int32_t boundarySegment);
std::int16_t RebuildOutlinesOfFace(ObjectWorkCopy* copy, std::int32_t face);
std::int16_t RelinkRemainingCutLines(ObjectWorkCopy* copy, std::int32_t face, std::int16_t which,
                                     std::int32_t skipped, std::int32_t last);
