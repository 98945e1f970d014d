// The commands of the Symbol Libraries dialog (5081) on the current library and its
// current definition, which buttons are available, and the compact options (5109).
#pragma once

#include <cstdint>

// Bit 0 "Free Memory Of Unused Definitions", bit 1 "Clean Deleted Definitions From File".
extern std::uint8_t gCompactOptions;

// Item numbers of dialog 5081.
constexpr std::int16_t kLibrariesSorting = 2;
constexpr std::int16_t kLibrariesNew = 4;
constexpr std::int16_t kLibrariesSaveAs = 5;
constexpr std::int16_t kLibrariesLoad = 6;
constexpr std::int16_t kLibrariesUnload = 7;
constexpr std::int16_t kLibrariesCompact = 8;
constexpr std::int16_t kLibrariesInfo = 9;
constexpr std::int16_t kLibrariesDelete = 10;
constexpr std::int16_t kLibrariesEdit = 11;
constexpr std::int16_t kLibrariesDuplicate = 12;
constexpr std::int16_t kLibrariesOverview = 19;

// enabled[item] for items 0-19 (OK, New and Load always); viewOnly: Edit reads "View.".
void LibraryDialogButtonStates(std::int16_t window, bool enabled[20], bool* viewOnly);
// Toggles name order; turned on, the definitions are re-sorted and the order written.
std::int16_t ToggleAlphabeticalSorting(std::int16_t window);
// Compacts by the options. Answers the text shown with alert 172 (empty: none) through
// report; a failed compaction shows the file error alert and answers its code.
std::int16_t CompactCurrentLibrary(std::int16_t window, std::uint8_t options, char report[128]);
std::int16_t DeleteCurrentDefinition(std::int16_t window);
std::int16_t DuplicateCurrentDefinition(std::int16_t window);
// A click on row `row` of the library list: 1 when another library became current; a
// row past the last library keeps the current one.
std::int16_t SelectLibraryAtRow(std::int16_t window, std::int16_t row);
