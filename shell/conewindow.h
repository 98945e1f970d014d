// The cone of vision's window: the four quadrants (Top, Front, Right Side and the
// preview) in one topmost window, its menu 257 and the event dispatcher the edit runs
// in place of DoEvent.
#pragma once

#include <cstdint>

#include "views/cone.h"

struct EventRecord;

// Runs the cone edit of a model window.
void EditConeOfVision(std::int16_t slot);
void DrawConeOfVisionWindow(std::int16_t slot);
// The four quadrants on the model's project in one topmost window; 0 when open.
std::int16_t OpenConeOfVisionWindow(std::int16_t model);
void CloseConeOfVisionWindow();
// The handles projected into the array of every orthographic quadrant.
void ProjectConeHandles(std::int16_t array);
// The cone in XOR in the three orthographic quadrants from one array: drawing it twice
// erases it.
void DrawConeOverlay(std::int16_t array);
// Zooms the three views to the model, then gives Top and Front one x extent and Front
// and Right Side one y extent.
void AlignAndScaleConeViews();
// Menu 257's items (and their Ctrl keys).
void DoConeOfVisionCommand(std::int16_t item);
// The cone edit's event dispatcher, in place of DoEvent while it runs.
void ConeOfVisionEventFilter(const EventRecord* event);
// Makes quadrant q (0-3) the current one.
void SwitchConeQuadrant(std::int16_t q);
