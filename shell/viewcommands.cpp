#include "shell/viewcommands.h"

#include "model/windows.h"
#include "shell/leastcalls.h"
#include "shell/menubar.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "views/redraw.h"

void DoDisplayMenu(std::int16_t item) {
  RecordLeastCall("DoDisplayMenu");
  // The display modes of items 6 to 11.
  static constexpr std::uint8_t kModes[6] = {kDisplayWireFrame,    kDisplayQuickPaint,   kDisplayHiddenLine,
                                              kDisplaySurfaceRender, kDisplayShadedRender, kDisplayLumenField};
  if (gCurrentWindow < 0 || item < 6 || item > 11) return;
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  w.displayMode = kModes[item - 6];
  if (w.displayMode != kDisplayWireFrame) w.recomputeDisplay = 1;
  if (!w.window) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  SetPort(saved);
}

void DoHeightsMenu(std::int16_t) { RecordLeastCall("DoHeightsMenu"); }
void DoViewMenu(std::int16_t) { RecordLeastCall("DoViewMenu"); }
void DoProjectionsMenu(std::int16_t) { RecordLeastCall("DoProjectionsMenu"); }
void DoOptionsMenu(std::int16_t) { RecordLeastCall("DoOptionsMenu"); }
void DoModelingOptionsMenu(std::int16_t) { RecordLeastCall("DoModelingOptionsMenu"); }
void DoSymbolsMenu(std::int16_t) { RecordLeastCall("DoSymbolsMenu"); }
void DoAttributesMenu(std::int16_t) { RecordLeastCall("DoAttributesMenu"); }

std::int16_t DoWindowsToggleItem(std::int16_t window, std::int16_t, std::int16_t, std::int16_t item) {
  RecordLeastCall("DoWindowsToggleItem");
  if (window < 0) return -3;
  if (item < 10 || item > 15) return -2;
  return item == 11 ? -2 : 0;
}

void SetStandardProjection(std::int16_t) { RecordLeastCall("SetStandardProjection"); }
void UpdateViewMenuItems() { RecordLeastCall("UpdateViewMenuItems"); }
void UpdatePlaneMenus(std::int16_t) { RecordLeastCall("UpdatePlaneMenus"); }

void UpdatePalettesMenuEnable() {
  MenuHandle menu = gMenuHandles[kPalettesMenuIndex];
  if (!menu) return;
  for (std::int16_t i = 1; i <= gPalettesMenuCount; ++i) {
    if (gPalettesHidden)
      DisableItem(menu, i);
    else
      EnableItem(menu, i);
  }
  unsigned char text[256];
  GetIndString(text, 1024, gPalettesHidden ? 19 : 18);
  SetMenuItemText(menu, CountMItems(menu), text);
}
