// Fitting a rounding band along a stitch: the two side lines and the stitch line
// are made to run alike (same direction, corresponding start points and points),
// and the object's faces are cut along a side line with the strip of faces between
// it and the stitch removed, so that the band's borders meet free edges.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// A closed line of a stitch rounding: its points in loop order, each with the
// object's edge (segment) it lies on, -1 for a point inside a face.
struct RoundingLine {
  std::vector<ModelPoint> points;
  std::vector<std::int32_t> links;
};

// Vertices whose angle between their edges is below this are corners.
constexpr double kRoundingCornerAngle = 2.1;

// The Newell normal of a closed polyline (not unit): it runs anticlockwise round it.
ModelPoint RoundingLineNormal(const std::vector<ModelPoint>& points);
// The angle at q between q->p and q->r, in radians; pi for collinear points.
double SeamCutAngle(const ModelPoint& p, const ModelPoint& q, const ModelPoint& r);

// The side lines turned to the stitch's direction (seen along normal), started at
// corresponding points and, unless a side line is closed in one face, resampled
// so that all three have the same number of corresponding points. 1, or 0 when a
// line could not be resampled.
std::int16_t AlignRoundingLines(const ObjectRecord* object, RoundingLine* lineB, RoundingLine* stitch,
                                RoundingLine* lineA, const ModelPoint& normal, bool offPlaneB, bool offPlaneA,
                                bool closedB, bool closedA);
// The sharpest corner becomes the line's first point; moved: whether that changed it.
void ChooseCornerStart(RoundingLine* line, bool* moved);
// The true corner nearest to p (with cornersOnly, only sharp ones) becomes the first point.
void ChooseNearestStart(RoundingLine* line, const ModelPoint& p, bool cornersOnly);
// Every link replaced by its edge's mate (a line that was turned round).
void ReverseLineLinks(const ObjectRecord* object, RoundingLine* line);
// The line in reverse order, its first point kept.
void ReverseRoundingLine(RoundingLine* line);

// Cuts the object's faces along the line and removes the strip between it and the
// stitch (the faces holding the object's edges that run against the line). A line
// closed in one face instead moves each linked edge's start onto its point. The
// edges of the stitch carry negative mates and bound the strip. 1, or 0 when a run
// of the line found no face holding both its ends or the strip was not bounded.
std::int16_t CutFacesAlongLine(std::int16_t window, std::int32_t object, RoundingLine* line, bool closed);
// Inserts each linked point into its edge (and the edge's mate), points on one edge
// farthest first. 1, or 0 for a free edge or after a memory report.
std::int16_t SplitEdgesAtLinePoints(ObjectRecord* object, RoundingLine* line);
// p inserted into edge s and its mate: the new segment after s, 0 when p is an end
// of the edge, -1 for a free edge, a bad segment or a memory failure.
std::int32_t InsertPointIntoEdge(ObjectRecord* object, std::int32_t s, const ModelPoint& p);
// The face holding both ends of the run (vertices of its outlines) with the run's
// first step inside it, or -1.
std::int32_t FindFaceForRun(const ObjectRecord* object, const std::vector<ModelPoint>& run);
// Whether the middle of p1 and p2 lies inside the face of the outline, both points
// within 1 of its plane.
std::int16_t RunInsideFace(const ObjectRecord* object, std::int32_t outline, const ModelPoint& p1, const ModelPoint& p2);
// The line's points from first to last (walking on, wrapping round): 1, or 0 after
// the memory alert (9090, 5).
std::int16_t CopyLineRun(const RoundingLine& line, std::size_t first, std::size_t last, std::vector<ModelPoint>* run);
// The face's segment starting at a point within 1e-6 of p: 1, or 0 when none.
std::int16_t FindSegmentAtPoint(const ObjectRecord* object, std::int32_t face, const ModelPoint& p,
                                std::int32_t* segment);
// The run from the start of e0 to the start of e1 spliced into their face as two chains
// running against each other; the face's ring becomes two loops. 1, or 0.
std::int16_t InsertRunIntoFace(ObjectRecord* object, std::int32_t e0, std::int32_t e1,
                               const std::vector<ModelPoint>& run);
// Each outline of the face claims its loop, an outline whose loop another claimed goes,
// and the loops are regrouped into faces with their holes. 1, or 0.
std::int16_t SplitFaceAlongRun(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t axis);
// The run from one vertex of the face to another spliced in as two chains running
// against each other and the face split into its loops. The object index or -1.
std::int32_t CutFaceByRun(std::int16_t window, std::int32_t object, std::int32_t face,
                          const std::vector<ModelPoint>& run);
// Deletes the faces on the strip side of the line and every face reached from
// them over mated edges, however deep; mates of negative value (the stitch) stop
// the flood. Marks are kept apart from the faces' records. 1, or 0 (nothing deleted)
// when a step of the line has no edge of the object along it.
std::int16_t RemoveStripFaces(ObjectRecord* object, const RoundingLine& line);
