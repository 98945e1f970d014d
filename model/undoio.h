// Helpers shared by the journal files, the step writer and undo and redo.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/streams.h"
#include "model/windows.h"

namespace undo_detail {

// Remembers the current folder by path and puts it back on leaving, so that a
// folder that cannot be entered never leaves another folder current.
class FolderScope {
 public:
  FolderScope();
  ~FolderScope();
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
  // 0, or -35 when the folder cannot be made current.
  std::int16_t Enter(std::int16_t folder);

 private:
  std::string saved_;
};

inline bool ValidWindow(std::int16_t window) {
  return gWindowRecords && window >= 0 && window < gWindowSlotCount;
}

// Little-endian 32-bit values: 0 or the short transfer's code.
std::int16_t WriteInt32(std::FILE* stream, std::int32_t value);
std::int16_t ReadInt32(std::FILE* stream, std::int32_t* value);
std::int16_t Seek(std::FILE* stream, std::int32_t position);
// The stream's position, -1 when it cannot be told or does not fit 31 bits.
std::int32_t Tell(std::FILE* stream);

// Byte order 1, 8-byte reals, 32-bit coordinates: the project file's settings of this system.
void SetJournalFileFormat();
// After a journal access: the free space of the scratch folder's volume goes to the warning.
void CheckDiskSpace();

}  // namespace undo_detail
