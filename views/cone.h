// The cone of vision window, in its least form until the cone of vision lands:
// nothing is drawn or edited; the calls are recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

void DrawConeOfVisionWindow(std::int16_t slot);
void InitConeOfVision();
void EditConeOfVision(std::int16_t slot);
// Set while the cone of vision is edited: palettes take nothing out of the drawing area
// and nothing can be torn off.
extern std::uint8_t gConeModeActive;
// The cone of vision is shown in its window.
extern std::uint8_t gConeShown;
// The cone handles' positions grow the view extents (xmin, ymin, xmax, ymax).
void AddConeHandlesToExtents(std::int16_t slot, double rect[4], std::int16_t* first);

struct CameraBlock;
// The program-wide working copy of the perspective block the cone of vision edits.
extern CameraBlock gConeCamera;
