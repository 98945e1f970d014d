/*
 * Hands the model and the engines the routines they call in higher layers: drawing, cache release,
 * palette refresh, attribute copying and replay event passing. Each function fills one global
 * table through its Install call, and the entries are plain function names, so nothing is drawn or
 * released here. After that, code below reaches the views and palettes through the tables and
 * needs no include of their headers. The five functions use none of each other's results.
 */
#include "shell/modelinterfaces.h"

#include "display/lights.h"
#include "display/modes.h"
#include "display/replay.h"
#include "display/shadows.h"
#include "files/underlay.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "model/attributeservices.h"
#include "model/paletterefreshes.h"
#include "model/undo.h"
#include "model/viewhooks.h"
#include "render/scenecache.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"
#include "symbols/library/references.h"
#include "text/fonttable.h"
#include "ui/colorpalette.h"
#include "ui/layerlist.h"
#include "ui/objectslist.h"
#include "ui/toolpalettes.h"
#include "views/feedback.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewstate.h"

void InstallModelViewNotices() {
  // The entries are matched by member name, and C++ wants them in the order in which the structure
  // declares its members. A member left out is not rejected by the language: it takes its default
  // value, so a notice added to the structure needs its routine added here too.
  gModelViewNotices.Install({
      .drawNewObject = DrawNewObjectInViews,
      .redrawObject = RedrawObjectInViews,
      .redrawObjectForUndo = RedrawObjectForUndo,
      .drawObjectInViews = DrawObjectInViews,
      .drawPickList = DrawPickList,
      .invalidateObjectArea = InvalidateObjectArea,
      .invalidateViewRect = InvalidateViewRect,
      .invalidateProjectWindows = InvalidateProjectWindows,
      .invalidateDisplayImages = InvalidateDisplayImages,
      .invalidateLightInViews = InvalidateLightInViews,
      .invalidateLightsInViews = InvalidateLightsInViews,
      .worldToWindowPoint = WorldToWindowPoint,
      .buildViewMatrices = BuildViewMatrices,
      .saveReferencePlanesNested = SaveReferencePlanesNested,
      .restoreReferencePlanesNested = RestoreReferencePlanesNested,
      .setTempPlaneThroughPoints = SetTempPlaneThroughPoints,
      .restoreReferencePlanes = RestoreReferencePlanes,
  });
}

void InstallModelCacheReleases() {
  gModelCacheReleases.Install({
      .clearWindowRenderScene = ClearWindowRenderScene,
      .freeShadowPolygons = FreeShadowPolygons,
      .releaseShadowCacheWindow = ReleaseShadowCacheWindow,
      .freeUnderlay = FreeUnderlay,
  });
}

void InstallModelPaletteRefreshes() {
  gModelPaletteRefreshes.Install({
      .redrawLayersPalette = RedrawLayersPalette,
      .commitLayerNameEdit = CommitLayerNameEdit,
      .redrawGroupsListNode = RedrawGroupsListNode,
      .removeUnusedColors = RemoveUnusedColors,
      .selectToolsPaletteTool = SelectToolsPaletteTool,
      .updateSaveRevertItems = UpdateSaveRevertItems,
  });
}

void InstallObjectAttributeServices() {
  gObjectAttributeServices.Install({
      .copySurfaceStylesOfObject = CopySurfaceStylesOfObject,
      .copyTextFonts = CopyTextFonts,
      .transformTextureMappings = TransformTextureMappings,
      .isStyleUsedBySymbols = IsStyleUsedBySymbols,
  });
}

// One entry is enough: the replay needs only a way to let events through between its steps.
void InstallUndoReplayEvents() { gUndoReplayEvents.Install({.passEvents = PassReplayEvents}); }
