// Folders as 16-bit working-directory numbers, and the few File Manager
// routines the application calls directly, in their least form until the
// toolbox file code lands: a table of folder paths (entry 0 the application's
// folder), the current folder, create and delete, file times and sizes, free
// space and folder listings. Paths compare exactly (Linux folders that differ in
// case are different folders).
#pragma once

#include <cstdint>
#include <ctime>

#include "toolbox/memory.h"

using OSType = std::uint32_t;

constexpr OSErr tmfoErr = -33;   // too many files open
constexpr OSErr nsvErr = -35;    // no such folder
constexpr OSErr ioErr = -36;     // any other platform error
constexpr OSErr bdNamErr = -37;  // a path too long
constexpr OSErr fnfErr = -43;    // file not found
constexpr OSErr wPrErr = -44;    // write-protected
constexpr OSErr permErr = -46;   // access denied
constexpr OSErr dupFNErr = -48;  // duplicate name

// Start-up: enters the application folder (the executable's) as folder 0 and
// makes it current. 0, or 1 when the table cannot be made.
OSErr InitWorkingDirectories();

OSErr GetWorkingDirNumber(const char* path, std::int16_t* folder);
// The folder's path with its trailing backslash (260 bytes); empty on failure.
OSErr GetWorkingDirPath(char* path, std::int16_t folder);
OSErr GetAppFolderNumber(std::int16_t* folder);
OSErr GetSystemFolderNumber(std::int16_t* folder);
OSErr GetCurrentFolderNumber(std::int16_t* folder);
OSErr SetCurrentFolder(std::int16_t folder);
// The named sub-folder (empty name: the folder itself), created when asked.
OSErr OpenSubfolder(const char* name, std::int16_t folder, std::int16_t* subfolder, std::int16_t create);
// Free bytes of the folder's drive as a 32-bit product; 0 when unknown.
std::uint32_t GetVolumeFreeSpace(std::int16_t folder);

// Names are length-prefixed.
OSErr Create(const unsigned char* name, std::int16_t folder, OSType creator, OSType fileType);
OSErr FSDelete(const unsigned char* name, std::int16_t folder);

// Calendar seconds in local time; either output may be null.
OSErr GetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t* modified, std::time_t* created);
// 0 leaves a time unchanged.
OSErr SetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t modified, std::time_t created);
// 0 when the file cannot be opened.
std::int32_t GetFileSizeInFolder(std::int16_t folder, const char* name);

constexpr std::int16_t kFolderItemFiles = 1;
constexpr std::int16_t kFolderItemFolders = 2;
OSErr CountFolderItems(std::int16_t folder, std::int16_t* count, std::int16_t flags);
// The index-th (1-based) matching entry; fewer entries leave the name unchanged and answer 0.
OSErr GetIndexedFolderItem(std::int16_t folder, std::int16_t index, char* name, std::int16_t flags);

// The platform's last error as a result code.
OSErr MapFileError();
