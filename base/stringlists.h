// The accessors through which the application reads its numbered string lists.
// Each answers its own static 256-byte buffer, which the next call of the same
// accessor overwrites: a caller that needs two texts at once copies the first.
#pragma once

#include <cstdint>

// Length-prefixed; empty when the list or the string is missing.
unsigned char* GetIndPString(std::int16_t listId, std::int16_t index);
// The same text as a C string.
char* GetIndCString(std::int16_t listId, std::int16_t index);
