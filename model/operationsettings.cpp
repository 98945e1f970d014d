#include "model/operationsettings.h"

std::uint8_t gTextureMapToolFlags = kTextureToolEdit;
std::uint8_t gDefinitionObjectsStatus = 0;
std::int8_t gRevolutionType = 0;
std::uint8_t gSeparateMode = 0;
std::uint8_t gSectionType = 0;
std::uint8_t gContourSpacingMode = 0;
std::uint8_t gContourStartMode = 0;
std::uint8_t gOneObjectPerContour = 0;
std::uint8_t gContoursOnPlane = 0;
std::int16_t gContourIncrementCount = 10;
double gSectionLengths[5] = {kDefaultContourIncrement, 0, 0, 0, 0};
std::uint8_t gProjection2DType = 0;
double gCustomViewAngles[3] = {0, 0, 0};
SphericalSolidOptions gSphericalOptions = kDefaultSphericalSolidOptions;
