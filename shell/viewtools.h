// The Rotate View tool and the reference plane move and rotate tools: one routine
// turns mouse movement (or typed values) into a rotation of the view, or a
// translation or rotation of the active plane. The Zoom and Pan tools, which drag a
// box or a line on the screen before the view changes.
#pragma once

#include <cstdint>

#include "model/points.h"

// mode 0 rotates the view (tool 120), 1 moves the active plane (312), 2 rotates it
// (313), 3 moves its origin (324); (x, y) the click, global as the dispatcher gives it; interactive 1
// when no other tool loop runs. 1 when the view or plane changed, 0 when cancelled or
// refused.
std::int16_t MovePlaneOrRotateView(std::int16_t slot, std::int32_t x, std::int32_t y, double* viewAngles,
                                   std::int16_t mode, std::int16_t interactive);

// The finishing steps, for the tool and for tests.
// The new view angles of a free parallel view turned by g about world axis t.
void RotateParallelView(std::int16_t slot, std::int16_t axis, double g, double angles[3]);
// Eye and target turned by g about world axis t through the origin; the spin kept
// level for axes other than z.
void RotatePerspectiveView(std::int16_t slot, std::int16_t axis, double g);
// The plane's grid extents after its origin moved to (dx, dy) of its own coordinates.
void ShiftGridExtents(double extents[6], double dx, double dy);
// Turns the plane's axis points by g about its normal through its origin.
void RotatePlaneAboutNormal(std::int16_t slot, std::int16_t plane, double g);
// Tilts the arbitrary plane (made from plane q along its axis t) by g about the other
// in-plane axis and makes it active.
void TiltPlane(std::int16_t slot, std::int16_t q, std::int16_t t, double g, const ModelPoint kept[6]);

// (x, y) window pixels; key 'o' zooms out.
void ZoomTool(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t key, std::int16_t interactive);
void PanTool(std::int16_t slot, std::int32_t x, std::int32_t y, std::int16_t interactive);
