// Dragging on the screen: a rectangle by two clicks, the zoom box and the pan line by
// press, drag and release, all drawn in exclusive-or, and Grab Image, which puts the
// part of a window's picture inside a dragged rectangle on the clipboard.
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// 1 while a screen drag runs: a mouse-down in a window's content is not dispatched.
extern std::uint8_t gScreenDragActive;

// Two clicks give a rectangle (local pixels); insideOnly asks both for the drawing
// area. 1 done, 0 cancelled.
std::int16_t TrackScreenRectangle(std::int16_t window, Rect* rectOut, std::int16_t insideOnly);
// Hands the region render the routine above (RenderRegionTracking, render/renderscene.h).
void InstallRenderRegionTracking();
// From the press at (x, y) until the release: the box centred on the press (or, in
// corner mode, between press and pointer). 1 when dragged, 0 for a plain click; the
// centre in view coordinates and the scale of the box to the drawing area.
std::int16_t TrackZoomBox(std::int16_t window, std::int32_t x, std::int32_t y, ModelPoint* centreOut,
                          double* scaleOut, std::int16_t cornerMode, std::int16_t showPrompt);
// One XOR frame of the zoom box for the pointer.
void DrawZoomBox(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t mouseX, std::int32_t mouseY,
                 double aspectX, double aspectY, std::int16_t cornerMode, Rect* rectOut);
// The line from the press to the pointer until the release; pointOut the last pointer
// position. 1 done, 0 cancelled.
std::int16_t TrackPanLine(std::int16_t window, std::int32_t x, std::int32_t y, Point* pointOut,
                          std::int16_t showPrompt);
// Grab Image: a rectangle dragged in the window, its picture to the clipboard.
void RubberBandImageInput(std::int16_t window, Rect* rect, std::int16_t flag);
