// Folders as 16-bit working-directory numbers, in the least form the command
// line, dropped files and the toolbox start-up need until the file manager
// lands: a table of folder paths with entry 0 the application's folder.
#pragma once

#include <cstdint>

#include "toolbox/memory.h"

constexpr OSErr nsvErr = -35;    // no such folder
constexpr OSErr bdNamErr = -37;  // a path too long

// Start-up: enters the application folder (the executable's) as folder 0.
OSErr InitWorkingDirectories();
// Finds the folder (a trailing backslash is added when missing; letter case is
// ignored) or enters it; 0, nsvErr for no path, bdNamErr beyond 259 characters.
OSErr GetWorkingDirNumber(const char* path, std::int16_t* folder);
// The folder's path with its trailing backslash (260 bytes); empty and nsvErr when
// the number is not in use.
OSErr GetWorkingDirPath(char* path, std::int16_t folder);
