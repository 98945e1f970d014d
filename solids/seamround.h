// The stitch rounding engine: replaces the sharp edge loop of a stitch by a band
// of rounded faces. Side lines at the rounding distance from the stitch are found
// inside the faces on either side (solids/offsetlines.h) or by a section parallel
// to a planar stitch; the faces are cut along them and the strips between them and
// the stitch removed (solids/seamcut.h); a controlled mesh through the three lines is
// merged into the object.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"
#include "model/points.h"
#include "solids/offsetlines.h"
#include "solids/seamcut.h"
#include "toolbox/upward.h"

struct ObjectRecord;

// Marks in the mate words of an object's segments while a stitch is rounded.
constexpr std::int32_t kStitchEdgeToRound = -3;
constexpr std::int32_t kStitchEdgeWalked = -2;
constexpr std::int32_t kStitchCutLineEdge = -5;

// The settings of the running pass: Round Stitch's (mode 0) or the trim/split/stitch
// tool's seam rounding (mode 1).
extern double gStitchWorkDistance;
extern std::int16_t gStitchWorkPoints;

// mode 0: one stitch from the start point, its near side's edges marked
// kStitchEdgeToRound by the caller; mode 1: one pass per seam chain of the
// trim/split/stitch tool (start ignored), a chain that cannot be rounded left sharp.
// reverseSecond turns the second side's sign round when the stitch is not planar.
// The object index on success (mode 1 also when some seams failed, each reported);
// -1 after a failure of a Round Stitch (the object put back from the backup taken
// at the start, or deleted when that could not be done: the caller then brings it
// back through its undo step) or when the object could not be put back; -3 aborted.
std::int32_t RoundStitchSeam(std::int16_t window, std::int32_t object, std::int16_t reverseSecond, std::int16_t mode,
                             const ModelPoint* start);
// Appends the source's topology to the destination, points within 1e-7 shared;
// mates and links kept (offset). 0, or -1 for a source without faces or after a
// memory report.
std::int16_t AppendSharedTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source);

// The steps of a pass. StitchLineObject: the stitch as one closed line, walked from the
// first segment starting at the point whose mate word is mark (turned: the walk turned
// round a vertex); 1, or 0. StitchSideSigns: with s running A to B on one side and its
// twin on the other, the side of the stitch's plane (planar: every point within 1.1 of
// it) each side's face lies on, from the points across the faces at the edge's middle;
// 1, or 0. LoadStitchRows: one side's rows from the point (mark kStitchEdgeToRound the
// near side, -1 the far side), their segments' mates marked kStitchEdgeWalked, and
// whether the side leaves a planar stitch's plane; 1, or 0 after R.32.
std::int16_t StitchLineObject(const ObjectRecord* object, std::int32_t point, std::int32_t mark, std::uint8_t* turned,
                              std::int32_t* firstSegment, RoundingLine* stitch);
std::int16_t StitchSideSigns(std::int16_t window, const ObjectRecord* object, std::int32_t s, std::int16_t* signT,
                             std::int16_t* signS, std::int16_t reverse, const RoundingLine& stitch,
                             std::int16_t* planar);
std::int16_t LoadStitchRows(const ObjectRecord* object, std::int32_t point, std::int32_t mark, std::int16_t planar,
                            const Plane& plane, std::int16_t* offPlane, std::size_t capacity,
                            std::vector<StitchLoopItem>* rows);

// Each point of the line linked to an edge of the object it lies on (within 1e-5);
// 1 when at least two points found one.
std::int16_t MatchLineToObjectEdges(const ObjectRecord* object, RoundingLine* line);
// Of several loops the one whose centroid lies nearest the stitch's (a later one only
// when strictly nearer; when the first is nearest, the one holding the point nearest
// the stitch's first point) is kept. 1, or 0 when there is none.
std::int16_t KeepNearestLoop(std::vector<std::vector<ModelPoint>>* loops, const std::vector<ModelPoint>& stitch);
// The side line of a planar stitch whose side leaves its plane: the loop of the side
// object's section by the stitch's plane (normal a unit vector) moved by sign times
// the rounding distance, nearest the stitch, linked to the object's edges. 1, or -2
// after R.26.
std::int16_t MeshEndBySection(const ObjectRecord* object, const ObjectRecord* sideObject,
                              const std::vector<ModelPoint>& stitch, const ModelPoint& normal, std::int16_t sign,
                              RoundingLine* line);
// The side line where the other side's surface, moved by the rounding distance
// towards sidePoint (offsetSide's face at seamPoint decides the way), meets the
// cut side: the loop of their intersection lying on the object, linked to its
// edges. 1, 0 after R.28 or R.29, -3 aborted. The objects made on the way are gone.
std::int16_t MeshEndByParallelObject(std::int16_t window, std::int32_t object, std::int32_t offsetSide,
                                     std::int32_t cutSide, const ModelPoint& seamPoint, const ModelPoint& sidePoint,
                                     RoundingLine* line);
// The line run the other way round (its first point kept), each link now its edge's mate.
void ReverseLineObject(const ObjectRecord* object, RoundingLine* line);
// The controlled-mesh generator, which lives with the tools (InstallRoundingMeshGenerator,
// tools/edit/cmeshderive.h): the mesh object's three closed control rows resampled at
// their control points, the columns across them smoothed by Quick Quadratic at the
// interval and resampled into depthSegments. 1, or 0 after the failure was shown (the
// mesh object then deleted). Absent, no rounding mesh is built.
struct RoundingMeshGenerator {
  std::int16_t (*generate)(std::int16_t window, std::int32_t mesh, std::int32_t lastControl,
                           std::int32_t depthSegments, double interval);
};
extern UpwardInterface<RoundingMeshGenerator> gRoundingMeshGenerator;
// The rounding mesh through side line A, the stitch and side line B (lines with fewer
// points than the fullest given more) as a new object of the project: the three lines
// its control rows, across points from A over the stitch to B as the generator smooths
// them, its mates paired and its control data gone. The mesh's index; -1 when the lines
// cannot make a mesh; -2 after the failure was shown (memory, or the generator's).
std::int32_t BuildRoundingMesh(std::int16_t window, RoundingLine* lineA, RoundingLine* stitch, RoundingLine* lineB,
                               std::int32_t across);
