/*
 * Gives the tool option globals their storage and starting values; they start at 0 except
 * gGhostDeleteMode, gParallelDouble and gGraphicHeightMode, which start at 1.
 */
#include "tools/options/toolstate.h"


std::int16_t gDeformMode = 0;
std::int16_t gTextureMapOption = 0;
std::int16_t gDisturbWave = 0;
std::int16_t gDeformKind = 0;
std::int16_t gGhostDeleteMode = 1;
std::int16_t gPrimitiveKind = 0;
std::uint8_t gQueryMode = 0;
std::uint8_t gEditInstancesSimultaneously = 0;
std::int16_t gMoveMeshKind = 0;
std::uint8_t gParallelDouble = 1;
std::uint8_t gPolygonFromFirstPoint = 0;
std::uint8_t gMeshMovePush = 0;
std::int16_t gDefinitionMode = 0;
std::int16_t gInstancePlacementMode = 0;
std::int16_t gPrimitiveInputMode = 0;

std::int16_t gGraphicHeightMode = 1;
double gKeyedHeight = 0;
