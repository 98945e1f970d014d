// The application's folder operations over the toolbox's working directories:
// folders are 16-bit folder references (0 the application's folder), -35 means
// no such folder. None of them shows an alert; callers report the codes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "toolbox/files.h"

OSErr GetSystemFolder(std::int16_t* folder);
OSErr GetDefaultScratchFolder(std::int16_t* folder);
OSErr GetApplicationFolder(std::int16_t* folder);
// "PSFONTS" in the per-user data folder, else the system's Type 1 folder
// (/usr/share/fonts/X11/Type1); -35 when neither exists.
OSErr GetPostScriptFontsFolder(std::int16_t* folder);
void GetCurrentFolder(std::int16_t* folder);
// SetCurrentFolder (folder) -> 0 or -35 is the toolbox's own.
OSErr FindSubFolder(const char* name, std::int16_t parent, std::int16_t* folder);
OSErr FindOrCreateSubFolder(const char* name, std::int16_t parent, std::int16_t* folder);

OSErr GetFileDates(const char* name, std::int16_t folder, std::time_t* modified, std::time_t* created);
OSErr SetFileDates(const char* name, std::int16_t folder, std::time_t modified, std::time_t created);
// Both outputs "????" first, then the type of the file's extension.
OSErr GetFileTypeAndCreator(const char* name, std::int16_t folder, OSType* creator, OSType* fileType,
                            std::int16_t rowId);
// Files carry no type codes here.
OSErr SetFileTypeAndCreator(const char* name, std::int16_t folder, OSType fileType, OSType creator);
std::int32_t GetFileSizeByName(std::int16_t folder, const char* name);
// Free bytes of the folder's drive, at most 0x7FFFFFFF; 0 on failure.
std::int32_t GetFreeDiskSpace(std::int16_t folder);
OSErr SetScratchFileAttributes(const char* name, std::int16_t folder);

OSErr CountFilesInFolder(std::int16_t folder, std::int16_t* count);
OSErr CountSubFolders(std::int16_t folder, std::int16_t* count);
OSErr GetIndexedFileName(std::int16_t folder, std::int16_t n, char* name);
OSErr GetIndexedSubFolderName(std::int16_t folder, std::int16_t n, char* name);

// The folder's path on the host, empty when it is not a working directory.
std::string HostFolderPath(std::int16_t folder);

// 0 when the file can be opened for update and a byte written back, else 1.
// The file's bytes and modification date are left as they were.
std::int16_t TestFileWritable(const char* name, std::int16_t folder);
