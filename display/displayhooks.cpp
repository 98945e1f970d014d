/*
 * Fills the views' hook table with the display's light and view-change functions, so views can
 * call them through it.
 */
#include "display/displayhooks.h"

#include "display/lightpicking.h"
#include "display/lights.h"
#include "display/modes.h"
#include "display/replay.h"
#include "views/displayhooks.h"

void InstallDisplayHooks() {
  // C++ requires these designated initializers to follow the member order of the hook struct.
  gDisplayHooks.Install({
      .drawLights = DrawLightsInWindow,
      .anyLightSelected = AnyLightSelected,
      .addLightExtents = AddLightExtents,
      .checkAfterViewChange = CheckDisplayAfterViewChange,
  });
}
