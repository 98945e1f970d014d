// Start-up failures that cannot be survived, in their least form until the
// start-up code exists: the two numbers go to the standard error stream and the
// program ends with exit code 0.
#pragma once

#include <cstdint>

[[noreturn]] void FatalError(std::int16_t id, std::int16_t code);
