#include "model/generationsettings.h"

std::uint8_t gDerivativeSurfaceSource = 0;
std::uint8_t gRevolutionOpenSourceSurface = 0;
RevolutionOptions gRevolutionOptions = kDefaultRevolutionOptions;
HelixOptions gHelixOptions = kDefaultHelixOptions;
std::uint8_t& gRevolutionTriangulate = gHelixOptions.triangulate;
std::uint8_t gHelixScaleLock = 1;
SweepOptions gSweepOptions = kDefaultSweepOptions;
SpiralStairOptions gSpiralStairOptions = kDefaultSpiralStairOptions;
ScrewBoltOptions gScrewBoltOptions = kDefaultScrewBoltOptions;
ParallelOptions gParallelOptions = kDefaultParallelOptions;
std::uint8_t gMeshMoveRelativeTo = 0;
std::uint8_t gMeshMovePoints = 0;
std::uint8_t gMeshMoveRandom = 2;
double gMeshMoveRandomMin = -6;
double gMeshMoveRandomMax = 6;
std::int16_t gMeshMoveSides = 8;
std::uint8_t gMeshMoveInterface = 0;
std::uint8_t gMeshMoveAllFaces = 0;
