// The stitch rounding engine: replaces the sharp edge loop of a stitch by a band
// of rounded faces. Side lines at the rounding distance from the stitch are found
// inside the faces on either side (solids/offsetlines.h) or by a section parallel
// to a planar stitch; the faces are cut along them and the strips between them and
// the stitch removed (solids/seamcut.h); a controlled mesh through the three lines
// is generated and merged into the object.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "solids/seamcut.h"

struct ObjectRecord;

// Marks in the mate words of an object's segments while a stitch is rounded.
constexpr std::int32_t kStitchEdgeToRound = -3;
constexpr std::int32_t kStitchEdgeWalked = -2;
constexpr std::int32_t kStitchCutLineEdge = -5;

// The settings of the running pass.
extern double gStitchWorkDistance;
extern std::int16_t gStitchWorkPoints;

// mode 0: one stitch from the start point, its edges marked kStitchEdgeToRound;
// mode 1: one pass per seam chain of the trim/split/stitch tool (start ignored).
// The object index on success or after a reported failure that left the object as
// it was; -1 after a failure and -3 after an abort, the object then restored from
// the backup taken at the start.
std::int32_t RoundStitchSeam(std::int16_t window, std::int32_t object, std::int16_t reverseSecond, std::int16_t mode,
                             const ModelPoint* start);
// Appends the source's topology to the destination, points within 1e-7 shared;
// mates and links kept (offset). 0, or -1 for a source without faces or after a
// memory report.
std::int16_t AppendSharedTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source);

// Each point of the line linked to an edge of the object it lies on (within 1e-5);
// 1 when at least two points found one.
std::int16_t MatchLineToObjectEdges(const ObjectRecord* object, RoundingLine* line);
// The side line of a planar stitch whose side leaves its plane: the loop of the
// side object's section by the stitch's plane moved by offset along the normal that
// lies nearest the stitch, linked to the object's edges. 1, or 0 when no loop was
// found or matched.
std::int16_t MeshEndBySection(const ObjectRecord* object, const ObjectRecord* sideObject,
                              const std::vector<ModelPoint>& stitch, const ModelPoint& normal, double offset,
                              RoundingLine* line);
// The side line where the other side's surface, moved by the rounding distance
// towards sidePoint (offsetSide's face at seamPoint decides the way), meets the
// cut side: the loop of their intersection lying on the object, linked to its
// edges. 1, 0 after R.28 or R.29, -3 aborted. The objects made on the way are gone.
std::int16_t MeshEndByParallelObject(std::int16_t window, std::int32_t object, std::int32_t offsetSide,
                                     std::int32_t cutSide, const ModelPoint& seamPoint, const ModelPoint& sidePoint,
                                     RoundingLine* line);
