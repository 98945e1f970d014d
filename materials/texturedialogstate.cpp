#include "materials/texturedialogstate.h"

std::int32_t gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType;
std::int16_t gPreviewType = kPreviewWireframe;
std::int16_t gPreviewAxis = 2;
double gMappingFrameBox[6] = {};
double gMappingWorldBox[6] = {};
std::vector<Plane> gPreviewFacePlanes;
