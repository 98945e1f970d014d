/*
 * Implements Win32 file, folder, search, time and disk calls on top of Linux system calls. Names
 * arrive in Windows form, go through HostPath before reaching the system, and come back through
 * WindowsPath or Utf8ToCp1252. Open files and running searches live as objects in one process-wide
 * table keyed by handle; calls that take a handle look it up there first, and closing it erases
 * the entry. Failures turn errno into a Win32 code stored with SetLastError, so errno has to be
 * read before another system call replaces it. CreateFileA also scans the table to enforce share
 * modes among this process's own handles.
 */
#include "platform/win32/files.h"

#include "platform/win32/codepage.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/strings.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace win32 {
namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;
// 134774 days of 86400 seconds each, leap days included.
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

// File and listing handles share one table with whatever other kernel objects need it.
struct KernelObject {
  // Virtual so that erasing a table entry through the base pointer runs the right destructor, and
  // so that Lookup can use dynamic_cast.
  virtual ~KernelObject() = default;
};

struct FileObject final : KernelObject {
  // Owned by this object: erasing the table entry closes it. Negative means there is nothing to
  // close.
  int fd = -1;
  DWORD access = 0;
  DWORD share = 0;
  // Device and inode together identify the file whatever name opened it, so SharingConflict also
  // recognises a file reached through a second link.
  dev_t dev = 0;
  ino_t ino = 0;
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
};

struct FindEntry {
  std::string host;     // name on disk
  std::string windows;  // the same in Windows-1252
};

struct FindObject final : KernelObject {
  // FillFindData joins this with each host name, so a relative folder is resolved against the
  // current directory again at each step.
  std::string folder;  // host form
  std::vector<FindEntry> entries;
  // Index of the next entry to report; it only moves forward.
  std::size_t next = 0;
};

using ObjectTable = std::unordered_map<HANDLE, std::unique_ptr<KernelObject>>;

ObjectTable& Objects() {
  static ObjectTable* table = new ObjectTable;  // never destroyed: handles may be closed during exit
  return *table;
}

// The handle is the object's own address, which makes it unique among open handles. It has to be
// read before the move, which leaves the pointer empty.
HANDLE Register(std::unique_ptr<KernelObject> object) {
  HANDLE h = object.get();
  Objects().emplace(h, std::move(object));
  return h;
}

