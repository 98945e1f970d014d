// The document windows' services every layer calls: the current window kind, the screen
// rectangles, opening a document (built in shell/menucommands.cpp), and the palettes' clip
// (ui/palettewindows.cpp). Update events, zoom rectangles, the screen depth check, window
// dragging, the window strip's icons and the cursors a window shows are the layers' above,
// reached through WindowServices, which the start-up installs (InstallWindowServices,
// shell/docwindows.h).
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"
#include "toolbox/types.h"
#include "toolbox/upward.h"

struct WindowRecord;

extern std::int16_t gCurrentWindowKind;  // -1 none
// The desktop: the union of the screens (global coordinates).
Rect DesktopBounds();
// The bounds of the screen that shows most of the rectangle (global coordinates).
void FindScreenForRect(const Rect* rect, Rect* screen, std::int16_t* isMain);
void GetMainScreenRect(Rect* out);
// The floating palettes' share of the window: the current window's drawing area (local)
// less the visible floating palettes. The palettes recompute it (UpdatePaletteClipRegion,
// ui/palettewindows.h); the layers below them through WindowServices.
extern RgnHandle gDrawingAreaRegion;

struct WindowServices {
  // The document windows' (shell/docwindows.h).
  void (*doUpdateEvent)(WindowPtr window);
  void (*setWindowZoomRect)(WindowPtr window);
  void (*computeStandardWindowRect)(WindowPtr window, Rect* out);
  void (*checkWindowScreenDepth)(std::int16_t slot);
  void (*dragWindowOutline)(WindowPtr window, std::int32_t h, std::int32_t v, std::int16_t front);
  // UpdatePaletteClipRegion (ui/palettewindows.h).
  void (*updatePaletteClipRegion)();
  // The window strip's (shell/windowstrip.h): runs an icon's action; shows an icon pressed
  // or released.
  void (*doWindowStripIcon)(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey);
  void (*setStripIconState)(std::int16_t slot, std::int16_t code, std::int16_t pressed);
  // The cursors (base/busy.h): the extended cursor's switch, ShowExtendedCursor
  // (views/extcursor.h), and the tool cursor of a window that snaps to objects,
  // ObjectSnapCursor (model/snapsettings.h).
  std::int16_t (*showExtendedCursor)(std::int16_t hide);
  std::int16_t (*objectSnapCursor)();
  // CoversComposedWindows (shell/progress.h): the progress window is not opened where it
  // would lie over windows that compose their pictures.
  bool (*coversComposedWindows)(const Rect& bounds);
};
extern UpwardInterface<WindowServices> gWindowServices;
