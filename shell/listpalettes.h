// List palettes, in their least form until they land: refreshes are counted.
#pragma once

#include <cstdint>

constexpr std::int16_t kGroupsListPalette = 4;
constexpr std::int16_t kLightsListPalette = 11;

void RefreshListPalette(std::int16_t palette);

extern std::int32_t gListPaletteRefreshes;
