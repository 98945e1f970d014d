// What the engines ask of the views when they have made or changed an object: the
// new object drawn in every view of its project, or a changed one's old and new
// areas invalidated. The views install the routines at start-up; until then
// (tests of the engines alone) nothing is drawn.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct RedrawBuffer;

// DrawNewObjectInViews (views/objectdraw.h).
extern void (*gDrawNewObjectHook)(std::int16_t slot, std::int32_t object);
// RedrawObjectInViews (views/objectdraw.h).
extern void (*gRedrawObjectHook)(std::int16_t slot, std::int32_t object, std::int16_t level);
// WorldToWindowPoint (views/viewstate.h).
extern void (*gWorldToWindowPointHook)(std::int16_t slot, const ModelPoint* world, Point* out);
// InvalidateViewRect (views/redraw.h).
extern std::int16_t (*gInvalidateViewRectHook)(RedrawBuffer* buffer, const Rect* rect);

// The object an interactive tool is changing (the drawers skip it), -1 none: the text
// builder sets it while the editor runs on a new text.
extern std::int32_t gObjectBeingEdited;
