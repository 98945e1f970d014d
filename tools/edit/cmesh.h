// The option globals of controlled curves and meshes that an object's control
// parameters are stored from and loaded into, in their least form until the
// curve and mesh tools land.
#pragma once

#include <cstdint>

// Depth smoothing (curve) options.
extern std::int16_t gDepthSampleCount;
extern std::uint8_t gDepthSmoothingType;
extern std::uint8_t gDepthDegree;
extern double gDepthSmoothInterval;
extern std::uint8_t gDepthOptionsAdjusted;  // the curve options were changed

// Controlled-mesh options. The packed byte holds the first four and the
// builder-rows flag; the combined byte rows x 100 + per segment x 10 + depth method.
extern std::uint8_t gCMeshTwoSided;
extern std::uint8_t gCMeshTriangulate;
extern std::uint8_t gCMeshRoundedEnds;
extern std::uint8_t gCMeshObjectType;
extern std::uint8_t gCMeshInterpolatedRows;
extern std::uint8_t gCMeshPerSegment;
extern std::uint8_t gCMeshDepthMethod;
extern std::int16_t gMeshDepthSegments;
extern std::int16_t gMeshLengthSegments;
extern std::uint8_t gCMeshLengthMethod;        // stored from
extern std::uint8_t gCMeshLengthMethodOption;  // loaded into
extern double gCMeshDepthInterval;
extern double gCMeshLengthValue;
extern double gCMeshRoundRatio;
extern std::uint8_t gMeshOptionsAdjusted;  // the mesh options were changed

struct ObjectRecord;
// A controlled mesh's B-spline description in one direction (0 u, 1 v); the knots
// (count + order doubles) are the caller's to free. In this form no mesh is
// described: 0x1000001C, an unsupported curve.
std::int32_t GetControlledObjectSpline(const ObjectRecord* object, std::int16_t direction, std::int16_t* closed,
                                       std::int32_t* count, std::int32_t* order, double** knots, double* rangeStart,
                                       double* rangeEnd);
// The homogeneous control grid (x w, y w, z w, w; v rows of u points); nonzero in this form.
std::int16_t BuildCMeshControlGrid(const ObjectRecord* object, std::int16_t closedU, std::int32_t countU,
                                   std::int32_t orderU, std::int16_t closedV, std::int32_t countV, std::int32_t orderV,
                                   double** grid);
