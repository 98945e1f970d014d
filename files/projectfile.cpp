#include "files/projectfile.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/win32/paths.h"
#include "shell/leastcalls.h"
#include "toolbox/files.h"

std::int16_t gProjectFileVersion = 73;
std::int32_t gFileProgressCount = 0;

namespace {

std::int16_t CodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EACCES:
    case EPERM:
      return -61;
    case EROFS:
      return wPrErr;
    case ENOSPC:
      return dskFulErr;
    case EMFILE:
    case ENFILE:
      return tmfoErr;
    default:
      return ioErr;
  }
}

}  // namespace

std::int16_t SaveProjectToFile(std::int16_t, std::int16_t folder, const unsigned char* name) {
  RecordLeastCall("SaveProjectToFile");
  if (!name || !name[0]) return bdNamErr;
  char folderPath[kFullPathLimit + 1];
  if (GetWorkingDirPath(folderPath, folder) != noErr) return nsvErr;
  std::string target = win32::HostPath(std::string(folderPath) + std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  std::string temporary = target + ".saving";
  errno = 0;
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return CodeOfErrno(errno);
  static const char kHeader[] = "kelvQ project 73\n";
  bool written = std::fwrite(kHeader, 1, sizeof kHeader - 1, f) == sizeof kHeader - 1;
  int error = errno;
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) {
    if (written) error = errno;
    std::remove(temporary.c_str());
    return CodeOfErrno(error);
  }
  return noErr;
}
