#include "toolbox/files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/strings.h"

namespace {

constexpr std::size_t kMaxPath = 259;

std::vector<std::string>& Table() {
  static std::vector<std::string> table;
  return table;
}

std::int16_t Enter(const std::string& path) {
  std::vector<std::string>& table = Table();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (win32::lstrcmpiA(table[i].c_str(), path.c_str()) == 0) return static_cast<std::int16_t>(i);
  table.push_back(path);
  return static_cast<std::int16_t>(table.size() - 1);
}

}  // namespace

OSErr InitWorkingDirectories() {
  if (!Table().empty()) return noErr;
  char module[win32::MAX_PATH];
  win32::DWORD n = win32::GetModuleFileNameA(nullptr, module, sizeof module);
  std::string folder(module, n);
  std::size_t slash = folder.find_last_of('\\');
  folder = slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
  Enter(folder);
  return noErr;
}

OSErr GetWorkingDirNumber(const char* path, std::int16_t* folder) {
  if (!path || !*path) return nsvErr;
  std::string p(path);
  if (p.back() != '\\') p += '\\';
  if (p.size() > kMaxPath) return bdNamErr;
  InitWorkingDirectories();
  if (Table().size() >= 32767) return nsvErr;
  *folder = Enter(p);
  return noErr;
}

OSErr GetWorkingDirPath(char* path, std::int16_t folder) {
  path[0] = 0;
  if (folder < 0 || static_cast<std::size_t>(folder) >= Table().size()) return nsvErr;
  std::strcpy(path, Table()[static_cast<std::size_t>(folder)].c_str());
  return noErr;
}
