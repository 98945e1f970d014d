/*
 * Checks stream opening, short transfers, folder listings, file dates and string lists by calling
 * them against real files on disk. The fixture gives each folder test a fresh scratch directory
 * and two folder numbers, one for that directory and one for the application folder. Tests plant
 * files through host paths, then reach them through the calls under test by bare name or by name
 * and folder number. The current folder is process-wide state, so it is saved first and put back
 * last. The string list test needs no fixture.
 */
#include "base/streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/folders.h"
#include "base/stringlists.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"

namespace {

// A file that cannot be opened reads as an empty string, just like an empty file, so existence
// needs its own check.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces old contents. The stream closes on return, so the bytes are in the file before the next
// call looks at it.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A scratch folder made current for the test; the old current folder comes back after.
class FolderTest : public ::testing::Test {
 protected:
  // The order matters: the old directory is saved before the change. The two folder numbers must
  // differ, because the tests tell by number which folder is current.
  void SetUp() override {
    char* cwd = ::getcwd(nullptr, 0);
    saved_ = cwd;
    std::free(cwd);
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/kelvq_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    ASSERT_EQ(GetWorkingDirNumber(win32::WindowsPath(dir_).c_str(), &folder_), noErr);
    ASSERT_EQ(GetAppFolderNumber(&app_), noErr);
    ASSERT_NE(folder_, app_);
    char path[260];
    ASSERT_EQ(GetWorkingDirPath(path, app_), noErr);
    // The folder call yields a Windows path, while the file helpers here need a host path.
    appDir_ = win32::HostPath(path);
  }

