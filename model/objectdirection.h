// Reversing every outline of an object: a plain change of its topology that the
// Object Directions tool, mirrored symbol instances and the display share.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Every outline reversed, mates paired again: LinkMateSegments' answer.
std::int16_t ReverseObjectDirection(std::int32_t index, ObjectRecord* object);
