// Project-file globals shared by the object records and the project writer, in
// their least form until the project file code lands.
#pragma once

#include <cstdint>

// The version this system writes.
extern std::int16_t gProjectFileVersion;
// Sections and objects written, for the progress display of saving; its owner resets it.
extern std::int32_t gFileProgressCount;
