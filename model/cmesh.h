// The settings of controlled curves (C-curves) and controlled meshes (C-meshes): how
// new ones are made and, through the Query tool, how one is rebuilt. Per-context
// arrays are indexed 0 the length and 1 the depth control lines of a C-mesh, 2 a
// C-curve. Curve types: 0 None (mesh smoothing), 1 NURBS, 2 B-Spline, 3 Bezier,
// 4 Broken Bezier, 5 Continuous Bezier, 6 Cubic, 7 Quadratic, 8-10 Shallow, Normal
// and Deep Tangent.
#pragma once

#include <cstdint>

extern std::uint8_t gCurveType[3];
extern std::uint8_t gCurveAdjustToNewParameters[3];
extern std::int16_t gCurveDegree[3];
extern std::int16_t gCurvePointCount[3];
extern double gCurveSmoothInterval[3];  // unit-dependent
extern std::uint8_t gCurveInterface;    // 0 Edit, 1 Construct Directly
extern std::uint8_t gCurveHideControls;
extern std::uint8_t gCurveSnapToControls;
extern std::uint8_t gCurvePlain;
extern std::uint8_t gCMeshInterface;  // 0 Edit, 1 Construct Directly
extern std::uint8_t gMeshHideControls;
extern std::uint8_t gCMeshSnapToControls;
extern std::uint8_t gCMeshAdjustToNewParameters;
extern std::uint8_t gCMeshPlain;
extern std::uint8_t gCMeshLengthMethod;  // 0 At Intervals, 1 # Of Segments, 2 At Control Points
extern std::uint8_t gCMeshDepthMethod;   // 0 At Intervals, 1 # Of Segments, 2 At Control Lines
extern std::uint8_t gCMeshPerSegment;
extern double gCMeshLengthInterval;  // unit-dependent
extern double gCMeshDepthInterval;   // unit-dependent
extern std::int16_t gCMeshLengthSegments;
extern std::int16_t gCMeshDepthSegments;
extern std::uint8_t gCMeshLengthOfNet;  // 0 Same Points, 1 Use Existing, 2 New Points, 3 Partially New
extern std::uint8_t gCMeshDepthOfNet;   // 0 Use Control Line Intervals, 1 Use Mesh Intervals
extern std::uint8_t gCMeshObjectType;   // 0 Open Ends, 1 Closed Ends, 2 All Closed, 3 Ring
extern std::uint8_t gCMeshRoundEnds;    // 0 none, 1 front, 2 front and back, 3 back
extern std::uint8_t gCMeshTwoSided;
extern std::uint8_t gCMeshTriangulate;
extern std::uint8_t gCMeshAdjustDirection;
extern double gCMeshRoundRatio;  // a fraction, shown as a percentage

// The smoothing of a queried C-mesh: record 0 the depth, 1 to gMeshSmoothingLast one
// per length segment.
struct MeshSmoothing {
  std::uint8_t type;
  std::uint8_t changed;
  std::int16_t degree;
  std::int16_t pointCount;
  double interval;
};
constexpr std::int16_t kMostMeshSmoothings = 256;
extern MeshSmoothing gMeshSmoothings[kMostMeshSmoothings + 1];
extern std::int16_t gMeshSmoothingLast;
extern std::int16_t gMeshSmoothingShown;

// Every setting above back to its value at load.
void ResetCurveMeshSettings();

// What the query and the object's control parameters keep beside the settings.
extern std::uint8_t gCMeshInterpolatedRows;

// Other names of the settings (see model/README.md).
extern std::int16_t& gDepthSampleCount;
extern std::uint8_t& gDepthSmoothingType;
extern std::int16_t& gDepthDegree;
extern double& gDepthSmoothInterval;
extern std::uint8_t& gCMeshRoundedEnds;
extern std::int16_t& gMeshDepthSegments;
extern std::int16_t& gMeshLengthSegments;
extern std::uint8_t& gCMeshLengthMethodOption;
extern double& gCMeshLengthValue;

