// The type of an object as the query and the selection by type name it: a plain
// function over the model, here beside the reversed-outline test it uses.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Object type codes: 1 closed surface, 2 open surface, 3 surface, 4 surface solid,
// 8 solid, 16 plain text, 17 object text, 18 symbol instance; 0 for an empty object.
std::int16_t GetObjectType(const ObjectRecord* object);
