// Tool dispatcher state, in its least form until the dispatcher lands.
#pragma once

#include <cstdint>

constexpr std::int16_t kPickToolId = 190;

extern std::int16_t gActiveToolId;
