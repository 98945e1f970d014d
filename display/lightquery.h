// The Light Parameters dialog for every selected light of a window, in its least form
// until lights in model windows land: nothing is queried.
#pragma once

#include <cstdint>

inline void QuerySelectedLights(std::int16_t /*window*/) {}
