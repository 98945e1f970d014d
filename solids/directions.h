// The Object Directions tool (350): without moving a point it moves the first point
// of a closed outline, reverses every outline, makes a one-sided surface a two-sided
// surface solid, or splits a surface solid back into a one-sided surface object.
// The mode and the work on one object are here; the tool is tools/solids/directionstool.h.
#pragma once

#include <cstdint>

#include "model/objectdirection.h"

struct ObjectRecord;

// 0 Make First Point (closed lines only), 1 Reverse Direction, 2 Make Surface Solid
// (two sided), 3 Make Surface Object (one sided).
extern std::uint8_t gObjectDirectionsMode;

// Keeps the side holding the first face; 1, or 0 after the message.
std::int16_t SplitSurfaceSolidSides(std::int32_t index, ObjectRecord* object);
std::int32_t CountFaceOutlines(const ObjectRecord* object, std::int32_t face);
// 1 when b runs through a's points in the opposite order (closed outlines).
std::int16_t OutlinesAreReverse(const ObjectRecord* object, std::int32_t a, std::int32_t b);
// The same, 0 when either walk meets an open end.
std::int16_t OutlinesAreReverseChecked(const ObjectRecord* object, std::int32_t a, std::int32_t b);
void UnlinkMatesBetweenOutlines(ObjectRecord* object, std::int32_t a, std::int32_t b);
