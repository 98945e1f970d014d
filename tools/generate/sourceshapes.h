// Source shapes: the one-face objects every derivative object is built from,
// made from a drawn input line or from a picked segment, outline or face; for
// the enclosures a wall of the enclosure width laid around the line. Also the
// input-line checks they share: coincident and collinear points, the
// self-intersection test, orientation in the active reference plane, and the
// offset of a point run to one side.
//
// Planar questions are answered in the active reference plane: plane 0 in
// (x, y), 1 in (y, z), 2 in (z, x), 3 in the arbitrary plane's own (x, y).
// "Clockwise" is clockwise with the first coordinate to the right and the
// second up; every closed shape is stored clockwise.
#pragma once

#include <cstdint>

#include "model/outlinepoints.h"
#include "model/points.h"
#include "tools/options/generationdialogs.h"

struct ObjectRecord;
struct PointPairList;

// Source kinds of BuildSourceShape.
constexpr std::int16_t kSourceSegment = 0;
constexpr std::int16_t kSourceOutline = 1;
constexpr std::int16_t kSourceFace = 2;
constexpr std::int16_t kSourceFirstFace = 3;

// Origin codes of generated objects.
constexpr std::int16_t kOriginGenerated = 1;
constexpr std::int16_t kOriginEnclosureWall = 205;

// The new object's index; -1 after an input-line error (message shown, object
// deleted); -2 when memory ran out (reported). A closed line that runs
// counter-clockwise is reversed in place behind its first point.
std::int32_t BuildShapeFromInputLine(std::int16_t window, PointPairList* line, const std::int32_t* closed,
                                     std::int16_t journal);
// The same for a 2D enclosure wall around the line; -1 without a message for fewer than two points.
std::int32_t BuildEnclosureShapeFromInputLine(std::int16_t window, PointPairList* line, const std::int32_t* closed,
                                              std::int16_t journal);
// A source shape from a picked entity, drawn in every view. -1 when the entity
// gives none (perpendicular to the active plane, or an input-line error with
// its message), -2 when memory ran out. The sign is 1, or the outline's
// orientation in the active plane.
std::int32_t BuildSourceShape(std::int16_t window, std::int32_t object, std::int16_t sourceKind,
                              std::int32_t entity, std::int16_t code, std::int16_t* sign, std::int16_t clean);

// Removes coincident, then collinear points from the object's point run from
// first to its last point; the count that remains goes to count. 1 when at
// least two points remain.
std::int16_t CleanInputLine(std::int16_t window, std::int32_t object, std::int32_t first, std::int16_t closed,
                            std::int32_t* count);
// 0 when two non-adjacent segments of the run intersect in the plane, else 1.
std::int16_t InputLineSelfIntersects(std::int16_t window, std::int32_t object, std::int32_t first,
                                     std::int16_t closed, std::int16_t plane);
// 1 clockwise (or degenerate), -1 counter-clockwise, of the closed list.
std::int16_t PolygonOrientationInPlane(std::int16_t window, std::int16_t plane, const ModelPoint* points,
                                       std::int32_t count);
// Reverses the list in place; keepFirst leaves the first point where it is.
void ReversePointRun(ModelPoint* points, std::int32_t count, std::int16_t keepFirst);
// Moves the run first..last to the left by the distance (for an open
// forward-and-back run, as the justification says from its middle on): 1, or
// 0 when two consecutive offset lines are parallel.
std::int16_t OffsetPointRun(std::int16_t window, std::int32_t object, std::int32_t first, std::int32_t last,
                            double distance, std::int16_t closed, std::int16_t justification);
