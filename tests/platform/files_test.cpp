/*
 * Exercises a Win32-style file API running on a POSIX host by calling it with Windows names and
 * then checking the effect on disk through host names. Most tests share a fixture that creates a
 * scratch folder and makes it current, so relative names resolve inside it. Results are judged by
 * the returned value together with GetLastError, which has to be read before the next API call can
 * change it. The current folder and the TZ, HOME and XDG_DATA_HOME variables belong to the whole
 * process, so these tests cannot run side by side in one process, and whatever they change is put
 * back.
 */
#include "platform/win32/files.h"

#include "platform/win32/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace win32;

namespace {

// A scratch folder per test, made current; removed afterwards.
class Files : public ::testing::Test {
 protected:
  // Saves the old current folder before switching, since TearDown has to return to it.
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char pattern[] = "/tmp/kelvq-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  // Leaves the scratch folder before deleting it; otherwise the process would stand in a folder
  // that no longer exists and the next SetUp could not read its current path.
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(root_);
  }

  // The scratch folder as the program names it: "C:\tmp\kelvq-files-...\".
  std::string Win(const std::string& relative = "") const { return WindowsPath(root_ + "/") + relative; }
  // Host form of the same name, for preparing and checking files without going through the API
  // under test.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  // The stream is a temporary, so the file is flushed and closed when the statement ends and the
  // API can open it straight away. The parent folder must already exist.
  void MakeFile(const std::string& relative, const std::string& contents = "") const {
    std::ofstream(Host(relative), std::ios::binary) << contents;
  }
  // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
  // proves the file is there.
  std::string Contents(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The caller owns the returned handle and must close it. By default the handle lets others read
  // but not write while it is open.
  HANDLE Open(const std::string& name, DWORD access, DWORD disposition, DWORD share = FILE_SHARE_READ) const {
    return CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Collects the names in the order the API yields them, which the callers compare exactly. A
  // search that cannot start gives an empty list.
  std::vector<std::string> List(const std::string& pattern) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first match, so the name is stored before asking
    // for the next one.
    do names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // Checked before FindClose, which may set a code of its own. A listing has to end because it
    // ran out of names, not through some other failure.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  }

  // Kept without a trailing slash; Win and Host add the separator.
  std::string root_;
  std::filesystem::path oldCwd_;
};

// Every row of the table must fail to open, with exactly the code given. The later checks repeat
// the distinction between a missing last name (file not found) and a missing folder on the way to
// it (path not found) for the other calls.
TEST_F(Files, MissingFilesFoldersAndReadOnlyTargetsAnswerWin32Codes) {
  std::filesystem::create_directory(Host("sub"));
  MakeFile("locked.kvq", "keep");
  ::chmod(Host("locked.kvq").c_str(), 0444);  // read-only even for root: checked by the platform

  struct Case {
    const char* what;
    std::string name;
    DWORD access, disposition, error;
  } cases[] = {
      {"missing file", Win("none.kvq"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing folder", Win("nodir\\none.kvq"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"create in missing folder", Win("nodir\\new.kvq"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"read-only for writing", Win("locked.kvq"), GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"read-only truncated", Win("locked.kvq"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"folder as a file", Win("sub"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"new over existing", Win("locked.kvq"), GENERIC_READ, CREATE_NEW, ERROR_FILE_EXISTS},
      {"truncate without write", Win("locked.kvq"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each row, because neighbouring rows expect the same code and a leftover one
    // would otherwise pass.
    SetLastError(0);
    EXPECT_EQ(Open(c.name, c.access, c.disposition), INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // CREATE_ALWAYS was refused above, and the refusal has to come before any truncation, so the old
  // contents survive.
  EXPECT_EQ(Contents("locked.kvq"), "keep");

  // The read-only file still opens for reading, and cannot be deleted.
  HANDLE h = Open(Win("locked.kvq"), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  // POSIX unlink looks at the folder's permissions, not the file's, so the read-only refusal has
  // to come from the platform layer.
  EXPECT_FALSE(DeleteFileA(Win("locked.kvq").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA(Win("sub").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA(Win("none.kvq").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileA(Win("nodir\\none.kvq").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(std::filesystem::exists(Host("locked.kvq")));

  // Compared for equality, not by bit: a read-only file carries that flag alone, without
  // FILE_ATTRIBUTE_NORMAL beside it.
  EXPECT_EQ(GetFileAttributesA(Win("locked.kvq").c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesA(Win("sub").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(Win("none.kvq").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(Win("nodir\\none.kvq").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  EXPECT_FALSE(CreateDirectoryA(Win("sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(Win("nodir\\deeper").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // Here the missing folder is itself the last name in the path, hence file not found, while
  // creating something inside it above gives path not found.
  EXPECT_FALSE(SetCurrentDirectoryA(Win("nodir").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // The address of a local variable was never handed out as a handle, so it must be turned down
  // with an error.
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(&cases)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Follows one ten-byte file through reads, seeks, access checks and reopening. The steps depend on
// each other: each expected position builds on the pointer left by the call before.
TEST_F(Files, ReadWriteSeekAndSizeFollowWin32) {
  HANDLE h = Open(Win("data.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Starts at 7 so that the zero expected below proves the high part was really written.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);

  // Position 2 plus 3 gives 5; reading three bytes yields "567" and leaves the pointer at 8. Four
  // back from the end of ten is 6, where only "6789" remains for a 16-byte request.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
  char buf[16] = {};
  EXPECT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "567");
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "6789") << "short read at the end";
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u) << "end of file is success with nothing read";

  // Before the start: refused, pointer unchanged.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // Moving by zero is how the position is queried; it is still 10, where the last reads left it.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);

  // Beyond 4 GB only with a high part.
  LONG hi = 1;
  // High part 1 and low part 5 make position 0x100000005. The return value carries just the low
  // half, the high half comes back through hi.
  EXPECT_EQ(SetFilePointer(h, 5, &hi, FILE_BEGIN), 5u);
  EXPECT_EQ(hi, 1);
  // A low half of 0xFFFFFFFF would look like INVALID_SET_FILE_POINTER, so callers tell success
  // from failure by the last error, which must be cleared on success.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // Zero going in means no movement; the 1 coming out is the high half of the current position.
  hi = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &hi, FILE_CURRENT), 5u);
  EXPECT_EQ(hi, 1);
  // Without a high part there is nowhere to return a position past 4 GB, so even a pure query
  // fails.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  hi = -1;  // 64-bit -4 from the current place
  // High -1 with low -4 forms one signed 64-bit offset: 0x100000005 minus 4 is 0x100000001, so
  // both halves read 1.
  EXPECT_EQ(SetFilePointer(h, -4, &hi, FILE_CURRENT), 1u);
  EXPECT_EQ(hi, 1);
  EXPECT_TRUE(CloseHandle(h));
  // A closed handle value must be recognised as dead instead of being closed a second time.
  EXPECT_FALSE(CloseHandle(h)) << "closed once only";

  // Access is checked per handle.
  h = Open(Win("data.bin"), GENERIC_WRITE, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = Open(Win("data.bin"), GENERIC_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);

  // Dispositions on an existing file.
  h = Open(Win("data.bin"), GENERIC_WRITE, OPEN_ALWAYS);
  // The open succeeded; this code merely reports that the file was already there. It is read
  // before GetFileSize for that reason.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Still ten bytes: seeking past the end did not grow the file, and the refused write left it
  // alone.
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  CloseHandle(h);
  h = Open(Win("data.bin"), GENERIC_WRITE, TRUNCATE_EXISTING);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  // Puts two bytes back so that the CREATE_ALWAYS below has something to empty.
  EXPECT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
  CloseHandle(h);
  h = Open(Win("data.bin"), GENERIC_WRITE, CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
  h = Open(Win("fresh.bin"), GENERIC_WRITE, OPEN_ALWAYS);
  // Earlier opens reported ERROR_ALREADY_EXISTS; one that really creates the file must report
  // success instead.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(Host("fresh.bin")));
}

// A plain POSIX open does not stop two openers from clashing, so the layer has to compare the
// access and share flags of the handles itself.
TEST_F(Files, SharingModesAreEnforcedBetweenHandles) {
  MakeFile("shared.kvq", "x");
  HANDLE reader = Open(Win("shared.kvq"), GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  HANDLE second = Open(Win("shared.kvq"), GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "two readers that share reading";
  // The writer is willing to share everything, but the two open readers allow others to read only,
  // so their flags decide.
  EXPECT_EQ(Open(Win("shared.kvq"), GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // Both readers must be gone before the next open, which asks for write access that neither of
  // them shares.
  CloseHandle(second);
  CloseHandle(reader);

  HANDLE exclusive = Open(Win("shared.kvq"), GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  // Another spelling of the same file must meet the same lock, so sharing follows the file and not
  // the text of its name. The newcomer shares everything, which leaves the exclusive handle as the
  // reason for refusal.
  EXPECT_EQ(Open(Win("SHARED.KVQ"), GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(exclusive);
  HANDLE again = Open(Win("shared.kvq"), GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "free again once closed";
  CloseHandle(again);
}

// The order expected is alphabetical ignoring case, whatever order the host lists the folder in.
// Plain byte order would put "Sub.kvq" before "a.kvq", as capitals come first there.
TEST_F(Files, PatternSearchListsMatchesInAFixedOrder) {
  for (const char* name : {"b.KVQ", "a.kvq", "c.txt", "noext", "ab.kvq", ".hidden"}) MakeFile(name, "12345");
  std::filesystem::create_directory(Host("Sub.kvq"));

  using Names = std::vector<std::string>;
  EXPECT_EQ(List(Win("*.kvq")), (Names{"a.kvq", "ab.kvq", "b.KVQ", "Sub.kvq"}));
  // The question mark stands for one character here, so "ab.kvq" drops out, while the extension
  // matches in either case.
  EXPECT_EQ(List(Win("?.KVQ")), (Names{"a.kvq", "b.KVQ"}));
  EXPECT_EQ(List(Win("a*")), (Names{"a.kvq", "ab.kvq"}));
  // "*.*" also takes names without a dot, such as "noext", and lists the two folder entries "."
  // and ".." first.
  EXPECT_EQ(List(Win("*.*")), (Names{".", "..", ".hidden", "a.kvq", "ab.kvq", "b.KVQ", "c.txt", "noext", "Sub.kvq"}));
  EXPECT_EQ(List(Win("noext.*")), (Names{"noext"}));
  // A pattern without wildcards is still a search, and it returns the spelling found on disk.
  EXPECT_EQ(List(Win("C.TXT")), (Names{"c.txt"}));

  // Attributes, size and times come with each name.
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(Win("*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Counts the entries examined, since a name missing from the listing would otherwise skip its
  // checks unnoticed.
  int seen = 0;
  do {
    std::string name = data.cFileName;
    if (name == "Sub.kvq") {
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
      ++seen;
    } else if (name == ".hidden") {
      // The leading dot of the host name is what turns into the hidden attribute.
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN);
      ++seen;
    } else if (name == "c.txt") {
      EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
      EXPECT_EQ(data.nFileSizeLow, 5u);
      EXPECT_EQ(data.nFileSizeHigh, 0u);
      EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
      ++seen;
    }
  } while (FindNextFileA(h, &data));
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(CloseHandle(h)) << "CloseHandle also ends a listing";
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Two kinds of nothing: a folder that exists without a match gives file not found, a folder that
  // does not exist gives path not found.
  EXPECT_EQ(FindFirstFileA(Win("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFileA(Win("nodir\\*.*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // Relative to the current folder, with a drive and without.
  EXPECT_EQ(List("C:c.*"), (Names{"c.txt"}));
  EXPECT_EQ(List("c.*"), (Names{"c.txt"}));

  HANDLE file = Open(Win("c.txt"), GENERIC_READ, OPEN_EXISTING);
  // The refusal must leave the file handle open, which the successful CloseHandle below confirms.
  EXPECT_FALSE(FindClose(file)) << "FindClose takes listings only";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(file));
}

// Covers opening, creating, listing and renaming under spellings that differ from the disk. It
// needs a case-sensitive host, because two of its files differ in case alone.
TEST_F(Files, NamesNotFoundExactlyAreFoundIgnoringCase) {
  std::filesystem::create_directories(Host("Models/Chairs"));
  MakeFile("Models/Chairs/Windsor.KVQ", "windsor");
  MakeFile("Models/readme", "lower");
  MakeFile("Models/README", "upper");

  HANDLE h = Open(Win("MODELS\\chairs\\windsor.kvq"), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[16];
  DWORD n;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "windsor");
  CloseHandle(h);

  // An exact name wins over other spellings; several spellings: the first in byte order.
  EXPECT_EQ(HostPath(Win("models\\readme")), Host("Models/readme"));
  EXPECT_EQ(HostPath(Win("models\\README")), Host("Models/README"));
  // "ReadMe" matches neither file exactly. Capital R (0x52) sorts before small r (0x72), so
  // "README" is chosen.
  EXPECT_EQ(HostPath(Win("models\\ReadMe")), Host("Models/README"));

  // A new name keeps its spelling inside the folder found.
  h = Open(Win("MODELS\\New Table.kvq"), GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(Host("Models/New Table.kvq")));

  // Windows-1252 names meet UTF-8 names on disk, in either case.
  MakeFile("caf\xC3\xA9.kvq", "utf8");
  // Byte C9 is the capital of the e acute stored as C3 A9 on disk, so the lookup needs both the
  // code page conversion and case folding beyond ASCII.
  EXPECT_EQ(GetFileAttributesA(Win("CAF\xC9.KVQ").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(List(Win("caf*")), (std::vector<std::string>{"caf\xE9.kvq"}));

  // Renaming to another spelling of the same name changes its case.
  EXPECT_TRUE(MoveFileA(Win("models\\chairs\\windsor.kvq").c_str(), Win("Models\\Chairs\\windsor.kvq").c_str()));
  EXPECT_TRUE(std::filesystem::exists(Host("Models/Chairs/windsor.kvq")));
  // The old spelling must be gone, which shows a rename and not a copy. The target "exists" when
  // case is ignored, yet as it is the source itself that does not count as a clash.
  EXPECT_FALSE(std::filesystem::exists(Host("Models/Chairs/Windsor.KVQ")));
  // This time the target spelling belongs to a different file, so the move is refused and the
  // source stays in place for the next move.
  EXPECT_FALSE(MoveFileA(Win("models\\readme").c_str(), Win("MODELS\\Chairs\\WINDSOR.kvq").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileA(Win("models\\readme").c_str(), Win("models\\chairs\\notes.txt").c_str()));
  EXPECT_EQ(Contents("Models/Chairs/notes.txt"), "lower");
  EXPECT_FALSE(MoveFileA(Win("models\\gone").c_str(), Win("x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, PathsTakeBackslashesDrivesAndRelativeNames) {
  std::filesystem::create_directory(Host("dir"));
  MakeFile("dir/file.txt", "in dir");

  std::string forms[] = {
      Win("dir\\file.txt"),
      Win("dir/file.txt"),
      Win("dir\\\\file.txt"),
      root_ + "/dir/file.txt",  // a host path as it stands
      "dir\\file.txt",          // relative to the current folder
      "C:dir\\file.txt",
      "c:.\\dir\\..\\dir\\file.txt",
  };
  // All the spellings lead to the same file: doubled or forward slashes, dot segments, and a drive
  // letter without a following slash, which means relative to the current folder.
  for (const std::string& name : forms) {
    HANDLE h = Open(name, GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
  }

  EXPECT_TRUE(CreateDirectoryA(Win("dir\\made").c_str(), nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(Host("dir/made")));
  EXPECT_TRUE(SetCurrentDirectoryA(Win("DIR\\MADE\\").c_str()));
  // The wrong case and the trailing backslash are both resolved, leaving the folder as it is
  // spelled on disk.
  EXPECT_EQ(std::filesystem::current_path(), Host("dir/made"));

  char buf[MAX_PATH];
  DWORD len = GetCurrentDirectoryA(sizeof buf, buf);
  EXPECT_EQ(std::string(buf), Win("dir\\made"));
  // On success the length leaves out the terminating zero; when the buffer is too small, the
  // result below includes it, hence len + 1.
  EXPECT_EQ(len, std::string(buf).size());
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), len + 1) << "too small: the size needed";

  EXPECT_TRUE(SetCurrentDirectoryA("C:\\"));
  // The root keeps its backslash, unlike other folders, so its length is 3.
  EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 3u);
  EXPECT_STREQ(buf, "C:\\");

  // Back to the scratch folder, because the relative "Dir\\Made" below is resolved from there and
  // "made" should not be the current folder when it is removed.
  EXPECT_TRUE(SetCurrentDirectoryA(Win().c_str()));
  EXPECT_FALSE(RemoveDirectoryA(Win("dir").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(RemoveDirectoryA("Dir\\Made"));
  EXPECT_FALSE(std::filesystem::exists(Host("dir/made")));
}

// Checks the conversions against a known instant, then sends the same value through a real file,
// and ends with calendar limits.
TEST_F(Files, FileTimesRoundTripThroughTheConversions) {
  // 2001-09-09 01:46:40.123 UTC, a known instant.
  SYSTEMTIME st{2001, 9, 0, 9, 1, 46, 40, 123};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  std::uint64_t ticks = (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  // File times count 100-nanosecond ticks from 1601. The second number is the seconds from 1601 to
  // 1970, and 123 ms add 1,230,000 ticks.
  EXPECT_EQ(ticks, (1000000000ull + 11644473600ull) * 10000000ull + 1230000ull);

  HANDLE h = Open(Win("dated.kvq"), GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME access = ft;
  // The low half is 1158825136 here, so adding ten million cannot overflow and no carry into the
  // high half is needed.
  access.dwLowDateTime += 10000000;  // one second later
  // The access time differs from the write time so that a mix-up of the two would show.
  EXPECT_TRUE(SetFileTime(h, &ft, &access, &ft));
  FILETIME c{}, a{}, w{};
  EXPECT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, ft.dwHighDateTime);
  EXPECT_EQ(a.dwLowDateTime, access.dwLowDateTime);
  // Creation time is only required to be present; it is not compared with the value passed in.
  EXPECT_NE(c.dwHighDateTime, 0u);
  CloseHandle(h);

  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&w, &back));
  EXPECT_EQ(back.wYear, 2001);
  EXPECT_EQ(back.wMonth, 9);
  EXPECT_EQ(back.wDay, 9);
  EXPECT_EQ(back.wDayOfWeek, 0) << "a Sunday";
  EXPECT_EQ(back.wHour, 1);
  EXPECT_EQ(back.wMinute, 46);
  EXPECT_EQ(back.wSecond, 40);
  EXPECT_EQ(back.wMilliseconds, 123);

  // Tick zero is the epoch itself, and its Monday gives a non-zero weekday, proving the field is
  // calculated.
  FILETIME zero{0, 0};
  ASSERT_TRUE(FileTimeToSystemTime(&zero, &back));
  EXPECT_EQ(back.wYear, 1601);
  EXPECT_EQ(back.wDayOfWeek, 1) << "1601-01-01 was a Monday";

  // Calendar checks, leap years included.
  struct {
    WORD year, month, day;
    bool valid;
  } dates[] = {{2000, 2, 29, true}, {1900, 2, 29, false}, {2024, 2, 29, true}, {2023, 2, 29, false},
               {2023, 4, 31, false}, {1600, 12, 31, false}, {2023, 13, 1, false}, {2023, 12, 31, true}};
  // 2000 is a leap year because 400 divides it, 1900 is not, and 1600 lies before the epoch.
  for (const auto& d : dates) {
    // The third field is the weekday, left at 0 even where that is wrong: 2000-02-29 was a Tuesday
    // and must still be accepted.
    SYSTEMTIME s{d.year, d.month, 0, d.day, 0, 0, 0, 0};
    EXPECT_EQ(SystemTimeToFileTime(&s, &ft) != 0, d.valid) << d.year << "-" << d.month << "-" << d.day;
  }
  // This sets the top bit of the 64-bit value, the first one past the range the conversion
  // accepts.
  FILETIME tooBig{0, 0x80000000u};
  EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &back));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The offset must be the one in force at the converted instant, not the one at the time of the
// run, so a winter and a summer date are both tried under a fixed zone.
TEST_F(Files, LocalTimeFollowsTheZoneAtThatInstant) {
  const char* oldTz = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv returned; oldTz is used afterwards just
  // to tell whether the variable was set.
  std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();

  struct {
    SYSTEMTIME utc;
    WORD localHour;
  } cases[] = {
      {{2021, 1, 0, 15, 12, 0, 0, 0}, 13},  // winter: UTC+1
      {{2021, 7, 0, 15, 12, 0, 0, 0}, 14},  // summer: UTC+2
  };
  for (const auto& c : cases) {
    FILETIME utc, local, again;
    ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
    EXPECT_EQ(st.wHour, c.localHour);
    EXPECT_EQ(st.wDay, 15);
    // The way back must undo the same offset, giving the original ticks exactly.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
    EXPECT_EQ(again.dwLowDateTime, utc.dwLowDateTime);
    EXPECT_EQ(again.dwHighDateTime, utc.dwHighDateTime);
  }

  if (oldTz)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// Callers multiply clusters, sectors and bytes in 32 bits, so the reported figures must keep that
// product below 4 GB, however large the disk is.
TEST_F(Files, DiskFreeSpaceOfThisDiskDoesNotWrap) {
  struct statvfs sv;
  ASSERT_EQ(::statvfs(root_.c_str(), &sv), 0);
  // Counts the blocks open to ordinary users, in units of f_frsize.
  const std::uint64_t realFree = std::uint64_t{sv.f_bavail} * sv.f_frsize;

  // The empty string is passed as a null pointer, which asks about the current folder, here the
  // scratch folder.
  for (std::string root : {Win(), std::string("C:\\"), std::string()}) {
    DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(root.empty() ? nullptr : root.c_str(), &spc, &bps, &freeClusters, &total)) << root;
    std::uint64_t bytes64 = std::uint64_t{freeClusters} * spc * bps;
    DWORD bytes32 = freeClusters * spc * bps;  // the way a 32-bit caller multiplies
    // The two products agree only if the 32-bit one did not wrap.
    EXPECT_EQ(bytes64, bytes32) << root;
    EXPECT_LE(std::uint64_t{total} * spc * bps, 0xFFFFFFFFull);
    EXPECT_LE(freeClusters, total);
    // The root may lie on a different file system, so its figure cannot be compared with the one
    // measured above.
    if (root != "C:\\") {  // the scratch folder's own disk
      // Other programs may write meanwhile: a loose bound that still catches a wrap.
      std::uint64_t expected = std::min<std::uint64_t>(realFree, 0xFFFFFFFFull);
      EXPECT_NEAR(static_cast<double>(bytes64), static_cast<double>(expected), 64.0 * 1024 * 1024);
    }
  }

  // A large disk saturates, a small one is exact.
  DiskFreeSpace big = DiskFreeSpaceFromBlocks(4096, std::uint64_t{1} << 40, std::uint64_t{1} << 41);
  EXPECT_EQ(big.sectorsPerCluster * big.bytesPerSector, 4096u);
  // 0xFFFFF clusters of 4096 bytes are 4294963200 bytes; one cluster more would be exactly 4 GB
  // and wrap to zero in 32 bits.
  EXPECT_EQ(big.freeClusters, 0xFFFFFu);
  EXPECT_EQ(big.totalClusters, 0xFFFFFu);
  DiskFreeSpace small = DiskFreeSpaceFromBlocks(4096, 1000, 5000);
  EXPECT_EQ(small.freeClusters, 1000u);
  EXPECT_EQ(small.totalClusters, 5000u);
  DiskFreeSpace odd = DiskFreeSpaceFromBlocks(1000, 41, 100);
  // Blocks of 1000 bytes are recounted in 4096-byte clusters: 41 blocks are 41000 bytes, which
  // hold 10 whole clusters, the rest being dropped.
  EXPECT_EQ(odd.sectorsPerCluster * odd.bytesPerSector, 4096u);
  EXPECT_EQ(odd.freeClusters, 10u);

  EXPECT_FALSE(GetDiskFreeSpaceA(Win("nodir\\").c_str(), nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The system folder is derived from environment variables, which are replaced here to point into
// the scratch folder and then restored.
TEST_F(Files, SystemAndModuleFoldersHaveTheWindowsForm) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  ::setenv("XDG_DATA_HOME", Host("data home").c_str(), 1);

  char buf[MAX_PATH];
  UINT len = GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, len), Win("data home\\kelvq"));
  EXPECT_TRUE(std::filesystem::is_directory(Host("data home/kelvq"))) << "made on demand";
  // Four bytes cannot hold the path, so the size needed comes back, terminator included.
  EXPECT_EQ(GetSystemDirectoryA(buf, 4), len + 1);

  ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  ::setenv("HOME", Host("home").c_str(), 1);
  // A relative XDG_DATA_HOME does not count, so the path falls back to .local/share under HOME.
  len = GetSystemDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, len), Win("home\\.local\\share\\kelvq"));

  // Removes a variable that was not set before instead of leaving it empty, as the two are not the
  // same to getenv.
  auto restore = [](const char* name, const char* old, const std::string& saved) {
    if (old)
      ::setenv(name, saved.c_str(), 1);
    else
      ::unsetenv(name);
  };
  restore("XDG_DATA_HOME", oldXdg, savedXdg);
  restore("HOME", oldHome, savedHome);

  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  std::string module(buf, n);
  EXPECT_EQ(module.rfind("C:\\", 0), 0u) << module;
  // Ties the test to the name of its executable; renaming the binary means changing this text.
  EXPECT_EQ(module.substr(module.rfind('\\') + 1), "platform_tests");
  EXPECT_EQ(HostPath(module), std::filesystem::read_symlink("/proc/self/exe").string());
  // Unlike GetSystemDirectoryA, a short buffer is filled and its own size returned: of 5 bytes, 4
  // hold text and the last the terminator.
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 5), 5u) << "truncated";
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(buf), module.substr(0, 4));
}

// Works on the text of names alone, so none of these paths has to exist and no scratch folder is
// needed.
TEST(Paths, WindowsAndHostFormsCorrespond) {
  struct {
    const char* windows;
    const char* host;
  } syntax[] = {
      {"C:\\home\\ann\\a.kvq", "/home/ann/a.kvq"},
      {"c:/home//ann\\\\a.kvq", "/home/ann/a.kvq"},
      {"C:\\", "/"},
      {"C:", "."},
      {"D:sub\\x", "sub/x"},
      {"sub\\", "sub/"},
      {"\\tmp\\45\xB0.txt", "/tmp/45\xC2\xB0.txt"},
  };
  // A drive letter is dropped whatever it is. What follows decides the rest: a slash makes the
  // path absolute, no slash makes it relative, and a bare "C:" becomes the current folder.
  for (const auto& c : syntax) EXPECT_EQ(HostPathSyntax(c.windows), c.host) << c.windows;

  EXPECT_EQ(WindowsPath("/home/ann/a.kvq"), "C:\\home\\ann\\a.kvq");
  EXPECT_EQ(WindowsPath("/"), "C:\\");
  // A relative host path gets no drive letter, just the other kind of slash.
  EXPECT_EQ(WindowsPath("rel/x"), "rel\\x");
  EXPECT_EQ(WindowsPath("/tmp/caf\xC3\xA9"), "C:\\tmp\\caf\xE9");

  EXPECT_TRUE(SameNameIgnoringCase("Caf\xE9.KVQ", "CAF\xC9.kvq"));
  // Folding removes differences of case, not accents: plain e and e acute remain different
  // letters.
  EXPECT_FALSE(SameNameIgnoringCase("cafe", "caf\xE9"));
}

}  // namespace
