// What the model and the engines ask of the views when they have made or changed an
// object or a pick list: the new object drawn in every view of its project, a changed
// one's old and new areas invalidated, the pick list drawn, the lights shown again, a
// temporary plane through points; and what the layers above keep for a window or its
// objects, dropped when those change or end. The start-up installs both (shell/
// modelinterfaces.h); a test program of the model and the engines alone installs them
// empty, and nothing is drawn.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

struct PickList;
struct RedrawBuffer;
struct WindowRecord;

struct ModelViewNotices {
  // DrawNewObjectInViews (views/objectdraw.h).
  void (*drawNewObject)(std::int16_t slot, std::int32_t object);
  // RedrawObjectInViews (views/objectdraw.h).
  void (*redrawObject)(std::int16_t slot, std::int32_t object, std::int16_t level);
  // RedrawObjectForUndo (views/objectdraw.h): the views' part of an object restored by
  // undo or redo (the model puts it back on a live layer and marks it changed).
  void (*redrawObjectForUndo)(std::int16_t slot, std::int32_t object, std::int16_t draw);
  // DrawObjectInViews (views/feedback.h).
  void (*drawObjectInViews)(std::int16_t slot, std::int32_t object, std::int16_t color, std::int16_t penMode,
                            std::int16_t oneWindow);
  // DrawPickList (views/objectdraw.h).
  void (*drawPickList)(std::int16_t slot, PickList* list, std::int16_t color, std::int16_t thisWindowOnly);
  // InvalidateObjectArea (views/objectdraw.h).
  void (*invalidateObjectArea)(std::int16_t slot, std::int32_t object);
  // InvalidateViewRect (views/redraw.h).
  std::int16_t (*invalidateViewRect)(RedrawBuffer* buffer, const Rect* rect);
  // InvalidateProjectWindows (views/objectdraw.h).
  void (*invalidateProjectWindows)(std::int16_t slot, std::int16_t recompute, std::int16_t colorMode,
                                   std::int16_t kind);
  // InvalidateDisplayImages (display/replay.h).
  void (*invalidateDisplayImages)(std::int16_t window, std::int16_t invalidateAreas);
  // InvalidateLightInViews and InvalidateLightsInViews (display/lights.h).
  void (*invalidateLightInViews)(std::int16_t window, const void* light, std::int16_t index);
  void (*invalidateLightsInViews)(std::int16_t window);
  // WorldToWindowPoint (views/viewstate.h).
  void (*worldToWindowPoint)(std::int16_t slot, const ModelPoint* world, Point* out);
  // BuildViewMatrices (views/viewstate.h): a window record's matrices after its units changed.
  void (*buildViewMatrices)(WindowRecord* window);
  // SaveReferencePlanesNested and RestoreReferencePlanesNested (views/planes.h), around
  // work that may put a temporary plane in the window.
  void (*saveReferencePlanesNested)(std::int16_t slot);
  void (*restoreReferencePlanesNested)(std::int16_t slot);
  // SetTempPlaneThroughPoints and RestoreReferencePlanes (views/planes.h): the window's
  // arbitrary plane, its axis lines and view matrices are the views'.
  void (*setTempPlaneThroughPoints)(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                                    const ModelPoint* thirdPoint, std::int16_t* previousCode);
  void (*restoreReferencePlanes)(std::int16_t slot, std::int16_t code);
};
extern UpwardInterface<ModelViewNotices> gModelViewNotices;

struct ModelCacheReleases {
  // ClearWindowRenderScene (render/scenecache.h).
  void (*clearWindowRenderScene)(std::int16_t slot);
  // FreeShadowPolygons (display/modes.h): the shadows were cast with the objects.
  void (*freeShadowPolygons)();
  // ReleaseShadowCacheWindow (display/shadows.h): a closing window drops a shadow table
  // computed for it, and the sun its slot kept.
  void (*releaseShadowCacheWindow)(std::int16_t window);
  // FreeUnderlay (files/underlay.h): unloads the window's underlay image and frees its record.
  void (*freeUnderlay)(std::int16_t slot);
};
extern UpwardInterface<ModelCacheReleases> gModelCacheReleases;

// The object an interactive tool is changing (the drawers skip it), -1 none: the text
// builder sets it while the editor runs on a new text.
extern std::int32_t gObjectBeingEdited;
