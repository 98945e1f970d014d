/*
 * Defines the shared warning word with all 32 bits set.
 */
#include "shell/warnings.h"

std::uint32_t gWarningPreferences = 0xFFFFFFFFu;
