/*
 * Gives the curve and mesh options storage, all starting at zero, and answers both control-net
 * queries with failure without looking at the object or the options.
 */
#include "tools/edit/cmesh.h"

std::int16_t gDepthSampleCount = 0;
std::uint8_t gDepthSmoothingType = 0;
std::uint8_t gDepthDegree = 0;
double gDepthSmoothInterval = 0;
std::uint8_t gDepthOptionsAdjusted = 0;

std::uint8_t gCMeshTwoSided = 0;
std::uint8_t gCMeshTriangulate = 0;
std::uint8_t gCMeshRoundedEnds = 0;
std::uint8_t gCMeshObjectType = 0;
std::uint8_t gCMeshInterpolatedRows = 0;
std::uint8_t gCMeshPerSegment = 0;
std::uint8_t gCMeshDepthMethod = 0;
std::int16_t gMeshDepthSegments = 0;
std::int16_t gMeshLengthSegments = 0;
std::uint8_t gCMeshLengthMethod = 0;
std::uint8_t gCMeshLengthMethodOption = 0;
double gCMeshDepthInterval = 0;
double gCMeshLengthValue = 0;
double gCMeshRoundRatio = 0;
std::uint8_t gMeshOptionsAdjusted = 0;

std::int32_t GetControlledObjectSpline(const ObjectRecord*, std::int16_t, std::int16_t*, std::int32_t*, std::int32_t*,
                                       double** knots, double*, double*) {
  // Cleared even though the call fails, so a caller that frees its knots regardless frees null.
  // The other outputs are left as the caller had them.
  if (knots) *knots = nullptr;
  return 0x1000001C;
}

std::int16_t BuildCMeshControlGrid(const ObjectRecord*, std::int16_t, std::int32_t, std::int32_t, std::int16_t,
                                   std::int32_t, std::int32_t, double** grid) {
  // Nonzero means failure, and the null grid leaves nothing to free.
  if (grid) *grid = nullptr;
  return -1;
}
