// Display-mode services. Quick Paint itself is in quickpaint.h, its shadow table in
// shadows.h. The hidden-surface scene (compose.h, scene.h), Clear Rendering Memory and
// the double-sided toggle (scenememory.h), the regeneration question, the display
// check after a view change and the image defaults are complete; the open-edge test
// and the homogeneous clip live in displaygeom.h and viewclip.h.
#pragma once

#include <cstdint>

// Display > Clear Rendering Memory...: frees the scene, the shadows and the images
// (after alert 158 or 159 when confirm is set and the warning is on).
std::int16_t ClearRenderingMemory(std::int16_t window, std::int16_t confirm, std::int16_t redraw);

// Drops the Quick Paint shadow table after the model changed (display/shadows.cpp).
void FreeShadowPolygons();

struct WindowRecord;

// 0 when the scene is ready; nonzero when the window must show wire frame instead.
std::int16_t ComposeHiddenScene(std::int16_t slot);
// With "Alert Before Regeneration" on in the current window's project, alert 141
// asks: the mode to regenerate, or 0 (wire frame); with it off, the mode.
std::int16_t AskRegenerateDisplay(std::int16_t mode);
void ComposeQuickPaintScene(std::int16_t slot);
void DrawQuickPaint(std::int16_t slot);
std::int16_t DrawHiddenDisplay(std::int16_t slot);
void FreeQuickPaintScene(std::int16_t slot);
// The image options of a new window (display/imageoptions.h).
void InitImageDefaults(WindowRecord* window);
// Display > Show Surfaces As Double Sided: toggles bit 0x10 (single-sided surfaces)
// of the project flags and invalidates every model window of the project.
void ToggleDoubleSidedSurfaces(std::int16_t slot);
// After the view rectangle changed: 1 when the stored picture still serves (a vector
// image of a parallel view that held the whole model or holds the new view), else 0
// and the caller recomputes; alert 141 may first send the window to wire frame.
std::int16_t CheckDisplayAfterViewChange(std::int16_t slot);
