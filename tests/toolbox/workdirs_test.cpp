/*
 * Checks the table that gives folders small numbers, and the file routines that take such a number
 * with a name, on real files in a temporary folder. Each fixture test starts the table anew and
 * removes the folder at the end. Calls go through the toolbox with Windows paths, while the
 * results are checked on the host's own file system. The last tests need no folder: they cover
 * error codes, string conversion and the tick delay.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "platform/win32/system.h"
#include "platform/win32/types.h"
#include "toolbox/files.h"

namespace {

// Puts the length in front as one byte, so a name can have at most 255 characters; of a longer
// length only the low 8 bits would remain.
std::string Pascal(const std::string& s) {
  std::string p(1, static_cast<char>(s.size()));
  return p + s;
}

// Points into the string without copying. P(Pascal("x")) is fine as a call argument, since the
// temporary lives until the call is over, but the pointer must not be kept.
const unsigned char* P(const std::string& p) { return reinterpret_cast<const unsigned char*>(p.data()); }

class WorkingDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a literal, because mkdtemp replaces the X's in place with the name
    // it made.
    char pattern[] = "/tmp/kelvq-workdirs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    host_ = pattern;
    // The same folder as host_ in Windows form. It ends in a backslash so that names can be
    // appended directly.
    windows_ = win32::WindowsPath(host_) + "\\";
    ASSERT_EQ(InitWorkingDirectories(), 0);
  }
  void TearDown() override {
    ShutdownWorkingDirectories();
    std::filesystem::remove_all(host_);
  }
  void Touch(const std::string& name) { std::ofstream(host_ + "/" + name) << "x"; }
  // Asks for the number of the test folder. Asking again gives the same number, so tests can call
  // it freely.
  std::int16_t Folder() {
    std::int16_t f = -1;
    EXPECT_EQ(GetWorkingDirNumber(windows_.c_str(), &f), noErr);
    return f;
  }
  std::string host_;
  std::string windows_;
};

TEST_F(WorkingDirs, StartUpMakesTheProgramFolderCurrentAsNumberZero) {
  std::int16_t folder = -1;
  unsigned char path[256];
  ASSERT_EQ(GetVol(path, &folder), noErr);
  EXPECT_EQ(folder, 0);
  char app[260];
  ASSERT_EQ(GetWorkingDirPath(app, 0), noErr);
  // GetVol answers a Pascal string and GetWorkingDirPath a C string; both must name the same
  // folder, ending in a backslash.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(path + 1), path[0]), app);
  EXPECT_EQ(app[std::strlen(app) - 1], '\\');
}

TEST_F(WorkingDirs, InvalidFolderNumbersLeaveTheSystemFolderCurrent) {
  char system[300];
  win32::GetSystemDirectoryA(system, sizeof system);
  // The two numbers just outside the table: one below zero and the first past its last entry.
  for (std::int16_t bad : {std::int16_t(-1), CountWorkingDirEntries()}) {
    // Each round starts from a valid folder, so finding the system folder current afterwards shows
    // that the failed SetVol changed it.
    SetCurrentFolder(0);
    EXPECT_EQ(SetVol(nullptr, bad), nsvErr);
    char current[300];
    win32::GetCurrentDirectoryA(sizeof current, current);
    EXPECT_STREQ(current, system);
  }
  char path[260];
  EXPECT_EQ(GetWorkingDirPath(path, 20000), nsvErr);
  EXPECT_STREQ(path, "");
}

TEST_F(WorkingDirs, TableGrowsByTenAndKeepsEarlierNumbers) {
  std::int16_t first = Folder();
  std::vector<std::int16_t> numbers;
  // The folders are never made on disk: a path gets its number without having to exist.
  for (int i = 0; numbers.size() < 25; ++i) {
    std::int16_t f;
    ASSERT_EQ(GetWorkingDirNumber((windows_ + "sub" + std::to_string(i)).c_str(), &f), noErr);
    numbers.push_back(f);
  }
  // The program folder, the test folder and these 25 make 27 entries. Room comes ten at a time, so
  // the count is 30, free entries included.
  EXPECT_EQ(CountWorkingDirEntries(), 30);
  EXPECT_EQ(Folder(), first);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    char path[260];
    ASSERT_EQ(GetWorkingDirPath(path, numbers[i]), noErr);
    EXPECT_EQ(std::string(path), windows_ + "sub" + std::to_string(i) + "\\");
  }
}

TEST_F(WorkingDirs, PathsCompareExactlyButTheTrailingBackslashDoesNotCount) {
  std::int16_t a, b, c;
  ASSERT_EQ(GetWorkingDirNumber((windows_ + "Dir").c_str(), &a), noErr);
  ASSERT_EQ(GetWorkingDirNumber((windows_ + "Dir\\").c_str(), &b), noErr);
  ASSERT_EQ(GetWorkingDirNumber((windows_ + "dir").c_str(), &c), noErr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(GetWorkingDirNumber(nullptr, &a), nsvErr);
  // With the backslash that stored paths end in, 259 characters become 260, which leaves no room
  // for the terminator in a 260-byte path.
  EXPECT_EQ(GetWorkingDirNumber(std::string(259, 'a').c_str(), &a), bdNamErr);
}

TEST_F(WorkingDirs, CreateDeleteAndLongNames) {
  std::int16_t f = Folder();
  EXPECT_EQ(Create(P(Pascal("a.txt")), f, 0, 0), noErr);
  EXPECT_TRUE(std::filesystem::exists(host_ + "/a.txt"));
  EXPECT_EQ(FSDelete(P(Pascal("a.txt")), f), noErr);
  EXPECT_EQ(FSDelete(P(Pascal("a.txt")), f), fnfErr);
  EXPECT_EQ(Create(P(Pascal("x")), -1, 0, 0), nsvErr);
  // A full path of exactly 260 characters is refused and nothing is made.
  std::string name(260 - windows_.size(), 'n');
  EXPECT_EQ(Create(P(Pascal(name)), f, 0, 0), bdNamErr);
  EXPECT_TRUE(std::filesystem::is_empty(host_));
  // One character less is the longest path that fits. If windows_ had 30 characters, a name of 230
  // would be refused and one of 229 accepted. The check for 255 keeps the name within what a
  // Pascal length byte can tell.
  std::string fits(259 - windows_.size(), 'n');
  if (fits.size() <= 255) {
    EXPECT_EQ(Create(P(Pascal(fits)), f, 0, 0), noErr);
  }
}

TEST_F(WorkingDirs, ListingsCountAndIndexMatchingEntries) {
  Touch("a");
  Touch("b");
  Touch("c");
  Touch(".hidden");
  std::filesystem::create_directory(host_ + "/sub");
  std::int16_t f = Folder(), n = -1;
  // Four files were made, but the one whose name starts with a dot is not counted.
  ASSERT_EQ(CountFolderItems(f, &n, kListPlainFiles), noErr);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(CountFolderItems(f, &n, kListSubfolders), noErr);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(CountFolderItems(f, &n, kListPlainFiles | kListSubfolders), noErr);
  EXPECT_EQ(n, 4);
  char name[260] = "unchanged";
  // Indexes count from 1. One past the end is no error and leaves the name untouched, so a caller
  // can't tell the end from the result code.
  EXPECT_EQ(GetIndexedFolderItem(f, 5, name, kListPlainFiles), noErr);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(GetIndexedFolderItem(f, 2, name, kListPlainFiles), noErr);
  EXPECT_STREQ(name, "b");
  // On a bad folder number the count is set to 0 as well, not left at its old value.
  EXPECT_EQ(CountFolderItems(-3, &n, kListPlainFiles), nsvErr);
  EXPECT_EQ(n, 0);
}

TEST_F(WorkingDirs, SubfoldersAreFoundOrMade) {
  std::int16_t f = Folder(), sub = -1;
  // The last argument says whether a missing folder may be made: with 0 the call fails, with 1 it
  // makes the folder and gives it a number.
  EXPECT_EQ(OpenSubfolder("new", f, &sub, 0), nsvErr);
  ASSERT_EQ(OpenSubfolder("new", f, &sub, 1), noErr);
  EXPECT_TRUE(std::filesystem::is_directory(host_ + "/new"));
  std::int16_t again = -1;
  ASSERT_EQ(OpenSubfolder("new", f, &again, 0), noErr);
  EXPECT_EQ(again, sub);
  std::int16_t self = -1;
  ASSERT_EQ(OpenSubfolder("", f, &self, 0), noErr);
  EXPECT_EQ(self, f);
  EXPECT_EQ(OpenSubfolder(std::string(260, 'x').c_str(), f, &sub, 1), bdNamErr);
}

TEST_F(WorkingDirs, SplitSizesTimesAndFreeSpace) {
  Touch("f.kvq");
  std::int16_t folder = -1;
  char name[260];
  // The part before the name is looked up in the same table, so it gets the number Folder()
  // answers. A path without a backslash has no folder part and fails.
  ASSERT_EQ(SplitPathToFolder((windows_ + "f.kvq").c_str(), name, &folder), noErr);
  EXPECT_EQ(folder, Folder());
  EXPECT_STREQ(name, "f.kvq");
  EXPECT_EQ(SplitPathToFolder("noslash", name, &folder), fnfErr);
  EXPECT_EQ(GetFileSizeInFolder(folder, "f.kvq"), 1);
  // A missing file answers 0, the same as an empty one.
  EXPECT_EQ(GetFileSizeInFolder(folder, "missing"), 0);

  std::time_t when = 1700000000;
  ASSERT_EQ(SetFileTimesInFolder("f.kvq", folder, when, 0), noErr);
  std::time_t modified = 0;
  ASSERT_EQ(GetFileTimesInFolder("f.kvq", folder, &modified, nullptr), noErr);
  EXPECT_EQ(modified, when);
  EXPECT_EQ(GetFileTimesInFolder("missing", folder, &modified, nullptr), fnfErr);

  std::int32_t free = GetVolumeFreeSpace(folder);
  EXPECT_GT(free, 0);
  EXPECT_EQ(GetVolumeFreeSpace(-1), 0);
}

// Several platform errors share one result code, and those without a code of their own, such as
// 1234, become ioErr.
TEST(FileErrors, PlatformErrorsMapToResultCodes) {
  const struct {
    win32::DWORD error;
    OSErr code;
  } table[] = {{0, noErr},   {2, fnfErr},     {3, nsvErr},     {15, nsvErr},    {4, dirFulErr},
               {5, wrPermErr}, {19, wPrErr},   {52, dupFNErr},  {80, dupFNErr},  {183, dupFNErr},
               {112, dskFulErr}, {6, ioErr}, {1234, ioErr}};
  for (const auto& row : table) {
    // MapFileError takes no argument and reads the last error, so it has to be called before
    // another call can overwrite it.
    win32::SetLastError(row.error);
    EXPECT_EQ(MapFileError(), row.code) << row.error;
  }
}

TEST(StringConversions, PascalAndCStrings) {
  char text[400];
  std::memset(text, 'q', 300);
  text[300] = 0;
  // The conversion is done in place: the text moves up one byte to make room for the length and is
  // cut from 300 to 255 characters, the last one at text[255].
  EXPECT_EQ(c2pstr(text), 255);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 255);
  EXPECT_EQ(text[255], 'q');
  unsigned char p[8] = {3, 'a', 'b', 'c'};
  // The reverse, also in place: 3, a, b, c becomes a, b, c and a terminating zero, so no extra
  // byte is needed.
  p2cstr(p);
  EXPECT_STREQ(reinterpret_cast<char*>(p), "abc");
}

TEST(DelayTicks, AdvancesTheVirtualClockExactly) {
  // The clock starts at 6000 ms, which is 360 ticks at 60 a second. A delay of 60 ticks ends at
  // exactly 420, without real waiting.
  win32::SetVirtualTickCount(true, 6000);
  std::int32_t final = 0;
  EXPECT_EQ(Delay(60, &final), 420);
  EXPECT_EQ(final, 420);
  // Back to the real clock, since the setting would otherwise carry over into later tests.
  win32::SetVirtualTickCount(false, 0);
}

}  // namespace
