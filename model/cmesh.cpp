/*
 * Holds the curve and mesh settings as plain globals, each starting at its default, and puts the
 * curve and mesh defaults back on request. The per-context arrays are the storage; several scalar
 * names are references into it or to other settings, so one setting can be read and written under
 * two names. ResetCurveMeshSettings writes the default numbers out a second time, so a default
 * changed in the definitions must be changed there too.
 */
#include "model/cmesh.h"

std::uint8_t gCurveType[3] = {7, 7, 7};
std::uint8_t gCurveAdjustToNewParameters[3] = {1, 1, 1};
std::int16_t gCurveDegree[3] = {2, 2, 2};
std::int16_t gCurvePointCount[3] = {25, 25, 40};
double gCurveSmoothInterval[3] = {12, 12, 12};
std::uint8_t gCurveInterface = 0;
std::uint8_t gCurveHideControls = 0;
std::uint8_t gCurveSnapToControls = 0;
std::uint8_t gCurvePlain = 0;
std::uint8_t gCMeshInterface = 0;
std::uint8_t gMeshHideControls = 0;
std::uint8_t gCMeshSnapToControls = 0;
std::uint8_t gCMeshAdjustToNewParameters = 0;
std::uint8_t gCMeshPlain = 0;
std::uint8_t gCMeshLengthMethod = 1;
std::uint8_t gCMeshDepthMethod = 1;
std::uint8_t gCMeshPerSegment = 0;
double gCMeshLengthInterval = 48;
double gCMeshDepthInterval = 48;
std::int16_t gCMeshLengthSegments = 10;
std::int16_t gCMeshDepthSegments = 10;
std::uint8_t gCMeshLengthOfNet = 1;
std::uint8_t gCMeshDepthOfNet = 0;
std::uint8_t gCMeshObjectType = 0;
std::uint8_t gCMeshRoundEnds = 0;
std::uint8_t gCMeshTwoSided = 0;
std::uint8_t gCMeshTriangulate = 0;
std::uint8_t gCMeshAdjustDirection = 1;
double gCMeshRoundRatio = 0.5;
// One record more than kMostMeshSmoothings because record 0 is the depth; length segments 1 to 256
// then index the array directly.
MeshSmoothing gMeshSmoothings[kMostMeshSmoothings + 1] = {};
std::int16_t gMeshSmoothingLast = 0;
std::int16_t gMeshSmoothingShown = 0;

std::uint8_t gCMeshInterpolatedRows = 0;

// References, not copies: a write to gDepthSampleCount changes gCurvePointCount[1], and a reset
// through the arrays shows here at once.
std::int16_t& gDepthSampleCount = gCurvePointCount[1];
std::uint8_t& gDepthSmoothingType = gCurveType[1];
std::int16_t& gDepthDegree = gCurveDegree[1];
double& gDepthSmoothInterval = gCurveSmoothInterval[1];
std::uint8_t& gCMeshRoundedEnds = gCMeshRoundEnds;
std::int16_t& gMeshDepthSegments = gCMeshDepthSegments;
std::int16_t& gMeshLengthSegments = gCMeshLengthSegments;
std::uint8_t& gCMeshLengthMethodOption = gCMeshLengthMethod;
double& gCMeshLengthValue = gCMeshLengthInterval;

void ResetCurveMeshSettings() {
  for (int i = 0; i < 3; ++i) {
    gCurveType[i] = 7;
    gCurveAdjustToNewParameters[i] = 1;
    gCurveDegree[i] = 2;
    gCurveSmoothInterval[i] = 12;
  }
  // Set outside the loop because the C-curve starts with 40 points, the other two contexts with
  // 25.
  gCurvePointCount[0] = gCurvePointCount[1] = 25;
  gCurvePointCount[2] = 40;
  gCurveInterface = gCurveHideControls = gCurveSnapToControls = gCurvePlain = 0;
  gCMeshInterface = gMeshHideControls = gCMeshSnapToControls = gCMeshAdjustToNewParameters = gCMeshPlain = 0;
  gCMeshLengthMethod = gCMeshDepthMethod = 1;
  gCMeshPerSegment = 0;
  gCMeshLengthInterval = gCMeshDepthInterval = 48;
  gCMeshLengthSegments = gCMeshDepthSegments = 10;
  gCMeshLengthOfNet = 1;
  gCMeshDepthOfNet = 0;
  gCMeshObjectType = gCMeshRoundEnds = gCMeshTwoSided = gCMeshTriangulate = 0;
  gCMeshAdjustDirection = 1;
  gCMeshRoundRatio = 0.5;
}
