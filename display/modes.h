// Display-mode services, in their least form until the display modes land: no
// scene is ever composed (the window falls back to wire frame) and the calls are
// recorded (shell/leastcalls.h); dropping the shadow polygons is counted; the
// open-edge test and the homogeneous clip are complete.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Drops the computed shadow polygons after the model changed.
void FreeShadowPolygons();
extern std::int32_t gShadowPolygonFrees;
// Whether any segment of the object has no mate.
bool ObjectHasOpenEdges(const ObjectRecord* object);
// Clips a homogeneous segment (x, y, z, w each end) against the planes of the mask,
// in bit order: 1 w - x, 2 w + x, 4 w + y, 8 w - y, 16 w + z, 32 -z (each >= 0).
// 0 when wholly outside, 3 when nothing was cut, else 1 or 2 for the end cut last.
std::int16_t ClipHomogeneousSegment(double p0[4], double p1[4], std::int16_t mask);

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
