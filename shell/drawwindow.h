// Drawing a document window by its display mode: whether the picture is computed
// anew or restored from what is cached, then the frame parts (strip, scroll bars,
// grow box, rulers) and the overlays in a fixed order.
#pragma once

#include <cstdint>

// The slot whose update DrawWindow has begun, 0 none.
extern std::int32_t gWindowInUpdate;
// Set by interactive tools while they show feedback, so that it survives a redraw:
// called with the slot and the recompute flag the window had before drawing.
using AfterDrawHook = void (*)(std::int16_t slot, std::int16_t recompute);
extern AfterDrawHook gAfterDrawHook;
// The windows the cone-of-vision set-up draws itself.
struct ConeOfVisionList {
  std::int16_t active;
  std::int16_t slots[4];
};
extern ConeOfVisionList gConeOfVisionList;

// The port must be the window's.
void DrawWindow(std::int16_t slot);
void EndPendingWindowUpdate();