// Gives null both for an unknown handle and for one of another kind, so a search handle passed to
// ReadFile fails as invalid. The handle serves purely as a key and is not dereferenced before it
// is found.
template <class T>
T* Lookup(HANDLE h) {
  auto& table = Objects();
  auto it = table.find(h);
  return it == table.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Trailing slashes are dropped first: "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives
// ".". The result is therefore never empty and can go straight to stat.
std::string ParentOf(std::string host) {
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host.substr(0, slash);
}

// "/a/b/" gives "b". The root "/" gives an empty string, which AttributesOf has to accept.
std::string LastComponent(std::string_view host) {
  while (host.size() > 1 && host.back() == '/') host.remove_suffix(1);
  std::size_t slash = host.rfind('/');
  return std::string(slash == std::string_view::npos ? host : host.substr(slash + 1));
}

std::string JoinHost(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool IsFolder(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing name is a missing file when its folder exists, else a missing path.
DWORD ErrorFor(int error, const std::string& host) {
  // The error comes in as a value because the stat inside IsFolder may overwrite errno.
  if (error == ENOENT) return IsFolder(ParentOf(host)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  return Win32ErrorFromErrno(error);
}

BOOL FailErrno(int error, const std::string& host) { return Fail(ErrorFor(error, host)); }

// Looks at the owner's write bit alone. Folders never count as read-only, matching AttributesOf.
bool ReadOnly(const struct stat& st) { return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR); }

// A folder named ".config" yields DIRECTORY and HIDDEN together. FILE_ATTRIBUTE_NORMAL is valid
// only on its own, so it is returned just when no other bit was set.
DWORD AttributesOf(mode_t mode, std::string_view name) {
  DWORD attributes = 0;
  if (S_ISDIR(mode))
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  else if (!(mode & S_IWUSR))
    attributes |= FILE_ATTRIBUTE_READONLY;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// FILETIME counts 100-nanosecond ticks from 1601, split into two 32-bit halves. The start of 1970
// becomes 11644473600 * 10000000 = 116444736000000000, stored as high 0x019DB1DE and low
// 0xD53E8000. Times before 1601 cannot be expressed and become zero; nanoseconds below a full tick
// are dropped, so 150 counts as 1.
FILETIME ToFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
  std::int64_t s = seconds + kSecondsFrom1601To1970;
  if (s < 0) return {0, 0};
  std::uint64_t v = static_cast<std::uint64_t>(s) * kTicksPerSecond + static_cast<std::uint64_t>(nanoseconds) / 100;
  return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

FILETIME ToFileTime(const struct statx_timestamp& t) { return ToFileTime(t.tv_sec, t.tv_nsec); }

struct FileInfo {
  mode_t mode = 0;
  std::uint64_t size = 0;
  FILETIME creation{}, access{}, write{};
};

// Serves both paths and open descriptors: with AT_EMPTY_PATH and an empty path, statx describes
// dirfd itself. On failure info is untouched and errno holds the reason.
bool InfoOf(int dirfd, const char* path, int flags, FileInfo& info) {
  struct statx sx;
  if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  info.mode = sx.stx_mode;
  info.size = sx.stx_size;
  info.access = ToFileTime(sx.stx_atime);
  info.write = ToFileTime(sx.stx_mtime);
  // Not every file system records a birth time. The mask tells whether the field was filled in; if
  // not, the write time stands in for it.
  info.creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : info.write;
  return true;
}

// Sharing has to agree both ways: the new access must be allowed by each existing handle's share
// mode, and each existing handle's access by the new share mode. If a file is open with
// GENERIC_READ and FILE_SHARE_READ, a new open for GENERIC_WRITE conflicts at the second test,
// however generous its own share mode. Handles with another device or inode, and search handles,
// are skipped.
bool SharingConflict(dev_t dev, ino_t ino, DWORD access, DWORD share) {
  for (const auto& [handle, object] : Objects()) {
    const auto* f = dynamic_cast<const FileObject*>(object.get());
    if (!f || f->dev != dev || f->ino != ino) continue;
    if ((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE)) return true;
    if ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
  }
  return false;
}

// Copies a result out the Win32 way: its length when it fits, else the size it needs.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer && size > text.size()) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
  }
  return static_cast<DWORD>(text.size() + 1);
}

// Case-insensitive '*' and '?' matching on Windows-1252 names.
bool WildMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so that a '*' in the pattern acts as a wildcard even
    // if the name holds the same character.
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerCp1252(static_cast<unsigned char>(pattern[p])) ==
                                         LowerCp1252(static_cast<unsigned char>(name[n])))) {
      ++n;
      ++p;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool PatternMatches(std::string_view name, std::string_view pattern) {
  if (WildMatch(name, pattern)) return true;
  // As on Windows, "x.*" also finds "x" and "*.*" finds every name.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && WildMatch(name, pattern.substr(0, pattern.size() - 2));
}

// "." and ".." come first, then names ignoring case. Names that differ only in case fall back to
// the host bytes, which are distinct within a folder, so the order does not depend on how the
// folder was read.
bool ListingOrder(const FindEntry& a, const FindEntry& b) {
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  if (rank(a.windows) != rank(b.windows)) return rank(a.windows) < rank(b.windows);
  int c = lstrcmpiA(a.windows.c_str(), b.windows.c_str());
  return c != 0 ? c < 0 : a.host < b.host;
}

// Advances past each entry before examining it, so one that has vanished is skipped and not tried
// again. False means the list is used up. Only names were saved when the search began; sizes,
// times and attributes are read here, at the moment of reporting.
bool FillFindData(FindObject& find, LPWIN32_FIND_DATAA data) {
  while (find.next < find.entries.size()) {
    const FindEntry& e = find.entries[find.next++];
    std::string path = JoinHost(find.folder, e.host);
    FileInfo info;
    // A dangling link still shows, as itself.
    if (!InfoOf(AT_FDCWD, path.c_str(), 0, info) && !InfoOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, info))
      continue;  // gone since the listing was read
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = AttributesOf(info.mode, e.host);
    data->ftCreationTime = info.creation;
    data->ftLastAccessTime = info.access;
    data->ftLastWriteTime = info.write;
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size);
    // Fits because FindFirstFileA keeps only names shorter than MAX_PATH, leaving room for the
    // terminator.
    std::memcpy(data->cFileName, e.windows.c_str(), e.windows.size() + 1);
    return true;
  }
  return false;
}

