// Cursor tracking and interactive tool input. TrackCursorPoint turns the cursor,
// a value typed into the Coordinates palette, Return, or coordinates typed into
// the prompts palette into one snapped 3D point on the active reference plane,
// moves the extended cursor and the cursor preview to it and records clicks.
// TrackToolInput is the small event loop a tool runs while it waits for its next
// point: events still go through DoEvent, so menus, palettes, window changes and
// keys keep working, and whatever changed the context meanwhile is left in
// gToolInputInterrupt for the tool.
#pragma once

#include <cstdint>
#include <deque>

#include "model/points.h"
#include "model/toolinput.h"
#include "toolbox/types.h"

struct EventRecord;

// Whether the Coordinates palette shows live values: while its window is on screen and
// not collapsed (the Palettes menu shows and hides it).
bool CoordinatesPaletteLive();

// Tests script the input of tools: while entries wait, TrackToolInput takes its result,
// click count and window point from the next one instead of from events.
struct ScriptedInput {
  std::int16_t result;
  std::int16_t clickCount;
  Point where;              // local
  std::int16_t kind = -1;   // not -1: another tool of that input kind was chosen first
  // With result kInputTyped: the text typed, parsed as the waiting tool's readout asks.
  const char* typed = nullptr;
};
std::deque<ScriptedInput>& ScriptedInputs();

// Results of TrackCursorPoint.
constexpr std::int16_t kCursorOutside = 0;
constexpr std::int16_t kCursorUnchanged = 1;
constexpr std::int16_t kCursorMoved = 2;
constexpr std::int16_t kCursorTyped = 3;
constexpr std::int16_t kCursorRefused = 4;  // a typed value no point can hold: no click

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

// The events that come while a tool waits go to the program's dispatcher (ToolServices,
// ui/toolservices.h) when no other handler is installed.
