// Document windows, in their least form until the application shell lands: the
// fit of a new window record's bounds and view rectangle, the project-modified
// flag, and the update of a window behind a dialog.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct WindowRecord;

// Fits the window bounds to the screen and gives the record its drawing rectangle
// and, when it has none yet, a view rectangle at the display scale.
void SetWindowBoundsAndViewRect(WindowRecord* window);
// Marks the window's project modified (once).
void SetProjectModified(WindowRecord* window);
// Answers an update event of any window.
void DoUpdateEvent(WindowPtr window);