// The user's home folder: $HOME, else the password entry's; empty when neither says.
std::string HomeFolderHost() {
  const char* home = std::getenv("HOME");
  // A relative $HOME is ignored, as it would change meaning with the current directory.
  std::string homeDir = home && home[0] == '/' ? home : "";
  if (homeDir.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
  }
  return homeDir;
}

std::string SystemFolderHost() {
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Only an absolute value counts; otherwise the default below the home folder is used. With
  // neither available the result is empty, which GetSystemDirectoryA reports as a missing path.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const std::string homeDir = HomeFolderHost();
    if (homeDir.empty()) return {};
    base = homeDir + "/.local/share";
  }
  return base + "/kelvq";
}

// Creates each prefix in turn: for "/a/b" first "/a", then "/a/b" when no slash remains. The
// search starts at index 1 so that the leading slash does not yield an empty name.
bool MakeFolders(const std::string& host) {
  for (std::size_t slash = host.find('/', 1);; slash = host.find('/', slash + 1)) {
    std::string part = host.substr(0, slash);
    // An existing name is accepted here even if it is a file; the next level's mkdir or the final
    // IsFolder then catches it. New folders are open to their owner only.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  return IsFolder(host);
}

}  // namespace

// ENOENT alone cannot tell a missing file from a missing folder, so callers that know the path go
// through ErrorFor, which refines that case. Unlisted values become ERROR_GEN_FAILURE.
DWORD Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Checks run before open because O_TRUNC would destroy contents at once: read-only status and
// share conflicts must be settled by then. Flags, security attributes and template handle are
// ignored.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD, HANDLE) {
  // The five dispositions are consecutive numbers, so a range test covers them. Truncating is
  // refused without GENERIC_WRITE.
  if (!name || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)))
    return FailHandle(ERROR_INVALID_PARAMETER);
  if (!*name) return FailHandle(ERROR_PATH_NOT_FOUND);
  std::string host = HostPath(name);

  struct stat st;
  bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return FailHandle(ERROR_ACCESS_DENIED);
    if (disposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
    // CREATE_ALWAYS empties an existing file, so it counts as writing even when the caller asked
    // for read access alone.
    bool writes = (access & GENERIC_WRITE) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (writes && ReadOnly(st)) return FailHandle(ERROR_ACCESS_DENIED);
    if (SharingConflict(st.st_dev, st.st_ino, access, shareMode)) return FailHandle(ERROR_SHARING_VIOLATION);
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    return FailHandle(ErrorFor(errno, host));
  }

  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    // O_EXCL makes the system itself refuse a name that appeared after the stat above.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: break;
  }
  int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) {
    int error = errno;
    return FailHandle(error == EEXIST ? ERROR_FILE_EXISTS : ErrorFor(error, host));
  }
  auto file = std::make_unique<FileObject>();
  file->fd = fd;
  file->access = access;
  file->share = shareMode;
  // Asked again through the descriptor because a file just created had no earlier stat result, and
  // the identity must be that of the file really opened.
  if (::fstat(fd, &st) == 0) {
    file->dev = st.st_dev;
    file->ino = st.st_ino;
  }
  HANDLE h = Register(std::move(file));
  // The call succeeds in both cases; the last error is how the caller learns whether the file was
  // there before.
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                      : ERROR_SUCCESS);
  return h;
}

