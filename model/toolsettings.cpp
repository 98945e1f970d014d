/*
 * Gives each tool option the value it has at load, before a dialog sets it; nothing here checks
 * what is stored later.
 */
#include "model/toolsettings.h"


std::int16_t gDeformMode = 0;
std::int16_t gDisturbWave = 0;
std::int16_t gDeformKind = 0;
std::uint8_t gQueryMode = 0;
std::uint8_t gEditInstancesSimultaneously = 0;
std::int16_t gMoveMeshKind = 0;
std::uint8_t gMeshMovePush = 0;
// Zero is a valid object index, so -1 marks that nothing is queried yet.
std::int32_t gQueryObject = -1;
std::int32_t gQueryEntityIndex = -1;
std::int16_t gPolygonSegments = 6;
std::int16_t gCircleSegments = 24;
std::int16_t gCircleInputMethod = 0;
std::int16_t gConstructThrough = 0;
double gStreamDistance = 24;
double gSmoothLineInterval = 24;
std::uint8_t gSmoothLineEnds = 1;
std::uint8_t gAllowIntersectingLines = 0;
std::uint8_t gTriangulateAllFaces = 0;
std::uint8_t gTriangulateStrictPlanarity = 0;
std::uint8_t gTriangulationMethod = 0;
std::uint8_t gSplitTypeOption = 0;
double gMeshDimensions[3] = {kDefaultMeshDimension, kDefaultMeshDimension, kDefaultMeshDimension};
std::uint8_t gMeshAxes[3] = {1, 1, 1};
std::uint8_t gMeshAlignment = 0;
std::uint8_t gMeshXYZLock = 1;
std::uint8_t gMeshTriangulate = 0;
std::uint8_t gMeshDirection = 0;
// Pi / 4 in radians, so the mesh direction starts at 45 degrees in altitude and in azimuth.
double gMeshAltitude = 0.7853981633974483;
double gMeshAzimuth = 0.7853981633974483;
std::int16_t gExtrusionDirection = 0;
std::uint8_t gOpenSourceSurfaceOption = 0;
std::uint8_t gOperandStatusOption = 1;