  // Leaves the scratch directory before deleting it. The probe file lies in the application
  // folder, outside that directory, so it is removed separately.
  void TearDown() override {
    ASSERT_EQ(::chdir(saved_.c_str()), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    if (!appFile_.empty()) std::remove(appFile_.c_str());
  }

  std::int16_t Current() {
    std::int16_t n = -1;
    GetCurrentFolder(&n);
    return n;
  }

  std::string saved_, dir_, appDir_, appFile_;
  std::int16_t folder_ = -1, app_ = -1;
};

TEST_F(FolderTest, ReadsFallBackToTheApplicationFolderButWritesDoNot) {
  const std::string name = "kelvq_app_folder_probe.tmp";
  appFile_ = appDir_ + "/" + name;
  WriteAll(appFile_, "in the application folder");

  // An update of a file found only elsewhere is refused, and nothing moves.
  FileStreamRecord update{};
  std::strcpy(update.path, name.c_str());
  EXPECT_EQ(OpenFileStream(&update, "rb+", 512), kNotFoundCode);
  EXPECT_EQ(update.stream, nullptr);
  EXPECT_EQ(Current(), folder_);
  FileStreamRecord write{};
  std::strcpy(write.path, "missing\\folder\\new.tmp");
  EXPECT_EQ(OpenFileStream(&write, "wb", 512), kNotFoundCode);
  EXPECT_EQ(Current(), folder_);

  FileStreamRecord read{};
  std::strcpy(read.path, name.c_str());
  // The read comes last because finding the file by fallback changes the current folder, which the
  // refused opens above must leave alone.
  ASSERT_EQ(OpenFileStream(&read, "rb", 4096), 0);
  EXPECT_EQ(Current(), app_) << "the application folder stays current";
  // Eleven bytes are read into twelve zeroed ones, so the text stays terminated.
  char text[12] = {};
  EXPECT_EQ(std::fread(text, 1, 11, read.stream), 11u);
  EXPECT_STREQ(text, "in the appl");
  EXPECT_EQ(OpenFileStream(&read, "rb", 4096), 0) << "an open record stays as it is";
  EXPECT_EQ(CloseFileStream(&read), 0);
  EXPECT_EQ(read.stream, nullptr);
  EXPECT_EQ(CloseFileStream(&read), 0) << "closing a closed record";
}

TEST_F(FolderTest, ShortTransfersAreJudgedByCountsNotByAStaleErrno) {
  WriteAll(dir_ + "/four.bin", "abcd");
  FileStreamRecord r{};
  std::strcpy(r.path, "four.bin");
  ASSERT_EQ(OpenFileStream(&r, "rb", 64), 0);
  char buffer[8];
  errno = EIO;  // left over from something else
  // Of four bytes, this takes three and succeeds despite the stale error. The next request for
  // three gets only one and must report end of file, not EIO.
  EXPECT_EQ(TransferItems(ReadStream, r.stream, buffer, 1, 3), 0);
  errno = EIO;
  EXPECT_EQ(TransferItems(ReadStream, r.stream, buffer, 1, 3), kEndOfFileCode);
  EXPECT_EQ(StreamBytesRemaining(r.stream), 0);
  EXPECT_EQ(CloseFileStream(&r), 0);
}

TEST_F(FolderTest, CreateDataFileReplacesAnyOldFile) {
  WriteAll(dir_ + "/project.kvq", "old contents");
  EXPECT_EQ(CreateDataFile("project.kvq", 0), 0);
  EXPECT_EQ(ReadAll(dir_ + "/project.kvq"), "");
  EXPECT_EQ(CreateDataFile("undo0000.qsr", 1), 0);
  struct stat st;
  EXPECT_EQ(::stat((dir_ + "/undo0000.qsr").c_str(), &st), 0);
}

TEST_F(FolderTest, TestFileWritableLeavesTheFileAsItWas) {
  const std::string path = dir_ + "/library.qlb";
  WriteAll(path, "kelvQ Library version 2");
  // Thirty days back, so a write during the probe would show as a fresh modification time.
  const std::time_t past = std::time(nullptr) - 86400 * 30;
  ASSERT_EQ(SetFileDates("library.qlb", folder_, past, 0), noErr);
  std::int16_t other = 0;
  // Moves away from the file's folder, so the probe has to find it by folder number and then
  // restore this one.
  ASSERT_EQ(SetCurrentFolder(app_), noErr);
  EXPECT_EQ(TestFileWritable("library.qlb", folder_), 0);
  GetCurrentFolder(&other);
  EXPECT_EQ(other, app_) << "the current folder comes back";
  EXPECT_EQ(ReadAll(path), "kelvQ Library version 2");
  std::time_t modified = 0;
  ASSERT_EQ(GetFileDates("library.qlb", folder_, &modified, nullptr), noErr);
  EXPECT_EQ(modified, past);

  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(TestFileWritable("library.qlb", folder_), 1);
  EXPECT_EQ(TestFileWritable("absent.qlb", folder_), 1);
  EXPECT_EQ(TestFileWritable("library.qlb", -1), 1);
}

// The dot file is left out of the count and folders are counted apart. Since b.kvq is written
// before a.kvq, index 1 giving a.kvq shows that creation order is not used.
TEST_F(FolderTest, ListingsCountPlainFilesAndFolders) {
  WriteAll(dir_ + "/b.kvq", "1");
  WriteAll(dir_ + "/a.kvq", "22");
  WriteAll(dir_ + "/c.txt", "333");
  WriteAll(dir_ + "/.hidden", "");
  ASSERT_EQ(::mkdir((dir_ + "/Material").c_str(), 0755), 0);
  std::int16_t count = 0;
  EXPECT_EQ(CountFilesInFolder(folder_, &count), noErr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(CountSubFolders(folder_, &count), noErr);
  EXPECT_EQ(count, 1);
  char name[260] = "unchanged";
  EXPECT_EQ(GetIndexedFileName(folder_, 1, name), noErr);
  EXPECT_STREQ(name, "a.kvq");
  // Refilled because the call above stored a name. Index 5 exceeds the three files, yet the call
  // reports noErr and leaves the buffer alone.
  std::strcpy(name, "unchanged");
  EXPECT_EQ(GetIndexedFileName(folder_, 5, name), noErr);
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(GetIndexedSubFolderName(folder_, 1, name), noErr);
  EXPECT_STREQ(name, "Material");
  EXPECT_EQ(GetFileSizeByName(folder_, "c.txt"), 3);
  EXPECT_EQ(GetFileSizeByName(folder_, "none.txt"), 0);

  std::int16_t sub = -1, again = -1;
  EXPECT_EQ(FindSubFolder("Material", folder_, &sub), noErr);
  EXPECT_EQ(FindSubFolder("Missing", folder_, &again), nsvErr);
  EXPECT_EQ(FindOrCreateSubFolder("Missing", folder_, &again), noErr);
  EXPECT_NE(again, sub);
  struct stat st;
  EXPECT_EQ(::stat((dir_ + "/Missing").c_str(), &st), 0);

  OSType creator = 0, type = 0;
  EXPECT_EQ(GetFileTypeAndCreator("a.kvq", folder_, &creator, &type, 0), noErr);
  EXPECT_EQ(creator, 0x3F3F3F3Fu);
  EXPECT_EQ(type, 0x3F3F3F3Fu);
  EXPECT_NE(GetFileTypeAndCreator("none.kvq", folder_, &creator, &type, 0), noErr);
  EXPECT_EQ(SetFileTypeAndCreator("a.kvq", folder_, type, creator), noErr);
}

TEST_F(FolderTest, FreeSpaceAndStandardFolders) {
  const std::int32_t free = GetFreeDiskSpace(folder_);
  EXPECT_GT(free, 0);
  EXPECT_LE(free, 0x7FFFFFFF);
  EXPECT_EQ(GetFreeDiskSpace(-1), 0);

  std::int16_t system = -1, scratch = -1, fonts = -1;
  EXPECT_EQ(GetSystemFolder(&system), noErr);
  EXPECT_EQ(GetDefaultScratchFolder(&scratch), noErr);
  EXPECT_EQ(system, scratch);
  ASSERT_EQ(GetPostScriptFontsFolder(&fonts), noErr);
  char path[260];
  ASSERT_EQ(GetWorkingDirPath(path, fonts), noErr);
  // PSFONTS in the per-user data folder, else the system's Type 1 folder.
  const std::string root = path;
  // The suffix is nine characters long. Testing the size first keeps the subtraction from wrapping
  // on a shorter path.
  const bool own = root.size() > 9 && root.compare(root.size() - 9, 9, "\\PSFONTS\\") == 0;
  EXPECT_TRUE(own || root == "C:\\usr\\share\\fonts\\X11\\Type1\\") << root;
}

TEST(StringLists, EachAccessorHasOneBufferThatTheNextCallOverwrites) {
  const char* first = GetIndCString(2000, 1);
  const char* second = GetIndCString(2000, 2);
  // Both pointers are the same buffer, so first now reads as the second string. Callers must copy
  // a string they want to keep.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(first, "End of file.");
  const unsigned char* p = GetIndPString(2000, 1);
  // Byte 0 holds the length and the text starts at byte 1.
  ASSERT_EQ(p[0], 34);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "Data missing, damaged, or corrupt.");
  EXPECT_STREQ(GetIndCString(2000, 3), "");
  EXPECT_STREQ(GetIndCString(2000, 4), "") << "past the list's end";
  EXPECT_EQ(GetIndPString(2999, 1)[0], 0) << "a missing list";
}

}  // namespace
