// File references: a folder path and a file name in one fixed-size record, so
// that a reference can be stored, copied and compared as a plain block and
// turned into a folder number when the file is opened.
//
// The path is written from the start of the buffer and the name right-aligned
// against its end, with at least one zero byte between them.
#pragma once

#include <cstdint>

constexpr int kFileRefBufferSize = 506;

struct FileRef {
  std::int16_t kind;    // the file-type kind, for the reference's users; 0 when new
  std::int32_t folder;  // folder number, -1 none
  char buffer[kFileRefBufferSize];
};

// Results besides the file-system codes passed on from the folder routines.
constexpr std::int16_t kFileRefNameUnreadable = -1;
constexpr std::int16_t kFileRefPathUnreadable = -2;
constexpr std::int16_t kFileRefTooLong = -3;

std::int16_t InitFileRef(FileRef* ref);
// name holds at least 507 bytes.
std::int16_t GetFileRefName(const FileRef* ref, char* name);
std::int16_t SetFileRefName(FileRef* ref, const char* name);
// path holds at least 506 bytes.
std::int16_t GetFileRefFolder(const FileRef* ref, char* path);
std::int16_t SetFileRefFolder(FileRef* ref, const char* path);
std::int16_t SetFileRefStandardFolder(std::int16_t folderNumber, FileRef* ref);
// The folder number of the stored path, when that folder can be made current.
std::int16_t CheckFileRefFolder(const FileRef* ref, std::int16_t* folder);
// 0 when path and name are equal; else the sign of the paths' or the names' comparison.
int CompareFileRefs(const FileRef* a, const FileRef* b);
// The path cut to at most length characters; path holds length + 1 bytes.
std::int16_t GetFileRefFolderClipped(const FileRef* ref, std::int16_t ignored, char* path, std::int16_t length);
