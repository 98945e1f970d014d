// The cone of vision's live preview: the preview window takes the camera and draws its
// objects as the cone needs them (display/conedrawing.h), clipped to its camera frame.
#pragma once

#include <cstdint>

#include "toolbox/types.h"
#include "views/camera.h"

// Draws the preview slot through the camera inside frame, into the window's redraw
// buffer when it has one open, on the window's underlay or on palette entry 4; clip:
// the "Clip Hither/Yon" byte. track: a drag is on, and the drawing stops once the mouse
// left (mouseX, mouseY) in both axes (window coordinates). 0 when drawn, non-zero when
// stopped early.
std::int16_t DrawConePreview(std::int16_t slot, const CameraBlock* camera, const Rect* frame, std::uint8_t clip,
                             std::int16_t track, std::int32_t mouseX, std::int32_t mouseY);
