// KERNEL32 files, folders, folder listings, file times and disk space over POSIX.
//
// Names are mapped as paths.h describes. Results and GetLastError codes follow Win32:
// a missing file answers ERROR_FILE_NOT_FOUND when its folder exists and
// ERROR_PATH_NOT_FOUND when it does not.
//
// Host mapping decisions:
// - FILE_ATTRIBUTE_READONLY is a file without its owner-write permission bit. It is
//   checked here, not left to the system, so that it holds for root too: such a file
//   cannot be opened for writing, truncated or deleted (ERROR_ACCESS_DENIED).
// - Names beginning with '.' (other than "." and "..") are FILE_ATTRIBUTE_HIDDEN.
// - A plain file without other attributes is FILE_ATTRIBUTE_NORMAL.
// - Sharing modes are enforced between the handles of this process only.
// - The creation time is the file's birth time where the file system keeps one, else
//   its last-write time; SetFileTime cannot change it and leaves it as it is.
// - Folder listings come in a fixed order: "." and "..", then the names by lstrcmpiA.
//   Names that have no Windows-1252 form, or that are too long for cFileName, are left out.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

namespace win32 {

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// Error codes of this unit not yet in types.h.
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Asynchronous input and output is not offered: every call takes a null OVERLAPPED.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// Files.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Closes file handles and folder-listing handles.
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(LPCSTR name);
// Renames a file or folder; fails with ERROR_ALREADY_EXISTS when the new name exists
// (a change of letter case only is allowed) and ERROR_NOT_SAME_DEVICE across file systems.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName);
DWORD GetFileAttributesA(LPCSTR name);

// Folders.
BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR name);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR name);
// The per-user data folder $XDG_DATA_HOME/kelvq, else ~/.local/share/kelvq, made on demand.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
// The executable's path; the one module answers for every module handle.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Folder listings with '*' and '?' patterns, matched ignoring case; "*.*" and a
// pattern ending in ".*" also match names without a dot.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

// File times (FILETIME: 100 ns units since 1601-01-01 UTC).
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Local time uses the offset from UTC in force at that instant (daylight saving
// included), so that these agree with the C library's localtime and mktime.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);

// Disk space of the file system holding `rootPath` (any folder; null: the current
// folder). Computed in 64 bits and saturated so that clusters x sectors per cluster x
// bytes per sector never exceeds 0xFFFFFFFF: callers that multiply in 32 bits cannot
// wrap, and a disk with 4 GB or more free answers just under 4 GB.
BOOL GetDiskFreeSpaceA(LPCSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD freeClusters, LPDWORD totalClusters);

struct DiskFreeSpace {
  DWORD sectorsPerCluster;
  DWORD bytesPerSector;
  DWORD freeClusters;
  DWORD totalClusters;
};
// The geometry GetDiskFreeSpaceA reports for a file system of blocks of `blockSize`
// bytes with `freeBlocks` available to the caller out of `totalBlocks`. Clusters are
// the blocks when they are a multiple of 512 bytes up to 64 KB, else 4 KB.
DiskFreeSpace DiskFreeSpaceFromBlocks(std::uint64_t blockSize, std::uint64_t freeBlocks,
                                      std::uint64_t totalBlocks);

// The Win32 error code for a POSIX errno value, for code that calls the C library
// directly and reports through GetLastError.
DWORD Win32ErrorFromErrno(int error);

}  // namespace win32
