/*
 * Packs a folder path and a file name into one fixed buffer and takes them apart again. The path
 * ends at the first zero byte and the name begins after the last one, so each setter measures its
 * room from the other part's zero and leaves that part untouched. InitFileRef has to run first: in
 * a buffer without a zero the getters and setters find no boundary and return an error code.
 */
#include "base/filerefs.h"

#include <cstring>

#include "toolbox/files.h"

namespace {

// Index of the first zero byte from the start, -1 when there is none.
int FirstZero(const FileRef* ref) {
  const void* z = std::memchr(ref->buffer, 0, kFileRefBufferSize);
  return z ? static_cast<int>(static_cast<const char*>(z) - ref->buffer) : -1;
}

// Index of the last zero byte, -1 when there is none.
int LastZero(const FileRef* ref) {
  for (int i = kFileRefBufferSize - 1; i >= 0; --i)
    if (ref->buffer[i] == 0) return i;
  return -1;
}

}  // namespace

std::int16_t InitFileRef(FileRef* ref) {
  ref->kind = 0;
  ref->folder = -1;
  // All zeros read as an empty path (first zero at 0) and an empty name (last zero at 505).
  std::memset(ref->buffer, 0, sizeof ref->buffer);
  return 0;
}

std::int16_t GetFileRefName(const FileRef* ref, char* name) {
  int z = LastZero(ref);
  if (z < 0) {
    name[0] = 0;
    return kFileRefNameUnreadable;
  }
  int n = kFileRefBufferSize - 1 - z;
  std::memcpy(name, ref->buffer + z + 1, static_cast<std::size_t>(n));
  name[n] = 0;
  return 0;
}

std::int16_t SetFileRefName(FileRef* ref, const char* name) {
  int z = FirstZero(ref);
  std::size_t length = std::strlen(name);
  // The room behind the path's zero. The length must stay below it, which leaves a byte for the
  // zero in front of the name: after an empty path the room is 505, so 504 characters fit and the
  // name starts at 2.
  int room = kFileRefBufferSize - (z + 1);
  if (z < 0 || length >= static_cast<std::size_t>(room)) return kFileRefTooLong;
  std::size_t start = kFileRefBufferSize - length;
  std::memcpy(ref->buffer + start, name, length);
  ref->buffer[start - 1] = 0;
  return 0;
}

std::int16_t GetFileRefFolder(const FileRef* ref, char* path) {
  int z = FirstZero(ref);
  if (z < 0) {
    path[0] = 0;
    return kFileRefPathUnreadable;
  }
  std::memcpy(path, ref->buffer, static_cast<std::size_t>(z) + 1);
  return 0;
}

std::int16_t SetFileRefFolder(FileRef* ref, const char* path) {
  int z = LastZero(ref);
  std::size_t length = std::strlen(path);
  // The path's closing zero must land before the zero in front of the name: with that one at 500,
  // at most 498 characters pass.
  if (z < 1 || length >= static_cast<std::size_t>(z - 1)) return kFileRefTooLong;
  std::memcpy(ref->buffer, path, length + 1);
  return 0;
}

std::int16_t SetFileRefStandardFolder(std::int16_t folderNumber, FileRef* ref) {
  char path[260];
  OSErr err = GetWorkingDirPath(path, folderNumber);
  if (err != noErr) return err;
  return SetFileRefFolder(ref, path);
}

std::int16_t CheckFileRefFolder(const FileRef* ref, std::int16_t* folder) {
  *folder = -1;
  char path[kFileRefBufferSize];
  std::int16_t err = GetFileRefFolder(ref, path);
  if (err != 0) return err;
  // An empty path names no folder (it would otherwise become the root).
  if (path[0] == 0) return nsvErr;
  std::int16_t number = -1;
  err = GetWorkingDirNumber(path, &number);
  if (err != noErr) return err;
  *folder = number;
  // The folder is made current only to prove that it can be; the earlier one then comes back, if
  // it could be read.
  std::int16_t saved = -1;
  OSErr savedErr = GetVol(nullptr, &saved);
  err = SetCurrentFolder(number);
  if (savedErr == noErr) SetCurrentFolder(saved);
  return err;
}

int CompareFileRefs(const FileRef* a, const FileRef* b) {
  char pathA[kFileRefBufferSize], pathB[kFileRefBufferSize];
  bool readA = GetFileRefFolder(a, pathA) == 0;
  bool readB = GetFileRefFolder(b, pathB) == 0;
  if (readA && readB) {
    int c = std::strcmp(pathA, pathB);
    if (c != 0) return c;
  }
  char nameA[kFileRefBufferSize + 1], nameB[kFileRefBufferSize + 1];
  if (GetFileRefName(a, nameA) != 0 || GetFileRefName(b, nameB) != 0) return 0;
  return std::strcmp(nameA, nameB);
}

std::int16_t GetFileRefFolderClipped(const FileRef* ref, std::int16_t, char* path, std::int16_t length) {
  char full[kFileRefBufferSize];
  std::int16_t err = GetFileRefFolder(ref, full);
  std::size_t n = std::strlen(full);
  // A negative length counts as 0 and still gets a closing zero. When the path is unreadable, full
  // is empty, so the caller gets an empty text with the error.
  std::size_t limit = length > 0 ? static_cast<std::size_t>(length) : 0;
  if (n > limit) n = limit;
  std::memcpy(path, full, n);
  path[n] = 0;
  return err;
}
