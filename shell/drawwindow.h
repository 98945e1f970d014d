// Drawing a document window by its display mode: whether the picture is computed
// anew or restored from what is cached, then the frame parts (strip, scroll bars,
// grow box, rulers) and the overlays in a fixed order.
#pragma once

#include <cstdint>

#include "base/drawstate.h"

// The port must be the window's.
void DrawWindow(std::int16_t slot);
void EndPendingWindowUpdate();
