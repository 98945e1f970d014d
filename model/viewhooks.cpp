#include "model/viewhooks.h"

void (*gDrawNewObjectHook)(std::int16_t slot, std::int32_t object) = nullptr;
void (*gRedrawObjectHook)(std::int16_t slot, std::int32_t object, std::int16_t level) = nullptr;
void (*gDrawPickListHook)(std::int16_t slot, PickList* list, std::int16_t color, std::int16_t thisWindowOnly) = nullptr;
void (*gInvalidateLightInViewsHook)(std::int16_t window, const void* light, std::int16_t index) = nullptr;
void (*gInvalidateLightsInViewsHook)(std::int16_t window) = nullptr;
void (*gWorldToWindowPointHook)(std::int16_t slot, const ModelPoint* world, Point* out) = nullptr;
std::int16_t (*gInvalidateViewRectHook)(RedrawBuffer* buffer, const Rect* rect) = nullptr;
std::int32_t gObjectBeingEdited = -1;
