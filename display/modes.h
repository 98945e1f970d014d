// Display-mode services, in their least form until the display modes land: no
// scene is ever composed (the window falls back to wire frame) and the calls are
// recorded (shell/leastcalls.h); dropping the shadow polygons and clearing the
// rendering memory are counted. The regeneration question, the display check after a
// view change and the image defaults are complete; the open-edge test and the
// homogeneous clip live in displaygeom.h and viewclip.h.
#pragma once

#include <cstdint>
#include <vector>

// Frees the window's cached rendering images; the windows cleared are recorded.
void ClearRenderingMemory(std::int16_t window, std::int16_t flag1, std::int16_t flag2);
std::vector<std::int16_t>& RecordedRenderingClears();

// Drops the computed shadow polygons after the model changed.
void FreeShadowPolygons();
extern std::int32_t gShadowPolygonFrees;

struct WindowRecord;

// Nonzero when the window must show wire frame instead.
std::int16_t ComposeHiddenScene(std::int16_t slot);
// With "Alert Before Regeneration" on in the current window's project, alert 141
// asks: the mode to regenerate, or 0 (wire frame); with it off, the mode.
std::int16_t AskRegenerateDisplay(std::int16_t mode);
void ComposeQuickPaintScene(std::int16_t slot);
void DrawQuickPaint(std::int16_t slot);
void DrawHiddenDisplay(std::int16_t slot);
void FreeQuickPaintScene(std::int16_t slot);
// The image options of a new window (display/imageoptions.h).
void InitImageDefaults(WindowRecord* window);
void AllocateLightSymbols();
// Toggles bit 0x10 (single-sided surfaces) of the project flags and invalidates every
// modeling window of the project.
void ToggleDoubleSidedSurfaces(std::int16_t slot);
// After the view rectangle changed: 1 when the stored picture still serves (a vector
// image of a parallel view that held the whole model or holds the new view), else 0
// and the caller recomputes; alert 141 may first send the window to wire frame.
std::int16_t CheckDisplayAfterViewChange(std::int16_t slot);
