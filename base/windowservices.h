// The document windows' services every layer calls: opening a document, the project-modified
// flag, update events, zoom and screen rectangles. Built in shell/docwindows.cpp and menucommands.cpp
// (the palettes' clip in ui/palettewindows.cpp; the main screen's rectangle here, in windowservices.cpp).
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct WindowRecord;

extern std::int16_t gCurrentWindowKind;  // -1 none
void SetProjectModified(WindowRecord* window);
void ClearProjectModified(WindowRecord* window);
void SetWindowBoundsAndViewRect(WindowRecord* window);
void DragWindowOutline(WindowPtr window, std::int32_t h, std::int32_t v, std::int16_t front);
void DoUpdateEvent(WindowPtr window);
void PropagateWindowSetting(std::int16_t slot, std::int32_t offset, std::int32_t length, std::int16_t mode);
void BeginDeferredUpdates(std::int16_t slot);
void EndDeferredUpdates(std::int16_t slot);
void SetWindowZoomRect(WindowPtr window);
void ComputeStandardWindowRect(WindowPtr window, Rect* out);
// The bounds of the screen that shows most of the rectangle (global coordinates).
void FindScreenForRect(const Rect* rect, Rect* screen, std::int16_t* isMain);
void GetMainScreenRect(Rect* out);
void CheckWindowScreenDepth(std::int16_t slot);
// 0 opened (or refused while a window stays current), -1 failed.
std::int16_t OpenDocument(std::int16_t folder, const unsigned char* name, std::int16_t kind);
// The floating palettes' share of the window, built in ui/palettewindows.cpp: the current
// window's drawing area (local) less the visible floating palettes, and its recomputing.
extern RgnHandle gDrawingAreaRegion;
void UpdatePaletteClipRegion();
