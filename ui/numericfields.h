// Numeric dialog fields, in their least form until the dialog toolkit lands: a
// plain number written into a field, the character check of typed numbers, and
// the range message of a value with its bounds.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// Writes the value, formatted by its kind, into the text item (kind 6: a double,
// trailing zeros removed); 0.
std::int16_t SetDialogNumber(DialogPtr dialog, std::int16_t item, const void* value, std::int16_t kind);
// The index of the first character not allowed in a number, after the message; -1
// when all are allowed.
std::int16_t FindInvalidNumericChar(const char* text);
// The last index of the run of characters not allowed that begins at start.
std::int16_t InvalidRunEnd(const char* text, std::int16_t start);
// "Invalid Value. %s Must Be ..." with the bounds the flags name (1 a lower bound,
// 2 it is allowed, 4 an upper bound, 8 it is allowed).
void AlertValueOutOfRange(DialogPtr dialog, const unsigned char* name, double low, double high, std::int16_t kind,
                          std::int16_t flags);
