// The tool input state that tools in every layer read, and the calls with which they wait
// for a point (TrackCursorPoint, TrackToolInput: built in shell/toolinput.cpp).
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

// Results of TrackCursorPoint.
constexpr std::int16_t kCursorOutside = 0;
constexpr std::int16_t kCursorUnchanged = 1;
constexpr std::int16_t kCursorMoved = 2;
constexpr std::int16_t kCursorTyped = 3;

// Results of TrackToolInput.
constexpr std::int16_t kInputPoint = 0;        // a click, or without waiting the current position
constexpr std::int16_t kInputCancelled = 1;    // the tool gives up
constexpr std::int16_t kInputViewChanged = 3;  // redraw the feedback and ask again
constexpr std::int16_t kInputOtherShape = 4;   // another open-shape tool goes on with the shape
constexpr std::int16_t kInputTyped = 5;        // coordinates typed into the prompts palette
constexpr std::int16_t kInputTakeBack = 6;     // take back the last point; the tool asks again
// h, v: the cursor (global); clicked: this position is a click. Outputs: the window
// point (local), the view point and the world point; any may be null.
std::int16_t TrackCursorPoint(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t clicked,
                              Point* windowPoint, ModelPoint* viewPoint, ModelPoint* worldPoint);
// The same with the active plane codes 4 to 7 (input along the plane's normal) taken as
// their plane, codes 0 to 3, for the tracking: a point placed on the plane itself.
std::int16_t TrackCursorPointOnPlane(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t clicked,
                                     ModelPoint* worldPoint);
// clicksWanted: 0 any, 1 a click, 2 a double click, 3 a triple click; wait: keep
// waiting until a click. gClickCount tells what came.
std::int16_t TrackToolInput(std::int16_t slot, std::int16_t clicksWanted, std::int16_t wait, std::int16_t ignored,
                            Point* windowPoint, ModelPoint* viewPoint, ModelPoint* worldPoint);
