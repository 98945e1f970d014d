// Buffered file streams bound to a name and a folder, and the stream helpers the
// binary readers and writers share.
//
// Success of a transfer is decided by its element count and the stream's error
// indicator; errno is only what gets reported, and it is cleared before each
// transfer so that a stale value is never taken for the cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct FileStreamRecord {
  std::FILE* stream;  // null when closed
  char path[256];     // file name or relative path, C string
  std::int16_t folder;
};

// The standard library's read or write of count elements of the given size;
// answers the number of elements transferred.
using StreamOperation = std::size_t (*)(void* buffer, std::size_t size, std::size_t count, std::FILE* stream);

std::size_t ReadStream(void* buffer, std::size_t size, std::size_t count, std::FILE* stream);
[[nodiscard]] std::size_t WriteStream(void* buffer, std::size_t size, std::size_t count, std::FILE* stream);

// The code a short transfer answers when the library reports no error number ("End of file.").
constexpr std::int16_t kEndOfFileCode = -39;
// A record or block read from a file that cannot be right ("Data missing, damaged, or corrupt.").
constexpr std::int16_t kDamagedDataCode = -62;
// Memory for a read could not be had ("Memory full (open) or file will not fit (load).").
constexpr std::int16_t kReadMemoryCode = -41;
constexpr std::int16_t kNotFoundCode = -43;
constexpr std::int16_t kUserAbortCode = -999;

// The code of a short transfer on `stream`: the library's error number when the
// stream's error indicator is set and one was reported, else kEndOfFileCode. Never 0.
[[nodiscard]] std::int16_t StreamErrorCode(std::FILE* stream);

// Transfers count elements of size bytes; 0, or the short transfer's code.
[[nodiscard]] std::int16_t TransferItems(StreamOperation op, std::FILE* stream, void* buffer, std::size_t size,
                           std::size_t count);

// Bytes between the stream's position and its end, -1 when that cannot be told.
std::int64_t StreamBytesRemaining(std::FILE* stream);

// 0, or -43 when the file cannot be opened. Opening an open record does nothing.
// A file that is not found for reading is looked for again in the application's
// folder, which then stays current; a write or update that fails is an error.
std::int16_t OpenFileStream(FileStreamRecord* record, const char* mode, std::int32_t bufferSize);
// 0 for a closed record; else closes it and answers the library's error number (9 counts as 0).
std::int16_t CloseFileStream(FileStreamRecord* record);
void FlushStreamKeepPosition(std::FILE* stream);
// A file rewritten through a scratch file renamed over it keeps the old file's permission
// bits; a new file takes the ordinary ones (0666 less the umask). `fd` is the scratch
// file's, `target` the host path it replaces.
void KeepReplacedFileMode(int fd, const char* target);
// The same for a scratch file known by its host path.
void KeepReplacedFileMode(const char* scratch, const char* target);
// Deletes then creates the named file in the current folder (in the application's
// folder when it cannot be created here). 0 or an error code.
std::int16_t CreateDataFile(const char* name, std::int16_t journal);
