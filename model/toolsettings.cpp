#include "model/toolsettings.h"


std::int16_t gDeformMode = 0;
std::int16_t gDisturbWave = 0;
std::int16_t gDeformKind = 0;
std::uint8_t gQueryMode = 0;
std::uint8_t gEditInstancesSimultaneously = 0;
std::int16_t gMoveMeshKind = 0;
std::uint8_t gMeshMovePush = 0;
std::int32_t gQueryObject = -1;
std::int32_t gQueryEntityIndex = -1;
std::uint8_t gTriangulateAllFaces = 0;
std::uint8_t gTriangulateStrictPlanarity = 0;
std::uint8_t gTriangulationMethod = 0;
