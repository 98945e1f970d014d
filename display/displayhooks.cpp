#include "display/displayhooks.h"

#include "display/lightpicking.h"
#include "display/lights.h"
#include "display/modes.h"
#include "display/replay.h"
#include "views/displayhooks.h"

void InstallDisplayHooks() {
  gDisplayHooks.drawLights = DrawLightsInWindow;
  gDisplayHooks.anyLightSelected = AnyLightSelected;
  gDisplayHooks.addLightExtents = AddLightExtents;
  gDisplayHooks.checkAfterViewChange = CheckDisplayAfterViewChange;
}
