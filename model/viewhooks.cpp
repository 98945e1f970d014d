#include "model/viewhooks.h"

void (*gDrawNewObjectHook)(std::int16_t slot, std::int32_t object) = nullptr;
void (*gRedrawObjectHook)(std::int16_t slot, std::int32_t object, std::int16_t level) = nullptr;
void (*gWorldToWindowPointHook)(std::int16_t slot, const ModelPoint* world, Point* out) = nullptr;
std::int16_t (*gInvalidateViewRectHook)(RedrawBuffer* buffer, const Rect* rect) = nullptr;
std::int32_t gObjectBeingEdited = -1;
