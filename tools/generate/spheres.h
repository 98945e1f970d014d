// Spherical solids (tool 374): tetrahedron, hexahedron, octahedron,
// dodecahedron, icosahedron, soccer ball, revolved and geodesic spheres. The
// solid is built at unit size about the origin, placed on the active reference
// plane with a rubber-band preview, refined to the chosen resolution and moved
// into place. Every face runs clockwise seen from outside.
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;
struct ReferencePlane;

// The whole tool operation; h, v the click (global).
void SphericalSolidTool(std::int16_t window, std::int32_t h, std::int32_t v);
// The unit solid of the type in a new object: its index; -2 when the object array or a
// reservation failed, -1 when building failed.
std::int32_t BuildUnitSpherical(std::int16_t window, std::int16_t type);
// 0 when placed, -999 when the user cancelled. plane receives a copy of the plane used.
std::int16_t PlaceSphericalSolid(std::int16_t window, std::int32_t object, std::int32_t h, std::int32_t v,
                                 double origin[3], double scale[3], double* rotation, std::int16_t placeMode,
                                 ReferencePlane* plane);
// Scale, turn about the plane's z axis, move to the origin, then into world (plane given).
void TransformSphericalPoints(ModelPoint* points, std::int32_t lastPoint, const ReferencePlane* plane,
                              const double origin[3], const double scale[3], double rotation);
// The geodesic levels whose edges are at most the edge size, for the first edge scaled.
std::int16_t LevelsForEdgeSize(const ObjectRecord* object, const double scale[3], double edgeSize);
// f half-meridian divisions, e meridians: 1, or 0 when a face could not be added.
std::int16_t BuildRevolvedSphere(ObjectRecord* object, std::int32_t f, std::int32_t e);
// The dual and truncated solids of an icosahedron object, which is deleted.
std::int32_t BuildDodecahedronFrom(std::int16_t window, std::int32_t icosahedron);
std::int32_t BuildSoccerBallFrom(std::int16_t window, std::int32_t icosahedron);
// Each triangle into four: 0, or -1 on failure.
std::int16_t SubdivideTriangles(ObjectRecord* object);
// The first point from first on within 1e-7 of (x, y, z) in every coordinate, -1 none.
std::int32_t FindPointAt(const ObjectRecord* object, double x, double y, double z, std::int32_t first);
void NormalizeObjectPoints(ObjectRecord* object);

// The placement of modes 1 and 2 for the first phase: the centre and the x, y
// factors from the first point and the cursor, both in plane coordinates.
void SphericalFirstPhase(std::int16_t placeMode, const ModelPoint& first, const ModelPoint& cursor, double origin[3],
                         double scale[3]);
