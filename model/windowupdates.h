// A project window's state that every layer changes: the project-modified flag, the
// updates a window holds back while a long step draws into it, and its bounds and view.
#pragma once

#include <cstdint>

struct WindowRecord;

// The flag, once per change of state; the File menu's Save and Revert follow it
// (model/paletterefreshes.h).
void SetProjectModified(WindowRecord* window);
void ClearProjectModified(WindowRecord* window);

// Updates that arrive between Begin and End are gathered and posted again at the outer End.
void BeginDeferredUpdates(std::int16_t slot);
void EndDeferredUpdates(std::int16_t slot);
// A pending update of the window is taken into its deferred region.
void DeferWindowUpdate(std::int16_t slot);
void BeginDeferredUpdatesAll();
void EndDeferredUpdatesAll();

constexpr std::int32_t kScrollBarWidth = 15;
constexpr std::int32_t kMinimumWindowSide = 63;

// The view rectangle centred on the drawing area at the window's display scale.
void CentreViewRectOnDrawingRect(WindowRecord* window);
// The window's bounds kept on the desktop (at least 63 pixels a side) and its drawing area
// from them; an unset view is centred, a set one keeps its centre and scale.
void SetWindowBoundsAndViewRect(WindowRecord* window);
