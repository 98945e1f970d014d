// Loading an object's outlines into the polygon work buffer (solids/worktables.h), which
// the opening and hole tools test shapes against; a plain function over the work tables.
#pragma once

#include <cstdint>

struct ObjectRecord;

// The outline (or every outline of the face, whole 1) projected by the axis into the
// polygon buffer; 0 when the buffer cannot grow.
std::int16_t LoadOutlinesToPolygonBuffer(const ObjectRecord* object, std::int32_t index, std::int16_t axis,
                                         std::int16_t whole);
