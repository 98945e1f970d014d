#include "shell/tooldispatch.h"

#include "input/picking.h"
#include "shell/docwindows.h"
#include "shell/leastcalls.h"
#include "tools/options/toolstate.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"

std::int16_t gActiveToolId = kPickToolId;

void DispatchToolClick(Point) { RecordLeastCall("DispatchToolClick"); }

void SelectTool(std::int16_t id) {
  RecordLeastCall("SelectTool");
  if (id == -1) return;
  if (id >= 200 && id <= 209) {
    gShapeObjectType = id;
    return;
  }
  if ((id >= 260 && id <= 266) || (id >= 272 && id <= 276)) {
    gCurrentPickLevel = static_cast<std::int16_t>(id - 260);
    return;
  }
  if (id >= 280 && id <= 284) {
    if (id < 284) gTransformCopyMode = static_cast<std::int16_t>(id - 280);
    return;
  }
  FloatingPalette* tools = FloatingPaletteAt(kToolsPalette);
  if (gActiveToolId >= 0 && !ToolsShareGroup(gCurrentWindowKind, gActiveToolId, id) && tools && tools->window)
    SelectPaletteTool(tools->window, &tools->contentRect, gCurrentWindowKind, gActiveToolId, tools->orientation);
  gActiveToolId = id;
}
