#include "tools/options/deformoptions.h"

std::uint8_t gDeformThroughCenter = 0;
std::uint8_t gBezierBendParallel = 0;
std::int16_t gDeformBasePlane = 0;
std::uint8_t gDeformAllAtOnce = 1;
std::uint8_t gDeformMeshObject = 0;
std::uint8_t gDeformTriangulate = 0;
double gDeformLowerLimit = 0;
double gDeformUpperLimit = 1;
double gDeformLowerBezier = 0.33;
double gDeformUpperBezier = 0.66;

std::uint8_t gDisturbAlongNormals = 0;
std::uint8_t gDisturbAxes[3] = {1, 1, 1};
double gDisturbMin[4] = {-6, -6, -6, -6};
double gDisturbMax[4] = {6, 6, 6, 6};
std::uint8_t gDisturbLock = 1;
std::uint8_t gWaveCircular = 0;
std::uint8_t gWaveCosine = 0;
std::uint8_t gWaveInverse = 0;
std::uint8_t gWaveThroughCentroid = 0;
double gWaveHeight = 48;
double gWaveWidth = 192;
