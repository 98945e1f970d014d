// The Object Directions tool (350): the picked objects, or the one under the click,
// changed in the mode of solids/directions.h; Make First Point takes the point
// under the click.
#pragma once

#include <cstdint>

struct ObjectRecord;

// h, v: the click (global). 1 done, 0 failed.
std::int16_t DoObjectDirectionsTool(std::int16_t window, std::int32_t h, std::int32_t v);
// h, v: the click (global).
std::int16_t MakeFirstPoint(std::int16_t window, std::int32_t index, ObjectRecord* object, std::int32_t h,
                            std::int32_t v);
