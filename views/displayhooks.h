// What the display modes add to the views' drawing and view changes: the lights drawn
// over the wire frame and counted in the extents, and the check of the stored picture
// after the view moved (the shadow table and the added images dropped when an object
// changes go through model/viewhooks.h, which the model uses too). The display sits above the views and installs them at start-up
// (InstallDisplayHooks, display/displayhooks.h); unset, the views have no lights, no
// shadows and no pictures to keep.
#pragma once

#include <cstdint>

#include "toolbox/upward.h"

struct ModelPoint;

using LightExtentPointFn = void (*)(void* data, const ModelPoint& point);

struct DisplayHooks {
  // Every light of the window's list over the model.
  void (*drawLights)(std::int16_t window);
  // Whether a light of the window's list is selected.
  bool (*anyLightSelected)(std::int16_t window);
  // The lights' points (only the selected ones') offered to fn; their count.
  std::int32_t (*addLightExtents)(std::int16_t window, std::int16_t selectedOnly, LightExtentPointFn fn, void* data);
  // After the view rectangle changed: 1 when the stored picture still serves.
  std::int16_t (*checkAfterViewChange)(std::int16_t window);
};
extern UpwardInterface<DisplayHooks> gDisplayHooks;
