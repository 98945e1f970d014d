// Project-file globals shared by the object records and the project writer, in
// their least form until the project file code lands.
#pragma once

#include <cstdint>

// The version this system writes.
extern std::int16_t gProjectFileVersion;
// Sections and objects written, for the progress display of saving; its owner resets it.
extern std::int32_t gFileProgressCount;

// Saves the window's project into the named file of the folder: a temporary file
// beside it, the project written, closed and renamed over the old file, so that a
// failed save leaves the old file as it was. 0, or a file-system code (nothing is
// reported here). In its least form the project is written as its bare header until
// the project writer lands.
std::int16_t SaveProjectToFile(std::int16_t slot, std::int16_t folder, const unsigned char* name);
