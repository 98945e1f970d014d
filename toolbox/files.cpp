#include "toolbox/files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/types.h"

namespace {

constexpr std::size_t kMaxFullPath = 259;

// Folder paths, each ending with a backslash; a folder keeps its number for the run.
std::vector<std::string>& Table() {
  static std::vector<std::string> table;
  return table;
}

std::string WithBackslash(std::string path) {
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// The form SetCurrentDirectoryA takes: no trailing backslash unless a drive root.
std::string WithoutBackslash(std::string path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::string ApplicationFolder() {
  char buffer[win32::MAX_PATH];
  win32::DWORD n = win32::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  std::string path(buffer, n);
  std::size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Entry 0 is the application's folder, entered on first use.
void EnsureTable() {
  if (Table().empty()) Table().push_back(ApplicationFolder());
}

bool ValidFolder(std::int16_t folder) {
  EnsureTable();
  return folder >= 0 && static_cast<std::size_t>(folder) < Table().size() && !Table()[folder].empty();
}

std::int16_t FindOrAdd(const std::string& path) {
  EnsureTable();
  auto& table = Table();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == path) return static_cast<std::int16_t>(i);
  if (table.size() >= 0x7FFF) return -1;
  table.push_back(path);
  return static_cast<std::int16_t>(table.size() - 1);
}

std::string PascalName(const unsigned char* name) {
  return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// The folder's path followed by the name, or an error code.
OSErr FullPath(std::int16_t folder, const std::string& name, std::string* path) {
  if (!ValidFolder(folder)) return nsvErr;
  *path = Table()[folder] + name;
  return path->size() > kMaxFullPath ? bdNamErr : noErr;
}

std::time_t CalendarFromFileTime(const win32::FILETIME& ft) {
  win32::FILETIME local;
  win32::SYSTEMTIME st;
  if (!win32::FileTimeToLocalFileTime(&ft, &local) || !win32::FileTimeToSystemTime(&local, &st)) return 0;
  std::tm tm{};
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

bool FileTimeFromCalendar(std::time_t t, win32::FILETIME* ft) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  win32::SYSTEMTIME st{};
  st.wYear = static_cast<win32::WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<win32::WORD>(tm.tm_mon + 1);
  st.wDay = static_cast<win32::WORD>(tm.tm_mday);
  st.wDayOfWeek = static_cast<win32::WORD>(tm.tm_wday);
  st.wHour = static_cast<win32::WORD>(tm.tm_hour);
  st.wMinute = static_cast<win32::WORD>(tm.tm_min);
  st.wSecond = static_cast<win32::WORD>(tm.tm_sec);
  win32::FILETIME local;
  return win32::SystemTimeToFileTime(&st, &local) && win32::LocalFileTimeToFileTime(&local, ft);
}

bool Matches(const win32::WIN32_FIND_DATAA& data, std::int16_t flags) {
  const win32::DWORD a = data.dwFileAttributes;
  if (a & win32::FILE_ATTRIBUTE_DIRECTORY) {
    return (flags & kFolderItemFolders) && std::strcmp(data.cFileName, ".") != 0 &&
           std::strcmp(data.cFileName, "..") != 0;
  }
  return (flags & kFolderItemFiles) && !(a & (win32::FILE_ATTRIBUTE_HIDDEN | win32::FILE_ATTRIBUTE_SYSTEM));
}

// Calls visit for each matching entry in listing order until it answers false.
template <typename Visit>
OSErr ListFolder(std::int16_t folder, std::int16_t flags, Visit visit) {
  std::string pattern;
  OSErr err = FullPath(folder, "*.*", &pattern);
  if (err) return err;
  win32::WIN32_FIND_DATAA data;
  win32::HANDLE find = win32::FindFirstFileA(pattern.c_str(), &data);
  if (find == win32::INVALID_HANDLE_VALUE) return noErr;
  do {
    if (Matches(data, flags) && !visit(data)) break;
  } while (win32::FindNextFileA(find, &data));
  win32::FindClose(find);
  return noErr;
}

}  // namespace

OSErr MapFileError() {
  switch (win32::GetLastError()) {
    case 0:
      return noErr;
    case 2:
      return fnfErr;
    case 3:
    case 15:
      return nsvErr;
    case 4:
      return tmfoErr;
    case 5:
      return permErr;
    case 19:
      return wPrErr;
    case 52:
      return dupFNErr;
    default:
      return ioErr;
  }
}

OSErr InitWorkingDirectories() {
  Table().clear();
  EnsureTable();
  if (Table()[0].empty()) return 1;
  std::int16_t start;
  GetCurrentFolderNumber(&start);
  return win32::SetCurrentDirectoryA(WithoutBackslash(Table()[0]).c_str()) ? noErr : 1;
}

OSErr GetWorkingDirNumber(const char* path, std::int16_t* folder) {
  if (!path || !*path) return nsvErr;
  std::string full = WithBackslash(path);
  if (full.size() > kMaxFullPath) return bdNamErr;
  std::int16_t n = FindOrAdd(full);
  if (n < 0) return nsvErr;
  *folder = n;
  return noErr;
}

OSErr GetWorkingDirPath(char* path, std::int16_t folder) {
  path[0] = 0;
  if (!ValidFolder(folder)) return nsvErr;
  std::strncpy(path, Table()[folder].c_str(), win32::MAX_PATH - 1);
  path[win32::MAX_PATH - 1] = 0;
  return noErr;
}

OSErr GetAppFolderNumber(std::int16_t* folder) {
  if (!ValidFolder(0)) return nsvErr;
  *folder = 0;
  return noErr;
}

OSErr GetSystemFolderNumber(std::int16_t* folder) {
  char buffer[win32::MAX_PATH];
  win32::UINT n = win32::GetSystemDirectoryA(buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return nsvErr;
  return GetWorkingDirNumber(buffer, folder);
}

OSErr GetCurrentFolderNumber(std::int16_t* folder) {
  char buffer[win32::MAX_PATH];
  win32::DWORD n = win32::GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0 || n >= sizeof buffer) return nsvErr;
  return GetWorkingDirNumber(buffer, folder);
}

OSErr SetCurrentFolder(std::int16_t folder) {
  if (!ValidFolder(folder)) return nsvErr;
  return win32::SetCurrentDirectoryA(WithoutBackslash(Table()[folder]).c_str()) ? noErr : nsvErr;
}

OSErr OpenSubfolder(const char* name, std::int16_t folder, std::int16_t* subfolder, std::int16_t create) {
  if (!ValidFolder(folder)) return nsvErr;
  std::string path = Table()[folder] + (name ? name : "");
  if (path.size() > 257) return bdNamErr;
  path = WithoutBackslash(path);
  win32::DWORD attributes = win32::GetFileAttributesA(path.c_str());
  bool exists = attributes != win32::INVALID_FILE_ATTRIBUTES && (attributes & win32::FILE_ATTRIBUTE_DIRECTORY);
  if (!exists) {
    if (!create || !win32::CreateDirectoryA(path.c_str(), nullptr)) return nsvErr;
  }
  return GetWorkingDirNumber(path.c_str(), subfolder);
}

std::uint32_t GetVolumeFreeSpace(std::int16_t folder) {
  if (!ValidFolder(folder)) return 0;
  win32::DWORD sectors, bytes, freeClusters, total;
  if (!win32::GetDiskFreeSpaceA(Table()[folder].c_str(), &sectors, &bytes, &freeClusters, &total)) return 0;
  return freeClusters * sectors * bytes;
}

OSErr Create(const unsigned char* name, std::int16_t folder, OSType, OSType) {
  std::string path;
  OSErr err = FullPath(folder, PascalName(name), &path);
  if (err) return err;
  win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_WRITE, 0, nullptr, win32::CREATE_ALWAYS,
                                       win32::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == win32::INVALID_HANDLE_VALUE) return MapFileError();
  win32::CloseHandle(h);
  return noErr;
}

OSErr FSDelete(const unsigned char* name, std::int16_t folder) {
  std::string path;
  OSErr err = FullPath(folder, PascalName(name), &path);
  if (err) return err;
  return win32::DeleteFileA(path.c_str()) ? noErr : MapFileError();
}

OSErr GetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t* modified, std::time_t* created) {
  std::string path;
  if (FullPath(folder, name, &path)) return fnfErr;
  win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  if (h == win32::INVALID_HANDLE_VALUE) return fnfErr;
  win32::FILETIME creation, access, write;
  bool ok = win32::GetFileTime(h, &creation, &access, &write);
  win32::CloseHandle(h);
  if (!ok) return fnfErr;
  if (modified) *modified = CalendarFromFileTime(write);
  if (created) *created = CalendarFromFileTime(creation);
  return noErr;
}

OSErr SetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t modified, std::time_t created) {
  std::string path;
  if (FullPath(folder, name, &path)) return fnfErr;
  win32::FILETIME write{}, creation{};
  if ((modified && !FileTimeFromCalendar(modified, &write)) || (created && !FileTimeFromCalendar(created, &creation)))
    return fnfErr;
  win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  if (h == win32::INVALID_HANDLE_VALUE) return fnfErr;
  bool ok = win32::SetFileTime(h, created ? &creation : nullptr, nullptr, modified ? &write : nullptr);
  win32::CloseHandle(h);
  return ok ? noErr : fnfErr;
}

std::int32_t GetFileSizeInFolder(std::int16_t folder, const char* name) {
  std::string path;
  if (FullPath(folder, name, &path)) return 0;
  win32::HANDLE h = win32::CreateFileA(path.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                                       win32::OPEN_EXISTING, 0, nullptr);
  if (h == win32::INVALID_HANDLE_VALUE) return 0;
  win32::DWORD size = win32::GetFileSize(h, nullptr);
  win32::CloseHandle(h);
  return size == win32::INVALID_FILE_SIZE ? 0 : static_cast<std::int32_t>(size);
}

OSErr CountFolderItems(std::int16_t folder, std::int16_t* count, std::int16_t flags) {
  *count = 0;
  return ListFolder(folder, flags, [&](const win32::WIN32_FIND_DATAA&) {
    ++*count;
    return *count < 0x7FFF;
  });
}

OSErr GetIndexedFolderItem(std::int16_t folder, std::int16_t index, char* name, std::int16_t flags) {
  std::int16_t seen = 0;
  return ListFolder(folder, flags, [&](const win32::WIN32_FIND_DATAA& data) {
    if (++seen < index) return true;
    std::strcpy(name, data.cFileName);
    return false;
  });
}
