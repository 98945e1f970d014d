// What the Status Of Operand Objects option does to an operand once an operation has
// used it. Every tool and engine that consumes operands applies it, so it sits with the
// option in the model.
#pragma once

#include <cstdint>

// Keeps, ghosts or deletes an operand object by the Status Of Operand Objects
// option, each change joined to the step before it.
void ApplyOperandStatus(std::int16_t window, std::int32_t object);