// Repeats short reads until toRead bytes have arrived or the file ends. The count is cleared
// first, so it is defined on every failure, and an error midway still reports the bytes already
// delivered.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  FileObject* f = Lookup<FileObject>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (overlapped || (!buffer && toRead)) return Fail(ERROR_INVALID_PARAMETER);
  if (!(f->access & GENERIC_READ)) return Fail(ERROR_ACCESS_DENIED);
  auto* out = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(f->fd, out + done, toRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = done;
      return Fail(Win32ErrorFromErrno(errno));
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  FileObject* f = Lookup<FileObject>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (overlapped || (!buffer && toWrite)) return Fail(ERROR_INVALID_PARAMETER);
  if (!(f->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
  const auto* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(f->fd, in + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes would loop forever, so it ends the call as a full disk. Bytes
    // written before the failure stay written and are counted.
    if (n <= 0) {
      if (written) *written = done;
      return Fail(n == 0 ? ERROR_DISK_FULL : Win32ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  FileObject* f = Lookup<FileObject>(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part, the low half must be taken as unsigned: low -1 and high 0 mean 4294967295.
  // Without one, distance is a signed 32-bit value and -1 moves back one byte.
  std::int64_t move =
      distanceHigh ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                               static_cast<DWORD>(distance))
                   : distance;
  std::int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    // The end comes from fstat, not from a seek, so the position stays where it was if a later
    // check fails.
    base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  std::int64_t target;
  // Catches overflow of the sum as well as a position before the start. From position 10, a move
  // of -11 gives -1 and reports ERROR_NEGATIVE_SEEK.
  if (__builtin_add_overflow(base, move, &target) || target < 0) {
    SetLastError(move < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the caller cannot receive a position beyond 32 bits.
  if (!distanceHigh && target > 0xFFFFFFFFll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(f->fd, target, SEEK_SET) < 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(target >> 32);
  SetLastError(ERROR_SUCCESS);  // the low part may itself be 0xFFFFFFFF
  return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  FileObject* f = Lookup<FileObject>(file);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) {
    SetLastError(f ? Win32ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE; a cleared last error lets
  // the caller tell them apart.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL CloseHandle(HANDLE object) {
  auto& table = Objects();
  auto it = table.find(object);
  if (it == table.end()) return Fail(ERROR_INVALID_HANDLE);
  // Destroys the object: a FileObject closes its descriptor, a FindObject frees its list.
  table.erase(it);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (!*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host = HostPath(name);
  struct stat st;
  // Examines the name itself and not a link's target, since unlink removes the link.
  if (::lstat(host.c_str(), &st) != 0) return FailErrno(errno, host);
  // On Linux, unlink asks for write permission on the folder and not on the file, so the Win32
  // refusal to delete read-only files has to be made here.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && ReadOnly(st))) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(host.c_str()) != 0) return FailErrno(errno, host);
  return TRUE;
}

// Never replaces an existing target. The exception is a rename that only changes letter case, such
// as "a.txt" to "A.TXT", where the new name can resolve to the source itself.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  if (!existingName || !newName) return Fail(ERROR_INVALID_PARAMETER);
  if (!*existingName || !*newName) return Fail(ERROR_PATH_NOT_FOUND);
  std::string from = HostPath(existingName);
  std::string to = HostPath(newName);
  struct stat src, dst;
  if (::lstat(from.c_str(), &src) != 0) return FailErrno(errno, from);
  if (::lstat(to.c_str(), &dst) == 0) {
    std::string asked = LastComponent(HostPathSyntax(newName));
    // Requires the same device and inode as well as names equal ignoring case, so a different file
    // in the way still fails as already existing.
    bool caseChange = src.st_dev == dst.st_dev && src.st_ino == dst.st_ino &&
                      SameNameIgnoringCase(Utf8ToCp1252(LastComponent(from)), Utf8ToCp1252(asked));
    if (!caseChange) return Fail(ERROR_ALREADY_EXISTS);
    // Rebuilds the target with the spelling the caller asked for. If that equals the source there
    // is nothing to do, and a no-replace rename onto itself would fail with EEXIST.
    to = JoinHost(ParentOf(to), asked);
    if (to == from) return TRUE;
  }
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    int error = errno;
    // File systems without the no-replace flag: the check above stands in for it.
    if ((error == EINVAL || error == ENOSYS) && ::rename(from.c_str(), to.c_str()) == 0) return TRUE;
    if (error == EINVAL || error == ENOSYS) error = errno;
    if (error == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    return FailErrno(error, to);
  }
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string host = HostPath(name);
  struct stat st;
  // The second look, at the link itself, lets a dangling link report attributes instead of
  // appearing missing.
  if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) {
    SetLastError(ErrorFor(errno, host));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st.st_mode, LastComponent(host));
}

BOOL CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (!*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host = HostPath(name);
  if (::mkdir(host.c_str(), 0777) != 0) {
    int error = errno;
    if (error == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // A missing parent folder is a missing path, not a missing file.
    return Fail(error == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error));
  }
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (!*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host = HostPath(name);
  if (::rmdir(host.c_str()) != 0) {
    int error = errno;
    return Fail(error == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFor(error, host));
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  // With a null buffer glibc allocates one of the needed length, which has to be released with
  // free.
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) {
    SetLastError(Win32ErrorFromErrno(errno));
    return 0;
  }
  std::string path = WindowsPath(cwd);
  std::free(cwd);
  return CopyOut(path, buffer, bufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
  if (!name) return Fail(ERROR_INVALID_PARAMETER);
  if (!*name) return Fail(ERROR_PATH_NOT_FOUND);
  std::string host = HostPath(name);
  if (::chdir(host.c_str()) != 0) return FailErrno(errno, host);
  return TRUE;
}

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (!path) return E_FAIL;
  // Cleared first, so later failures leave an empty string. The caller's buffer must hold MAX_PATH
  // characters.
  path[0] = 0;
  if (folder != CSIDL_PERSONAL) return E_FAIL;
  const std::string host = HomeFolderHost();
  struct stat info {};
  if (host.empty() || ::stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return E_FAIL;
  const std::string windows = WindowsPath(host);
  if (windows.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(path, windows.c_str(), windows.size() + 1);
  return S_OK;
}

// Creates the folder on demand, so a returned path refers to one that exists. The result follows
// CopyOut: a value not below size means nothing was copied.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  std::string host = SystemFolderHost();
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (!MakeFolders(host)) {
    SetLastError(ErrorFor(errno, host));
    return 0;
  }
  return CopyOut(WindowsPath(host), buffer, size);
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  std::string exe(256, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      return 0;
    }
    // readlink neither terminates its result nor reports truncation, so a completely filled buffer
    // is ambiguous and is doubled. A 300-byte path fills the first 256 and is read whole at 512.
    if (static_cast<std::size_t>(n) < exe.size()) {
      exe.resize(static_cast<std::size_t>(n));
      break;
    }
    exe.resize(exe.size() * 2);
  }
  std::string path = WindowsPath(exe);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  // Truncated and terminated, as Windows does.
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) return FailHandle(ERROR_INVALID_PARAMETER);
  std::string_view p = pattern;
  std::string_view folderPart, namePart = p;
  // Splits after the last separator, keeping it with the folder; "C:*.txt" has none and splits
  // after the colon. A pattern ending in a separator has an empty name part, which matches no
  // entry.
  if (std::size_t cut = p.find_last_of("\\/"); cut != std::string_view::npos) {
    folderPart = p.substr(0, cut + 1);
    namePart = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    folderPart = p.substr(0, 2);
    namePart = p.substr(2);
  }
  auto find = std::make_unique<FindObject>();
  find->folder = folderPart.empty() ? "." : HostPath(folderPart);

  DIR* dir = ::opendir(find->folder.c_str());
  if (!dir) {
    int error = errno;
    return FailHandle(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error));
  }
  while (dirent* e = ::readdir(dir)) {
    std::string host = e->d_name;
    std::string windows = Utf8ToCp1252(host);
    // Names that do not survive the trip to Windows-1252 and back are left out, since the caller
    // could not use the converted name to reach the file.
    if (windows.size() >= MAX_PATH || Cp1252ToUtf8(windows) != host) continue;
    if (PatternMatches(windows, namePart)) find->entries.push_back({std::move(host), std::move(windows)});
  }
  ::closedir(dir);
  std::sort(find->entries.begin(), find->entries.end(), ListingOrder);
  // The search is registered only once it has a first result. On failure the unique_ptr frees it
  // and there is no handle to close.
  if (!FillFindData(*find, data)) return FailHandle(ERROR_FILE_NOT_FOUND);
  SetLastError(ERROR_SUCCESS);
  return Register(std::move(find));
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  FindObject* find = Lookup<FindObject>(handle);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  if (!data) return Fail(ERROR_INVALID_PARAMETER);
  if (!FillFindData(*find, data)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // Checks the kind first, because CloseHandle would also accept a file handle and close that
  // file.
  if (!Lookup<FindObject>(handle)) return Fail(ERROR_INVALID_HANDLE);
  return CloseHandle(handle);
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  FileObject* f = Lookup<FileObject>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  FileInfo info;
  if (!InfoOf(f->fd, "", AT_EMPTY_PATH, info)) return Fail(Win32ErrorFromErrno(errno));
  if (creation) *creation = info.creation;
  if (lastAccess) *lastAccess = info.access;
  if (lastWrite) *lastWrite = info.write;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  (void)creation;  // the system keeps birth times itself
  FileObject* f = Lookup<FileObject>(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  auto toTimespec = [](const FILETIME* ft) {
    // UTIME_OMIT tells futimens to leave that time alone.
    timespec ts{0, UTIME_OMIT};
    std::uint64_t v = ft ? (static_cast<std::uint64_t>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime : 0;
    // Null, zero and all-ones leave the time as it is.
    if (v == 0 || v == ~std::uint64_t{0}) return ts;
    // The inverse of ToFileTime: 116444736000000001 ticks give 0 seconds and 100 nanoseconds.
    // Dates before 1970 give negative seconds, while the nanoseconds stay positive as timespec
    // requires.
    ts.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(v / kTicksPerSecond) - kSecondsFrom1601To1970);
    ts.tv_nsec = static_cast<long>(v % kTicksPerSecond) * 100;
    return ts;
  };
  timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
  if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return TRUE;
  if (::futimens(f->fd, times) != 0) return Fail(Win32ErrorFromErrno(errno));
  return TRUE;
}

// Totals are capped just under 4 GiB so that callers multiplying in 32 bits do not overflow. At
// 4096 bytes per cluster that is at most 1048575 clusters of 8 sectors. A block size outside the
// usual range is recounted in 4096-byte clusters: 10 blocks of 1 MiB become 2560.
DiskFreeSpace DiskFreeSpaceFromBlocks(std::uint64_t blockSize, std::uint64_t freeBlocks, std::uint64_t totalBlocks) {
  constexpr std::uint64_t kLimit = 0xFFFFFFFFu;
  std::uint64_t cluster = blockSize % 512 == 0 && blockSize >= 512 && blockSize <= 65536 ? blockSize : 4096;
  auto clusters = [&](std::uint64_t blocks) {
    std::uint64_t bytes;
    // Overflow is treated like any value over the limit, so huge disks report the cap and not a
    // wrapped number.
    if (__builtin_mul_overflow(blocks, blockSize, &bytes) || bytes > kLimit) bytes = kLimit;
    return static_cast<DWORD>(bytes / cluster);
  };
  return {static_cast<DWORD>(cluster / 512), 512, clusters(freeBlocks), clusters(totalBlocks)};
}

BOOL GetDiskFreeSpaceA(LPCSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
  std::string host = rootPath && *rootPath ? HostPath(rootPath) : ".";
  struct statvfs sv;
  if (::statvfs(host.c_str(), &sv) != 0) {
    int error = errno;
    return Fail(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error));
  }
  // statvfs counts blocks in f_frsize units; f_bsize serves only if that is zero. f_bavail leaves
  // out the space reserved for privileged users.
  DiskFreeSpace space = DiskFreeSpaceFromBlocks(sv.f_frsize ? sv.f_frsize : sv.f_bsize, sv.f_bavail, sv.f_blocks);
  if (sectorsPerCluster) *sectorsPerCluster = space.sectorsPerCluster;
  if (bytesPerSector) *bytesPerSector = space.bytesPerSector;
  if (freeClusters) *freeClusters = space.freeClusters;
  if (totalClusters) *totalClusters = space.totalClusters;
  return TRUE;
}

}  // namespace win32
