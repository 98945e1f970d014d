// Face meshing: the faces of an object, its points already in the coordinates of a
// mesh frame, cut along the grid planes x, y and z = constant of that frame, the
// pieces rebuilt as faces (holes kept with the piece that holds them) and, when
// asked, split into triangles. Neighbouring faces gain the cut's edge vertices, so
// a closed object stays closed.
#pragma once

#include <cstdint>

#include "model/outlinemeasures.h"
#include "model/points.h"

struct ObjectRecord;
struct ProjectionRecord;

// Rings of a piece longer than these fail the cut (a single face, a whole object).
constexpr std::int32_t kFaceMeshRingLimit = 150;
constexpr std::int32_t kObjectMeshRingLimit = 50;
// Most grid lines on one axis.
constexpr std::int64_t kMostMeshLines = 32767;

// Cuts the face (whole 0) or every face (whole 1) of the object and answers 1, or 0
// on failure or abort (the object is then to be restored by the caller). The grid
// used is handed back per axis. Without skipParallel the z count of a single face is 0.
std::int16_t MeshObjectFaces(std::int16_t window, std::int32_t objectIndex, ObjectRecord* object,
                             std::int16_t closed, std::int16_t whole, std::int32_t face, double minimum[3],
                             double maximum[3], std::int32_t count[3], double step[3], std::int16_t skipParallel);
// Grid extents of the face's first outline or of the whole object, widened for the
// centring alignments (1 on a line, 2 between lines) on axes at least 1 long.
void MeshExtentsOfFace(const ObjectRecord* object, std::int32_t face, double minimum[3], double maximum[3],
                       std::int16_t alignment, const double step[3]);
void MeshExtentsOfObject(const ObjectRecord* object, double minimum[3], double maximum[3], std::int16_t alignment,
                         const double step[3]);
// The grid lines per axis for the extents and the alignment (Fit Increment changes the
// step); 0 when a step is not above 1e-9 or an axis would need more than 32767 lines.
std::int16_t MeshGridCounts(const double minimum[3], const double maximum[3], std::int16_t alignment,
                            const std::uint8_t enabled[3], double step[3], std::int32_t count[3]);
// The fast path of a single face that is a rectangle along x and y from the grid
// minimum, of at least 3 x 3 cells: the grid's points and quads at once, the sides'
// new points put into the neighbours' edges too. 1 done, 0 not a case for it, -1 out
// of memory.
std::int16_t MeshRectangleFace(ObjectRecord* object, std::int32_t face, const double minimum[3],
                               const double maximum[3], const double step[3]);
// Splits the segment (and its mate) at the point, which is the first point of the
// object lying there or else a new one: the new piece after it, or -1.
std::int32_t SplitSegmentAtGridPoint(ObjectRecord* object, std::int32_t segment, const ModelPoint* point);
// Segments over all outlines of the face.
std::int32_t FaceSegmentCount(const ObjectRecord* object, std::int32_t face);
// 1 when the segment's ends share x within 1e-7, 2 when they share y, else 0.
std::int16_t SegmentAxisAlignment(const ObjectRecord* object, std::int32_t segment);
// Minimum and maximum x, y, z over the face's first outline.
void FaceOutlineExtents(const ObjectRecord* object, std::int32_t face, double minimum[3], double maximum[3]);
