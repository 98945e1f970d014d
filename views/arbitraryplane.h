// The outline drawer of preview buffers and the plane marker drawn at the cursor (the
// arbitrary plane tool, 311, is tools/views/planetools.h; a point on a clicked segment
// and a plane across it are input/segmentplane.h).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

struct PreviewBuffer;

// One preview buffer in one window (its port made current): its world points projected
// first while its re-project cell is set, then each entry moved (bit 0 clear) or drawn
// (bit 0 set) to its point; entries whose point is -1 are skipped.
void DrawPreviewInWindow(std::int16_t slot, PreviewBuffer* buffer, std::int16_t penMode);
// The buffer in the window and, while its share cell is set, in every other window of
// the project; the caller's port comes back.
void DrawPreviewOutline(std::int16_t slot, PreviewBuffer* buffer, std::int16_t penMode);
// Moves the plane marker of the window's cursor preview to the world point: two arrows
// on the input plane's axes, or a cross while input runs along the plane's z axis.
void DrawPlaneCursorMarker(std::int16_t slot, ModelPoint cursorPoint);
