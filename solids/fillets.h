// Edge fillets: the circular cross-section of a marked edge between its two faces,
// the size check that the faces keep room once their edges are pulled back to the
// fillets' tangent lines (shrinking the values when the user allows it), and the
// rebuild of every face as a trimmed outline plus its half of each fillet strip.
// The two halves of a strip meet in a middle row that both faces share; corners
// are finished by roundcorners.h.
#pragma once

#include <cstdint>
#include <vector>

#include "model/points.h"

struct ObjectRecord;

// The cross-section of one marked edge seen from the face of one of its segments.
struct EdgeFillet {
  std::int16_t marked;
  double setBack;      // from the edge to the tangent line, along the face
  double radius;
  double sweep;        // angle of the arc
  double inward[3];    // in the face, perpendicular to the edge, into the face
  double towards[3];   // perpendicular to the face, towards the other face
  double direction[3]; // unit vector of the segment
};

// The work of one rebuild: per segment of the shape (numbered as the object's), its
// fillet and the point indices of its rows at its start and at its end.
struct RoundingBuild {
  ObjectRecord* shape = nullptr;
  ObjectRecord* object = nullptr;
  std::int16_t pointCount = 0;  // rows across a fillet (1 with bevel)
  std::int16_t half = 0;        // rows built from each face (0 with bevel)
  std::vector<EdgeFillet> fillets;
  std::vector<std::int32_t> rowsAtStart;  // (half + 1) per segment
  std::vector<std::int32_t> rowsAtEnd;
  std::vector<double> normals;            // unit normal per face of the shape (3 each)

  std::int32_t& AtStart(std::int32_t s, std::int32_t j) { return rowsAtStart[static_cast<std::size_t>(s) * (half + 1) + j]; }
  std::int32_t& AtEnd(std::int32_t s, std::int32_t j) { return rowsAtEnd[static_cast<std::size_t>(s) * (half + 1) + j]; }
  // Row k (0 on the segment's face, pointCount on the mate's) of the fillet of the
  // segment's edge, at the segment's start vertex.
  std::int32_t RowEnd(std::int32_t s, std::int32_t k);
};

// The outlines of a face in ring order (at most as many as the object has).
void RoundingFaceOutlines(const ObjectRecord* object, std::int32_t face, std::vector<std::int32_t>* outlines);
// Unit normal of the face's outer outline by Newell's sum; 0 when degenerate.
std::int16_t RoundingFaceNormal(const ObjectRecord* object, std::int32_t face, double n[3]);
// The point of the face across from the probe (a point on the segment, normally its
// middle): the first crossing, in outline order, of the perpendicular to the segment
// at the probe with an edge of the outline, on the face's side of the segment; a
// segment of a hole finds it on the face's other outlines. When no edge is met the
// probe moves towards the segment's start (to 0.99 of its distance, ten tries in all)
// and is handed back moved. 1, or 0 with gRoundingError 4 (R.4).
std::int16_t FindInwardFacePoint(std::int16_t window, const ObjectRecord* object, std::int32_t segment,
                                 std::int32_t outline, ModelPoint* probe, ModelPoint* result);
// The fillet of the segment's edge with the given value; 0, or the error's index in
// list 138 (4 no point across a face, 7 coplanar faces, 22 too wide an angle).
std::int16_t ComputeEdgeFillet(const ObjectRecord* shape, const double* normals, std::int32_t segment, double value,
                               std::int16_t useDistance, EdgeFillet* out);
// A radius or distance gives a circle tangent to both faces of the edge: the set-back of
// the tangent points from the edge and the circle's radius for the angle between the faces.
void FilletCrossSection(std::int16_t useDistance, double value, double angle, double* setBack, double* radius);

// Checks the marked edges of the object's shape face by face (edge -1 every face, else
// the faces of that segment and its mate); perEdge 1 writes shrunk values back item
// by item, 0 into item 0. 1 when the sizes fit, 0 after reporting an error.
std::int16_t CheckRoundingSizes(std::int16_t window, ObjectRecord* object, std::int16_t perEdge, std::int32_t edge);

// Every outline of the shape as a trimmed outline of the object with its faces' halves
// of the fillet strips; 1, or 0 with gRoundingError set.
std::int16_t BuildTrimmedOutlines(RoundingBuild& build);
// One flat face per marked edge (bevel): 1, or 0 with gRoundingError -1.
std::int16_t AddBevelFaces(RoundingBuild& build);
// Points no segment starts at go; points within 1e-6 of a lower-numbered one become it.
void RemoveUnusedAndCoincidentPoints(ObjectRecord* object);
// Triangulates every face not within 0.25 of its plane.
void TriangulateNonPlanarFaces(std::int16_t window, ObjectRecord* object);
