// What the model (and the engines and views over it) ask of the palettes and menus when
// a change of the model shows there: the layers palette redrawn or its name edit
// committed, a group's row in the open lists, the colours the ClipBoard no longer uses,
// the tools palette's copy mode, File > Save and Revert. The start-up installs it
// (shell/modelinterfaces.h); empty, nothing is shown.
#pragma once

#include <cstdint>

#include "toolbox/upward.h"

struct ModelPaletteRefreshes {
  // RedrawLayersPalette and CommitLayerNameEdit (ui/layerlist.h).
  void (*redrawLayersPalette)();
  void (*commitLayerNameEdit)();
  // RedrawGroupsListNode (ui/objectslist.h): a changed mark shows in the open lists.
  void (*redrawGroupsListNode)(std::int16_t slot, std::int32_t node);
  // RemoveUnusedColors (ui/colorpalette.h): the colours the ClipBoard's objects brought go
  // with them.
  void (*removeUnusedColors)(std::int16_t window);
  // SelectToolsPaletteTool (ui/toolpalettes.h): the pick list's clearing shows the copy
  // mode it falls back to.
  void (*selectToolsPaletteTool)(std::int16_t palette, std::int16_t toolId);
  // UpdateSaveRevertItems (shell/menubar.h): File > Save and Revert follow the
  // project-modified flag.
  void (*updateSaveRevertItems)();
};
extern UpwardInterface<ModelPaletteRefreshes> gModelPaletteRefreshes;
