// Display-mode services, in their least form until the display modes land: no
// scene is ever composed (the window falls back to wire frame) and the calls are
// recorded (shell/leastcalls.h); dropping the shadow polygons is counted; the
// open-edge test and the homogeneous clip live in displaygeom.h and viewclip.h.
#pragma once

#include <cstdint>

// Drops the computed shadow polygons after the model changed.
void FreeShadowPolygons();
extern std::int32_t gShadowPolygonFrees;

struct WindowRecord;

// Nonzero when the window must show wire frame instead.
std::int16_t ComposeHiddenScene(std::int16_t slot);
// The mode to use: the same mode to regenerate, or 0 (wire frame).
std::int16_t AskRegenerateDisplay(std::int16_t mode);
void ComposeQuickPaintScene(std::int16_t slot);
void DrawQuickPaint(std::int16_t slot);
void DrawHiddenDisplay(std::int16_t slot);
void FreeQuickPaintScene(std::int16_t slot);
// Output-image defaults: 640 x 480 pixels at 72 dots per inch.
void InitImageDefaults(WindowRecord* window);
void AllocateLightSymbols();
// Toggles bit 0x10 (single-sided surfaces) of the project flags and invalidates every
// modeling window of the project.
void ToggleDoubleSidedSurfaces(std::int16_t slot);
// 1 when the window's display image still covers its new view and is kept; in this
// form never (the caller marks the display for recomputation).
std::int16_t CheckDisplayAfterViewChange(std::int16_t slot);
