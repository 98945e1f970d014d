// File Manager: folders known by 16-bit folder numbers (working directories),
// the volume routines that bracket every file access, the few file routines the
// program calls directly, and the mapping of platform errors to result codes.
//
// A folder number is an index into the working-directory table. Entries are
// never released, so a number stays valid for the whole run. Paths compare
// exactly: folders whose names differ only in letter case are different
// folders here.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/win32/types.h"
#include "toolbox/memory.h"

using OSType = std::uint32_t;

// Result codes.
constexpr OSErr dirFulErr = -33;  // too many files open
constexpr OSErr dskFulErr = -34;  // disk full
constexpr OSErr nsvErr = -35;     // no such folder, or an invalid folder number
constexpr OSErr ioErr = -36;      // any other platform error
constexpr OSErr bdNamErr = -37;   // a path too long
constexpr OSErr fnfErr = -43;     // file not found
constexpr OSErr wPrErr = -44;     // write-protected
constexpr OSErr vLckdErr = -46;   // access denied
constexpr OSErr dupFNErr = -48;   // duplicate name
constexpr OSErr wrPermErr = -61;  // the user may not write there
constexpr OSErr tmfoErr = dirFulErr;
// Access denied, whatever is written (a project, a library, a settings file): one cause.
constexpr OSErr permErr = wrPermErr;

constexpr int kFullPathLimit = 259;  // characters of a full path
constexpr std::int16_t kWorkingDirChunk = 10;
constexpr std::int16_t kWorkingDirInitial = 20;

struct WorkingDirEntry {
  std::int32_t flags;  // bit 0: in use
  std::uint8_t reserved[4];
  char path[260];  // full path ending with a backslash
};
static_assert(sizeof(WorkingDirEntry) == 268);

// File information; types and creators are not kept on this platform.
struct FInfo {
  OSType fdType;
  OSType fdCreator;
  std::uint16_t fdFlags;
};

// Selection flags of the folder listings.
constexpr std::int16_t kListPlainFiles = 1;
constexpr std::int16_t kListSubfolders = 2;
constexpr std::int16_t kFolderItemFiles = kListPlainFiles;
constexpr std::int16_t kFolderItemFolders = kListSubfolders;

// Start-up: the current folder is remembered, the table made, the program's
// folder entered as number 0 and made current, the start folder entered next.
// 0, or 1 when the table cannot be made.
std::int16_t InitWorkingDirectories();
// Shutdown: the start folder becomes current again and the table is freed.
void ShutdownWorkingDirectories();
// Number of entries in the table (in use or not).
std::int16_t CountWorkingDirEntries();

OSErr GetVol(unsigned char* path, std::int16_t* folder);
OSErr SetVol(const unsigned char* path, std::int16_t folder);
OSErr FlushVol(const unsigned char* volume, std::int16_t folder);
OSErr GetWorkingDirNumber(const char* path, std::int16_t* folder);
OSErr GetWorkingDirPath(char* path, std::int16_t folder);
OSErr GetAppFolderNumber(std::int16_t* folder);
OSErr GetSystemFolderNumber(std::int16_t* folder);
OSErr GetCurrentFolderNumber(std::int16_t* folder);
OSErr SetCurrentFolder(std::int16_t folder);
OSErr OpenSubfolder(const char* name, std::int16_t folder, std::int16_t* result, std::int16_t create);
// Free bytes of the folder's file system, saturated at 0x7FFFFFFF; 0 when unknown.
std::int32_t GetVolumeFreeSpace(std::int16_t folder);

OSErr Create(const unsigned char* name, std::int16_t folder, OSType creator, OSType type);
OSErr FSDelete(const unsigned char* name, std::int16_t folder);
OSErr SetFInfo(const unsigned char* name, std::int16_t folder, const FInfo* info);
OSErr GetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t* modified, std::time_t* created);
OSErr SetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t modified, std::time_t created);
std::int32_t GetFileSizeInFolder(std::int16_t folder, const char* name);
win32::HANDLE OpenFileInFolder(const char* name, std::int16_t folder, win32::DWORD access);
OSErr CountFolderItems(std::int16_t folder, std::int16_t* count, std::int16_t flags);
OSErr GetIndexedFolderItem(std::int16_t folder, std::int16_t index, char* name, std::int16_t flags);
OSErr SplitPathToFolder(const char* fullPath, char* name, std::int16_t* folder);
// The result code for the platform's last error.
OSErr MapFileError();

// Waits the given ticks (1/60 s); answers the tick count at the end.
std::int32_t Delay(std::int32_t ticks, std::int32_t* finalTicks);
// In place; at most 255 characters are kept. Answers the length.
std::int16_t c2pstr(char* text);
void p2cstr(unsigned char* text);
