/*
 * Opens, transfers, measures and closes stdio streams, and turns failures into 16-bit codes. A
 * FileStreamRecord carries the stream from OpenFileStream to CloseFileStream, and both test its
 * pointer first to tell open from closed. Opening for a plain read and creating a data file may
 * both switch the current folder to the application's, and the switch outlasts the call.
 */
#include "base/streams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"

namespace {

constexpr OSType kCreatorCode = 0x44455A41;  // 'DEZA'
constexpr OSType kJournalType = 0x56554E44;  // 'VUND'
constexpr OSType kDataType = 0x56444154;     // 'VDAT'

// Only a plain read may look for the file elsewhere: a write or an update must
// reach the file that was named.
bool IsPlainReadMode(const char* mode) { return mode[0] == 'r' && !std::strchr(mode, '+'); }

// A file marked read-only cannot be opened to write, whoever runs the program.
std::FILE* OpenHostFile(const char* path, const char* mode) {
  // Any of w, a or + means writing, so "r+" is checked too. A path whose attributes cannot be read
  // goes on to fopen, which may still create it.
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  if (writes) {
    const win32::DWORD attributes = win32::GetFileAttributesA(path);
    if (attributes != win32::INVALID_FILE_ATTRIBUTES && (attributes & win32::FILE_ATTRIBUTE_READONLY)) {
      errno = EACCES;
      return nullptr;
    }
  }
  std::string host = win32::HostPath(path);
  return std::fopen(host.c_str(), mode);
}

}  // namespace

std::size_t ReadStream(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
  return std::fread(buffer, size, count, stream);
}

std::size_t WriteStream(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
  return std::fwrite(buffer, size, count, stream);
}

std::int16_t StreamErrorCode(std::FILE* stream) {
  // The upper bound keeps the number positive after the cast to 16 bits. A plain end of file sets
  // no error indicator and falls through to the end-of-file code.
  if (stream && std::ferror(stream) && errno > 0 && errno <= 0x7FFF) return static_cast<std::int16_t>(errno);
  return kEndOfFileCode;
}

std::int16_t TransferItems(StreamOperation op, std::FILE* stream, void* buffer, std::size_t size,
                           std::size_t count) {
  // fread and fwrite answer 0 for an empty request, and with a size of 0 that would look like a
  // short transfer.
  if (count == 0 || size == 0) return 0;
  errno = 0;
  return op(buffer, size, count, stream) == count ? 0 : StreamErrorCode(stream);
}

std::int64_t StreamBytesRemaining(std::FILE* stream) {
  long position = std::ftell(stream);
  if (position < 0) return -1;
  int fd = fileno(stream);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    return st.st_size > position ? static_cast<std::int64_t>(st.st_size) - position : 0;
  }
  // Streams without a regular file (memory streams): measure by seeking.
  if (std::fseek(stream, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(stream);
  // The seek back runs before end is tested, so a failed measurement still tries to restore the
  // caller's position.
  if (std::fseek(stream, position, SEEK_SET) != 0 || end < 0) return -1;
  return end > position ? end - position : 0;
}

std::int16_t OpenFileStream(FileStreamRecord* record, const char* mode, std::int32_t bufferSize) {
  if (record->stream) return 0;
  std::FILE* f = OpenHostFile(record->path, mode);
  if (!f && IsPlainReadMode(mode)) {
    std::int16_t current = 0;
    std::int16_t application = 0;
    // When the application's folder is already current, a second try would search the same place,
    // so it is skipped.
    if (GetCurrentFolderNumber(&current) == noErr && GetAppFolderNumber(&application) == noErr &&
        current != application && SetCurrentFolder(application) == noErr) {
      f = OpenHostFile(record->path, mode);
    }
  }
  if (!f) return kNotFoundCode;
  // setvbuf must come before any other operation on the stream, hence before the rewind.
  if (bufferSize > 0) std::setvbuf(f, nullptr, _IOFBF, static_cast<std::size_t>(bufferSize));
  std::rewind(f);
  record->stream = f;
  return 0;
}

std::int16_t CloseFileStream(FileStreamRecord* record) {
  if (!record->stream) return 0;
  errno = 0;
  int result = std::fclose(record->stream);
  // fclose ends the stream even when it reports an error, so the pointer is cleared in both cases
  // and cannot be closed twice.
  record->stream = nullptr;
  if (result == 0) return 0;
  int error = errno == EBADF ? 0 : errno;
  return static_cast<std::int16_t>(error ? error : kEndOfFileCode);
}

void FlushStreamKeepPosition(std::FILE* stream) {
  long position = std::ftell(stream);
  // A flush that fails keeps its bytes in the buffer and its error on the stream: the
  // seek or the read that follows fails too, and that is what its caller reports.
  (void)std::fflush(stream);
  if (position >= 0) std::fseek(stream, position, SEEK_SET);
}

std::int16_t CreateDataFile(const char* name, std::int16_t journal) {
  unsigned char pascal[256];
  std::size_t length = std::strlen(name);
  // The length must fit the single prefix byte; 255 characters and that byte fill the buffer
  // exactly.
  if (length > 255) return bdNamErr;
  pascal[0] = static_cast<unsigned char>(length);
  std::memcpy(pascal + 1, name, length);
  const OSType type = journal ? kJournalType : kDataType;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::int16_t folder = 0;
    OSErr err = GetCurrentFolderNumber(&folder);
    if (err) return err;
    // Create needs the name to be free, so an older file goes first; one that was not there is no
    // error. Another failure to delete returns at once, without trying the application's folder.
    err = FSDelete(pascal, folder);
    if (err && err != fnfErr) return err;
    err = Create(pascal, folder, kCreatorCode, type);
    if (err == noErr) return 0;
    std::int16_t application = 0;
    if (attempt > 0 || GetAppFolderNumber(&application) != noErr || folder == application ||
        SetCurrentFolder(application) != noErr)
      return err;
  }
  return 0;
}

namespace {

mode_t ReplacedFileMode(const char* target) {
  struct stat old;
  if (target && ::stat(target, &old) == 0) return old.st_mode & 07777;
  // The umask can be read only by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 a new file gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void KeepReplacedFileMode(int fd, const char* target) {
  if (fd >= 0) (void)::fchmod(fd, ReplacedFileMode(target));
}

void KeepReplacedFileMode(const char* scratch, const char* target) {
  if (scratch && *scratch) (void)::chmod(scratch, ReplacedFileMode(target));
}
