/*
 * Names folders by their index in one shared table of full paths, and turns such an index plus a
 * file name into a full path for the platform's file calls. Reads go through ValidFolder and
 * FolderPath; new paths enter through FindOrAddFolder, which hands back the existing number when
 * the path is already there. The table handle and its entry count are file-wide state that must
 * change together. InitWorkingDirectories is meant to run first, because entering the program's
 * folder into an empty table is what makes it number 0. Failures come back as Macintosh result
 * codes, partly chosen on the spot and partly mapped from the platform's last error.
 */
#include "toolbox/files.h"

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "platform/win32/files.h"
#include "platform/win32/memory.h"
#include "platform/win32/system.h"

namespace {

// A movable block: a pointer into it holds only between LockTable and UnlockTable, and growing the
// table may replace the handle.
win32::HGLOBAL gWorkingDirTable = nullptr;
// Counts slots, used or not, so it is the bound for folder numbers; bit 0 of a slot's flags tells
// whether it is taken.
std::int16_t gWorkingDirCount = 0;
std::string gStartFolder;  // current at start-up, put back at shutdown

// Declared ahead because the calls form a circle: LockTable makes a missing table, and filling
// that table locks it again.
bool EnsureTable();

// A null answer holds no lock; after any other answer the caller owes one UnlockTable on each way
// out.
WorkingDirEntry* LockTable() {
  if (!gWorkingDirTable && !EnsureTable()) return nullptr;
  return static_cast<WorkingDirEntry*>(win32::GlobalLock(gWorkingDirTable));
}

void UnlockTable() { win32::GlobalUnlock(gWorkingDirTable); }

bool EndsWithBackslash(const std::string& path) { return !path.empty() && path.back() == '\\'; }

// "C:\" and the like: a trailing backslash that must stay.
bool IsDriveRoot(const std::string& path) { return path.size() == 3 && path[1] == ':' && path[2] == '\\'; }

// "C:\Work\" becomes "C:\Work", but "C:\" stays whole, since "C:" alone means the current folder
// of that drive and not its root.
std::string WithoutTrailingBackslash(std::string path) {
  if (EndsWithBackslash(path) && !IsDriveRoot(path)) path.pop_back();
  return path;
}

// Without a table the count is 0, so each number is refused before LockTable could make one.
bool ValidFolder(std::int16_t folder) {
  if (folder < 0 || folder >= gWorkingDirCount) return false;
  WorkingDirEntry* table = LockTable();
  if (!table) return false;
  bool valid = (table[folder].flags & 1) != 0;
  UnlockTable();
  return valid;
}

// The entry's path (with its trailing backslash), or false for an invalid number.
bool FolderPath(std::int16_t folder, std::string* path) {
  if (!ValidFolder(folder)) return false;
  // ValidFolder has released its own lock by now; the path is copied into the caller's string
  // before this one is released.
  WorkingDirEntry* table = LockTable();
  *path = table[folder].path;
  UnlockTable();
  return true;
}

// Finds the entry with exactly this path (which ends with a backslash) or adds it.
OSErr FindOrAddFolder(const std::string& path, std::int16_t* folder) {
  // 259 characters and the terminator exactly fill the 260 bytes of an entry's path.
  if (path.size() > static_cast<std::size_t>(kFullPathLimit)) return bdNamErr;
  WorkingDirEntry* table = LockTable();
  if (!table) return nsvErr;
  // Remembers the first unused slot, but the scan still runs to the end: the path may sit in a
  // later slot, and entering it twice would give one folder two numbers.
  std::int16_t freeEntry = -1;
  for (std::int16_t i = 0; i < gWorkingDirCount; ++i) {
    if (table[i].flags & 1) {
      if (path == table[i].path) {
        UnlockTable();
        *folder = i;
        return noErr;
      }
    } else if (freeEntry < 0) {
      freeEntry = i;
    }
  }
  // The block has to be unlocked before it is reallocated below, since a locked block cannot be
  // moved.
  UnlockTable();
  if (freeEntry < 0) {
    // Keeps the new count within 16 bits: 32750 may still grow to 32760, while 32760 is above
    // 32757 and is refused.
    if (gWorkingDirCount > INT16_MAX - kWorkingDirChunk) return nsvErr;
    std::int16_t count = static_cast<std::int16_t>(gWorkingDirCount + kWorkingDirChunk);
    win32::HGLOBAL grown = win32::GlobalReAlloc(gWorkingDirTable, sizeof(WorkingDirEntry) * count,
                                                win32::GMEM_MOVEABLE | win32::GMEM_ZEROINIT);
    // A failed reallocation leaves the old block valid, so the global handle is replaced only
    // after this test and existing numbers survive.
    if (!grown) return nsvErr;
    gWorkingDirTable = grown;
    // The old count is the index of the first new slot: growing from 20 to 30 hands out number 20.
    freeEntry = gWorkingDirCount;
    gWorkingDirCount = count;
    table = LockTable();
    if (!table) return nsvErr;
    // Zero the new entries ourselves: the zero-fill flag of a reallocation is not relied on.
    std::memset(&table[freeEntry], 0, sizeof(WorkingDirEntry) * kWorkingDirChunk);
    UnlockTable();
  }
  // Locked afresh for both cases, a reused slot and a newly grown one.
  table = LockTable();
  if (!table) return nsvErr;
  table[freeEntry].flags = 1;
  // The extra byte is the terminator; the length test at the top guarantees the room.
  std::memcpy(table[freeEntry].path, path.c_str(), path.size() + 1);
  UnlockTable();
  *folder = freeEntry;
  return noErr;
}

std::string CurrentDirectory() {
  char buffer[win32::MAX_PATH * 2];
  win32::DWORD n = win32::GetCurrentDirectoryA(sizeof buffer, buffer);
  // When the buffer is too small the platform answers the size it needs, so a result at or above
  // the buffer size is a failure too. Callers take the empty string as "unknown".
  if (n == 0 || n >= sizeof buffer) return {};
  return buffer;
}

// The first byte is the length, so embedded zero bytes are kept; null gives an empty string.
std::string PascalToString(const unsigned char* text) {
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The full path of a file in a folder: -35 for an invalid folder, -37 when too long.
OSErr FullPath(const std::string& name, std::int16_t folder, std::string* full) {
  // Stored paths end with a backslash, so folder and name join without a separator: "C:\Work\" and
  // "a.txt" give "C:\Work\a.txt".
  std::string path;
  if (!FolderPath(folder, &path)) return nsvErr;
  *full = path + name;
  if (full->size() > static_cast<std::size_t>(kFullPathLimit)) return bdNamErr;
  return noErr;
}

// The fallback of SetVol: when its target cannot be reached, the current folder becomes the system
// folder instead of staying where it was. A failure here is ignored.
void MakeSystemFolderCurrent() {
  char system[win32::MAX_PATH * 2];
  win32::UINT n = win32::GetSystemDirectoryA(system, sizeof system);
  if (n > 0 && n < sizeof system) win32::SetCurrentDirectoryA(system);
}

// The hidden and system attributes exclude plain files only; a hidden subfolder is still listed.
// The "." and ".." entries are dropped so that counts and indexes cover real subfolders.
bool Matches(const win32::WIN32_FIND_DATAA& data, std::int16_t flags) {
  const win32::DWORD a = data.dwFileAttributes;
  if (a & win32::FILE_ATTRIBUTE_DIRECTORY) {
    if (!(flags & kListSubfolders)) return false;
    return std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0;
  }
  if (!(flags & kListPlainFiles)) return false;
  return (a & (win32::FILE_ATTRIBUTE_HIDDEN | win32::FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// Walks the folder's matching entries; visit answers false to stop.
template <class Visit>
OSErr ListFolder(std::int16_t folder, std::int16_t flags, Visit visit) {
  std::string pattern;
  // The pattern counts towards the path limit, so a folder path above 256 characters cannot be
  // listed and gives bdNamErr.
  OSErr err = FullPath("*.*", folder, &pattern);
  if (err != noErr) return err;
  win32::WIN32_FIND_DATAA data;
  win32::HANDLE find = win32::FindFirstFileA(pattern.c_str(), &data);
  // A search that cannot start counts as an empty folder, not as an error.
  if (find == win32::INVALID_HANDLE_VALUE) return noErr;
  do {
    // Visit sees matching entries only; breaking out, unlike returning, still reaches FindClose.
    if (Matches(data, flags) && !visit(data)) break;
  } while (win32::FindNextFileA(find, &data));
  win32::FindClose(find);
  return noErr;
}

// Calendar seconds from a file time, through local time as the program keeps dates.
bool CalendarFromFileTime(const win32::FILETIME& utc, std::time_t* out) {
  win32::FILETIME local;
  win32::SYSTEMTIME st;
  if (!win32::FileTimeToLocalFileTime(&utc, &local) || !win32::FileTimeToSystemTime(&local, &st)) return false;
  std::tm tm{};
  // The C library counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
  tm.tm_year = st.wYear - 1900;
  tm.tm_mon = st.wMonth - 1;
  tm.tm_mday = st.wDay;
  tm.tm_hour = st.wHour;
  tm.tm_min = st.wMinute;
  tm.tm_sec = st.wSecond;
  tm.tm_isdst = -1;  // let the library decide daylight saving
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  *out = t;
  return true;
}

// The way back from CalendarFromFileTime, again through local time. Milliseconds stay 0, so a time
// survives the round trip only to the second.
bool FileTimeFromCalendar(std::time_t t, win32::FILETIME* out) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  win32::SYSTEMTIME st{};
  st.wYear = static_cast<win32::WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<win32::WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<win32::WORD>(tm.tm_wday);
  st.wDay = static_cast<win32::WORD>(tm.tm_mday);
  st.wHour = static_cast<win32::WORD>(tm.tm_hour);
  st.wMinute = static_cast<win32::WORD>(tm.tm_min);
  st.wSecond = static_cast<win32::WORD>(tm.tm_sec);
  win32::FILETIME local;
  return win32::SystemTimeToFileTime(&st, &local) && win32::LocalFileTimeToFileTime(&local, out);
}

// The program's folder as its module path names it, with a trailing backslash.
std::string ApplicationFolder() {
  char module[win32::MAX_PATH * 2];
  win32::DWORD n = win32::GetModuleFileNameA(nullptr, module, sizeof module);
  // A module path cut to fit answers the full buffer size, so that case is refused along with
  // plain failure.
  if (n == 0 || n >= sizeof module) return {};
  std::string app(module, n);
  std::size_t slash = app.rfind('\\');
  if (slash == std::string::npos) return {};
  // Keeps the backslash itself: "C:\App\Tool.exe" leaves "C:\App\", the form the table stores.
  app.resize(slash + 1);
  return app;
}

// A table used before start-up made one (code run on its own, as in tests) is
// made on first use with the program's folder as number 0; the current folder
// is left as it is.
bool EnsureTable() {
  if (gWorkingDirTable) return true;
  gWorkingDirTable = win32::GlobalAlloc(win32::GHND, sizeof(WorkingDirEntry) * kWorkingDirInitial);
  if (!gWorkingDirTable) return false;
  // Handle and count are both set before FindOrAddFolder runs. It locks the table, and with the
  // handle still null that would lead back here without end. The zero-filled block makes each slot
  // unused, so the program's folder gets slot 0.
  gWorkingDirCount = kWorkingDirInitial;
  std::string app = ApplicationFolder();
  std::int16_t folder;
  if (!app.empty()) FindOrAddFolder(app, &folder);
  return true;
}

}  // namespace

std::int16_t InitWorkingDirectories() {
  // A second start first shuts down, which makes the remembered start folder current again; the
  // next line therefore reads the same start folder, not the program's.
  if (gWorkingDirTable) ShutdownWorkingDirectories();
  gStartFolder = CurrentDirectory();
  gWorkingDirTable = win32::GlobalAlloc(win32::GHND, sizeof(WorkingDirEntry) * kWorkingDirInitial);
  if (!gWorkingDirTable) return 1;
  gWorkingDirCount = kWorkingDirInitial;

  std::string app = ApplicationFolder();
  std::int16_t appFolder;
  // This has to be the first entry into the new table, as GetAppFolderNumber relies on number 0.
  if (!app.empty() && FindOrAddFolder(app, &appFolder) == noErr)
    win32::SetCurrentDirectoryA(WithoutTrailingBackslash(app).c_str());
  if (!gStartFolder.empty()) {
    // The backslash goes onto a copy for the table. If the program was started from its own
    // folder, the path is found again and both share number 0.
    std::string start = gStartFolder;
    if (!EndsWithBackslash(start)) start += '\\';
    std::int16_t folder;
    FindOrAddFolder(start, &folder);
  }
  return 0;
}

void ShutdownWorkingDirectories() {
  if (!gStartFolder.empty()) win32::SetCurrentDirectoryA(gStartFolder.c_str());
  if (gWorkingDirTable) win32::GlobalFree(gWorkingDirTable);
  // Handle and count are cleared together so that old numbers are refused and the next user starts
  // from a new table.
  gWorkingDirTable = nullptr;
  gWorkingDirCount = 0;
}

std::int16_t CountWorkingDirEntries() { return gWorkingDirCount; }

// The current folder is entered into the table if it is new, so asking can make the table grow.
// Either output may be null, and each failure to enter the folder is reported as nsvErr.
OSErr GetVol(unsigned char* path, std::int16_t* folder) {
  std::string current = CurrentDirectory();
  if (current.empty()) return nsvErr;
  if (!EndsWithBackslash(current)) current += '\\';
  std::int16_t number;
  OSErr err = FindOrAddFolder(current, &number);
  if (err != noErr) return nsvErr;
  if (folder) *folder = number;
  if (path) {
    // A Pascal string holds 255 characters while a table path may have 259, so a long path is cut
    // here; the folder number still stands for the whole path. The caller's buffer needs up to 256
    // bytes.
    std::size_t n = current.size() > 255 ? 255 : current.size();
    path[0] = static_cast<unsigned char>(n);
    std::memcpy(path + 1, current.data(), n);
  }
  return noErr;
}

// A non-empty path wins and the folder number is then not looked at; the number counts only when
// the path is null or empty.
OSErr SetVol(const unsigned char* path, std::int16_t folder) {
  std::string target;
  if (path && path[0] > 0) {
    target = PascalToString(path);
  } else if (!FolderPath(folder, &target)) {
    MakeSystemFolderCurrent();
    return nsvErr;
  }
  target = WithoutTrailingBackslash(target);
  if (!win32::SetCurrentDirectoryA(target.c_str())) {
    MakeSystemFolderCurrent();
    return nsvErr;
  }
  return noErr;
}

// Nothing is held back for a volume here, so callers that bracket file access with this simply get
// success.
OSErr FlushVol(const unsigned char*, std::int16_t) { return noErr; }

OSErr GetWorkingDirNumber(const char* path, std::int16_t* folder) {
  if (!path || (!gWorkingDirTable && !EnsureTable())) return nsvErr;
  std::string p = path;
  // With the backslash added, "C:\Work" and "C:\Work\" get the same number. The path is taken as
  // text: whether the folder exists is not checked.
  if (!EndsWithBackslash(p)) p += '\\';
  if (p.size() > static_cast<std::size_t>(kFullPathLimit)) return bdNamErr;
  return FindOrAddFolder(p, folder);
}

// The buffer must hold 260 bytes, the longest stored path with its terminator; a bad number leaves
// an empty string in it.
OSErr GetWorkingDirPath(char* path, std::int16_t folder) {
  std::string p;
  if (!FolderPath(folder, &p)) {
    path[0] = 0;
    return nsvErr;
  }
  std::memcpy(path, p.c_str(), p.size() + 1);
  return noErr;
}

OSErr GetAppFolderNumber(std::int16_t* folder) {
  if (!ValidFolder(0)) return nsvErr;
  *folder = 0;
  return noErr;
}

// The system folder gets its number on first request, like any other path.
OSErr GetSystemFolderNumber(std::int16_t* folder) {
  char system[win32::MAX_PATH * 2];
  win32::UINT n = win32::GetSystemDirectoryA(system, sizeof system);
  if (n == 0 || n >= sizeof system) return nsvErr;
  return GetWorkingDirNumber(system, folder);
}

// Both are called where a folder is put back as a scope ends (destructors, which must not
// throw): a path that cannot be had for memory answers memFullErr.
OSErr GetCurrentFolderNumber(std::int16_t* folder) {
  try {
    std::string current = CurrentDirectory();
    if (current.empty()) return nsvErr;
    return GetWorkingDirNumber(current.c_str(), folder);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
}

OSErr SetCurrentFolder(std::int16_t folder) {
  try {
    std::string path;
    if (!FolderPath(folder, &path)) return nsvErr;
    // Unlike SetVol, a failure here leaves the current folder as it was.
    return win32::SetCurrentDirectoryA(WithoutTrailingBackslash(path).c_str()) ? noErr : nsvErr;
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
}

OSErr OpenSubfolder(const char* name, std::int16_t folder, std::int16_t* result, std::int16_t create) {
  std::string path;
  if (!FolderPath(folder, &path)) return nsvErr;
  path += name ? name : "";
  // Stops two characters short of the table's limit, because a backslash is still appended below.
  if (path.size() > 257) return bdNamErr;
  // An empty name means the folder itself, whose stored path brings its own trailing backslash.
  if (!name || !*name) path = WithoutTrailingBackslash(path);
  std::string saved = CurrentDirectory();
  // Existence is tested by making the folder current for a moment; the former folder must be put
  // back, or a mere lookup would change how relative names resolve.
  if (win32::SetCurrentDirectoryA(path.c_str())) {
    if (!saved.empty()) win32::SetCurrentDirectoryA(saved.c_str());
  } else {
    if (!create) return nsvErr;
    // Creates the last level only, so the parent folder has to exist already.
    if (!win32::CreateDirectoryA(path.c_str(), nullptr)) return nsvErr;
  }
  if (!EndsWithBackslash(path)) path += '\\';
  OSErr err = FindOrAddFolder(path, result);
  return err == noErr ? noErr : err;
}

std::int32_t GetVolumeFreeSpace(std::int16_t folder) {
  std::string path;
  if (!FolderPath(folder, &path)) return 0;
  win32::DWORD sectors, bytes, freeClusters, total;
  if (!win32::GetDiskFreeSpaceA(path.c_str(), &sectors, &bytes, &freeClusters, &total)) return 0;
  // Widening the first factor makes the whole product 64-bit. 1,000,000 free clusters of 8 sectors
  // of 512 bytes are 4,096,000,000 bytes, which the next line answers as 2,147,483,647.
  std::uint64_t free = static_cast<std::uint64_t>(freeClusters) * sectors * bytes;
  return free > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(free);
}

// An existing file of that name is emptied, not reported as a duplicate. Creator and type are
// ignored.
OSErr Create(const unsigned char* name, std::int16_t folder, OSType, OSType) {
  std::string full;
  OSErr err = FullPath(PascalToString(name), folder, &full);
  if (err != noErr) return err;
  win32::HANDLE file = win32::CreateFileA(full.c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                          win32::CREATE_ALWAYS, win32::FILE_ATTRIBUTE_NORMAL, nullptr);
  // The last error has to be read before another platform call can replace it.
  if (file == win32::INVALID_HANDLE_VALUE) return MapFileError();
  win32::CloseHandle(file);
  return noErr;
}

OSErr FSDelete(const unsigned char* name, std::int16_t folder) {
  std::string full;
  OSErr err = FullPath(PascalToString(name), folder, &full);
  if (err != noErr) return err;
  return win32::DeleteFileA(full.c_str()) ? noErr : MapFileError();
}

OSErr SetFInfo(const unsigned char*, std::int16_t, const FInfo*) { return noErr; }

OSErr GetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t* modified, std::time_t* created) {
  win32::HANDLE file = OpenFileInFolder(name, folder, win32::GENERIC_READ);
  if (file == win32::INVALID_HANDLE_VALUE) return fnfErr;
  win32::FILETIME creation, access, write;
  bool ok = win32::GetFileTime(file, &creation, &access, &write);
  win32::CloseHandle(file);
  if (!ok) return fnfErr;
  std::time_t m, c;
  // Both times must convert, even if the caller wants just one, and the outputs stay untouched on
  // failure.
  if (!CalendarFromFileTime(write, &m) || !CalendarFromFileTime(creation, &c)) return fnfErr;
  if (modified) *modified = m;
  if (created) *created = c;
  return noErr;
}

OSErr SetFileTimesInFolder(const char* name, std::int16_t folder, std::time_t modified, std::time_t created) {
  std::string full;
  if (FullPath(name ? name : "", folder, &full) != noErr) return fnfErr;
  win32::HANDLE file = win32::CreateFileA(full.c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE,
                                          win32::FILE_SHARE_READ, nullptr, win32::OPEN_EXISTING, 0, nullptr);
  if (file == win32::INVALID_HANDLE_VALUE) return fnfErr;
  win32::FILETIME m, c;
  // Zero means "leave this time alone", and its variable then stays unset. The call below
  // therefore has to pass null under the same test; the access time is not changed in either case.
  bool ok = (modified == 0 || FileTimeFromCalendar(modified, &m)) && (created == 0 || FileTimeFromCalendar(created, &c));
  if (ok) ok = win32::SetFileTime(file, created ? &c : nullptr, nullptr, modified ? &m : nullptr);
  win32::CloseHandle(file);
  return ok ? noErr : fnfErr;
}

std::int32_t GetFileSizeInFolder(std::int16_t folder, const char* name) {
  win32::HANDLE file = OpenFileInFolder(name, folder, win32::GENERIC_READ);
  if (file == win32::INVALID_HANDLE_VALUE) return 0;
  win32::DWORD high = 0;
  win32::DWORD low = win32::GetFileSize(file, &high);
  win32::CloseHandle(file);
  if (low == win32::INVALID_FILE_SIZE && win32::GetLastError() != win32::ERROR_SUCCESS) return 0;
  // A high half of 1 with a low half of 0 is 4,294,967,296 bytes, answered as 2,147,483,647. An
  // answer of 0 stands for an empty file as well as for one that could not be opened.
  std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
  return size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(size);
}

// A bad folder number or an overlong path looks to the caller like a failed open. Others may read
// the file while the handle is open but not write it, and the caller closes the handle.
win32::HANDLE OpenFileInFolder(const char* name, std::int16_t folder, win32::DWORD access) {
  std::string full;
  if (FullPath(name ? name : "", folder, &full) != noErr) return win32::INVALID_HANDLE_VALUE;
  return win32::CreateFileA(full.c_str(), access, win32::FILE_SHARE_READ, nullptr, win32::OPEN_EXISTING, 0, nullptr);
}

OSErr CountFolderItems(std::int16_t folder, std::int16_t* count, std::int16_t flags) {
  std::int16_t n = 0;
  OSErr err = ListFolder(folder, flags, [&](const win32::WIN32_FIND_DATAA&) {
    // Stops at 32767 instead of wrapping to a negative count.
    if (n == INT16_MAX) return false;
    ++n;
    return true;
  });
  *count = err == noErr ? n : 0;
  return err;
}

// Indexes start at 1 and follow the order of the platform's search. An index past the end answers
// noErr with the name unwritten, so bound it by CountFolderItems with the same flags.
OSErr GetIndexedFolderItem(std::int16_t folder, std::int16_t index, char* name, std::int16_t flags) {
  std::int16_t seen = 0;
  return ListFolder(folder, flags, [&](const win32::WIN32_FIND_DATAA& data) {
    if (++seen < index) return true;
    std::strcpy(name, data.cFileName);
    return false;
  });
}

// "C:\Work\a.txt" gives the number of "C:\Work\" and the name "a.txt"; the folder enters the table
// if it is new. The name is written only on success, and is empty when the path ends with a
// backslash.
OSErr SplitPathToFolder(const char* fullPath, char* name, std::int16_t* folder) {
  const char* slash = fullPath ? std::strrchr(fullPath, '\\') : nullptr;
  if (!slash) return fnfErr;
  std::string path(fullPath, static_cast<std::size_t>(slash - fullPath + 1));
  OSErr err = GetWorkingDirNumber(path.c_str(), folder);
  if (err != noErr) return err;
  std::strcpy(name, slash + 1);
  return noErr;
}

// Call this straight after the failing platform call, since it reads the thread's last error.
// Codes without a case of their own become ioErr.
OSErr MapFileError() {
  switch (win32::GetLastError()) {
    case win32::ERROR_SUCCESS:
      return noErr;
    case win32::ERROR_FILE_NOT_FOUND:
      return fnfErr;
    case win32::ERROR_PATH_NOT_FOUND:
    case win32::ERROR_INVALID_DRIVE:
      return nsvErr;
    case win32::ERROR_TOO_MANY_OPEN_FILES:
      return dirFulErr;
    case win32::ERROR_ACCESS_DENIED:
      return wrPermErr;
    case win32::ERROR_WRITE_PROTECT:
      return wPrErr;
    case win32::ERROR_SHARING_VIOLATION:
    case win32::ERROR_LOCK_VIOLATION:
      return -49;  // already open by another without sharing: busy, worth a wait
    case 52:  // duplicate name on the network
    case win32::ERROR_FILE_EXISTS:
    case win32::ERROR_ALREADY_EXISTS:
      return dupFNErr;
    case win32::ERROR_HANDLE_DISK_FULL:
    case win32::ERROR_DISK_FULL:
      return dskFulErr;
    default:
      return ioErr;
  }
}

std::int32_t Delay(std::int32_t ticks, std::int32_t* finalTicks) {
  if (ticks > 0) {
    // A tick is 1/60 s: 3 ticks are 50 ms, and 1 tick is cut to 16 ms. The product is taken in 64
    // bits because more than 2,147,483 ticks times 1000 would overflow 32.
    auto ms = static_cast<win32::DWORD>(static_cast<std::int64_t>(ticks) * 1000 / 60);
    // Under a virtual clock the time is moved forward instead of slept through, so the tick count
    // below still shows the wait.
    if (win32::IsVirtualTickCountEnabled())
      win32::AdvanceVirtualTicks(ms);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  // Millisecond count back to ticks: 1000 ms give 60. It restarts from 0 when the platform's
  // 32-bit counter wraps.
  auto now = static_cast<std::int32_t>(static_cast<std::uint64_t>(win32::GetTickCount()) * 60 / 1000);
  if (finalTicks) *finalTicks = now;
  return now;
}

std::int16_t c2pstr(char* text) {
  std::size_t n = std::strlen(text);
  if (n > 255) n = 255;
  // The ranges overlap, hence memmove. The length byte uses up the terminator's room: "abc"
  // becomes 3, a, b, c in the same four bytes, and no terminator remains.
  std::memmove(text + 1, text, n);
  text[0] = static_cast<char>(n);
  return static_cast<std::int16_t>(n);
}

void p2cstr(unsigned char* text) {
  // The length must be read first, because the move overwrites it. The terminator then takes the
  // last character's old place, so the buffer need not grow.
  std::size_t n = text[0];
  std::memmove(text, text + 1, n);
  text[n] = 0;
}
