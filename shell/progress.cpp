/*
 * Counts the shown document windows in surface-render or quick-paint mode whose content region
 * meets the given rectangle, and answers true from two such windows on.
 */
#include "shell/progress.h"

#include <cstdint>

#include "model/windows.h"
#include "toolbox/windows.h"

// The operation then runs without the progress window.
bool CoversComposedWindows(const Rect& bounds) {
  if (!gWindowRecords) return false;
  int composed = 0, covered = 0;
  for (std::int16_t s = kFirstDocumentSlot; s < gWindowSlotCount; ++s) {
    const WindowRecord& w = gWindowRecords[s];
    if (!w.window || w.slotState != kSlotShown) continue;
    if (w.displayMode != kDisplaySurfaceRender && w.displayMode != kDisplayQuickPaint) continue;
    ++composed;
    win32::HRGN content = GetWindowContentRgn(w.window);
    // Partial overlap is enough: RectInRegion is true when any part of the rectangle lies inside.
    if (content && win32::RectInRegion(content, &bounds)) ++covered;
  }
  return composed >= 2 && covered >= 2;
}

