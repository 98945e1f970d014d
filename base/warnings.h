// The warnings the user can turn off (Warnings Preferences): bit 0 before clearing
// ghosted objects, bit 1 unghosted ones, bit 2 the rendering memory.
#pragma once

#include <cstdint>

constexpr std::uint32_t kWarnBeforeClearingRendering = 4;

extern std::uint32_t gWarningOptions;
inline std::uint32_t& gWarningPreferences = gWarningOptions;
