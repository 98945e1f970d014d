#include "model/viewhooks.h"

void (*gDrawNewObjectHook)(std::int16_t slot, std::int32_t object) = nullptr;
void (*gRedrawObjectHook)(std::int16_t slot, std::int32_t object, std::int16_t level) = nullptr;
void (*gSaveReferencePlanesNestedHook)(std::int16_t slot) = nullptr;
void (*gRestoreReferencePlanesNestedHook)(std::int16_t slot) = nullptr;
void (*gDrawPickListHook)(std::int16_t slot, PickList* list, std::int16_t color, std::int16_t thisWindowOnly) = nullptr;
void (*gInvalidateLightInViewsHook)(std::int16_t window, const void* light, std::int16_t index) = nullptr;
void (*gInvalidateLightsInViewsHook)(std::int16_t window) = nullptr;
void (*gWorldToWindowPointHook)(std::int16_t slot, const ModelPoint* world, Point* out) = nullptr;
std::int16_t (*gInvalidateViewRectHook)(RedrawBuffer* buffer, const Rect* rect) = nullptr;
void (*gDrawObjectInViewsHook)(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                               std::int16_t oneWindow) = nullptr;
void (*gSelectToolsPaletteToolHook)(std::int16_t palette, std::int16_t toolId) = nullptr;
void (*gInvalidateObjectAreaHook)(std::int16_t slot, std::int32_t object) = nullptr;
void (*gInvalidateProjectWindowsHook)(std::int16_t slot, std::int16_t recompute, std::int16_t colorMode,
                                      std::int16_t kind) = nullptr;
void (*gInvalidateDisplayImagesHook)(std::int16_t window, std::int16_t invalidateAreas) = nullptr;
void (*gClearWindowRenderSceneHook)(std::int16_t slot) = nullptr;
void (*gFreeShadowPolygonsHook)() = nullptr;
void (*gRedrawObjectForUndoHook)(std::int16_t slot, std::int32_t object, std::int16_t draw) = nullptr;
void (*gSetTempPlaneThroughPointsHook)(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                                       const ModelPoint* thirdPoint, std::int16_t* previousCode) = nullptr;
void (*gRestoreReferencePlanesHook)(std::int16_t slot, std::int16_t code) = nullptr;
void (*gReleaseShadowCacheWindowHook)(std::int16_t window) = nullptr;
std::int32_t gObjectBeingEdited = -1;
