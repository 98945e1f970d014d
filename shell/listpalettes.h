// List palettes, in their least form until they land: refreshes are counted.
#pragma once

#include <cstdint>

constexpr std::int16_t kGroupsListPalette = 4;
constexpr std::int16_t kLightsListPalette = 11;

void RefreshListPalette(std::int16_t palette);

extern std::int32_t gListPaletteRefreshes;

// The in-place name fields of the list palettes; none while no edit runs.
struct TERec;
extern TERec** gListNameField;
// Ctrl+C, V, X in the active name field; nonzero when handled.
std::int16_t NameFieldEditKey(std::int16_t character);
void DeletePaletteEditItem(std::int16_t window);
// Nonzero when the name field took the key.
std::int16_t HandleListNameFieldKey(std::int16_t character);
void CommitPaletteNameEdit(std::int16_t palette, std::int16_t which);
