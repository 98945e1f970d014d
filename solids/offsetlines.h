// Offset lines of a stitch inside its faces: the points at the rounding distance
// from the stitch on one side, found vertex by vertex. Where both stitch edges at a
// vertex bound one face the point is the meeting of the two edges moved sideways
// into the face (a nearly straight vertex takes the perpendicular through it);
// where the side's faces meet in an edge between them the point lies on that edge.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"
#include "solids/seamcut.h"

struct ObjectRecord;

// One stitch vertex of one side.
struct StitchLoopItem {
  std::int32_t point;               // the vertex
  std::int32_t segment;             // the stitch segment leaving (or, on the far side, arriving at) it
  std::vector<std::int32_t> fan;    // the side's segments starting at the vertex
  std::uint8_t turned;              // other edges meet at the vertex on this side
  std::uint8_t straight;            // nearly collinear with its neighbours
  ModelPoint offset;
};

// The unit normal of an outline by Newell's rule: the outline runs anticlockwise round it.
ModelPoint OutlineNormal(const ObjectRecord* object, std::int32_t outline);
// The offset point of vertex v between its neighbours p and n, the face to the left
// of p->v->n seen along the normal; 0 when the two moved edges are parallel.
std::int16_t ComputeOffsetPoint(const ModelPoint& p, const ModelPoint& v, const ModelPoint& n, const ModelPoint& normal,
                                double distance, ModelPoint* out, std::uint8_t* straight);
// Whether a point in a face's plane lies inside the face (all its outlines): 1
// inside, 0 outside, -1 on an edge (within 1e-6).
std::int16_t PointInObjectFace(const ObjectRecord* object, std::int32_t face, const ModelPoint& point);
// The offset points of one side of a stitch; 0 when the distance does not fit the
// faces (a point beyond its edge or outside its face).
std::int16_t ComputeSideOffsets(const ObjectRecord* object, std::vector<StitchLoopItem>* rows, double distance,
                                bool farSide);

// The side line built face by face where the offset points do not stay in their
// faces: in the plane of a face the stitch's edges are moved sideways by the
// distance, the moved polyline is followed from where it enters the face to where
// it leaves it, and the construction continues in the face across that edge until
// it is back in the face it started in. points and segments: the side's stitch in
// the direction its faces run it (segment j from point j to j + 1, its face on
// the left). The line's points where it crosses an edge are linked to that edge.
// 1, or 0 when the moved edges are parallel, the line leaves across a free edge,
// or it does not come back (the distance does not fit the faces).
std::int16_t OffsetLineFaceByFace(const ObjectRecord* object, const std::vector<ModelPoint>& points,
                                  const std::vector<std::int32_t>& segments, double distance, RoundingLine* line);
