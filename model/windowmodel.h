// Emptying a window's model as a whole: a data routine over the model that the
// project reader, the symbol libraries and the tools all call, so it sits in the model.
#pragma once

#include <cstdint>

// Empties a window's model: objects, group tree (a new root), counters and layers.
void ClearWindowModel(std::int16_t window);
