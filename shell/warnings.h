// The warning preferences word, in its least form until the Warnings Preferences
// dialog lands: every warning is on.
#pragma once

#include <cstdint>

constexpr std::uint32_t kWarnBeforeClearingRendering = 4;

extern std::uint32_t gWarningPreferences;
