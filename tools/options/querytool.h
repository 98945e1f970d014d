// The Query tool and the object type it shows, in their least form until the object
// query lands: the call is recorded (shell/leastcalls.h) and no dialog is shown; a
// well-formed object is a solid, never a surface solid.
#pragma once

#include <cstdint>

void DoQueryTool(std::int16_t window, std::int32_t h, std::int32_t v);

struct ObjectRecord;

// Object type codes: 1 closed surface, 2 open surface, 3 surface, 4 surface solid,
// 8 solid, 16 plain text, 17 object text, 18 symbol instance; 0 for an empty object.
std::int16_t GetObjectType(const ObjectRecord* object);
