/*
 * Holds the warning option bits, all set at the start.
 */
#include "base/warnings.h"

std::uint32_t gWarningOptions = 0xFFFFFFFFu;
