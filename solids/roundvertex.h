// Vertex (corner point) rounding: every edge at the vertex is cut back by the
// radius, each face round it gets an arc between its two cut points, the arcs of
// neighbouring faces are joined by strips and a cap closes the middle; with bevel
// the vertex is cut off by one flat face. A vertex on a single outline is rounded
// in its own plane.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;
struct ReferencePlane;

// The work of rounding one vertex: the segments round it (each next the mate of the one
// before's previous), the cut points on its edges, each face's cutting segment (from
// cut i + 1 to cut i), and each face's arc (cut i + 1, the n - 1 inner points, cut i)
// with its inner ring at high density.
struct VertexWork {
  ModelPoint vertex{};
  double r = 0;
  std::int32_t n = 2;
  std::int16_t density = 2;
  bool uniform = true;  // every face's arc sweeps the same angle
  std::vector<std::int32_t> ring, cuts, cutting;
  std::vector<std::vector<std::int32_t>> arcs, rings;
};

// Rounds one vertex of the object with the values of the point's item in its
// rounding record (point: the index in the record's shape). With byPosition the
// vertex is the object's point within 1e-8 of position, else the point with that
// index. 1 on success, 0 with gRoundingError set (reported when report).
std::int16_t RoundVertex(std::int16_t window, ObjectRecord* object, std::int32_t objectIndex, std::int32_t point,
                         const ModelPoint* position, std::int16_t compact, std::int16_t density, std::int16_t report,
                         std::int16_t byPosition);
// 1 when the vertex is convex in every closed face round it (the turn there against the
// face's outer outline); count := 1 + the number of segments starting at it.
std::int16_t VertexIsConvex(const ObjectRecord* unrounded, std::int32_t point, std::int32_t* count);

// The steps of RoundVertex; each 1, or 0 with gRoundingError set. CutEdgesAtVertex cuts
// every edge at the radius (shrunk to the shortest edge with Adjust, R.10 otherwise) and
// takes the vertex out of its faces; CloseCutVertex (bevel) closes the cut with one face
// or a fan; BuildVertexArcs puts an arc of n intervals into every face (a domed ring at
// high density); BuildVertexStrips joins neighbouring arcs (quads, or two triangles each
// where the arcs' sweeps differ); BuildVertexCap closes the middle.
std::int16_t CutEdgesAtVertex(ObjectRecord* object, VertexWork* work);
std::int16_t CloseCutVertex(ObjectRecord* object, const VertexWork& work, std::int16_t compact);
std::int16_t BuildVertexArcs(ObjectRecord* object, VertexWork* work);
std::int16_t BuildVertexStrips(ObjectRecord* object, const VertexWork& work);
std::int16_t BuildVertexCap(ObjectRecord* object, const VertexWork& work);
// A triangle for every pair of neighbouring points round their centroid moved a fifth
// of the way towards position.
std::int16_t FanCapAroundCentre(ObjectRecord* object, const ModelPoint& position,
                                const std::vector<std::int32_t>& points);
// A face of three new points: the object's new last outline, -1 on failure.
std::int32_t AppendTriangleFace(std::int16_t window, ObjectRecord* object, const ModelPoint& p1, const ModelPoint& p2,
                                const ModelPoint& p3);
// 1 when four distances in the plane are at least length: the starts of the segment's
// next and the one after it; of the mate and its previous; of the segment and its
// previous; of the mate's next and the one after it.
std::int16_t EdgeLengthsAtLeast(std::int16_t window, const ReferencePlane* plane, const ObjectRecord* object,
                                std::int32_t segment, double length);
