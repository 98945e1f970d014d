// What the model and the engines ask of the views when they have made or changed an
// object or a pick list: the new object drawn in every view of its project, a changed
// one's old and new areas invalidated, the pick list drawn. The views (and the tools
// palette) install the routines at start-up; until then (tests of the model and the
// engines alone) nothing is drawn.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct PickList;
struct RedrawBuffer;

// DrawNewObjectInViews (views/objectdraw.h).
extern void (*gDrawNewObjectHook)(std::int16_t slot, std::int32_t object);
// RedrawObjectInViews (views/objectdraw.h).
extern void (*gRedrawObjectHook)(std::int16_t slot, std::int32_t object, std::int16_t level);
// SaveReferencePlanesNested and RestoreReferencePlanesNested (views/planes.h), around
// work that may put a temporary plane in the window.
extern void (*gSaveReferencePlanesNestedHook)(std::int16_t slot);
extern void (*gRestoreReferencePlanesNestedHook)(std::int16_t slot);
// DrawPickList (views/objectdraw.h).
extern void (*gDrawPickListHook)(std::int16_t slot, PickList* list, std::int16_t color, std::int16_t thisWindowOnly);
// InvalidateLightInViews and InvalidateLightsInViews (display/lights.h).
extern void (*gInvalidateLightInViewsHook)(std::int16_t window, const void* light, std::int16_t index);
extern void (*gInvalidateLightsInViewsHook)(std::int16_t window);
// WorldToWindowPoint (views/viewstate.h).
extern void (*gWorldToWindowPointHook)(std::int16_t slot, const ModelPoint* world, Point* out);
// InvalidateViewRect (views/redraw.h).
extern std::int16_t (*gInvalidateViewRectHook)(RedrawBuffer* buffer, const Rect* rect);
// DrawObjectInViews (views/feedback.h).
extern void (*gDrawObjectInViewsHook)(std::int16_t slot, std::int32_t object, std::int16_t color,
                                      std::int16_t penMode, std::int16_t oneWindow);
// SelectToolsPaletteTool (ui/toolpalettes.h): the pick list's clearing shows the copy
// mode it falls back to.
extern void (*gSelectToolsPaletteToolHook)(std::int16_t palette, std::int16_t toolId);
// InvalidateObjectArea (views/objectdraw.h).
extern void (*gInvalidateObjectAreaHook)(std::int16_t slot, std::int32_t object);
// InvalidateProjectWindows (views/objectdraw.h).
extern void (*gInvalidateProjectWindowsHook)(std::int16_t slot, std::int16_t recompute, std::int16_t colorMode,
                                             std::int16_t kind);
// InvalidateDisplayImages (display/replay.h).
extern void (*gInvalidateDisplayImagesHook)(std::int16_t window, std::int16_t invalidateAreas);
// ClearWindowRenderScene (render/scenecache.h).
extern void (*gClearWindowRenderSceneHook)(std::int16_t slot);
// FreeShadowPolygons (display/modes.h): the shadows were cast with the objects.
extern void (*gFreeShadowPolygonsHook)();
// RedrawObjectForUndo (views/objectdraw.h): the views' part of an object restored by
// undo or redo (the model puts it back on a live layer and marks it changed).
extern void (*gRedrawObjectForUndoHook)(std::int16_t slot, std::int32_t object, std::int16_t draw);
// SetTempPlaneThroughPoints and RestoreReferencePlanes (views/planes.h): the window's
// arbitrary plane, its axis lines and view matrices are the views'.
extern void (*gSetTempPlaneThroughPointsHook)(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                                              const ModelPoint* thirdPoint, std::int16_t* previousCode);
extern void (*gRestoreReferencePlanesHook)(std::int16_t slot, std::int16_t code);
// ReleaseShadowCacheWindow (display/shadows.h): a closing window drops a shadow table computed for it,
// and the sun its slot kept.
extern void (*gReleaseShadowCacheWindowHook)(std::int16_t window);

// The object an interactive tool is changing (the drawers skip it), -1 none: the text
// builder sets it while the editor runs on a new text.
extern std::int32_t gObjectBeingEdited;
