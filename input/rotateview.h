// Set View by dragging: the user clicks the centre of the turn and moves the mouse;
// the eye and the centre of interest turn about it (one degree per pixel) while the
// world axes with their "+x" ... "-z" labels and a box for every shown object follow
// in exclusive-or. Ctrl+Shift moves the eye towards or away from the centre of
// interest instead; Shift keeps to the dominant mouse direction.
#pragma once

#include <cstdint>

struct PreviewBuffer;

// clickX, clickY global. 1 when the new view was kept, 0 when cancelled, refused
// (a standard projection, S.28) or out of memory; a cancel puts back the view
// rectangle, the angles, the eye and the centre of interest.
std::int16_t TrackRotateView(std::int16_t window, std::int32_t clickX, std::int32_t clickY, std::int16_t showPrompt);

// The axis labels at the buffer's points 0 to 5 (their pixels), in exclusive-or text:
// order 2 labels x, y, z, order 1 z, y, x; skipAxis -1 none.
void DrawAxisLabels(std::int16_t window, const PreviewBuffer* buffer, std::int16_t order, std::int16_t skipAxis);
