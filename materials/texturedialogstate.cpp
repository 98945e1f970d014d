/*
 * Sets the starting values of the dialog's shared state: no object, object and mapping type shown,
 * a wireframe preview along Z.
 */
#include "materials/texturedialogstate.h"

ObjectRecord* gTextureDialogObject = nullptr;
std::int32_t gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType;
std::int16_t gPreviewType = kPreviewWireframe;
std::int16_t gPreviewAxis = 2;
std::int32_t gDecalRepeats[2] = {1, 1};
double gMappingFrameBox[6] = {};
double gMappingWorldBox[6] = {};
std::vector<Plane> gPreviewFacePlanes;
std::vector<LiPrimitive*> gTexturePreviewPrimitives;
