// The cone of vision's live preview: the preview window takes the camera and draws its
// objects as the cone needs them (display/conedrawing.h), clipped to its camera frame.
#pragma once

#include <cstdint>

#include "toolbox/types.h"
#include "views/camera.h"

// Draws the preview slot through the camera inside frame; clip: the "Clip Hither/Yon"
// byte. 0 when drawn, non-zero when the user gave up.
std::int16_t DrawConePreview(std::int16_t slot, const CameraBlock* camera, const Rect* frame, std::uint8_t clip);
