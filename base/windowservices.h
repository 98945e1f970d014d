// The document windows' services every layer calls: the current window kind, the screen
// rectangles, opening a document (built in shell/menucommands.cpp), and the palettes' clip
// (ui/palettewindows.cpp). Update events, zoom rectangles, the screen depth check, window
// dragging are the document windows' (shell/docwindows.cpp),
// reached from below through hooks the start-up sets.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct WindowRecord;

extern std::int16_t gCurrentWindowKind;  // -1 none
// The desktop: the union of the screens (global coordinates).
Rect DesktopBounds();
// The bounds of the screen that shows most of the rectangle (global coordinates).
void FindScreenForRect(const Rect* rect, Rect* screen, std::int16_t* isMain);
void GetMainScreenRect(Rect* out);
// The floating palettes' share of the window: the current window's drawing area (local)
// less the visible floating palettes. The palettes recompute it (UpdatePaletteClipRegion,
// ui/palettewindows.h); the layers below them through the hook, set at start-up.
extern RgnHandle gDrawingAreaRegion;
extern void (*gUpdatePaletteClipRegionHook)();

extern void (*gDoUpdateEventHook)(WindowPtr window);
extern void (*gSetWindowZoomRectHook)(WindowPtr window);
extern void (*gComputeStandardWindowRectHook)(WindowPtr window, Rect* out);
extern void (*gCheckWindowScreenDepthHook)(std::int16_t slot);
extern void (*gDragWindowOutlineHook)(WindowPtr window, std::int32_t h, std::int32_t v, std::int16_t front);
