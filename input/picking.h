// Picking under the cursor, in its least form until picking lands: the
// entities under the cursor come from a script that tests fill, one per pick,
// axis lines are found within 3 pixels and an area pick is only recorded. The check of a
// tool's operand kinds is complete.
#pragma once

#include <cstdint>
#include <deque>

#include "toolbox/types.h"

// The pick tool's level: 0 point, 1 segment, 2 outline, 3 face, 4 object, 5 group, 6 hole.
extern std::int16_t gCurrentPickLevel;

// What lies under the cursor at the next pick; an object of -1 is a miss.
struct ScriptedPick {
  std::int16_t kind;
  std::int32_t object;
  std::int32_t subEntity;
};
std::deque<ScriptedPick>& ScriptedPicks();

// Picks the entity of the level under the point and adds it to the window's
// pick list, or removes it when it is picked already; a miss clears the pick
// list and answers 0.
std::int16_t PickEntityAtPoint(std::int16_t window, std::int16_t level, Point point, std::int16_t flag);
// The axis line nearest to the window point (0 x, 1 y, 2 z) with its plane in
// plane (-1 a world axis), or -1; kinds 1 the world axes, 2 the active plane's,
// any other both.
std::int16_t PickAxisLine(std::int16_t window, std::int32_t x, std::int32_t y, std::int16_t* plane,
                          std::int16_t kinds);
// Lets the user drag a rectangle in the window and grabs that part of its image;
// recorded in this form (shell/leastcalls.h).
void RubberBandImageInput(std::int16_t window, Rect* rect, std::int16_t flag);

// In a modeling window, refuses the active tool (alert 167 or 171, arrow cursor first)
// when the pick list holds a plain text object or a symbol instance the tool cannot
// take. 1 to go on, 0 refused.
struct WindowRecord;
std::int16_t CheckToolOperandKinds(WindowRecord* window);
// Lets the user drag a rectangle from the local point while the button is down and
// picks what lies in it; in this form it only records the call.
void PickEntitiesInArea(std::int16_t window, std::int16_t level, const Point* start, std::int16_t flag);
