#include "base/folders.h"

#include <cerrno>
#include <cstring>

#include "base/filetypes.h"
#include "base/streams.h"
#include "platform/win32/paths.h"

namespace {

constexpr OSType kUnknownCode = 0x3F3F3F3F;  // '????'

}  // namespace

OSErr GetSystemFolder(std::int16_t* folder) { return GetSystemFolderNumber(folder); }

OSErr GetDefaultScratchFolder(std::int16_t* folder) { return GetSystemFolderNumber(folder); }

OSErr GetApplicationFolder(std::int16_t* folder) { return GetAppFolderNumber(folder); }

std::string HostFolderPath(std::int16_t folder) {
  char path[kFullPathLimit + 1];
  if (GetWorkingDirPath(path, folder) != noErr) return {};
  return win32::HostPath(path);
}

OSErr GetPostScriptFontsFolder(std::int16_t* folder) {
  std::int16_t system = 0;
  if (GetSystemFolderNumber(&system) == noErr && OpenSubfolder("PSFONTS", system, folder, 0) == noErr) return noErr;
  // The system's own Type 1 folder stands for the drive root.
  std::int16_t root = 0;
  OSErr err = GetWorkingDirNumber("C:\\", &root);
  if (err) return err;
  return OpenSubfolder("usr\\share\\fonts\\X11\\Type1", root, folder, 0);
}

void GetCurrentFolder(std::int16_t* folder) {
  if (GetCurrentFolderNumber(folder) != noErr) *folder = 0;
}

OSErr FindSubFolder(const char* name, std::int16_t parent, std::int16_t* folder) {
  return OpenSubfolder(name, parent, folder, 0);
}

OSErr FindOrCreateSubFolder(const char* name, std::int16_t parent, std::int16_t* folder) {
  return OpenSubfolder(name, parent, folder, 1);
}

OSErr GetFileDates(const char* name, std::int16_t folder, std::time_t* modified, std::time_t* created) {
  return GetFileTimesInFolder(name, folder, modified, created);
}

OSErr SetFileDates(const char* name, std::int16_t folder, std::time_t modified, std::time_t created) {
  return SetFileTimesInFolder(name, folder, modified, created);
}

OSErr GetFileTypeAndCreator(const char* name, std::int16_t folder, OSType* creator, OSType* fileType,
                            std::int16_t rowId) {
  *creator = kUnknownCode;
  *fileType = kUnknownCode;
  return GetFileTypeByExtension(name, folder, creator, fileType, rowId);
}

OSErr SetFileTypeAndCreator(const char*, std::int16_t, OSType, OSType) { return noErr; }

std::int32_t GetFileSizeByName(std::int16_t folder, const char* name) { return GetFileSizeInFolder(folder, name); }

std::int32_t GetFreeDiskSpace(std::int16_t folder) {
  std::uint32_t bytes = GetVolumeFreeSpace(folder);
  return bytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(bytes);
}

OSErr SetScratchFileAttributes(const char*, std::int16_t) { return noErr; }

OSErr CountFilesInFolder(std::int16_t folder, std::int16_t* count) {
  return CountFolderItems(folder, count, kFolderItemFiles);
}

OSErr CountSubFolders(std::int16_t folder, std::int16_t* count) {
  return CountFolderItems(folder, count, kFolderItemFolders);
}

OSErr GetIndexedFileName(std::int16_t folder, std::int16_t n, char* name) {
  return GetIndexedFolderItem(folder, n, name, kFolderItemFiles);
}

OSErr GetIndexedSubFolderName(std::int16_t folder, std::int16_t n, char* name) {
  return GetIndexedFolderItem(folder, n, name, kFolderItemFolders);
}

std::int16_t TestFileWritable(const char* name, std::int16_t folder) {
  std::time_t modified = 0;
  const bool haveDate = GetFileDates(name, folder, &modified, nullptr) == noErr;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  if (SetCurrentFolder(folder) != noErr) {
    SetCurrentFolder(saved);
    return 1;
  }
  FileStreamRecord record{};
  std::strncpy(record.path, name, sizeof record.path - 1);
  record.folder = folder;
  bool written = false;
  bool writable = false;
  if (OpenFileStream(&record, "rb+", 512) == 0) {
    std::FILE* f = record.stream;
    errno = 0;
    int c = std::fgetc(f);
    if (c != EOF && !std::ferror(f)) {
      FlushStreamKeepPosition(f);
      std::rewind(f);
      written = std::fputc(c, f) != EOF;
      writable = written && std::fflush(f) == 0 && !std::ferror(f);
    }
    if (CloseFileStream(&record) != 0) writable = false;
  }
  SetCurrentFolder(saved);
  if (haveDate && written) SetFileDates(name, folder, modified, 0);
  return writable ? 0 : 1;
}
