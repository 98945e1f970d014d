// The tool input state that tools in every layer read; the calls with which they wait for
// a point are the input layer's (input/toolinput.h).
#pragma once

#include <cstdint>

#include "model/points.h"
#include "toolbox/types.h"

// Set while a tool waits in TrackToolInput.
extern std::int16_t gToolInputActive;
// The input kind of the active tool: 1 rectangle, 2 three-point rectangle, 3 polygon,
// 4 vector line, 5 smooth curve, 6 stream line, 7 arc, 8-12 circles and ellipses,
// 13 picking, 14-16 key watching, 200 the window strip's view drag; -1 none.
extern std::int16_t gToolInputKind;
// Left by event handlers while a tool waits: 1 cancel, 2 the click was not a point,
// 3 the view changed, 4 another open-shape tool, 6 take back the last point.
extern std::int16_t gToolInputInterrupt;
// The last cursor position worked on (global); changing it forces the next pass.
extern Point gLastCursorPoint;
// Clicks move the last click point into the previous one; the last click point is
// also the origin of relative coordinates and of direction snapping.
extern ModelPoint gLastClickPoint;
extern ModelPoint gPreviousClickPoint;
extern ModelPoint gLastTrackedPoint;
extern ModelPoint gPreviousTrackedPoint;
// The typed polar distance and angle (radians), kept so that typing one reuses the other.
extern double gTypedPolarDistance;
extern double gTypedPolarAngle;
// Input kinds 14 and 15: the option byte and bit that Ctrl+Shift toggles.
extern std::uint8_t* gKeyToggleOption;
extern std::int16_t gKeyToggleBit;
// Input kind 16: the keys 32 to 63 watched (bit 0 key 32).
extern std::uint32_t gWatchedKeyMask;
