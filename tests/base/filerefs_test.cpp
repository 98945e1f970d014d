/*
 * Checks the FileRef record, which keeps a folder path and a file name as text in one fixed
 * buffer, next to a kind and a folder number. The tests fill records through the setters and read
 * them back through the Path and Name helpers, which also expect a result of 0. They cover the
 * shared length limit, refusals, an unreadable buffer and comparison. The last test turns a folder
 * number into a stored path and back, using a real temporary folder and the working directory
 * table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/filerefs.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"

namespace {

std::string Name(const FileRef& ref) {
  char name[kFileRefBufferSize + 1];
  EXPECT_EQ(GetFileRefName(&ref, name), 0);
  return name;
}

std::string Path(const FileRef& ref) {
  char path[kFileRefBufferSize];
  EXPECT_EQ(GetFileRefFolder(&ref, path), 0);
  return path;
}

TEST(FileRefs, FreshRecordIsEmpty) {
  FileRef ref;
  // Filling the record with 0x55 first means the values checked below must come from InitFileRef,
  // not from memory that happened to be zero.
  std::memset(&ref, 0x55, sizeof ref);
  EXPECT_EQ(InitFileRef(&ref), 0);
  EXPECT_EQ(ref.kind, 0);
  EXPECT_EQ(ref.folder, -1);
  EXPECT_EQ(Path(ref), "");
  EXPECT_EQ(Name(ref), "");
}

TEST(FileRefs, PathAndNameShareTheBuffer) {
  // Path first, then name: both fit while their lengths sum to at most 504.
  // Name first, then path: at most 503.
  struct Case {
    std::size_t path, name;
    bool nameFirst, fits;
  } cases[] = {
      {250, 254, false, true},  {250, 255, false, false}, {0, 504, false, true},   {0, 505, false, false},
      {250, 253, true, true},   {251, 253, true, false},  {503, 0, true, true},    {504, 0, true, false},
  };
  // The order of the two calls matters at a sum of 504: 0+504 with the path first fits, while
  // 251+253 with the name first is refused.
  for (const Case& c : cases) {
    FileRef ref;
    InitFileRef(&ref);
    std::string path(c.path, 'p'), name(c.name, 'n');
    std::int16_t first, second;
    if (c.nameFirst) {
      first = SetFileRefName(&ref, name.c_str());
      ASSERT_EQ(first, 0);
      second = SetFileRefFolder(&ref, path.c_str());
    } else {
      first = SetFileRefFolder(&ref, path.c_str());
      ASSERT_EQ(first, 0);
      second = SetFileRefName(&ref, name.c_str());
    }
    SCOPED_TRACE(std::to_string(c.path) + "+" + std::to_string(c.name) + (c.nameFirst ? " name first" : ""));
    if (c.fits) {
      EXPECT_EQ(second, 0);
      EXPECT_EQ(Path(ref), path);
      EXPECT_EQ(Name(ref), name);
    } else {
      EXPECT_EQ(second, kFileRefTooLong);
      // After a refusal, the part stored first must still read back whole.
      EXPECT_EQ(c.nameFirst ? Name(ref) : Path(ref), c.nameFirst ? name : path);
    }
  }
}

TEST(FileRefs, RefusedNameLeavesTheRecordUnchanged) {
  FileRef ref;
  InitFileRef(&ref);
  ASSERT_EQ(SetFileRefFolder(&ref, "C:\\models\\"), 0);
  ASSERT_EQ(SetFileRefName(&ref, "house.kvq"), 0);
  FileRef before = ref;
  EXPECT_EQ(SetFileRefName(&ref, std::string(600, 'x').c_str()), kFileRefTooLong);
  EXPECT_EQ(std::memcmp(&before, &ref, sizeof ref), 0);
  // A shorter name replaces the longer one.
  ASSERT_EQ(SetFileRefName(&ref, "a.kvq"), 0);
  EXPECT_EQ(Name(ref), "a.kvq");
  EXPECT_EQ(Path(ref), "C:\\models\\");
}

TEST(FileRefs, BufferWithoutZeroByteIsUnreadable) {
  FileRef ref;
  InitFileRef(&ref);
  // With no zero byte neither string has an end, so even a one-letter name or path is refused as
  // too long.
  std::memset(ref.buffer, 'x', sizeof ref.buffer);
  char out[kFileRefBufferSize + 1];
  EXPECT_EQ(GetFileRefName(&ref, out), kFileRefNameUnreadable);
  EXPECT_EQ(GetFileRefFolder(&ref, out), kFileRefPathUnreadable);
  EXPECT_EQ(SetFileRefName(&ref, "a"), kFileRefTooLong);
  EXPECT_EQ(SetFileRefFolder(&ref, "a"), kFileRefTooLong);
}

TEST(FileRefs, CompareIgnoresKindAndFolder) {
  FileRef a, b;
  InitFileRef(&a);
  InitFileRef(&b);
  SetFileRefFolder(&a, "C:\\x\\");
  SetFileRefName(&a, "one");
  SetFileRefFolder(&b, "C:\\x\\");
  SetFileRefName(&b, "one");
  b.kind = 5;
  b.folder = 7;
  EXPECT_EQ(CompareFileRefs(&a, &b), 0);
  SetFileRefName(&b, "two");
  EXPECT_LT(CompareFileRefs(&a, &b), 0);
  SetFileRefFolder(&b, "C:\\a\\");
  EXPECT_GT(CompareFileRefs(&a, &b), 0);  // paths decide first
  char clipped[8];
  // The stored path has five characters; a limit of 4 keeps "C:\x", and clipping still returns 0.
  EXPECT_EQ(GetFileRefFolderClipped(&a, 0, clipped, 4), 0);
  EXPECT_STREQ(clipped, "C:\\x");
}

TEST(FileRefs, FolderNumbersFromStoredPaths) {
  ASSERT_EQ(InitWorkingDirectories(), 0);
  char pattern[] = "/tmp/kelvq-filerefs-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string windows = win32::WindowsPath(pattern) + "\\";
  std::int16_t folder = -1;
  ASSERT_EQ(GetWorkingDirNumber(windows.c_str(), &folder), noErr);

  FileRef ref;
  InitFileRef(&ref);
  ASSERT_EQ(SetFileRefStandardFolder(folder, &ref), 0);
  EXPECT_EQ(Path(ref), windows);
  // The refused number must leave the stored path usable, since the check below still finds the
  // folder through it.
  EXPECT_EQ(SetFileRefStandardFolder(-1, &ref), nsvErr);

  std::int16_t current = -1, checked = -9;
  // The current folder is read before and after, because CheckFileRefFolder must not change it.
  GetVol(nullptr, &current);
  EXPECT_EQ(CheckFileRefFolder(&ref, &checked), 0);
  EXPECT_EQ(checked, folder);
  std::int16_t after = -1;
  GetVol(nullptr, &after);
  EXPECT_EQ(after, current);

  std::filesystem::remove_all(pattern);
  EXPECT_NE(CheckFileRefFolder(&ref, &checked), 0);  // the folder is gone
  InitFileRef(&ref);
  EXPECT_EQ(CheckFileRefFolder(&ref, &checked), nsvErr);
  EXPECT_EQ(checked, -1);
  ShutdownWorkingDirectories();
}

}  // namespace
