/*
 * Checks that a file opens for reading in a given folder, and gives fixed answers to the file-type
 * questions: no rows, and kind 5 for whatever row is asked.
 */
#include "files/filetypes.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/win32/paths.h"
#include "shell/leastcalls.h"
#include "toolbox/stdfile.h"

OSErr GetFileTypeByExtension(const char* name, std::int16_t folder, OSType*, OSType*, std::int16_t) {
  std::int16_t saved = 0;
  if (GetCurrentFolderNumber(&saved) != noErr) saved = 0;
  if (SetCurrentFolder(folder) != noErr) {
    SetCurrentFolder(saved);
    return nsvErr;
  }
  // Cleared so that an older error is not returned; if fopen sets none, fnfErr stands in.
  errno = 0;
  std::FILE* f = std::fopen(win32::HostPath(name).c_str(), "rb");
  OSErr result = noErr;
  if (f) {
    std::fclose(f);
  } else {
    result = static_cast<OSErr>(errno ? errno : fnfErr);
  }
  SetCurrentFolder(saved);
  return result;
}

void RegisterFileTypes() { RecordLeastCall("RegisterFileTypes"); }

void SetFileTypeFilter(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {
  // Label and pattern alternate between the bars. The hex escape ends at Q, which is no hex digit.
  SetFileDialogFilter("kelv\xB7Q Projects (*.kvq)|*.kvq|All Files (*.*)|*.*|");
}

std::int16_t FileTypeKind(std::int16_t) { return 5; }

const FileTypeEntry* FindFileType(std::int16_t, std::int16_t) { return nullptr; }
