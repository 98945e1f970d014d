/*
 * Supplies the low-level pieces that journal code builds on: a guard for the current folder,
 * 32-bit values in a fixed byte order, and positioning in a stream. Failures come back as codes
 * for the caller to act on. Only the format settings and the disk space check touch global state.
 */
#include "model/undoio.h"

#include "base/errors.h"
#include "base/byteorder.h"
#include "base/folders.h"
#include "model/undo.h"
#include "platform/win32/files.h"
#include "toolbox/files.h"

namespace undo_detail {

FolderScope::FolderScope() {
  char buffer[win32::MAX_PATH * 2];
  win32::DWORD n = win32::GetCurrentDirectoryA(sizeof buffer, buffer);
  // A path too long for the buffer makes Windows return the size it needs, so nothing is saved and
  // the destructor leaves the folder alone.
  if (n > 0 && n < sizeof buffer) saved_ = buffer;
}

FolderScope::~FolderScope() {
  if (!saved_.empty()) win32::SetCurrentDirectoryA(saved_.c_str());
}

std::int16_t FolderScope::Enter(std::int16_t folder) { return SetCurrentFolder(folder) == noErr ? 0 : nsvErr; }

std::int16_t WriteInt32(std::FILE* stream, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  return TransferItems(WriteStream, stream, bytes, 1, 4);
}

std::int16_t ReadInt32(std::FILE* stream, std::int32_t* value) {
  std::uint8_t bytes[4];
  std::int16_t err = TransferItems(ReadStream, stream, bytes, 1, 4);
  // After a short read the caller's value keeps what it held.
  if (err == 0)
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                       (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                       (static_cast<std::uint32_t>(bytes[3]) << 24));
  return err;
}

std::int16_t Seek(std::FILE* stream, std::int32_t position) {
  // Positions may be -1 for no step; they go to the start of the file.
  if (position < 0) position = 0;
  return std::fseek(stream, position, SEEK_SET) == 0 ? 0 : StreamErrorCode(stream);
}

std::int32_t Tell(std::FILE* stream) {
  long p = std::ftell(stream);
  return p < 0 || p > INT32_MAX ? -1 : static_cast<std::int32_t>(p);
}

void SetJournalFileFormat() {
  gFileByteOrder = kLittleEndianFile;
  gFileRealFormat = kRealFormatDouble;
  gFileLongCoordinates = 1;
}

void CheckDiskSpace() { WarnIfDiskLow(gScratchFolder, GetFreeDiskSpace(gScratchFolder)); }

}  // namespace undo_detail
