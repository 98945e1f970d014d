/*
 * Defines the tool settings as plain globals with the values they hold at start. Two have a second
 * name in the header, a reference to the same variable, so writing gSectionMode changes
 * gSectionType.
 */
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
// Only the increment starts with a length, 24; the other four start at 0.
double gSectionLengths[5] = {kDefaultContourIncrement, 0, 0, 0, 0};
std::uint8_t gProjection2DType = 0;
double gCustomViewAngles[3] = {0, 0, 0};
SphericalSolidOptions gSphericalOptions = kDefaultSphericalSolidOptions;
std::uint8_t gShadowOption = 0;
std::uint8_t gColorToolOption = 0;
std::uint8_t gTransparencyOption = 0;
SmoothingOptions gSmoothingOption = kDefaultObjectSmoothing;
std::uint8_t gAttachEntireObject = 1;
std::uint8_t gTerrainModelType = 2;
std::uint8_t gLineEditOperation = 0;
std::uint8_t gObjectDirectionsMode = 1;
std::uint8_t gRoundingTypeOption = 1;
std::uint8_t gRoundingMethodOption = 1;
std::uint8_t gTrimSplitStitchMode = 0;
