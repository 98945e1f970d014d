// Planes of outlines and faces, flatness, orientation and volume. Normals are
// built as (previous - corner) x (next - corner), so an outline running
// counter-clockwise seen from +z has the normal (0, 0, -1).
#pragma once

#include <cstdint>

#include "model/points.h"

struct ObjectRecord;

// a x + b y + c z = d, (a, b, c) a unit normal when it could be normalised.
struct Plane {
  double a;
  double b;
  double c;
  double d;
};

// Coordinate-plane codes.
constexpr std::int16_t kPlaneXY = 1;
constexpr std::int16_t kPlaneYZ = 2;
constexpr std::int16_t kPlaneZX = 3;

void NormalizeVector(double v[3]);
void Midpoint3D(const ModelPoint* p, const ModelPoint* q, ModelPoint* out);
// 1 when A, M and B lie on one line (the unit vectors M->A and M->B are parallel).
std::int16_t PointsCollinear(const ModelPoint* a, const ModelPoint* m, const ModelPoint* b);
std::int16_t PlaneOfThreePoints(const ModelPoint* p0, const ModelPoint* p1, const ModelPoint* p2, Plane* out);
std::int16_t ComparePlanes(const Plane* a, const Plane* b);
std::int16_t NormalsParallel(const double a[3], const double b[3]);
std::int16_t DominantAxis(const double normal[3]);
std::int16_t IntersectLineWithPlane(const Plane* plane, const ModelPoint* p, const ModelPoint* q, ModelPoint* out,
                                    double distance);
std::int16_t ActivePlaneIndex(std::int16_t window);
bool PointsWithinPixels(const ModelPoint* p, const ModelPoint* q, std::int16_t window, double n);

void OutlinePlane(const ObjectRecord* object, std::int32_t outline, Plane* out);
std::int16_t OutlinePlaneChecked(const ObjectRecord* object, std::int32_t outline, Plane* out);
std::int16_t OpenOutlinePlane(const ObjectRecord* object, std::int32_t outline, Plane* out);
std::int16_t StraightOutlinePlane(const ObjectRecord* object, std::int32_t outline, Plane* out);

std::int16_t FaceWithinPlaneWide(const ObjectRecord* object, std::int32_t face, const Plane* plane);
std::int16_t FaceWithinPlaneNarrow(const ObjectRecord* object, std::int32_t face, const Plane* plane);
std::int16_t FaceWithinPlaneTolerance(const ObjectRecord* object, std::int32_t face, const Plane* plane,
                                      double tolerance);
std::int16_t OutlineWithinPlaneNarrow(const ObjectRecord* object, std::int32_t outline, const Plane* plane);
std::int16_t OutlineWithinPlaneTolerance(const ObjectRecord* object, std::int32_t outline, const Plane* plane,
                                         double tolerance);
std::int16_t FaceCornersAlignWithPlane(const ObjectRecord* object, std::int32_t face, const double normal[3],
                                       double minimumCosine);
std::int16_t NextDistinctCorner(const ObjectRecord* object, std::int32_t segment, std::int32_t* out);

std::int16_t OrientationInCoordinatePlane(std::int16_t code, const ModelPoint* p, const ModelPoint* q,
                                          const ModelPoint* r);
std::int16_t OutlineOrientationInCoordinatePlane(std::int16_t window, std::int16_t code, const ObjectRecord* object,
                                                 std::int32_t outline);
std::int16_t OutlineOrientationInActivePlane(std::int16_t window, const ObjectRecord* object, std::int32_t outline);
std::int16_t RayHitsSegment2D(const ModelPoint* a, const ModelPoint* b, const ModelPoint* c, const ModelPoint* d);

std::int32_t CountOutlineSegments(const ObjectRecord* object, std::int32_t outline, std::int32_t* out);
std::int32_t CountFaceSegments(const ObjectRecord* object, std::int32_t face, std::int32_t* outlineCount);
double TetrahedronVolume(const ModelPoint* p, const ModelPoint* o, const ModelPoint* q, const ModelPoint* r);
double ObjectVolume(const ObjectRecord* object, std::int16_t* aborted);
