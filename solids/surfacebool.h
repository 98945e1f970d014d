// The Boolean of two coplanar surface objects: the outlines of each become
// contours of the polygon tables, the polygon Boolean combines them, and the
// result contours become new surface objects, one face per outer contour with
// the contours directly inside it as its holes.
#pragma once

#include <cstdint>

#include "model/planes.h"

struct ObjectRecord;

// operation 0 union, 1 intersection, 2 difference, 3 one-way split, 4 two-way
// split; first and second are objects of the window's project; origin is the
// origin code of every new object. The index of the last object built by the
// last pass, -2 when a pass produced nothing, -1 on failure (reported).
std::int32_t BooleanSurfaceObjects(std::int16_t window, std::int16_t operation, std::int32_t first,
                                   std::int32_t second, std::int16_t origin);
// 1 when the first segment of every outline has a previous segment.
std::int16_t AllOutlinesClosed(const ObjectRecord* object);
// Enters the object's outlines as the loops of list 0 or 1: the list, or -1
// (B.4 reported, or no memory).
std::int32_t LoadSurfaceContours(const ObjectRecord* object, std::int32_t list, Plane* plane, std::int16_t* axis);
// Objects from the result loops: the last new object, -2 without result loops, -1 on failure.
std::int32_t BuildSurfaceBooleanResult(std::int16_t window, std::int16_t colour, std::int16_t origin,
                                       std::int16_t axis, std::int16_t outer);
// Appends a loop as a closed outline of the object: its index, or -1.
std::int32_t AppendContourAsOutline(std::int32_t loop, ObjectRecord* object, std::int16_t axis);
// The polygon Boolean for method 1 (1 done, 0 failed); any other method runs nothing and is returned.
std::int16_t RunPolygonBoolean(std::int32_t first, std::int32_t second, std::int32_t operation, std::int32_t key,
                               std::int16_t method);
// Leaves in each loop record's list only the loops lying directly inside it.
void KeepDirectContainment();
